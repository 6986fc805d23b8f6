// Reading and writing the defaults database as XML: every part's element,
// its attributes and its text lines.

#include "uDefaults.h"

#include "uDefaultsInternal.h"
#include "SimpleXml.h"

#include <QDateTime>

using namespace defaultsinternal;

namespace {

// Stored multi-line texts keep their line breaks and commas as they are.
const QString kTextKeep = QStringLiteral("\r\n,");
// Passed with kTextKeep to EscapeText when map texts and references are saved; loading unescapes
// them with kEscape alone.
const QString kTextExtra = QStringLiteral("<>");

// Lines of a text split at CR LF, CR or LF; a trailing line break adds no line.
TAString SplitLines(const QString &text)
{
    // Walks the text once and cuts a line at each CR or LF, so "a\r\nb\n\nc" gives "a", "b", ""
    // and "c", "a\n" gives just "a", and an empty text gives no lines.
    TAString lines;
    qsizetype start = 0;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
            lines.append(text.mid(start, i - start));
            // Consumes the LF of a CR LF pair so that it does not close a second, empty line.
            if (c == QLatin1Char('\r') && i + 1 < n && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
        ++i;
    }
    // Text after the last break becomes the final line; when the text ends in a break, start
    // equals n and nothing is added.
    if (start < n)
        lines.append(text.mid(start));
    return lines;
}

// Joins with LF only, so lines read from CR LF text are written back with LF breaks; SplitLines
// reads either form.
QString JoinLines(const TAString &lines)
{
    return lines.join(QLatin1Char('\n'));
}

// Splits a comma-separated attribute into items through SplitText; the save methods write such
// lists back as a plain comma join, without quoting.
TAString SplitAttr(const TSimpleXmlElem *elem, const QString &name)
{
    TAString items;
    SplitText(elem->Attribute(name), QLatin1Char(','), items);
    return items;
}

// The platform's comma text: items separated by commas or blanks; an item
// may be double-quoted (doubled quotes inside) to hold either.
TAString ParseCommaText(const QString &text)
{
    // Example: the text a b,"c,d" ,"x""y", gives the items a, b, c,d, x"y and a final empty item.
    // Blanks outside quotes end an item as commas do, doubled quotes yield one quote, and a
    // trailing comma adds an empty item.
    TAString items;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Every character at or below the space, control characters included, counts as a blank.
    auto skipBlanks = [&] {
        while (i < n && text.at(i).unicode() <= u' ')
            ++i;
    };
    skipBlanks();
    while (i < n) {
        QString item;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            // An unclosed quote takes the rest of the text into the item.
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        item += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text.at(i++);
            }
        } else {
            // An unquoted item ends at a blank or a comma, so a leading comma yields an empty
            // item: ",x" gives "" and "x".
            while (i < n && text.at(i).unicode() > u' ' && text.at(i) != QLatin1Char(','))
                item += text.at(i++);
        }
        items.append(item);
        skipBlanks();
        if (i < n && text.at(i) == QLatin1Char(',')) {
            ++i;
            skipBlanks();
            // Only a comma at the very end adds an empty item here; a comma followed by more text
            // leaves the next pass to read that item.
            if (i >= n)
                items.append(QString());
        }
    }
    return items;
}

QString MakeCommaText(const TAString &items)
{
    TAString parts;
    for (const QString &item : items) {
        // Quotes an item that is empty or holds a blank, control character, comma or quote, and
        // doubles the quotes inside, so ParseCommaText reads the same items back; for example a, b
        // c and an empty item are written as a,"b c","".
        bool quote = item.isEmpty();
        for (QChar c : item)
            if (c.unicode() <= u' ' || c == QLatin1Char(',') || c == QLatin1Char('"'))
                quote = true;
        if (quote) {
            QString q = item;
            q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
            parts.append(QLatin1Char('"') + q + QLatin1Char('"'));
        } else {
            parts.append(item);
        }
    }
    return parts.join(QLatin1Char(','));
}

// An empty list sets no text at all; a list holding one empty line joins to an empty text, which
// SplitLines turns back into no lines.
void SetLinesText(TSimpleXmlElem *elem, const TAString &lines)
{
    if (!lines.isEmpty())
        elem->SetText(JoinLines(lines));
}

} // namespace

// ---------------------------------------------------------------------------
// Value lists

bool TDefMap::LoadFromXML(const TSimpleXmlElem *elem)
{
    // A failed base load returns false before any field is touched, so the map keeps its previous
    // values.
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    ValueListsChanged();
    Ident = elem->Attribute(QStringLiteral("ident"));
    // Sub-column names come back as separate items from the comma list that SaveToXML writes.
    SubCols = SplitAttr(elem, QStringLiteral("subcols"));
    // The whole text is escaped once more on top of the field escapes.
    Lines = SplitLines(UnescapeText(elem->Text(), kEscape));
    return true;
}

TSimpleXmlElem *TDefMap::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    // Empty fields are left out of the element rather than written as empty attributes or text.
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    if (!SubCols.isEmpty())
        elem->SetAttribute(QStringLiteral("subcols"), SubCols.join(QLatin1Char(',')));
    if (!Lines.isEmpty())
        elem->SetText(EscapeText(JoinLines(Lines), kEscape, kTextKeep, kTextExtra));
    return elem;
}

// Empties every field that the XML fills, and signals the change to the value lists as loading
// does.
void TDefMap::Clear()
{
    TBaseElem::Clear();
    ValueListsChanged();
    Lines.clear();
    Ident.clear();
    SubCols.clear();
}

// ---------------------------------------------------------------------------
// Lookup tables

bool TDefLookup::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    Ident = elem->Attribute(QStringLiteral("ident"));
    // The attribute keeps its capital letters, and XML attribute names are case-sensitive, so a
    // file must spell it FilterLists.
    FilterLists = SplitAttr(elem, QStringLiteral("FilterLists"));
    // Unlike map text, lookup text is read without unescaping, and it is saved through
    // SetLinesText without escaping.
    Lines = SplitLines(elem->Text());
    // The signal comes after the new fields are in place.
    ValueListsChanged();
    return true;
}

TSimpleXmlElem *TDefLookup::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    if (!FilterLists.isEmpty())
        elem->SetAttribute(QStringLiteral("FilterLists"), FilterLists.join(QLatin1Char(',')));
    SetLinesText(elem, Lines);
    return elem;
}

void TDefLookup::Clear()
{
    TBaseElem::Clear();
    Ident.clear();
    FilterLists.clear();
    Lines.clear();
    ValueListsChanged();
}

// ---------------------------------------------------------------------------
// Module defaults

bool TDefProperty::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    Ident = elem->Attribute(QStringLiteral("ident"));
    // Column names come back as separate items from the comma list that SaveToXML writes.
    Cols = SplitAttr(elem, QStringLiteral("cols"));
    Lines = SplitLines(elem->Text());
    return true;
}

TSimpleXmlElem *TDefProperty::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    if (!Cols.isEmpty())
        elem->SetAttribute(QStringLiteral("cols"), Cols.join(QLatin1Char(',')));
    SetLinesText(elem, Lines);
    return elem;
}

void TDefProperty::Clear()
{
    TBaseElem::Clear();
    Ident.clear();
    Cols.clear();
    Lines.clear();
}

bool TDefValues::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElemList::LoadFromXML(elem))
        return false;
    // Beyond what TBaseElemList::LoadFromXML reads, only the ident is taken here.
    Ident = elem->Attribute(QStringLiteral("ident"));
    return true;
}

TSimpleXmlElem *TDefValues::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElemList::SaveToXML(parent);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    return elem;
}

bool TDefModule::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElemList::LoadFromXML(elem))
        return false;
    // As with TDefValues, the ident is the only field of its own.
    Ident = elem->Attribute(QStringLiteral("ident"));
    return true;
}

TSimpleXmlElem *TDefModule::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElemList::SaveToXML(parent);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    return elem;
}

// ---------------------------------------------------------------------------
// Chain templates

bool TDefChains::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    Lines = SplitLines(elem->Text());
    // Module names are parsed as comma text, so names holding blanks, commas or quotes survive
    // when they were written by MakeCommaText.
    Modules = ParseCommaText(elem->Attribute(QStringLiteral("modules")));
    return true;
}

TSimpleXmlElem *TDefChains::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    // Text and module list are written only together: chains without lines save neither, and
    // loading such an element gives no modules.
    if (!Lines.isEmpty()) {
        elem->SetText(JoinLines(Lines));
        elem->SetAttribute(QStringLiteral("modules"), MakeCommaText(Modules));
    }
    return elem;
}

void TDefChains::Clear()
{
    TBaseElem::Clear();
    Modules.clear();
    Lines.clear();
}

// ---------------------------------------------------------------------------
// Versions

void TDefVersion::Clear()
{
    // The minimum app version returns to 1.0, the same values LoadFromXML passes to XmlReadInt as
    // defaults.
    TBaseElem::Clear();
    Ident.clear();
    MinAppVersionMajor = 1;
    MinAppVersionMinor = 0;
    References.clear();
    // The child lists are emptied in place; the list objects themselves stay.
    Maps->Clear();
    Lookups->Clear();
    Modules->Clear();
    Chains->Clear();
}

bool TDefVersion::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElem::LoadFromXML(elem))
        return false;
    Ident = elem->Attribute(QStringLiteral("ident"));
    const TSimpleXmlElem *refs = elem->FindChild(QStringLiteral("References"));
    // A version without a References child gets an empty list instead of keeping the old
    // references.
    References = refs ? SplitLines(UnescapeText(refs->Text(), kEscape)) : TAString();
    Maps->LoadFromXML(elem->FindChild(QStringLiteral("maps")));
    Lookups->LoadFromXML(elem->FindChild(QStringLiteral("lookups")));
    Modules->LoadFromXML(elem->FindChild(QStringLiteral("modules")));
    Chains->LoadFromXML(elem->FindChild(QStringLiteral("chains")));
    MinAppVersionMajor = XmlReadInt(elem, QString(), QStringLiteral("MinAppVersionMajor"), 1);
    MinAppVersionMinor = XmlReadInt(elem, QString(), QStringLiteral("MinAppVersionMinor"), 0);
    return true;
}

TSimpleXmlElem *TDefVersion::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElem::SaveToXML(parent);
    // Both version parts are written every time, even at their default values.
    elem->SetIntAttribute(QStringLiteral("MinAppVersionMajor"), MinAppVersionMajor);
    elem->SetIntAttribute(QStringLiteral("MinAppVersionMinor"), MinAppVersionMinor);
    if (!Ident.isEmpty())
        elem->SetAttribute(QStringLiteral("ident"), Ident);
    if (!References.isEmpty())
        elem->AddChild(QStringLiteral("References"))
            ->SetText(EscapeText(JoinLines(References), kEscape, kTextKeep, kTextExtra));
    // Empty lists are left out. Chains are judged by their lines because TDefChains::SaveToXML
    // writes its modules only when there are lines.
    if (Maps->Count() > 0)
        Maps->SaveToXML(elem);
    if (Lookups->Count() > 0)
        Lookups->SaveToXML(elem);
    if (!Chains->Lines.isEmpty())
        Chains->SaveToXML(elem);
    if (Modules->Count() > 0)
        Modules->SaveToXML(elem);
    return elem;
}

bool TDefVersions::LoadFromXML(const TSimpleXmlElem *elem)
{
    if (!TBaseElemList::LoadFromXML(elem))
        return false;
    // Read back as stored text; SaveToXML does not write this value back.
    Lastmodification = elem->Attribute(QStringLiteral("Lastmodification"));
    DefaultsURL = elem->Attribute(QStringLiteral("DefaultsURL"));
    UpgradeURL = elem->Attribute(QStringLiteral("UpgradeURL"));
    return true;
}

void TDefVersions::Clear()
{
    TBaseElemList::Clear();
    // A reload that finds no "versions" element must not keep the old addresses.
    Lastmodification.clear();
    DefaultsURL.clear();
    UpgradeURL.clear();
}

TSimpleXmlElem *TDefVersions::SaveToXML(TSimpleXmlElem *parent)
{
    TSimpleXmlElem *elem = TBaseElemList::SaveToXML(parent);
    // Each save stamps the current local time as fourteen digits, from year down to second, in
    // place of the value read at load.
    elem->SetAttribute(QStringLiteral("Lastmodification"),
                       QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")));
    if (!UpgradeURL.isEmpty())
        elem->SetAttribute(QStringLiteral("UpgradeURL"), UpgradeURL);
    if (!DefaultsURL.isEmpty())
        elem->SetAttribute(QStringLiteral("DefaultsURL"), DefaultsURL);
    return elem;
}

// ---------------------------------------------------------------------------
// Root

void TDefDefaults::Clear()
{
    TBaseProject::Clear();
    Versions->Clear();
}

bool TDefDefaults::LoadFromXML(const TSimpleXmlElem *elem)
{
    // When the base project fails to read the root element, the versions are not read.
    if (!TBaseProject::LoadFromXML(elem))
        return false;
    Versions->LoadFromXML(elem->FindChild(QStringLiteral("versions")));
    return true;
}

TSimpleXmlElem *TDefDefaults::SaveToXML(TSimpleXmlElem *parent)
{
    // The root's content goes directly under the document root.
    Versions->SaveToXML(parent);
    // Returns the parent it was given, since the root adds no element of its own.
    return parent;
}
