// Module defaults: the value sets of each module type, the line of a
// value entry that the chain's key chooses and the default it gives.

#include "uDefaults.h"

#include "uDefaultsInternal.h"
#include "uKeptAnswers.h"

#include <charconv>
#include <unordered_map>

using namespace defaultsinternal;

// ---------------------------------------------------------------------------
// Module defaults

namespace {

// Joins the cell details of one row in DecodeDefault's whole-table answer, whose rows of details
// are joined by '|'.
const QChar kBrokenBar = QChar(0x00A6);

// The wanted key: country, fuel type, feedstock, then the conversion product
// and the process type only as far as they are known.
TAString WantedKey(const TFilterIndices &indices)
{
    // An unknown index becomes "*". The conversion product field is added when it or the process
    // type is known, so {3,-1,5,-1,-1} gives {"3","*","5"} and {3,1,5,-1,2} gives
    // {"3","1","5","*","2"}.
    auto field = [](int i) { return i < 0 ? QStringLiteral("*") : QString::number(i); };
    TAString key{field(indices[0]), field(indices[1]), field(indices[2])};
    if (indices[3] >= 0 || indices[4] >= 0)
        key.append(field(indices[3]));
    if (indices[4] >= 0)
        key.append(field(indices[4]));
    return key;
}

bool MatchAlternative(const TAString &wanted, const TAString &fields)
{
    // Fields are compared as text, and "*" on either side matches. An alternative shorter than
    // wanted matches on the fields it has; fields beyond wanted are ignored. So wanted
    // {"3","*","5"} fits {"3","1","5","2"} and {"3"}, but not {"4","1","5"}.
    const QString star = QStringLiteral("*");
    for (int k = 0; k < wanted.size(); ++k) {
        if (k >= fields.size())
            return true;
        const QString &a = fields.at(k);
        const QString &w = wanted.at(k);
        if (a != star && w != star && a != w)
            return false;
    }
    return true;
}

} // namespace

TDefProperty::TDefProperty(TBaseElem *owner) : TBaseElem(owner)
{
}

namespace {

// Hashes a few small integers (filter indices, cell positions).
struct TIntsHash
{
    template <size_t N>
    size_t operator()(const std::array<int, N> &ints) const noexcept
    {
        return qHashRange(ints.begin(), ints.end());
    }
};

} // namespace

// A value entry's lines split once, and the answers already given: the
// line for a key and the default of a cell or a whole table.
struct TDefProperty::TParsed
{
    struct TLine
    {
        QString Key;
        QString Value;
        QList<TAString> Alternatives; // the key's alternatives, split into fields
    };
    QList<TLine> Lines;
    // FindLine's answers by the full filter indices, misses (-1) included.
    std::unordered_map<TFilterIndices, int, TIntsHash> LineOfKey;
    // DefaultFor's answers; a whole table is kept under (line, 0, -1).
    std::unordered_map<std::array<int, 3>, TDefaultTexts, TIntsHash> Defaults; // (line, column, row)
};

std::shared_ptr<TDefProperty::TParsed> TDefProperty::Parsed() const
{
    // The builder reads only the lines; Cols goes to Get with them. Each key splits into
    // alternatives by ';' and into fields by ','.
    return m_parsed.Get(Lines, Cols, [](const TAString &lines, const TAString &) {
        TParsed parsed;
        for (const QString &line : lines) {
            TParsed::TLine &l = parsed.Lines.emplaceBack();
            l.Key = KeyOf(line);
            l.Value = ValueOf(line);
            for (const QString &alternative : l.Key.split(QLatin1Char(';')))
                l.Alternatives.append(alternative.split(QLatin1Char(',')));
        }
        return parsed;
    });
}

QString TDefProperty::LineKey(int i) const
{
    return i >= 0 && i < Lines.size() ? Parsed()->Lines.at(i).Key : QString();
}

TDefCell TDefProperty::LineCells(int i) const
{
    if (i < 0 || i >= Lines.size())
        return {};
    const QString &value = Parsed()->Lines.at(i).Value;
    // With columns, the value is a whole table and is handed back undecoded in Value; otherwise it
    // is decoded as one cell.
    if (!Cols.isEmpty()) {
        TDefCell raw;
        raw.Value = value;
        return raw;
    }
    return DecodeCell(value);
}

int TDefProperty::FindLine(const TFilterIndices &indices) const
{
    // The first line, in line order, with any alternative that matches the wanted key wins. The
    // answer, -1 included, is stored in the parse under the given indices.
    const std::shared_ptr<TParsed> parsed = Parsed();
    const auto known = parsed->LineOfKey.find(indices);
    if (known != parsed->LineOfKey.end())
        return known->second;
    const TAString wanted = WantedKey(indices);
    int found = -1;
    for (int i = 0; i < parsed->Lines.size() && found < 0; ++i)
        for (const TAString &alternative : parsed->Lines.at(i).Alternatives)
            if (MatchAlternative(wanted, alternative)) {
                found = i;
                break;
            }
    parsed->LineOfKey.emplace(indices, found);
    return found;
}

TDefaultTexts TDefProperty::DefaultFor(const QString &columnName, const TFilterIndices &indices, int row) const
{
    TDefaultTexts out;
    int column = 0;
    // A cell (row 0 or more) needs a column. With columns, a name is required and must be one of
    // them, or nothing is returned; without columns, column 0 is used whatever the name. A
    // negative row asks for the whole table.
    if (row >= 0) {
        if (!columnName.isEmpty()) {
            if (!Cols.isEmpty()) {
                column = IndexOfText(Cols, columnName, -1);
                if (column < 0)
                    return out;
            }
        } else if (!Cols.isEmpty()) {
            return out;
        }
    }
    const int line = FindLine(indices);
    if (line < 0)
        return out;
    const std::shared_ptr<TParsed> parsed = Parsed();
    const std::array<int, 3> key{line, row >= 0 ? column : 0, row < 0 ? -1 : row};
    const auto known = parsed->Defaults.find(key);
    if (known != parsed->Defaults.end())
        return known->second;
    out = DecodeDefault(parsed->Lines.at(line).Value, row, column);
    parsed->Defaults.emplace(key, out);
    return out;
}

TDefaultTexts TDefProperty::DecodeDefault(const QString &value, int row, int column) const
{
    TDefaultTexts out;

    // One cell: the row'th ';' part, then its column'th ',' cell when there are columns. A row or
    // cell past the end decodes an empty text. The reference is always written as a number.
    if (row >= 0) {
        QString cell;
        const TAString rows = value.split(QLatin1Char(';'));
        if (row < rows.size()) {
            if (!Cols.isEmpty()) {
                const TAString cells = rows.at(row).split(QLatin1Char(','));
                if (column < cells.size())
                    cell = cells.at(column);
            } else {
                cell = rows.at(row);
            }
        }
        const TDefCell decoded = DecodeCell(cell);
        out.Value = decoded.Value;
        out.Magnitude = decoded.Magnitude;
        out.Reference = QString::number(decoded.Reference);
        out.Detail = decoded.Detail;
        return out;
    }

    // Whole table: empty rows are skipped and four parallel texts are built. Rows are joined by
    // ';' and cells by ',', except the details, whose rows are joined by '|' and whose cells are
    // joined by kBrokenBar. Columns {a} and value "1|k|2;3|m|4" give Value "a|1;3", Magnitude
    // "k;m", Reference "2;4" and Detail "|".
    QString values, magnitudes, references, details;
    bool firstRow = true;
    for (const QString &rowText : value.split(QLatin1Char(';'))) {
        if (rowText.isEmpty())
            continue;
        if (!firstRow) {
            values += QLatin1Char(';');
            magnitudes += QLatin1Char(';');
            references += QLatin1Char(';');
            details += QLatin1Char('|');
        }
        firstRow = false;
        bool firstCell = true;
        for (const QString &cellText : rowText.split(QLatin1Char(','))) {
            if (!firstCell) {
                values += QLatin1Char(',');
                magnitudes += QLatin1Char(',');
                references += QLatin1Char(',');
                details += kBrokenBar;
            }
            firstCell = false;
            const TDefCell decoded = DecodeCell(cellText);
            values += decoded.Value;
            magnitudes += decoded.Magnitude;
            references += QString::number(decoded.Reference);
            details += decoded.Detail;
        }
    }
    // Value is prefixed with the column names and a bar, the form SplitTableDefault reads.
    out.Value = Cols.join(QLatin1Char(',')) + QLatin1Char('|') + values;
    out.Magnitude = magnitudes;
    out.Reference = references;
    out.Detail = details;
    return out;
}

TDefCell DecodeCell(const QString &cell)
{
    // A cell reads "value|magnitude|reference|detail". Value and detail are unescaped, only the
    // first character of the magnitude is kept, and the reference is a trimmed whole number or -1.
    // "2.5|kg|7|x" gives magnitude "k". split always yields at least one field, and fields past
    // the fourth are ignored.
    TDefCell out;
    const TAString fields = cell.split(QLatin1Char('|'));
    out.Value = UnescapeText(fields.at(0), kEscape);
    if (fields.size() > 1 && !fields.at(1).isEmpty())
        out.Magnitude = fields.at(1).left(1);
    if (fields.size() > 2)
        out.Reference = TrimmedIntOr(fields.at(2), -1);
    if (fields.size() > 3)
        out.Detail = UnescapeText(fields.at(3), kEscape);
    return out;
}

TAAString SplitMatrix(const QString &text, QChar rowDelimiter, QChar cellDelimiter)
{
    TAAString matrix;
    // An empty text gives no rows, rather than one row holding one empty cell.
    if (text.isEmpty())
        return matrix;
    for (const QString &row : text.split(rowDelimiter))
        matrix.append(row.split(cellDelimiter));
    return matrix;
}

TAAString SplitTableDefault(const QString &text, TAString *columns)
{
    // The text reads "columns|rows". The names are appended to *columns without clearing it, and
    // each row is padded with empty cells or cut to the column count. With no bar there are no
    // rows.
    const qsizetype bar = text.indexOf(QLatin1Char('|'));
    TAString names;
    SplitText(bar < 0 ? text : text.left(bar), QLatin1Char(','), names);
    if (columns)
        columns->append(names);
    TAAString rows = SplitMatrix(bar < 0 ? QString() : text.mid(bar + 1), QLatin1Char(';'), QLatin1Char(','));
    for (TAString &row : rows)
        row.resize(names.size());
    return rows;
}

TDefProperty *TDefValues::Prop(int i) const
{
    return dynamic_cast<TDefProperty *>(Item(i));
}

TDefProperty *TDefValues::PropByName(const QString &name)
{
    // A missing property is added with the identifier MakeIdentifier makes from the name.
    return ChildByIdent<TDefProperty>(this, m_names, name, [&name] { return MakeIdentifier(name, true); });
}

TDefValues *TDefModule::Values(int i) const
{
    return dynamic_cast<TDefValues *>(Item(i));
}

TDefValues *TDefModule::ValuesByNumber(int number, bool create)
{
    // Asked for every module a chain's computability looks at: the number's
    // text is compared where it stands, without making a string of it.
    char digits[16];
    const auto written = std::to_chars(digits, digits + sizeof digits, number);
    const QLatin1StringView ident(digits, written.ptr);
    // The name first: it rules out all but one child without a cast.
    for (int i = 0; i < Count(); ++i) {
        TBaseElem *child = Item(i);
        // The first child named by the number that is a value set wins; a child with that name but
        // of another type is passed over.
        if (!child || child->Ident != ident)
            continue;
        if (auto *values = dynamic_cast<TDefValues *>(child))
            return values;
    }
    // Without create, a missing set gives null; with create, a set named by the number's digits is
    // added.
    if (!create)
        return nullptr;
    auto *values = static_cast<TDefValues *>(AddNew());
    values->Ident = ident;
    return values;
}

TDefModule *TDefModules::Module(int i) const
{
    return dynamic_cast<TDefModule *>(Item(i));
}

TDefModule *TDefModules::ModuleByName(const QString &name)
{
    // m_placed answers for a known name first; otherwise ChildByIdent finds the module or adds
    // one.
    if (TBaseElem *known = m_placed.Find(this, name))
        return static_cast<TDefModule *>(known);
    TDefModule *module = ChildByIdent<TDefModule>(this, m_names, name, [&name] { return MakeIdentifier(name, true); });
    m_placed.Remember(this, name, module);
    return module;
}

// ---------------------------------------------------------------------------
// Module defaults of a version

namespace {

// The value set of a module for an occurrence, kept for a few modules: found
// again, it is checked against the module's sets, except in a reading of the
// state it was last checked in.
constexpr TKeptKind kModuleValues{"a module's value set", TChanges::All(), TKeptKind::sInReading};

} // namespace

TDefValues *TDefModules::KeptValues(const QString &moduleName, int occurrence, int fallback, size_t &slot,
                                    bool &known) const
{
    // m_keptValues is probed from the home of the name's text place and occurrence, for up to
    // kPlaceProbes slots, wrapping by the mask, so its size must be a power of two. slot returns
    // where ValuesOf should store: an empty slot, the matching entry, or else the slot in the
    // probe window that m_nextKept picks.
    known = false;
    constexpr size_t mask = std::tuple_size_v<decltype(m_keptValues)> - 1;
    const size_t home = HomeOfPlace(moduleName.constData(), mask + 1, quint32(occurrence));
    slot = (home + m_nextKept) & mask;
    for (size_t probe = 0, at = home; probe < kPlaceProbes; ++probe, at = (at + 1) & mask) {
        const TKeptValues &kept = m_keptValues[at];
        // An empty slot ends the search and becomes the place to store.
        if (!kept.module) {
            slot = at;
            return nullptr;
        }
        // An entry belongs only to the same name text in the same place, with the same occurrence
        // and fallback.
        if (!SamePlace(kept.name, moduleName) || kept.occurrence != occurrence || kept.fallback != fallback)
            continue;
        slot = at;
        const quint64 serial = kModuleValues.Now();
        // In the state the entry was last checked in (a non-zero serial), it is taken as it is.
        if (serial && kept.checkedAt == serial) {
            known = true;
            return kept.values;
        }
        const TDefModule *module = kept.module;
        // Otherwise the entry holds only if the module still stands at its place, with its name
        // text in the same place, and every set is the same object with its name in the same
        // place. Any change leaves the entry to be overwritten.
        if (kept.moduleAt >= Count() || Children.at(kept.moduleAt) != module ||
            !SamePlace(module->Ident, kept.moduleIdent) || module->Count() != kept.setCount)
            return nullptr;
        for (int i = 0; i < kept.setCount; ++i) {
            const TBaseElem *set = module->Children.at(i);
            if (set != kept.sets[size_t(i)] || (set && !SamePlace(set->Ident, kept.setIdents[size_t(i)])))
                return nullptr;
        }
        // The serial is recorded so that a later call in this state skips the checks; known tells
        // a stored null answer apart from no answer.
        kept.checkedAt = serial;
        known = true;
        return kept.values;
    }
    return nullptr;
}

TDefValues *TDefModules::ValuesOf(const QString &moduleName, int occurrence, int fallback)
{
    size_t slot = 0;
    bool known = false;
    TDefValues *kept = KeptValues(moduleName, occurrence, fallback, slot, known);
    if (known)
        return kept;
    // The module is added if missing, but the set is only sought, so the answer may be null.
    // Occurrence picks the set named by its number when it lies in 1..count, and fallback does
    // otherwise: with three sets, occurrence 5 and fallback 1, set "1" is sought.
    TDefModule *module = ModuleByName(moduleName);
    const int count = module->Count();
    const int number = occurrence >= 1 && occurrence <= count ? occurrence : fallback;
    TDefValues *values = module->ValuesByNumber(number, false);
    // The answer depends on every set of the module: it is kept for a few.
    if (kKeepAnswers && count <= kKeptSets) {
        m_nextKept = (m_nextKept + 1) % kPlaceProbes;
        TKeptValues &keep = m_keptValues[slot];
        keep.name = moduleName;
        keep.occurrence = occurrence;
        keep.fallback = fallback;
        keep.moduleAt = int(Children.indexOf(module));
        keep.setCount = count;
        keep.moduleIdent = module->Ident;
        keep.module = module;
        keep.values = values;
        keep.checkedAt = kModuleValues.Now();
        // Slots past count are cleared so that pointers from an earlier entry are not compared.
        for (int i = 0; i < kKeptSets; ++i) {
            const TBaseElem *set = i < count ? module->Children.at(i) : nullptr;
            keep.sets[size_t(i)] = set;
            keep.setIdents[size_t(i)] = set ? set->Ident : QString();
        }
    }
    return values;
}

TDefValues *TDefVersion::ModuleValues(const QString &moduleName, int occurrence, int fallback)
{
    return Modules->ValuesOf(moduleName, occurrence, fallback);
}

bool TDefVersion::FilterIndices(const TFilterGUID &filter, TFilterIndices &indices)
{
    // Each non-empty GUID is found in its named list; an empty one stays -1, which WantedKey
    // writes as "*". An unknown GUID returns false, with the indices before it already set and the
    // rest -1. The order matches WantedKey's fields.
    indices.fill(-1);
    // Names whose texts stay where they are: the lists are found by place.
    const std::pair<const QString *, QString> keys[5] = {
        {&filter.Country, QStringLiteral("Country")},
        {&filter.FuelTypeProduced, QStringLiteral("FuelTypeProduced")},
        {&filter.FeedstockType, QStringLiteral("FeedstockType")},
        {&filter.ConvProduct, QStringLiteral("convproduct")},
        {&filter.ProcessType, QStringLiteral("processType")},
    };
    for (int k = 0; k < 5; ++k) {
        const QString &guid = *keys[k].first;
        if (guid.isEmpty())
            continue;
        const int index = Maps->MapIndexOfGuid(keys[k].second, guid);
        if (index < 0)
            return false;
        indices[k] = index;
    }
    return true;
}
