// Chain templates: the module sequences a fuel chain may take, by fuel
// type, country, feedstock and process.

#include "uDefaults.h"

#include "uDefaultsInternal.h"

#include <algorithm>

using namespace defaultsinternal;

// ---------------------------------------------------------------------------
// Chain templates

namespace {

// True when any pick item already carries this index, so a list can offer each index only once.
bool ContainsIndex(const TPickItems &items, int index)
{
    return std::any_of(items.begin(), items.end(), [index](const TPickItem &e) { return e.Index == index; });
}

// Module type names of a template value, and its RED09 flag.
TAString DecodeTemplate(const QString &value, const TAString &modules, bool &red09)
{
    // The value reads "flag:i,j,..." or just "i,j,...": a flag, then indices into modules. For
    // example "0:2,5" with six module names gives the third and sixth names, and red09 false.
    QString list = value;
    const qsizetype colon = value.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        // Only a prefix that trims to exactly "1" sets the flag; "0", an empty prefix or any other
        // text clears it.
        red09 = TrimBlanks(value.left(colon)) == QLatin1String("1");
        list = value.mid(colon + 1);
    } else {
        // With no colon the whole value is the index list, and the template counts as RED09.
        red09 = true;
    }
    TAString names;
    for (const QString &field : list.split(QLatin1Char(','))) {
        int index;
        // StrictInt refuses blanks, hence the trim. A field that is not a whole number, or is
        // negative or past the end of modules, is dropped and leaves no gap.
        if (StrictInt(TrimBlanks(field), index) && index >= 0 && index < modules.size())
            names.append(modules.at(index));
    }
    return names;
}

std::array<int, 4> TemplateKey(const QString &line, bool trim)
{
    // Up to four key fields become integers; a missing or non-numeric field stays -1, which
    // MatchTemplate takes as any item. With trim false, a field holding blanks also becomes -1.
    // For example "1,2,,4" gives {1,2,-1,4}.
    std::array<int, 4> key{-1, -1, -1, -1};
    const TAString fields = KeyOf(line).split(QLatin1Char(','));
    for (int k = 0; k < 4 && k < fields.size(); ++k)
        key[k] = IntOr(trim ? TrimBlanks(fields.at(k)) : fields.at(k), -1);
    return key;
}

bool MatchTemplate(const std::array<int, 4> &key, const std::array<int, 4> &wanted)
{
    // A -1 on either side matches anything: key {1,-1,3,-1} fits wanted {1,7,-1,-1} but not
    // {2,7,-1,-1}.
    for (int k = 0; k < 4; ++k)
        if (key[k] != -1 && wanted[k] != -1 && key[k] != wanted[k])
            return false;
    return true;
}

} // namespace

TDefChains::TDefChains(TBaseElem *owner) : TBaseElem(owner)
{
}

// Fills target, and moduleTarget if given, with the items of one key column offered by the
// templates that match wanted in the other three columns; returns the target's count.
int TDefChains::FillFilterItems(int column, const std::array<int, 4> &wanted, bool red09Only, TDefMap *valueList,
                                TPickItems *target, TPickItems *moduleTarget) const
{
    if (!target)
        return 0;
    target->clear();
    if (moduleTarget)
        moduleTarget->clear();
    if (column < 0 || column > 3)
        return 0;
    // The column being filled is freed from its own wanted value, so every item the other columns
    // allow is offered.
    std::array<int, 4> w = wanted;
    w[column] = -1;
    for (const QString &line : Lines) {
        const std::array<int, 4> key = TemplateKey(line, true);
        if (!MatchTemplate(key, w))
            continue;
        bool red09;
        const TAString names = DecodeTemplate(ValueOf(line), Modules, red09);
        if (red09Only && !red09)
            continue;
        // A template open on this column gives index -1 and an empty text.
        const int index = key[column];
        const QString text = index >= 0 && valueList ? valueList->ItemText(index, 0) : QString();
        // With a module list the two targets run in step, one entry per matching template, so
        // repeated indices are kept; without one, each index is listed once.
        if (moduleTarget) {
            target->append({text, index});
            moduleTarget->append({names.join(QLatin1Char(',')), index});
        } else if (!ContainsIndex(*target, index)) {
            target->append({text, index});
        }
    }
    return target->size();
}

// Like FillFilterItems, but a template counts only if its decoded module names, joined by commas,
// equal modules ignoring ASCII case.
int TDefChains::FillFilterItemsForModules(int column, const std::array<int, 4> &wanted, TDefMap *valueList,
                                          const QString &modules, TPickItems *target) const
{
    if (!target)
        return 0;
    target->clear();
    if (column < 0 || column > 3)
        return 0;
    std::array<int, 4> w = wanted;
    w[column] = -1;
    for (const QString &line : Lines) {
        const std::array<int, 4> key = TemplateKey(line, true);
        if (!MatchTemplate(key, w))
            continue;
        bool red09;
        if (!SameTextIgnoringAsciiCase(DecodeTemplate(ValueOf(line), Modules, red09).join(QLatin1Char(',')), modules))
            continue;
        const int index = key[column];
        if (index == -1) {
            // A template for any item offers the whole list.
            for (int i = 0; valueList && i < valueList->Count(); ++i)
                if (!ContainsIndex(*target, i))
                    target->append({valueList->ItemText(i, 0), i});
            // Once the open template has offered the list, the remaining lines are not examined.
            break;
        }
        if (!ContainsIndex(*target, index))
            target->append({valueList ? valueList->ItemText(index, 0) : QString(), index});
    }
    return target->size();
}

int TDefChains::ChainInfos(const std::array<int, 4> &wanted, TAChainInfo &infos) const
{
    infos.clear();
    for (int i = 0; i < Lines.size(); ++i) {
        const std::array<int, 4> key = TemplateKey(Lines.at(i), true);
        if (!MatchTemplate(key, wanted))
            continue;
        TChainInfo info;
        const TAString names = DecodeTemplate(ValueOf(Lines.at(i)), Modules, info.RED09);
        // A template with no valid module index is skipped. Of templates with the same module
        // sequence, compared case-sensitively as joined text, only the first matching line is
        // kept, with its line index and key.
        if (names.isEmpty())
            continue;
        info.Modules = names.join(QLatin1Char(','));
        if (std::any_of(infos.begin(), infos.end(), [&info](const TChainInfo &e) { return e.Modules == info.Modules; }))
            continue;
        info.LineIndex = i;
        info.Key = key;
        infos.append(info);
    }
    return infos.size();
}

QString TDefChains::ChainTemplate(int lineIndex, const QString &separator, std::array<int, 4> &key, bool &red09) const
{
    // An out-of-range line leaves key all zero, red09 false and an empty chain.
    key = {0, 0, 0, 0};
    red09 = false;
    if (lineIndex < 0 || lineIndex >= Lines.size())
        return {};
    // The key is read without trimming here, so a field holding blanks reads -1.
    key = TemplateKey(Lines.at(lineIndex), false);
    return DecodeTemplate(ValueOf(Lines.at(lineIndex)), Modules, red09).join(separator);
}
