/*
 * Turns the lines of a monthly consignment CSV file into fuel chains under a month.
 * MonthlyCSVLines decodes the bytes and splits them into lines. ImportMonthlyCSV reads the first
 * non-blank line as a header through ParseCSVHeader; if it is not one, the fixed DefaultCSVColumns
 * are used and that line is read as data. Each data line is cut into fields by NextCSVField and
 * placed in per-member slots by ReadCSVLine. CSVChainValues then resolves the slots against the
 * month's defaults version, and only after that does CreateCSVChain make the chain. Failures are
 * caught line by line and passed to the caller's callback, so the import goes on with the
 * following lines.
 */
#include "uMonthlyCSVImport.h"

#include "TessalyError.h"
#include "Windows1252.h"
#include "XmlStream.h"
#include "uDefaults.h"
#include "uElemFuelChain1.h"
#include "uElemFuelChain2.h"
#include "uElemMonth.h"
#include "uFuelChainRules.h"
#include "uHelpers.h"

namespace {

// The diagram's row: a module picture's height and one grid step.
constexpr int RowStep = 90;

// Every lookup of a file's code in a defaults list matches against this column of the list's
// items.
const QString CodeColumn = QStringLiteral("code");

// Answer texts below are compared through this without regard to case, so "YES", "yes" and "Yes"
// all count as "Yes".
bool SameText(const QString &text, const char *wanted)
{
    return SameTextIgnoringCase(text, wanted);
}

// Trims blanks and tabs at both ends.
QString Trimmed(const QString &text)
{
    return TrimBlanks(text);
}

// Drops only leading blanks and tabs. ParseCSVHeader calls it after each field so that a space
// after a comma cannot hide the opening quote of the next field, which NextCSVField checks for at
// the very first character.
QString LeftTrimmed(const QString &text)
{
    int i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    return text.mid(i);
}

// The member of a normalised title, or -1.
int MemberOfTitle(const QString &normalized)
{
    // Tables are searched UK, early, Irish, and each in member order, so the first match wins.
    // Table titles are normalised the same way as the header's, so "Fuel-Type" and "fuel type"
    // both become FUELTYPE. An empty normalised table title never matches, so a header cell made
    // only of punctuation matches nothing and rejects the header.
    for (const TMonthlyCSVTitles *table : {&MonthlyCSVTitlesUK, &MonthlyCSVTitlesEarly, &MonthlyCSVTitlesIrish})
        for (int i = 0; i < MonthlyCSVFieldCount; ++i) {
            const QString title = NormalizeCSVTitle(QString::fromUtf8((*table)[std::size_t(i)]));
            if (!title.isEmpty() && title == normalized)
                return i;
        }
    return -1;
}

// Blank or non-numeric text gives 0 instead of failing the line, so an empty accuracy-level cell
// imports as 0.
int IntegerOrZero(const QString &text)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    return ok ? n : 0;
}

// Used for numbers read from the defaults lists rather than from the file. The message names what
// was being read, for example "end-use code X".
int IntegerOrRaise(const QString &text, const QString &what)
{
    bool ok = false;
    const int n = text.trimmed().toInt(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'%1' is not a valid integer value (%2)").arg(text, what));
    return n;
}

// Quantity and carbon intensity go through this, so a cell that TryStrToFloatInv rejects fails the
// whole line with this message.
double FloatOrRaise(const QString &text)
{
    double value = 0;
    if (!TryStrToFloatInv(text, value))
        throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return value;
}

// The names are literals: a list found by a name's place is found again
// without hashing, and no copy of a name is made for every line.
TDefMap *MapOf(TDefVersion *version, const QString &name)
{
    // A null version gives a null map, so callers can test the map alone.
    return version ? version->Maps->MapByIdent(name) : nullptr;
}

// The item whose code is the text; an empty text counts as "-", and "-"
// also finds a "U/K" item.
int IndexByCode(TDefVersion *version, const QString &mapName, const QString &text)
{
    const TDefMap *map = MapOf(version, mapName);
    // Without this list in the version, every code answers -1, the same as a code no item has.
    if (!map)
        return -1;
    const QString code = text.isEmpty() ? QStringLiteral("-") : text;
    int index = map->IndexOfColumnText(CodeColumn, code);
    if (index < 0 && code == QLatin1String("-"))
        index = map->IndexOfColumnText(CodeColumn, QStringLiteral("U/K"));
    return index;
}

// Report answer texts to stored codes: "No" is 1, "Yes" is 2, "n/a" is 3, and anything else, blank
// included, is 0.
int SoilCarbonAnswer(const QString &text)
{
    if (SameText(text, "No"))
        return 1;
    if (SameText(text, "Yes"))
        return 2;
    if (SameText(text, "n/a"))
        return 3;
    return 0;
}

// NUTS2Compliant and the region text of a cell.
void NUTS2Values(const QString &text, TDefVersion *version, TCSVChainValues &v)
{
    // The region starts as "U/K", so each recognised answer (blank, NA, N/A, U/K, No, Yes) looks
    // up the "U/K" region. Only an unrecognised text is taken as a region code itself, and it
    // leaves NUTS2Compliant unset. For example, "NA" gives compliance 2 and region "U/K".
    QString region = QStringLiteral("U/K");
    if (text.isEmpty() || SameText(text, "NA") || SameText(text, "N/A") || SameText(text, "U/K"))
        v.NUTS2Compliant = 2;
    else if (SameText(text, "No"))
        v.NUTS2Compliant = 0;
    else if (SameText(text, "Yes"))
        v.NUTS2Compliant = 1;
    else
        region = text;
    const TDefMap *map = MapOf(version, QStringLiteral("NUTS2Region"));
    // A region code the list lacks, or a version without the list, gives -1.
    v.NUTS2Region = map ? map->IndexOfColumnText(CodeColumn, region) : -1;
}

} // namespace

QStringList MonthlyCSVLines(const QByteArray &bytes)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    // The mark is stripped before decoding so it does not end up in front of the first title.
    const QString text = bytes.startsWith(bom) ? QString::fromUtf8(bytes.mid(bom.size())) : Windows1252ToString(bytes);
    // Splitting on LF and then chopping one trailing CR handles both CR LF and LF endings. A lone
    // CR does not break a line.
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    // The break after the last line starts no line of its own.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

QStringList ReadMonthlyCSVFile(const QString &fileName)
{
    // ReadXmlFile does the reading and its size check; only the decoding is specific to CSV.
    return MonthlyCSVLines(ReadXmlFile(fileName));
}

// Letters outside A-Z are dropped after upper-casing, accented ones included, so "Quantity (l)"
// becomes "QUANTITYL".
QString NormalizeCSVTitle(const QString &title)
{
    QString result;
    for (const QChar c : title.toUpper())
        if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z'))
            result += c;
    return result;
}

QString NextCSVField(QString &line)
{
    // An unquoted field runs to the first comma. The last field empties the line, which ends the
    // callers' loops.
    if (!line.startsWith(u'"')) {
        const int comma = line.indexOf(u',');
        const QString field = comma < 0 ? line : line.left(comma);
        line = comma < 0 ? QString() : line.mid(comma + 1);
        return field;
    }
    // A quoted field runs to the quote that is not doubled.
    QString field;
    // Scanning starts after the opening quote. If the line ends without a closing quote, the field
    // is everything after the opening one and the line is left empty.
    int i = 1;
    while (i < line.size()) {
        if (line[i] == u'"') {
            // A doubled quote adds one quote and scanning goes on. For example, "a""b",c gives a"b
            // and leaves c.
            if (i + 1 < line.size() && line[i + 1] == u'"') {
                field += u'"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        field += line[i++];
    }
    // Anything between the closing quote and the comma belongs to the field.
    const int comma = line.indexOf(u',', i);
    // For example, "ab"cd,e gives abcd and leaves e.
    field += comma < 0 ? line.mid(i) : line.mid(i, comma - i);
    line = comma < 0 ? QString() : line.mid(comma + 1);
    return field;
}

// The line is trimmed first, so blanks at either end add no empty column.
TCSVColumns ParseCSVHeader(const QString &line)
{
    TCSVColumns columns;
    bool anyTitle = false;
    QString rest = Trimmed(line);
    while (!rest.isEmpty()) {
        const QString field = NextCSVField(rest);
        rest = LeftTrimmed(rest);
        if (Trimmed(field).isEmpty()) {
            // The column keeps its place, so later titles stay over their data.
            columns << CSVIgnoredColumn;
            continue;
        }
        const int member = MemberOfTitle(NormalizeCSVTitle(field));
        // One unknown title means the line is data, not a header. For example, a first line
        // starting 1000 normalises that cell to "1000" and, unless a table has that title, is
        // rejected as a header.
        if (member < 0)
            return {};
        columns << member;
        anyTitle = true;
    }
    // A line of only empty fields, such as ",,,", has columns but no title, so it is not a header
    // either.
    return anyTitle ? columns : TCSVColumns();
}

const TCSVColumns &DefaultCSVColumns()
{
    // Fields of a line without header are taken by position in this order: the first is the
    // quantity, the second the fuel type code, and so on. Members not listed, such as the process
    // type or NUTS2 answer, stay empty.
    static const TCSVColumns columns = {
        mcsvFQuantityFuel, mcsvFFuelTypeProducedCode, mcsvFFeedstockTypeCode, mcsvFCountryOriginCode,
        mcsvFStandardCode, mcsvFLandUseCode,          mcsvFCarbonIntensity,   mcsvFAccuracyLevel,
        mcsvFEnvLevel,     mcsvFSocialLevel,          mcsvFInternalBatch,
    };
    return columns;
}

TCSVSlots ReadCSVLine(const QString &line, const TCSVColumns &columns)
{
    TCSVSlots slots;
    QString rest = line;
    // Every column consumes one field even when it is ignored (-1), so later fields stay under
    // their titles. If two columns name the same member, the later field wins.
    for (const int member : columns) {
        const QString field = Trimmed(NextCSVField(rest));
        if (member >= 0 && member < MonthlyCSVFieldCount)
            slots[std::size_t(member)] = field;
    }
    return slots;
}

QString ResolveBiofuelTypeCode(TDefVersion *version, TSchemeType scheme, const QString &code, int &endUseIndex)
{
    endUseIndex = -1;
    if (!version)
        return {};
    // For the Irish scheme an end-use code names both a fuel type and an end use, whose item
    // indices are the lookup line's texts. A code the lookup lacks falls through to the ordinary
    // code search below and leaves the end use at -1.
    if (scheme == stIrish) {
        const TDefLookup *lookup = version->Lookups->LookupByIdent(QStringLiteral("EndUseCode"));
        const int line = lookup->IndexOfValue(code);
        if (line >= 0) {
            const QString what = QStringLiteral("end-use code %1").arg(code);
            const int fuelType = IntegerOrRaise(lookup->LineIndexText(line, QStringLiteral("FuelTypeProduced")), what);
            endUseIndex = IntegerOrRaise(lookup->LineIndexText(line, QStringLiteral("EndUse")), what);
            return MapOf(version, QStringLiteral("FuelTypeProduced"))->ItemGuid(fuelType);
        }
    }
    const TDefMap *fuelTypes = MapOf(version, QStringLiteral("FuelTypeProduced"));
    const int index = fuelTypes->IndexOfColumnText(CodeColumn, code);
    // An empty code never resolves, even when some item's code is empty.
    return index >= 0 && !code.isEmpty() ? fuelTypes->ItemGuid(index) : QString();
}

void FuelTypeIndexAndType(TDefVersion *version, const QString &guid, int &index, int &fuelTypeType)
{
    const TDefMap *fuelTypes = MapOf(version, QStringLiteral("FuelTypeProduced"));
    // The GUID is looked up in the version passed in, which may differ from the one that resolved
    // the code. A GUID that version lacks gives -1.
    index = fuelTypes ? fuelTypes->IndexOfGuid(guid) : -1;
    fuelTypeType = -1;
    // The FuelTypeType text must be an integer. The message names the item by its first text.
    if (index >= 0)
        fuelTypeType = IntegerOrRaise(fuelTypes->ItemColumnText(index, QStringLiteral("FuelTypeType")),
                                      QStringLiteral("FuelTypeType of %1").arg(fuelTypes->ItemText(index, 0)));
}

int PlantCodeOfAnswer(const QString &text, TSchemeType scheme, int periodIndex)
{
    bool number = false;
    const int code = text.trimmed().toInt(&number);
    // A numeric answer such as "5" is taken as the code whatever the scheme.
    if (number)
        return code;
    // What the report writes comes back as the code it was written for.
    if (scheme == stIrish) {
        if (SameText(text, "before 2015"))
            return 4;
        if (SameText(text, "between 2015 and 2021"))
            return 5;
        if (SameText(text, "after 2021"))
            return 6;
        return 0;
    }
    // A UK "No" says only that the plant does not meet the period's
    // threshold: the report writes it for an unanswered chain as well, so it
    // names no date and comes back unanswered.
    if (periodIndex >= 0 && SameText(text, "Yes"))
        return PlantThresholdCode(periodIndex);
    return 0;
}

TCSVChainValues CSVChainValues(const TCSVSlots &slots, const TCSVImportContext &context)
{
    // Slots the columns did not fill are empty strings.
    auto slot = [&](TMonthlyCSVField f) -> const QString & { return slots[std::size_t(f)]; };
    TDefVersion *version = context.Version;
    TCSVChainValues v;

    // The fuel type: by the month's version, else by the newest version that
    // knows the code. The chain takes the month's lists all the same, so a
    // fuel type the month's version lacks cannot be imported.
    const QString code = slot(mcsvFFuelTypeProducedCode);
    QString guid = ResolveBiofuelTypeCode(version, context.Scheme, code, v.EndUse);
    if (guid.isEmpty() && context.Defaults) {
        const TDefVersions *versions = context.Defaults->Versions;
        // Versions are tried in the database's order and the search stops at the first that knows
        // the code. The end use found there is dropped, because its index belongs to that
        // version's list.
        for (int i = 0; i < versions->Count() && guid.isEmpty(); ++i) {
            int ignored = -1;
            guid = ResolveBiofuelTypeCode(versions->Version(i), context.Scheme, code, ignored);
        }
    }
    int fuelTypeType = -1;
    if (!guid.isEmpty())
        FuelTypeIndexAndType(version, guid, v.FuelType, fuelTypeType);
    if (v.FuelType < 0)
        throw ETessaly(QStringLiteral("Unknown biofuel type code (%1)").arg(code));
    // Only FuelTypeType 1 counts as liquid. This choice picks the chain class in CreateCSVChain.
    v.Liquid = fuelTypeType == 1;

    // The quantity is parsed after the fuel type, so a line with both wrong reports the fuel type.
    v.Quantity = FloatOrRaise(slot(mcsvFQuantityFuel));
    v.Country = IndexByCode(version, QStringLiteral("Country"), slot(mcsvFCountryOriginCode));
    v.Feedstock = IndexByCode(version, QStringLiteral("FeedstockType"), slot(mcsvFFeedstockTypeCode));
    v.AdmConsigmntNo = slot(mcsvFAdmConsigmntNo);
    v.InternalBatch = slot(mcsvFInternalBatch);
    v.LandUse = IndexByCode(version, QStringLiteral("LandUse301105"), slot(mcsvFLandUseCode));
    v.Standard = IndexByCode(version, QStringLiteral("Standard"), slot(mcsvFStandardCode));
    // The environmental and social levels are not list codes: they go through VoluntarySchemeIndex
    // instead of IndexByCode.
    v.EnvLevel = VoluntarySchemeIndex(slot(mcsvFEnvLevel), 0);
    v.SocialLevel = VoluntarySchemeIndex(slot(mcsvFSocialLevel), 0);
    const TMonthlyCSVField schemes[] = {mcsvFVoluntaryScheme1, mcsvFVoluntaryScheme2, mcsvFVoluntaryScheme3};
    for (std::size_t i = 0; i < 3; ++i)
        v.VoluntarySchemes[i] = IndexByCode(version, QStringLiteral("Standard"), slot(schemes[i]));
    v.GHGdataType = IndexByCode(version, QStringLiteral("GHGdataType"), slot(mcsvFGHGdataType));
    v.CarbonIntensity = FloatOrRaise(slot(mcsvFCarbonIntensity));
    v.AccuracyLevel = IntegerOrZero(slot(mcsvFAccuracyLevel));
    v.Process = IndexByCode(version, QStringLiteral("ProcessType"), slot(mcsvFProcessTypeCode));
    // When the code is not found (for a blank cell, neither "-" nor "U/K"), the "N/A" item is
    // tried. If that is missing too, the value stays -1.
    if (v.Process < 0)
        v.Process = IndexByCode(version, QStringLiteral("ProcessType"), QStringLiteral("N/A"));
    const QString plant = slot(mcsvFPlantInOperation);
    // The boolean is true only for "Yes". The PlantInOp item comes from the period-aware code, so
    // a UK "Yes" selects the item coded with the period's threshold and an unrecognised answer
    // selects the item coded "0". Without the PlantInOp list the value stays -1.
    v.PlantInOperation = SameText(plant, "Yes");
    if (const TDefMap *plants = MapOf(version, QStringLiteral("PlantInOp")))
        v.PlantInOp = plants->IndexOfColumnText(
            CodeColumn, QString::number(PlantCodeOfAnswer(plant, context.Scheme, context.Period)));
    v.EquivalenceTrading = SameText(slot(mcsvFEquivalenceTrading), "Yes");
    v.SoilCarbon = SoilCarbonAnswer(slot(mcsvFSoilCarbonAccumulation));
    NUTS2Values(slot(mcsvFNUTS2CompliantCode), version, v);
    return v;
}

TElemFuelChain *CreateCSVChain(TElemMonth *month, const TCSVChainValues &v)
{
    // Liquid values make a TElemFuelChain1 and others a TElemFuelChain2, both created under the
    // month with dmForce.
    TElemFuelChain *chain = v.Liquid ? static_cast<TElemFuelChain *>(CreateElement<TElemFuelChain1>(month, dmForce))
                                     : CreateElement<TElemFuelChain2>(month, dmForce);
    chain->FuelQuantity->SetAsFloat(v.Quantity);
    // The output quantity copies the input quantity as the property holds it.
    chain->FuelQuantityOutput->SetAsFloat(chain->FuelQuantity->AsFloat());
    chain->FuelTypeProduced->SelectItemIndex(v.FuelType);
    // A file without end use leaves the chain's own.
    if (v.EndUse >= 0)
        chain->EndUse->SelectItemIndex(v.EndUse);
    chain->CountryOrigin->SelectItemIndex(v.Country);
    chain->FeedstockType->SelectItemIndex(v.Feedstock);
    chain->AdmConsigmntNo->SetAsText(v.AdmConsigmntNo);
    chain->InternalBatch->SetAsText(v.InternalBatch);
    chain->LandUse301105->SelectItemIndex(v.LandUse);
    chain->Standard->SelectItemIndex(v.Standard);
    chain->EnvLevel->SetAsInteger(v.EnvLevel);
    chain->SocialLevel->SetAsInteger(v.SocialLevel);
    chain->VoluntaryScheme1->SelectItemIndex(v.VoluntarySchemes[0]);
    chain->VoluntaryScheme2->SelectItemIndex(v.VoluntarySchemes[1]);
    chain->VoluntaryScheme3->SelectItemIndex(v.VoluntarySchemes[2]);
    chain->GHGdataType->SelectItemIndex(v.GHGdataType);
    chain->TotalContributionMJWhenAlone->SetAsFloat(v.CarbonIntensity);
    chain->ModuleAccuracyLevel->SetAsInteger(v.AccuracyLevel);
    chain->ProcessType->SelectItemIndex(v.Process);
    chain->PlantInOperationOn080123->SetAsBoolean(v.PlantInOperation);
    chain->PlantInOp->SelectItemIndex(v.PlantInOp);
    chain->EquivalenceTrading->SetAsBoolean(v.EquivalenceTrading);
    chain->SoilCarbonAccumulation->SetAsInteger(v.SoilCarbon);
    // Compliance is written only when the cell gave a known answer. The region is selected either
    // way, possibly -1.
    if (v.NUTS2Compliant)
        chain->NUTS2Compliant->SetAsInteger(*v.NUTS2Compliant);
    chain->NUTS2Region->SelectItemIndex(v.NUTS2Region);
    return chain;
}

QList<TElemFuelChain *> ImportMonthlyCSV(TElemMonth *month, const QStringList &lines, const TCSVImportContext &given,
                                         int x0, int y0, const TCSVLineError &onError)
{
    // The plant answers are given for the period of the month they go to.
    TCSVImportContext context = given;
    // A period the caller gives wins. Otherwise it is worked out from the month's dates, and
    // without a month it stays -1, so a UK "Yes" imports plant code 0.
    if (context.Period < 0 && month)
        context.Period = PeriodIndexOfDates(month->StartDate(), month->EndDate(), context.Scheme);
    QList<TElemFuelChain *> chains;
    // Unset until the first non-blank line decides between its header and the default columns. It
    // never changes afterwards.
    std::optional<TCSVColumns> columns;
    for (int i = 0; i < lines.size(); ++i) {
        try {
            // Blank lines are skipped but still counted, so i stays the line's index in the list
            // for both the error callback and the Y position.
            const QString line = Trimmed(lines[i]);
            if (line.isEmpty())
                continue;
            if (!columns) {
                columns = ParseCSVHeader(line);
                if (!columns->isEmpty())
                    continue;
                // A first line that is not a header is read as data under the default columns in
                // the same pass.
                columns = DefaultCSVColumns();
            }
            const TCSVChainValues values = CSVChainValues(ReadCSVLine(line, *columns), context);
            TElemFuelChain *chain = CreateCSVChain(month, values);
            chain->XPosProp()->SetAsInteger(x0);
            chain->YPosProp()->SetAsInteger(i * RowStep + y0);
            chains << chain;
        } catch (const ETessaly &e) {
            if (onError)
                onError(i, e.message());
        } catch (const std::exception &e) {
            if (onError)
                onError(i, QString::fromUtf8(e.what()));
        }
    }
    return chains;
}

QString CSVLineErrorText(int line, const QString &reason)
{
    // CR LF separates the heading from the reason in the box text.
    return QStringLiteral("Error while reading CSV file at line %1\r\n%2").arg(line).arg(reason);
}
