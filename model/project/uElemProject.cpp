#include "uElemProject.h"

#include "SimpleXml.h"
#include "uElemMonth.h"
#include "uElemYear.h"
#include "uHelpers.h"
#include "uProjectStream.h"
#include "uProtectedFile.h"
#include "uvykListProperties.h"

#include <QDateTime>
#include <QLocale>
#include <QSet>

#include <cmath>
#include <utility>

using namespace Qt::StringLiterals;

namespace {

const QString ProjectTag = QStringLiteral("Project");
const QString PlainRoot = QStringLiteral("vyk");

// The last UK obligation year counted from April; later years are
// calendar years.
constexpr int LastAprilYearCode = 20180;
// Vertical room between diagrams put below one another: a block and a gap.
constexpr int BlockRowHeight = 105;

class TOpenProjectLink final : public IOpenProject
{
public:
    explicit TOpenProjectLink(TElemProject *project) : m_project(project) {}
    TSchemeType SchemeType() const override { return m_project->Scheme(); }
    void SetSchemeType(TSchemeType schemeType) override { m_project->SetScheme(schemeType); }
    TCompanyType CompanyType() const override { return m_project->CompanyType(); }
    void ApplyDefaults(bool force) override { m_project->ApplyDefaults(force); }

private:
    TElemProject *m_project;
};

QString ProgramVersionText()
{
    return ModelHost() ? ModelHost()->VersionText() : FileVersionText();
}

QByteArray KeySalt()
{
    return ModelHost() ? ModelHost()->ProjectKeySalt() : ProtectedTextBytes(DefaultProjectKeySalt());
}

// A file the program would refuse to open is not written.
void CheckOpenableSize(qsizetype size)
{
    if (size <= MaxDocumentSize)
        return;
    const double megabytes = std::ceil(double(size) * 10 / (1 << 20)) / 10;
    throw ETessaly(QStringLiteral("The project is too large to be saved: it takes %1 MB, and the program opens no "
                                  "project file of more than %2 MB.")
                       .arg(QLocale().toString(megabytes, 'f', 1))
                       .arg(MaxDocumentSize >> 20));
}

// The protected layer of a document, keyed with the time of now.
QByteArray Protected(const QByteArray &plainDocument, const QString &password)
{
    TSimpleXml wrapped;
    wrapped.SetEncoding(TSimpleXmlEncoding::Utf8);
    ProtectDocument(wrapped, plainDocument, password, ProgramVersionText(),
                    ProtectedDateText(QDateTime::currentDateTime()), KeySalt());
    return wrapped.SaveToBytes();
}

QList<TElemMonth *> MonthsOf(const TElemYear *year)
{
    QList<TElemMonth *> months;
    for (int i = 0; i < year->ChildCount(); ++i)
        if (auto *month = dynamic_cast<TElemMonth *>(year->ChildElement(i)))
            months.append(month);
    return months;
}

// Puts the children of `from` into `into`, below the blocks already there,
// and frees `from`. Links are references, so chains keep them; UIDs stay.
void MergeMonth(TElemMonth *from, TElemMonth *into)
{
    int smallestX = 0;
    int largestY = 0;
    const bool intoEmpty = into->BlockExtent(smallestX, largestY);
    int smallestMovedY = -1;
    for (int i = 0; i < from->ChildCount(); ++i) {
        const int y = from->ChildElement(i)->YPosProp()->AsInteger();
        if (y >= 0 && (smallestMovedY < 0 || y < smallestMovedY))
            smallestMovedY = y;
    }
    // Positions come from the file: 64-bit sums, so that none wraps round.
    const qint64 shift = intoEmpty || smallestMovedY < 0 ? 0 : qint64(largestY) + BlockRowHeight - smallestMovedY;

    while (from->ChildCount() > 0) {
        TElement *child = from->ChildElement(0);
        if (shift > 0 && child->YPosProp()->AsInteger() >= 0)
            child->YPosProp()->SetAsInteger(ClampToInt(child->YPosProp()->AsInteger() + shift));
        into->AddChild(child);
    }
    if (into->DescriptionProp()->AsText().isEmpty() && !from->DescriptionProp()->AsText().isEmpty())
        into->DescriptionProp()->SetAsText(from->DescriptionProp()->AsText());
    delete from;
}

// Without its own classes a project would read as empty and lose its years
// on the next save.
void RegisterProjectClassesOnce()
{
    const TClassRegistry &registry = TClassRegistry::Global();
    if (!registry.ElementClassByTag(QStringLiteral("Year")) || !registry.ElementClassByTag(QStringLiteral("Month")))
        RegisterProjectElementClasses();
}

} // namespace

const TElemProject *ProjectOf(const TVYKElement *element)
{
    if (!element)
        return nullptr;
    while (const TVYKElement *owner = element->Owner())
        element = owner;
    return dynamic_cast<const TElemProject *>(element);
}

void RegisterProjectElementClasses()
{
    TClassRegistry &registry = TClassRegistry::Global();
    registry.RegisterElementClass(QStringLiteral("Project"), &ElementFactory<TElemProject>);
    registry.RegisterElementClass(QStringLiteral("Year"), &ElementFactory<TElemYear>);
    registry.RegisterElementClass(QStringLiteral("Month"), &ElementFactory<TElemMonth>);
}

TElemProject::~TElemProject()
{
    if (ModelHost() && FOpenProject && ModelHost()->OpenProject() == FOpenProject.get())
        ModelHost()->SetOpenProject(nullptr);
}

void TElemProject::CreateProperties()
{
    AddString({.name = u"CompanyAddress"_s, .caption = u"Address"_s});
    AddString({.name = u"CompanyCity"_s, .caption = u"City"_s});
    AddString({.name = u"CompanyContact"_s, .caption = u"Contact"_s});
    AddString({.name = u"CompanyCountry"_s, .caption = u"Country"_s});
    AddString({.name = u"CompanyEmail"_s, .caption = u"Email"_s});
    AddString({.name = u"CompanyName"_s, .caption = u"Company name"_s});
    AddString({.name = u"CompanyPhone"_s, .caption = u"Phone"_s});
    FCompanyType = AddInteger({.name = u"CompanyType"_s});
    AddString({.name = u"CompanyZip"_s, .caption = u"Zip code"_s});
    FCountryOrigin = AddList<TvykCountry>({.name = u"CountryOrigin"_s, .caption = u"Feedstock country of origin"_s});
    FFuelTypeProduced = AddList<TvykFuelTypeProduced>({.name = u"FuelTypeProduced"_s, .caption = u"Biofuel type"_s});
}

void TElemProject::AfterCreate()
{
    FOpenProject = std::make_unique<TOpenProjectLink>(this);
    FCompanyType->SetDefaultValue(-1);
    FCreationDate = AddFloat({.name = u"CreationDate"_s, .caption = u"Creation date"_s});
    FLastModificationDate = AddFloat({.name = u"LastModificationDate"_s, .caption = u"Last modification date"_s});
    const double now = DateTimeToDouble(QDateTime::currentDateTime());
    FCreationDate->SetAsFloat(now);
    FLastModificationDate->SetAsFloat(now);
}

TCompanyType TElemProject::CompanyType() const
{
    const int value = FCompanyType->AsInteger();
    return value >= ctRenewableSupplier && value <= ctIrishSupplier ? TCompanyType(value) : ctNone;
}

TDefDefaults *TElemProject::Defaults() const
{
    const IModelHost *dm = ModelHost();
    if (!dm)
        return nullptr;
    if (FOpenProject && dm->OpenProject() == FOpenProject.get())
        return dm->Defaults();
    return dm->DefaultsOfScheme(FScheme);
}

TDefVersion *TElemProject::DefaultsVersion()
{
    return DefaultsVersionAt(Defaults(), 0.0);
}

int TElemProject::PeriodType() const
{
    return PeriodTypeOfCompanyType(CompanyType());
}

void TElemProject::SetPassword(const QString &password)
{
    if (password == FPassword)
        return;
    FPassword = password;
    SetModified();
}

// ---------------------------------------------------------------------------
// File

void TElemProject::SaveToFile(const QString &fileName)
{
    // Through a temporary file: a failed save leaves the previous file whole.
    WriteFileText(fileName, SaveToBytes());
}

QByteArray TElemProject::SaveToBytes()
{
    FLastModificationDate->SetAsFloat(DateTimeToDouble(QDateTime::currentDateTime()));
    const QString appVersion = ProgramVersionText();

    TSimpleXml document;
    document.SetEncoding(TSimpleXmlEncoding::Utf8);
    TSimpleXmlElem *root = document.Root();
    root->SetName(PlainRoot);
    root->SetAttribute(QStringLiteral("appversion"), appVersion);
    root->SetAttribute(QStringLiteral("xmlversion"), QString::number(FileVersion));
    root->SetAttribute(QStringLiteral("date"), DateTimeText(QDateTime::currentDateTime()));
    TSimpleXmlElem *project = SaveToXML(root, nullptr);
    project->SetIntAttribute(QStringLiteral("scheme"), FScheme);

    QByteArray bytes = document.SaveToBytes();
    // A protected file opens only when the document inside it would open as a file.
    CheckOpenableSize(bytes.size());
    if (!FPassword.isEmpty())
        bytes = Protected(bytes, FPassword);
    CheckOpenableSize(bytes.size());
    return bytes;
}

QByteArray TElemProject::BackupOf(const QByteArray &earlierFile) const
{
    if (FPassword.isEmpty() || IsProtectedDocument(earlierFile))
        return earlierFile;
    return Protected(earlierFile, FPassword);
}

void TElemProject::LoadFromFile(const QString &fileName, const QString &password)
{
    LoadFromBytes(ReadXmlFile(fileName), password);
}

void TElemProject::LoadFromBytes(const QByteArray &bytes, const QString &password)
{
    // The copy shares the caller's bytes, which stay theirs.
    QByteArray copy = bytes;
    LoadFromOwnBytes(copy, password);
}

void TElemProject::LoadFromBytes(QByteArray &&bytes, const QString &password)
{
    LoadFromOwnBytes(bytes, password);
}

void TElemProject::LoadFromOwnBytes(QByteArray &bytes, const QString &password)
{
    RegisterProjectClassesOnce();
    // What could not be read as written, for whoever opened the file.
    TReadNotes notes;
    FReadNotes.clear();
    QString accepted;
    if (!ReadDocument(bytes, true)) {
        // The protected layer is read whole; the document inside it is read
        // as a plain file is, once the password is accepted.
        QByteArray inner;
        {
            TSimpleXml layer;
            layer.LoadFromBytes(std::exchange(bytes, QByteArray()));
            TProtectedContent content = UnprotectDocument(*layer.Root(), KeySalt());
            accepted =
                AcceptPassword(content.PasswordDigest, password, [](QString &answer, const TPasswordTry &attempt) {
                    return ModelHost() && ModelHost()->AskPassword(answer, attempt);
                });
            inner = std::move(content.Document);
        }
        ReadDocument(inner, false);
    }
    FReadNotes = notes.Notes();
    FPassword = accepted;
}

bool TElemProject::ReadDocument(QByteArray &bytes, bool protectedRootStops)
{
    // Read straight into the elements, without a tree of the document. A
    // file names the same few list items again and again, each given as its
    // value list's own text: found again by where it lies, not by a search.
    TSharedText::TRecentTexts recentTexts;
    TProjectStreamReader reader(this, protectedRootStops);
    StreamXmlBytes(bytes, reader);
    if (reader.Protected())
        return false;
    bytes = QByteArray();
    reader.RaiseFailure();
    AfterElementsRead(reader.Version());
    return true;
}

void TElemProject::LoadFromDocument(const TSimpleXml &document)
{
    RegisterProjectClassesOnce();

    TSimpleXmlElem *root = document.Root();
    // What could not be read as written, for whoever opened the file.
    TReadNotes notes;
    FReadNotes.clear();
    // What a newer format holds beyond ours would be dropped without a word
    // by the next save: such a file is not opened at all.
    const int version = ProjectFileVersion(*root);
    TSimpleXmlElem *elem = root->FindChild(ProjectTag);
    if (!elem)
        throw ETessaly(QString::fromLatin1(SInvalidFileContent));

    SetScheme(TSchemeType(elem->IntAttribute(QStringLiteral("scheme"), stUK)));
    LoadFromXML(elem, version, nullptr);
    AfterElementsRead(version);
    FReadNotes = notes.Notes();
}

// Once every element of a file is read, whichever reader read it.
void TElemProject::AfterElementsRead(int version)
{
    // Files before version 3 knew only renewable fuel suppliers. A company
    // type read from the file (also from a version 1 "GeneralInfo") stays.
    if (version < 3 && FCompanyType->IsDefault())
        FCompanyType->SetAsInteger(ctRenewableSupplier);

    TUidMap map;
    CollectUids(map);
    RenewDuplicateUids(map);
    ResolveLinks(&map);
    AfterLoad(&map);

    if (FScheme == stUK && version < 4)
        RenumberOldUKMonths();
    if (!TDefaultsAppliedByOpener::Active())
        ApplyDefaults(false);
}

bool TElemProject::LoadChildren(TSimpleXmlElem *elem, int version, TUidMap *map)
{
    if (version == 1)
        if (TSimpleXmlElem *info = elem->FindChild(QStringLiteral("GeneralInfo")))
            LoadContentFromXML(info, version);
    // The project reads a document of its own (LoadFromDocument): each year's
    // part is read on its own and freed at once, so that the whole tree and
    // the whole project are never in memory together.
    std::vector<std::unique_ptr<TSimpleXmlElem>> parts;
    parts.reserve(size_t(elem->ChildCount()));
    while (elem->ChildCount() > 0)
        parts.push_back(elem->TakeChild(elem->ChildCount() - 1));
    TSimpleXmlElem one(elem->Name());
    bool result = true;
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        one.InsertChild(0, std::move(*part));
        result = TElement::LoadChildren(&one, version, map);
        one.ClearChildren();
    }
    return result;
}

int TElemProject::CompareChildren(int i, int j) const
{
    return ChildElement(i)->CaptionProp()->AsText().compare(ChildElement(j)->CaptionProp()->AsText(),
                                                            Qt::CaseInsensitive);
}

// Up to version 3 every UK year ran from its April period; from version 4
// the years after 2018 are calendar years. Years are visited in ascending
// order, so a month moved on to the next year is seen there once more and
// only loses its "X" mark. A moved month that lands on a number already
// taken (the April periods of renewable fuel suppliers, the 2018/2019
// boundary) is merged into the month that holds it.
void TElemProject::RenumberOldUKMonths()
{
    QSet<const TElemYear *> visited;
    QList<TElemMonth *> moved;

    auto moveToNextYear = [this, &moved](TElemMonth *month, const TElemYear *year) {
        month->CaptionProp()->SetAsText(QString::number(month->Number() - 8) + QLatin1Char('X'));
        const int nextNumber = CaptionNumber(year) + 1;
        TElemYear *next = nullptr;
        for (int i = 0; i < ChildCount() && !next; ++i)
            if (auto *y = dynamic_cast<TElemYear *>(ChildElement(i)); y && CaptionNumber(y) == nextNumber)
                next = y;
        if (!next) {
            next = CreateElement<TElemYear>(this, dmNone);
            next->CaptionProp()->SetAsText(QString::number(nextNumber));
        }
        next->AddChild(month);
        moved.append(month);
    };

    for (;;) {
        TElemYear *year = nullptr;
        for (int i = 0; i < ChildCount(); ++i) {
            auto *y = dynamic_cast<TElemYear *>(ChildElement(i));
            if (y && !visited.contains(y) && (!year || y->YearCode() < year->YearCode()))
                year = y;
        }
        if (!year)
            break;
        visited.insert(year);
        const int code = year->YearCode();
        if (code < LastAprilYearCode)
            continue;

        for (TElemMonth *month : MonthsOf(year)) {
            if (code == LastAprilYearCode) {
                if (month->Number() >= 9)
                    moveToNextYear(month, year);
                continue;
            }
            const QString caption = month->CaptionProp()->AsText();
            if (caption.endsWith(QLatin1Char('X')))
                month->CaptionProp()->SetAsText(caption.chopped(1));
            else if (month->Number() > 8)
                moveToNextYear(month, year);
            else
                month->CaptionProp()->SetAsText(QString::number(month->Number() + 4));
        }
    }

    for (TElemMonth *month : moved) {
        const TElemYear *year = month->Year();
        for (TElemMonth *other : MonthsOf(year)) {
            if (other != month && other->Number() == month->Number()) {
                MergeMonth(month, other);
                break;
            }
        }
    }

    // Reports read the first and last month of a year from its order.
    SortChildren();
    for (int i = 0; i < ChildCount(); ++i)
        ChildElement(i)->SortChildren();
}

// ---------------------------------------------------------------------------
// Years and months

TElemYear *TElemProject::YearByCode(int code) const
{
    for (int i = 0; i < ChildCount(); ++i)
        if (auto *year = dynamic_cast<TElemYear *>(ChildElement(i)); year && year->YearCode() == code)
            return year;
    return nullptr;
}

TElemMonth *TElemProject::MonthByCode(int code, int n) const
{
    const TElemYear *year = YearByCode(code);
    return year ? year->MonthByNumber(n) : nullptr;
}

int TElemProject::NextYearCode() const
{
    if (ChildCount() == 0)
        return ::NextYearCode(std::nullopt);
    return ::NextYearCode(YearCodeOfValue(CaptionValue(ChildElement(ChildCount() - 1))));
}

TElemMonth *TElemProject::FindMonth(int code, int n) const
{
    const TElemYear *year = YearByCode(code);
    if (!year)
        return nullptr;
    for (int i = 0; i < year->ChildCount(); ++i)
        if (CaptionNumber(year->ChildElement(i)) == n)
            return dynamic_cast<TElemMonth *>(year->ChildElement(i));
    return nullptr;
}

bool TElemProject::CheckMonthHasFuelChains(int code, int n, QString &message) const
{
    const TElemMonth *month = FindMonth(code, n);
    if (!month) {
        message = QStringLiteral("selected month not found");
        return false;
    }
    if (month->FuelChainCount() == 0) {
        message = QStringLiteral("no fuel chains defined for this month");
        return false;
    }
    message.clear();
    return true;
}

bool TElemProject::CheckYearReportable(int code, QString &message) const
{
    Q_UNUSED(code);
    message.clear();
    return true;
}

bool TElemProject::ReportedRange(double &firstYear, int &firstNumber, double &lastYear, int &lastNumber) const
{
    const TElement *first = nullptr;
    const TElement *last = nullptr;
    for (int i = 0; i < ChildCount(); ++i) {
        const TElement *year = ChildElement(i);
        if (year->ChildCount() == 0)
            continue;
        if (!first)
            first = year;
        last = year;
    }
    if (!first)
        return false;
    firstYear = CaptionValue(first);
    firstNumber = CaptionNumber(first->ChildElement(0));
    lastYear = CaptionValue(last);
    lastNumber = CaptionNumber(last->ChildElement(last->ChildCount() - 1));
    return true;
}

void TElemProject::CollectMonthFuelChains(int code, int n, QList<TElement *> &list) const
{
    if (const TElemMonth *month = FindMonth(code, n))
        month->CollectFuelChains(list);
}
