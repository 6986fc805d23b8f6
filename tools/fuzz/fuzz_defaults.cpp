// The defaults database read from a file's bytes (in memory, as a download
// is): the loader, and every query that parses the stored lines (maps,
// lookups, module properties, chain templates, cells and tables), must
// answer or raise ETessaly.

#include "FuzzSupport.h"
#include "SimpleXml.h"
#include "uDefaults.h"

#include <algorithm>

namespace {

// Queries look at a bounded number of lines and columns per list, so that a
// large input is slow only by its own size.
constexpr int Lines = 64;
// Caps the columns tried for each map item, counting the out-of-range ones.
constexpr int Columns = 8;

// For each map, reads every item's text from column -2 up to two past its sub-columns, so columns
// below and past the range are asked. It then looks each item back up by its GUID, its column-0
// text and each sub-column's text, and asks the pick-list queries once per map.
void ExerciseMaps(TDefVersion *version)
{
    TDefMaps *maps = version->Maps;
    for (int m = 0; m < std::min(maps->Count(), Lines); ++m) {
        TDefMap *map = maps->Map(m);
        for (int i = 0; i < std::min(map->Count(), Lines); ++i) {
            // With 3 SubCols, c runs from -2 to 4. With 6 or more, Columns caps the top, so c runs
            // from -2 to 7.
            for (int c = -2; c < std::min(int(map->SubCols.size()) + 2, Columns); ++c)
                map->ItemText(i, c);
            map->IndexOfGuid(map->ItemGuid(i));
            map->IndexOfItemText(map->ItemText(i, 0));
            for (const QString &col : std::as_const(map->SubCols))
                map->IndexOfColumnText(col, map->ItemColumnText(i, col));
        }
        TPickItems items;
        version->FillPickList(map->Ident, 0, {}, &items);
        version->FirstPickItemGuid(map->Ident, 0, {});
    }
}

// Asks each lookup by GUIDs, by line, by value and through the Find family, with the filter lists
// taken from the lookup's own FilterLists.
void ExerciseLookups(TDefVersion *version)
{
    TDefMaps *maps = version->Maps;
    TDefLookups *lookups = version->Lookups;
    for (int l = 0; l < std::min(lookups->Count(), Lines); ++l) {
        TDefLookup *lookup = lookups->Lookup(l);
        // guids holds item 0 of each named map, so the by-GUID queries ask for the first
        // combination.
        const TAString names = lookup->FilterLists;
        TAString guids;
        for (const QString &name : names)
            guids.append(maps->MapByIdent(name)->ItemGuid(0));
        lookup->ValueByGuids(maps, names, guids);
        double value = 0;
        lookup->TryFloatByGuids(maps, names, guids, value);
        for (int i = 0; i < std::min(lookup->LineCount(), Lines); ++i) {
            lookup->LineValue(i);
            for (const QString &name : names)
                lookup->LineIndexText(i, name);
        }
        lookup->IndexOfValue(lookup->LineValue(0).Value);

        // any holds -1 and first holds 0 for each filter list, so Find is tried with both sets.
        TAInteger any(names.size(), -1);
        TAInteger first(names.size(), 0);
        int result = -1;
        // On the second pass, the result list is the first filter list. names.value(0) is an empty
        // string when there are none, so both passes then use an empty name.
        for (const QString &resultList : {QString(), names.value(0)}) {
            lookup->Find(maps, resultList, names, any, result);
            lookup->Find(maps, resultList, names, first, result);
            lookup->FindRow(maps, resultList, names, result, any);
            TAInteger results;
            lookup->MatchingResults(maps, resultList, names, any, results);
        }
    }
}

// Walks every module's value sets and properties: each line's key and cells, then each property's
// default for two sets of filter indices.
void ExerciseModules(TDefVersion *version)
{
    TDefModules *modules = version->Modules;
    const TFilterIndices anyItem{-1, -1, -1, -1, -1};
    const TFilterIndices firstItem{0, 0, 0, 0, 0};
    for (int m = 0; m < std::min(modules->Count(), Lines); ++m) {
        TDefModule *module = modules->Module(m);
        version->ModuleValues(module->Ident, 1, 1);
        for (int v = 0; v < std::min(module->Count(), Lines); ++v) {
            TDefValues *values = module->Values(v);
            for (int p = 0; p < std::min(values->Count(), Lines); ++p) {
                TDefProperty *prop = values->Prop(p);
                for (int i = 0; i < std::min(prop->LineCount(), Lines); ++i) {
                    prop->LineKey(i);
                    const TDefCell cell = prop->LineCells(i);
                    TAString columns;
                    SplitTableDefault(cell.Value, &columns);
                }
                // For each index set, asks the whole default (row -1), split as a table and a
                // matrix, then rows 0 to 2, both overall and for each column in Cols.
                for (const TFilterIndices &indices : {anyItem, firstItem}) {
                    const TDefaultTexts table = prop->DefaultFor(QString(), indices, -1);
                    SplitTableDefault(table.Value);
                    SplitMatrix(table.Reference, QLatin1Char(';'), QLatin1Char(','));
                    for (int row = 0; row < 3; ++row) {
                        prop->DefaultFor(QString(), indices, row);
                        for (const QString &col : std::as_const(prop->Cols))
                            prop->DefaultFor(col, indices, row);
                    }
                }
            }
        }
    }
    // Only Country and FuelTypeProduced are set, to item 0's GUID of each. The other filter fields
    // stay default-constructed.
    TFilterGUID filter;
    filter.Country = version->ItemGuidByIndex(QStringLiteral("Country"), 0);
    filter.FuelTypeProduced = version->ItemGuidByIndex(QStringLiteral("FuelTypeProduced"), 0);
    TFilterIndices indices;
    version->FilterIndices(filter, indices);
}

void ExerciseChains(TDefVersion *version)
{
    TDefChains *chains = version->Chains;
    TDefMap *fuels = version->Maps->MapByIdent(QStringLiteral("FuelTypeProduced"));
    // Each chain query runs with all four filter columns at -1, then at 0.
    for (const std::array<int, 4> &wanted : {std::array<int, 4>{-1, -1, -1, -1}, std::array<int, 4>{0, 0, 0, 0}}) {
        TAChainInfo infos;
        chains->ChainInfos(wanted, infos);
        for (int column = 0; column < 4; ++column) {
            TPickItems items, modules;
            chains->FillFilterItems(column, wanted, false, fuels, &items, &modules);
            chains->FillFilterItems(column, wanted, true, fuels, &items);
            // Only the first four chain infos' module sets are used for each column, which keeps
            // the cost bounded.
            for (const TChainInfo &info : std::as_const(infos).mid(0, 4))
                chains->FillFilterItemsForModules(column, wanted, fuels, info.Modules, &items);
        }
    }
    // key and red09 are outputs, so they are given fresh values for each template line.
    for (int i = 0; i < std::min(int(chains->Lines.size()), Lines); ++i) {
        bool red09 = false;
        std::array<int, 4> key;
        chains->ChainTemplate(i, QStringLiteral(" > "), key, red09);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TDefDefaults db;
    try {
        TSimpleXml doc;
        doc.LoadFromBytes(fuzzsupport::Bytes(data, size));
        // The root name is compared with the database's tag without regard to case. Any other root
        // is not defaults, so the input is skipped rather than reported as a finding.
        if (doc.Root()->Name().compare(db.GetTagName(), Qt::CaseInsensitive) != 0)
            return 0;
        db.LoadFromXML(doc.Root());
    } catch (const ETessaly &) {
        // An ETessaly from parsing or loading rejects the input without a finding.
        return 0;
    }
    TDefVersions *versions = db.Versions;
    versions->LastModificationDate();
    db.NeedsNewerProgram(1, 0);
    TDefDefaults empty;
    // The loaded database is compared with an empty one.
    db.IsNewerThan(&empty);
    for (int v = 0; v < std::min(versions->Count(), Lines); ++v) {
        TDefVersion *version = versions->Version(v);
        version->VersionDate();
        version->Methodology();
        for (int r = 0; r < std::min(int(version->References.size()), Lines); ++r)
            version->ReferenceText(r);
        // Each version is looked up again by its own ident and by its date.
        versions->FindByIdent(version->Ident);
        versions->FindByDate(version->VersionDate());
        ExerciseMaps(version);
        ExerciseLookups(version);
        ExerciseModules(version);
        ExerciseChains(version);
    }

    // What the developer tools write back must read again.
    TSimpleXml doc;
    // The saved copy goes into a fresh document whose root takes the database's tag.
    // RequireSavedDocumentReadsBack aborts if the saved bytes fail to load or save back
    // differently, and returns quietly if saving raises EXmlError.
    doc.Root()->SetName(db.GetTagName());
    db.SaveToXML(doc.Root());
    fuzzsupport::RequireSavedDocumentReadsBack(doc);
    return 0;
}
