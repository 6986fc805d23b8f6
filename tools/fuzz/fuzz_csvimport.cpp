// A monthly consignment CSV file imported into a month, as the main window
// does it: the first byte picks the scheme of the codes, the rest is the
// file. Each line ends in one chain or one error, never both; a line that
// fails leaves nothing in the month; the project with the imported chains
// saves and opens again. The defaults are the small set the import's tests
// use, loaded once.

#include "FuzzDataModule.h"
#include "uElemFuelChain.h"
#include "uElemMonth.h"
#include "uElemProject.h"
#include "uElemYear.h"
#include "uModuleClasses.h"
#include "uMonthlyCSVImport.h"

#include <QSet>

#include <memory>

namespace {

// Lines of one input; more only cost time.
constexpr int MaxLines = 24;
constexpr int X0 = 15, Y0 = 15, RowStep = 90;

TdmMarlo &DataModule()
{
    static const std::unique_ptr<TdmMarlo> dm =
        fuzzsupport::DataModuleBeside("tests/fixtures/csvimport/defaults.xml", "tests/fixtures/defaults/irish.xml");
    return *dm;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    RegisterAllElementClasses();
    DataModule();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    TdmMarlo &dm = DataModule();
    std::unique_ptr<TElemProject> project = fuzzsupport::OpenNewProject(dm);
    project->CompanyTypeProp()->SetAsInteger(ctFossilSupplier);
    auto *year = CreateElement<TElemYear>(project.get(), dmNone);
    year->SetYearCode(20150);
    auto *month = CreateElement<TElemMonth>(year, dmNone);
    month->CaptionProp()->SetAsText(QStringLiteral("0"));

    const QStringList lines = MonthlyCSVLines(fuzzsupport::Bytes(data + 1, size - 1)).mid(0, MaxLines);
    const TCSVImportContext context{month->DefaultsVersion(), dm.Defaults(), TSchemeType(data[0] & 1)};
    QSet<int> failed;
    const QList<TElemFuelChain *> chains =
        ImportMonthlyCSV(month, lines, context, X0, Y0, [&](int line, const QString &reason) {
            fuzzsupport::Require(line >= 0 && line < lines.size(), "an error names a line of the file");
            fuzzsupport::Require(!reason.isEmpty(), "an error says why");
            fuzzsupport::Require(!failed.contains(line), "a line fails once");
            failed.insert(line);
        });
    fuzzsupport::Require(month->ChildCount() == chains.size(), "a failed line leaves nothing in the month");
    for (TElemFuelChain *chain : chains) {
        const int line = (chain->YPosProp()->AsInteger() - Y0) / RowStep;
        fuzzsupport::Require(!failed.contains(line), "a line makes a chain or fails, not both");
    }
    month->ApplyDefaults(false);

    fuzzsupport::RequireProjectSavesAndOpens(dm, std::move(project), QString());
    return 0;
}
