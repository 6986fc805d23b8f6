/*
 * Turns a TReport into laid-out pages in two passes. A Builder walks the visible page definitions
 * and runs data bands over their sources with groups and running totals. It evaluates each printed
 * band into positioned text items and appends them to a flat stream of entries, with markers for
 * page starts, forced breaks, keep-together blocks and repeating headers. A Paginator then cuts
 * that stream into pages: it adds each page's header and footer, moves bands that do not fit and
 * splits those taller than the room left. Page numbers travel as placeholder characters and are
 * written in once the page count is known, while one TReportContext gives both passes the current
 * rows, band, open footers and page.
 */
#include "ReportEngine.h"

#include "TessalyError.h"

#include <QCoreApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace {

// Page numbers are only known after the pages are cut, so texts carry these
// marks until then. Values from data never contain them (they are removed).
const QChar kPageMark(0xE000);
const QChar kTotalPagesMark(0xE001);

// Applied to data values, resolved strings and callback texts, so only [Page] and [TotalPages] can
// put the marks into a text.
QString withoutMarks(QString s)
{
    s.remove(kPageMark);
    s.remove(kTotalPagesMark);
    return s;
}

// Tolerance in mm for comparing widths and heights, so rounding does not push out a band that
// exactly fills the room left.
constexpr double kEps = 1e-6;

} // namespace

// ---------------------------------------------------------------- layout result

QStringList TLayoutPage::texts() const
{
    // Items without lines, such as frames or fills with empty text, are left out.
    QStringList out;
    for (const TLayoutItem &item : items)
        if (!item.lines.isEmpty())
            out << item.text();
    return out;
}

const TLayoutItem *TLayoutPage::find(const QString &objectName, int occurrence) const
{
    // Counts matches down in page order: occurrence 0 is the first item with the name, 1 the
    // second.
    for (const TLayoutItem &item : items)
        if (item.object == objectName && occurrence-- == 0)
            return &item;
    return nullptr;
}

std::vector<const TLayoutItem *> TLayoutPage::findAll(const QString &objectName) const
{
    std::vector<const TLayoutItem *> out;
    for (const TLayoutItem &item : items)
        if (item.object == objectName)
            out.push_back(&item);
    return out;
}

QStringList TLayoutPage::bands() const
{
    QStringList out;
    for (const TLayoutBand &b : placedBands)
        out << b.band;
    return out;
}

int TReportLayout::findText(const QString &text, int afterPage) const
{
    // Whitespace is collapsed on both sides and an item's lines are joined with spaces, so a
    // phrase wrapped over several lines is still found.
    const QString wanted = text.simplified();
    const int count = int(pages.size());
    if (wanted.isEmpty() || count == 0)
        return 0;
    auto holds = [&](const TLayoutPage &page) {
        for (const TLayoutItem &item : page.items)
            if (item.lines.join(QLatin1Char(' ')).simplified().contains(wanted, Qt::CaseInsensitive))
                return true;
        return false;
    };
    // afterPage is the 1-based page of the previous hit, which is also the 0-based index of the
    // page after it, and the search wraps around: with 5 pages and afterPage 5 it starts again at
    // page 1. Answers a 1-based page, or 0 when nothing matches.
    const int start = std::clamp(afterPage, 0, count);
    for (int step = 1; step <= count; ++step) {
        const int page = (start + step - 1) % count; // 0-based
        if (holds(pages[size_t(page)]))
            return page + 1;
    }
    return 0;
}

// ---------------------------------------------------------------- context

TReportContext::TReportContext(TReport &report, QDateTime printTime)
    : m_report(report), m_printTime(std::move(printTime))
{
}

// Outside any data band there are no cursors, and the value is invalid.
QVariant TReportContext::field(const QString &field) const
{
    // The innermost source that has the field: a detail band may read its master's.
    for (auto it = m_cursors.rbegin(); it != m_cursors.rend(); ++it)
        if (it->band->source->hasField(field))
            return it->band->source->value(it->row, field);
    return {};
}

bool TReportContext::hasField(const QString &field) const
{
    // Order does not matter here, only whether any running source has the field.
    for (const Cursor &c : m_cursors)
        if (c.band->source->hasField(field))
            return true;
    return false;
}

QVariant TReportContext::field(const QString &sourceName, const QString &field) const
{
    // The innermost band with that source name decides, even when its source lacks the field; the
    // value is then invalid.
    for (auto it = m_cursors.rbegin(); it != m_cursors.rend(); ++it)
        if (it->band->sourceName.compare(sourceName, Qt::CaseInsensitive) == 0)
            return it->band->source->hasField(field) ? it->band->source->value(it->row, field) : QVariant();
    return {};
}

int TReportContext::row() const
{
    // -1 outside any data band, as while page headers and footers are made.
    return m_cursors.empty() ? -1 : m_cursors.back().row;
}

int TReportContext::row(const QString &sourceName) const
{
    for (auto it = m_cursors.rbegin(); it != m_cursors.rend(); ++it)
        if (it->band->sourceName.compare(sourceName, Qt::CaseInsensitive) == 0)
            return it->row;
    return -1;
}

QVariant TReportContext::aggregate(const QString &name) const
{
    // The band being evaluated is asked first, so a footer reads its own totals. Then the open
    // footers are asked from the innermost outwards, so a row or group header can show a running
    // total of an enclosing footer.
    if (m_currentBand)
        if (const TReportAggregate *a = m_currentBand->aggregate(name))
            return a->result();
    for (auto it = m_openFooters.rbegin(); it != m_openFooters.rend(); ++it)
        if (const TReportAggregate *a = (*it)->aggregate(name))
            return a->result();
    return {};
}

bool TReportContext::resolve(const QString &expression, QVariant *value) const
{
    QString name = expression.trimmed();
    QString dateFormat;
    // A " #d" suffix carries a date or time format: "Time #dhh:mm" gives the name "Time" and the
    // format "hh:mm".
    const int hash = int(name.indexOf(QLatin1String(" #d")));
    if (hash >= 0) {
        dateFormat = name.mid(hash + 3);
        name = name.left(hash).trimmed();
    }
    if (name.isEmpty())
        return false;

    QVariant v;
    bool found = true;
    static const QRegularExpression sourceField(QStringLiteral("^(\\w+)\\.\"?([^\"]+)\"?$"));
    // Names are tried in this order, so an aggregate shadows a variable and a variable shadows a
    // data field of the same name. The page marks return at once, skipping formatting and mark
    // removal, since they must reach the final text.
    if (name.compare(QLatin1String("Page"), Qt::CaseInsensitive) == 0) {
        *value = QString(kPageMark);
        return true;
    } else if (name.compare(QLatin1String("TotalPages"), Qt::CaseInsensitive) == 0) {
        *value = QString(kTotalPagesMark);
        return true;
    } else if (name.compare(QLatin1String("Date"), Qt::CaseInsensitive) == 0) {
        v = m_printTime.date();
    } else if (name.compare(QLatin1String("Time"), Qt::CaseInsensitive) == 0) {
        v = m_printTime.time();
    } else if (const auto m = sourceField.match(name); m.hasMatch()) {
        found = false;
        for (auto it = m_cursors.rbegin(); it != m_cursors.rend() && !found; ++it)
            if (it->band->sourceName.compare(m.captured(1), Qt::CaseInsensitive) == 0 &&
                it->band->source->hasField(m.captured(2))) {
                v = it->band->source->value(it->row, m.captured(2));
                found = true;
            }
    } else if (QVariant a = aggregate(name); a.isValid()) {
        v = a;
    } else if (m_report.hasVariable(name)) {
        v = m_report.variable(name);
    } else if (hasField(name)) {
        v = field(name);
    } else {
        found = false;
    }
    if (!found)
        return false;

    // With a format given, only date and time values are converted; other values pass through
    // unchanged.
    if (!dateFormat.isEmpty()) {
        if (v.typeId() == QMetaType::QTime)
            v = v.toTime().toString(dateFormat);
        else if (v.typeId() == QMetaType::QDate)
            v = v.toDate().toString(dateFormat);
        else if (v.typeId() == QMetaType::QDateTime)
            v = v.toDateTime().toString(dateFormat);
    } else if (v.typeId() == QMetaType::QDate) {
        // Without a format, dates and times take the short format of the default QLocale.
        v = QLocale().toString(v.toDate(), QLocale::ShortFormat);
    } else if (v.typeId() == QMetaType::QTime) {
        v = QLocale().toString(v.toTime(), QLocale::ShortFormat);
    } else if (v.typeId() == QMetaType::QDateTime) {
        v = QLocale().toString(v.toDateTime(), QLocale::ShortFormat);
    }
    // Text from data or variables loses any mark characters.
    if (v.typeId() == QMetaType::QString)
        v = withoutMarks(v.toString());
    *value = v;
    return true;
}

// ---------------------------------------------------------------- text measuring

namespace reporttext {

QFont qfont(const TReportFont &font)
{
    // One point is 25.4 / 72 mm, so a 10 pt font gets a pixel size of 353 hundredths of a mm;
    // every measure taken from these metrics is divided by 100 to give mm.
    QFont f(font.family);
    // Hundredths of a mm: large enough that hinting and rounding do not
    // change widths between screen, printer and PDF.
    f.setPixelSize(std::max(1, int(std::lround(font.pointSize * 2540.0 / 72.0))));
    f.setBold(font.bold);
    f.setItalic(font.italic);
    f.setUnderline(font.underline);
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setStyleStrategy(QFont::ForceOutline);
    return f;
}

// Measuring is the hot path of a layout, so the metrics of each font are
// kept. They hold font engines of the application and go with it.
static QHash<QString, QFontMetricsF> &metricsCache()
{
    // Keyed by every font attribute; entries stay until the application's post routines run.
    static QHash<QString, QFontMetricsF> cache;
    return cache;
}

static void clearMetricsCache()
{
    metricsCache().clear();
}

// The reference holds until the next font is measured.
static const QFontMetricsF &metrics(const TReportFont &font)
{
    QHash<QString, QFontMetricsF> &cache = metricsCache();
    // The cache is empty only before its first insert, so the clearing routine is registered once;
    // QCoreApplication runs it during its destruction.
    if (cache.isEmpty())
        qAddPostRoutine(clearMetricsCache);
    const QString key = QStringLiteral("%1|%2|%3%4%5")
                            .arg(font.family)
                            .arg(font.pointSize)
                            .arg(font.bold)
                            .arg(font.italic)
                            .arg(font.underline);
    auto it = cache.find(key);
    if (it == cache.end())
        it = cache.insert(key, QFontMetricsF(qfont(font)));
    return *it;
}

double width(const TReportFont &font, const QString &text)
{
    QString t = text;
    // Each page mark is measured as two digits, the room kept for page numbers that are not yet
    // known.
    t.replace(kPageMark, QLatin1String("00"));
    t.replace(kTotalPagesMark, QLatin1String("00"));
    return metrics(font).horizontalAdvance(t) / 100.0;
}

double lineHeight(const TReportFont &font)
{
    return metrics(font).lineSpacing() / 100.0;
}

double ascent(const TReportFont &font)
{
    return metrics(font).ascent() / 100.0;
}

QStringList breakLines(const TReportFont &font, const QString &text, double widthMm, bool wrap)
{
    QString t = text;
    // CR LF and lone CR become line breaks, and each paragraph is broken on its own; an empty
    // paragraph still yields one empty line.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList out;
    for (const QString &paragraph : t.split(QLatin1Char('\n'))) {
        if (!wrap || width(font, paragraph) <= widthMm + kEps) {
            out << paragraph;
            continue;
        }
        // Greedy: as many words as fit; a word wider than the line is cut.
        static const QRegularExpression words(QStringLiteral("\\S+\\s*"));
        QString line;
        auto it = words.globalMatch(paragraph);
        while (it.hasNext()) {
            // Each match is a word with its trailing spaces; fit is tested without them, so
            // trailing spaces never force a break.
            QString word = it.next().captured(0);
            if (width(font, line + word.trimmed()) <= widthMm + kEps) {
                line += word;
                continue;
            }
            if (!line.isEmpty()) {
                out << line.trimmed();
                line.clear();
            }
            // A word wider than the line is cut into the longest prefixes that fit, at least one
            // character each even when one character alone is too wide; the remainder starts the
            // next line.
            while (width(font, word.trimmed()) > widthMm + kEps && word.trimmed().size() > 1) {
                int n = 1;
                while (n < word.size() && width(font, word.left(n + 1)) <= widthMm + kEps)
                    ++n;
                out << word.left(n);
                word = word.mid(n);
            }
            line = word;
        }
        // A blank last line is dropped unless nothing has been output yet.
        if (!line.trimmed().isEmpty() || out.isEmpty())
            out << line.trimmed();
    }
    return out;
}

} // namespace reporttext

// ---------------------------------------------------------------- engine

namespace reportdetail {

// One evaluated print of a band: its height after stretching and its items. An empty band name
// marks an instance with nothing to place, such as a missing page footer.
struct Instance
{
    QString band;
    double height = 0;
    std::vector<TLayoutItem> items; // rects relative to the band's top left corner
};

// One step of the stream the Builder writes and the Paginator reads. KeepBegin and KeepEnd enclose
// a group instance that should stay on one page, PageStart opens a page definition and PageBreak
// asks for a fresh page.
struct Entry
{
    // RepeatBegin carries a data band's header, printed again at the top of
    // every page its rows continue on until the matching RepeatEnd.
    enum Kind { Band, KeepBegin, KeepEnd, PageStart, PageBreak, RepeatBegin, RepeatEnd };
    Kind kind = Band;
    Instance instance;
    int page = 0; // PageStart: page definition
    // A data band's header is not left alone at the foot of a page: it goes
    // where the group headers after it and the first row fit.
    bool keepWithNext = false;
    // Set for group headers, so followingHeight can count a run of them after a data header.
    bool groupHeader = false;
};

class Builder
{
public:
    Builder(TReport &report, TReportContext &ctx) : m_report(report), m_ctx(ctx) {}

    // All entries in print order, filled by runPageDefinition and read once by the Paginator.
    std::vector<Entry> stream;

    void runPageDefinition(int index)
    {
        TReportPage &page = *m_report.pages[index];
        Entry start;
        start.kind = Entry::PageStart;
        start.page = index;
        stream.push_back(std::move(start));
        // Title first, then the bands in order, summary last; emitBand skips a missing title or
        // summary.
        emitBand(page.title.get());
        for (const auto &band : page.bands)
            emitBand(band.get());
        emitBand(page.summary.get());
    }

    // Runs the band's hook; false when the band is not to be printed.
    bool prepare(TReportBand &band)
    {
        // The current band is set before the hook, so aggregate lookups in it find this band's
        // totals; the hook may clear visible to hide the band.
        m_ctx.m_currentBand = &band;
        if (band.beforePrint)
            band.beforePrint(m_ctx, band);
        return band.visible;
    }

    Instance evaluate(const TReportBand &band)
    {
        m_ctx.m_currentBand = &band;
        Instance inst;
        inst.band = band.name;
        struct Placed
        {
            const TReportObject *object;
            QRectF rect;
            QStringList lines;
            double grow = 0;
            double shift = 0;
        };
        std::vector<Placed> placed;
        for (const auto &o : band.objects) {
            if (!o->visible)
                continue;
            Placed p{o.get(), o->rect, {}};
            // A textFn result is used raw, without expressions or format, except that marks are
            // removed.
            const QString text =
                o->textFn ? withoutMarks(o->textFn(m_ctx)) : (o->expressions ? expand(o->text, o->format) : o->text);
            if (!text.isEmpty())
                p.lines = reporttext::breakLines(o->font, text, o->rect.width() - 2 * o->padX, o->wordWrap);
            // Lines times line height plus top and bottom padding. Only Grow objects take on extra
            // height; the others keep theirs.
            const double textHeight = p.lines.size() * reporttext::lineHeight(o->font) + 2 * o->padY;
            if (o->stretch == TStretch::Grow && textHeight > o->rect.height())
                p.grow = textHeight - o->rect.height();
            placed.push_back(std::move(p));
        }
        // Objects below a grown object move down with it.
        std::vector<size_t> order(placed.size());
        for (size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        // Stable sort by top, so objects with the same top keep their definition order.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return placed[a].rect.top() < placed[b].rect.top(); });
        double height = band.height;
        for (size_t oi = 0; oi < order.size(); ++oi) {
            Placed &b = placed[order[oi]];
            // An object moves down by the largest shift plus growth of any earlier object that
            // ends above its top and overlaps it horizontally. Example: a field at top 0 grows by
            // 4 mm, so a field at top 6 in the same columns shifts by 4.
            for (size_t oj = 0; oj < oi; ++oj) {
                const Placed &a = placed[order[oj]];
                const bool below = b.rect.top() >= a.rect.bottom() - kEps;
                const bool overlaps = b.rect.left() < a.rect.right() - kEps && b.rect.right() > a.rect.left() + kEps;
                if (below && overlaps)
                    b.shift = std::max(b.shift, a.shift + a.grow);
            }
            // The band only grows: an object that grew or moved can raise its height, nothing
            // lowers it.
            if (b.grow > 0 || b.shift > 0)
                height = std::max(height, b.rect.bottom() + b.shift + b.grow);
        }
        inst.height = height;
        // Items are written in definition order, not in sorted order.
        for (const Placed &p : placed) {
            const TReportObject &o = *p.object;
            TLayoutItem item;
            item.band = band.name;
            item.object = o.name;
            QRectF r = p.rect.translated(0, p.shift);
            // ToBand objects reach down to the final band height from their shifted top, but never
            // shrink below their own height.
            r.setHeight(o.stretch == TStretch::ToBand ? std::max(r.height(), height - r.top()) : r.height() + p.grow);
            item.rect = r;
            item.lines = p.lines;
            item.font = o.font;
            item.alignment = o.alignment;
            item.frame = o.frame;
            item.fill = o.fill;
            item.color = o.color;
            item.padX = o.padX;
            item.padY = o.padY;
            inst.items.push_back(std::move(item));
        }
        return inst;
    }

    // Prints a band that has passed its hook, then its children. Answers
    // what it printed of the band itself.
    Instance place(TReportBand &band)
    {
        // The break entry comes before the band; the Paginator ignores it on a page without
        // content.
        if (band.startNewPage)
            stream.push_back(Entry{Entry::PageBreak, {}, 0});
        Instance inst = evaluate(band);
        // A zero-height band without items adds no entry, yet its children still run. The flags
        // mark data headers and group headers for the Paginator's look-ahead.
        if (inst.height > kEps || !inst.items.empty())
            stream.push_back(
                Entry{Entry::Band, inst, 0, band.kind == TBandKind::Header, band.kind == TBandKind::GroupHeader});
        for (const auto &child : band.children)
            emitBand(child.get());
        return inst;
    }

    // A data band's header: printed once, and again on each page its rows
    // go on to (until the RepeatEnd the caller pushes after the rows).
    bool emitRepeatingHeader(TReportBand *header)
    {
        if (!header || !prepare(*header))
            return false;
        // place() prints the header once as an ordinary entry; the RepeatBegin after it carries a
        // copy for the top of later pages. When nothing was printed it answers false, and the
        // caller pushes no RepeatEnd.
        Instance inst = place(*header);
        if (inst.height <= kEps && inst.items.empty())
            return false;
        stream.push_back(Entry{Entry::RepeatBegin, std::move(inst), 0});
        return true;
    }

    void emitBand(TReportBand *band)
    {
        if (!band)
            return;
        // A data band prints once per row and runs its hook for each row inside runData; every
        // other band runs its hook once.
        if (band->kind == TBandKind::Data) {
            runData(*band);
            return;
        }
        if (prepare(*band))
            place(*band);
    }

    void openFooter(TReportBand *footer)
    {
        if (!footer)
            return;
        // Totals restart each time the footer opens, that is for each group instance or each run
        // of the data band.
        for (TReportAggregate &a : footer->aggregates)
            a.reset();
        m_ctx.m_openFooters.push_back(footer);
    }

    void closeFooter(TReportBand *footer)
    {
        if (!footer)
            return;
        // The footer prints while still open, then leaves the list; opens and closes pair up
        // last-in first-out.
        emitBand(footer);
        m_ctx.m_openFooters.pop_back();
    }

    void accumulate()
    {
        // Every open footer, at every nesting level, gets the row, so group totals and the data
        // band's grand total grow together.
        for (TReportBand *footer : m_ctx.m_openFooters)
            for (TReportAggregate &a : footer->aggregates) {
                // A missing value callback counts as 0, a missing weight as 1.
                const double v = a.value ? a.value(m_ctx) : 0;
                if (a.kind == TReportAggregate::WeightedMean) {
                    const double w = a.weight ? a.weight(m_ctx) : 1;
                    a.sum += v * w;
                    a.weights += w;
                } else {
                    // Count adds one per printed row, whatever its value.
                    a.sum += a.kind == TReportAggregate::Count ? 1 : v;
                }
            }
    }

    void runData(TReportBand &band)
    {
        // A hidden band, or one without source or rows, prints nothing at all: no header, groups
        // or footer.
        if (!band.visible || !band.source)
            return;
        const int rows = band.source->rowCount();
        if (rows <= 0)
            return;
        // The cursor makes this band the innermost one for field lookups; setRow moves its row.
        m_ctx.m_cursors.push_back({&band, 0});
        auto setRow = [&](int r) { m_ctx.m_cursors.back().row = r; };
        const size_t levels = band.groups.size();

        openFooter(band.footer.get());
        const bool repeats = emitRepeatingHeader(band.header.get());
        std::vector<char> repeating(levels, 0);

        auto openGroup = [&](size_t level) {
            TReportGroup &g = band.groups[level];
            // The keep markers enclose header, rows and footer of one group instance.
            if (g.keepTogether)
                stream.push_back(Entry{Entry::KeepBegin, {}, 0});
            openFooter(g.footer.get());
            // A repeating group header goes through emitRepeatingHeader; other group headers print
            // once.
            repeating[level] = g.repeatHeader && emitRepeatingHeader(g.header.get());
            if (!g.repeatHeader)
                emitBand(g.header.get());
        };
        auto closeGroup = [&](size_t level) {
            TReportGroup &g = band.groups[level];
            // RepeatEnd comes before the footer, so a footer that moves to a new page is not
            // preceded by the group header there.
            if (repeating[level])
                stream.push_back(Entry{Entry::RepeatEnd, {}, 0});
            repeating[level] = false;
            closeFooter(g.footer.get());
            if (g.keepTogether)
                stream.push_back(Entry{Entry::KeepEnd, {}, 0});
        };

        std::vector<QVariant> keys(levels);
        for (int r = 0; r < rows; ++r) {
            setRow(r);
            std::vector<QVariant> next(levels);
            for (size_t i = 0; i < levels; ++i)
                next[i] = band.groups[i].condition ? band.groups[i].condition(m_ctx) : QVariant();
            // changed becomes the outermost level whose key differs from the previous row, and
            // every level from there inwards closes and reopens. With groups country and city,
            // rows (CH, Bern), (CH, Zurich), (DE, Berlin) reopen only city at row 1 and both
            // levels at row 2. Row 0 opens every level.
            size_t changed = levels;
            if (r == 0)
                changed = 0;
            else
                for (size_t i = 0; i < levels && changed == levels; ++i)
                    if (next[i] != keys[i])
                        changed = i;
            if (r > 0 && changed < levels) {
                setRow(r - 1); // footers show the group that ends
                // Inner groups close before outer ones; reopening below runs from outer to inner.
                for (size_t i = levels; i-- > changed;)
                    closeGroup(i);
                setRow(r);
            }
            for (size_t i = changed; i < levels; ++i)
                openGroup(i);
            keys = std::move(next);

            // A row hook hides only its own row.
            const bool visible = band.visible;
            // A row counts in the totals only when printed, so rows hidden by the hook add
            // nothing.
            if (prepare(band)) {
                accumulate();
                place(band);
            }
            // Restored because a hook may clear the flag for one row; without this, every later
            // row would stay hidden.
            band.visible = visible;
        }
        // The final group footers read the last row.
        setRow(rows - 1);
        for (size_t i = levels; i-- > 0;)
            closeGroup(i);
        // The column titles go on with the rows, not with the totals below.
        if (repeats)
            stream.push_back(Entry{Entry::RepeatEnd, {}, 0});
        closeFooter(band.footer.get());
        // The cursor leaves last, after the footer, so footer expressions can still read row
        // fields.
        m_ctx.m_cursors.pop_back();
    }

    QString expand(const QString &text, const TReportFormat &format) const
    {
        QString out;
        int i = 0;
        while (i < text.size()) {
            // Brackets do not nest: an expression runs from '[' to the next ']'. An unmatched '['
            // and everything after it is copied unchanged.
            const int open = int(text.indexOf(QLatin1Char('['), i));
            const int close = open < 0 ? -1 : int(text.indexOf(QLatin1Char(']'), open + 1));
            if (open < 0 || close < 0) {
                out += text.mid(i);
                break;
            }
            out += text.mid(i, open - i);
            QVariant v;
            const QString expression = text.mid(open + 1, close - open - 1);
            // Every resolved value goes through the object's format, which changes only numbers.
            if (m_ctx.resolve(expression, &v))
                out += format.apply(v);
            else
                out += text.mid(open, close - open + 1); // not ours: printed as written
            i = close + 1;
        }
        return out;
    }

private:
    TReport &m_report;
    TReportContext &m_ctx;
};

class Paginator
{
public:
    Paginator(TReport &report, TReportContext &ctx, Builder &builder) : m_report(report), m_ctx(ctx), m_builder(builder)
    {
    }

    std::vector<TLayoutPage> pages;

    void run(const std::vector<Entry> &stream)
    {
        // m_y is the next free position on the current page in mm, and m_bodyTop and m_bodyBottom
        // bound the room between page header and footer.
        for (size_t i = 0; i < stream.size(); ++i) {
            const Entry &e = stream[i];
            switch (e.kind) {
            case Entry::PageStart:
                // Each visible page definition closes the page before it, so it starts on a new
                // page.
                if (!pages.empty())
                    endPage();
                startPage(e.page);
                break;
            case Entry::PageBreak:
                // A forced break on a page that is still empty adds no blank page.
                if (m_hasContent)
                    newPage();
                break;
            case Entry::KeepBegin: {
                const double h = blockHeight(stream, i);
                // A keep block moves to a new page only when it does not fit in the rest of this
                // page but would fit on an empty one; a block taller than a page starts where it
                // is.
                if (m_hasContent && m_y + h > m_bodyBottom + kEps && h <= m_bodyBottom - m_bodyTop + kEps)
                    newPage();
                break;
            }
            case Entry::KeepEnd:
                break;
            case Entry::RepeatBegin:
                // The stack grows with nesting; newPage places every active repeat, outermost
                // first.
                m_repeats.push_back(e.instance);
                break;
            case Entry::RepeatEnd:
                m_repeats.pop_back();
                break;
            case Entry::Band: {
                // A data header also needs the group headers and the first row after it; when that
                // sum exceeds a whole page, only the band's own height decides.
                const double needed = e.instance.height + (e.keepWithNext ? followingHeight(stream, i) : 0);
                const bool fitsOnAPage = needed <= m_bodyBottom - m_bodyTop + kEps;
                if (m_hasContent && m_y + (fitsOnAPage ? needed : e.instance.height) > m_bodyBottom + kEps)
                    newPage();
                // A band taller than a whole page goes on over the next pages.
                Instance part = e.instance;
                Instance rest;
                // Each pass fills the page to the bottom and goes on with the rest on a new page;
                // the loop stops when split finds no room.
                while (m_y + part.height > m_bodyBottom + kEps && split(part, m_bodyBottom - m_y, &rest)) {
                    place(part);
                    newPage();
                    part = std::move(rest);
                    rest = Instance();
                }
                place(part);
                m_hasContent = true;
                break;
            }
            }
        }
        if (!pages.empty())
            endPage();
    }

private:
    // A page header or footer with its child bands, as one block.
    Instance pageBand(TReportBand *band)
    {
        Instance out;
        if (!band || !m_builder.prepare(*band))
            return out;
        out = m_builder.evaluate(*band);
        for (const auto &child : band->children) {
            // Only plain child bands are stacked below a page header or footer; other kinds among
            // the children are skipped. The context already holds the new page's number when these
            // hooks run.
            if (child->kind != TBandKind::Child || !m_builder.prepare(*child))
                continue;
            Instance c = m_builder.evaluate(*child);
            for (TLayoutItem &item : c.items) {
                // Each child goes below the band and the children before it, offset by the height
                // so far.
                item.rect.translate(0, out.height);
                out.items.push_back(std::move(item));
            }
            out.height += c.height;
        }
        return out;
    }

    // Cuts a band at `room` mm: what lies above stays in `part`, the rest
    // moves to `rest`. Text crossing the cut is divided between its lines;
    // each piece keeps its frame. False when nothing can be cut.
    static bool split(Instance &part, double room, Instance *rest)
    {
        // With no room, nothing is cut and the caller places what it has as it is.
        if (room <= kEps)
            return false;
        Instance head;
        head.band = part.band;
        // The head fills the room exactly, so the next band starts on a new page.
        head.height = room;
        rest->band = part.band;
        // The rest is at least what remains of the band's height, raised by any moved item that
        // reaches lower.
        double restHeight = part.height - room;
        for (TLayoutItem &item : part.items) {
            if (item.rect.bottom() <= room + kEps) {
                head.items.push_back(std::move(item));
                continue;
            }
            if (item.rect.top() >= room - kEps) {
                item.rect.translate(0, -room);
                restHeight = std::max(restHeight, item.rect.bottom());
                rest->items.push_back(std::move(item));
                continue;
            }
            TLayoutItem top = item;
            TLayoutItem bottom = item;
            top.rect.setBottom(room);
            bottom.rect = QRectF(item.rect.left(), 0, item.rect.width(), item.rect.bottom() - room);
            // Both pieces align to the top and keep their horizontal alignment, so the text goes
            // on at the top of the next page.
            top.alignment = bottom.alignment = (item.alignment & Qt::AlignHorizontal_Mask) | Qt::AlignTop;
            const double lh = reporttext::lineHeight(item.font);
            // Lines that fit above the cut after the padding: with top 2, room 10, padding 0.3 and
            // line height 4, (10 - 2 - 0.6) / 4 = 1.85 gives one line; the rest go to the lower
            // piece.
            const int fit = std::clamp(int(std::floor((room - item.rect.top() - item.padY * 2 + kEps) / lh)), 0,
                                       int(item.lines.size()));
            top.lines = item.lines.mid(0, fit);
            bottom.lines = item.lines.mid(fit);
            if (!bottom.lines.isEmpty())
                bottom.rect.setHeight(std::max(bottom.rect.height(), bottom.lines.size() * lh + 2 * item.padY));
            restHeight = std::max(restHeight, bottom.rect.bottom());
            head.items.push_back(std::move(top));
            rest->items.push_back(std::move(bottom));
        }
        rest->height = restHeight;
        part = std::move(head);
        return true;
    }

    // Height of the group headers after the band at `at` and of the first
    // band after them.
    static double followingHeight(const std::vector<Entry> &stream, size_t at)
    {
        double h = 0;
        // Looks ahead no further than the next page start or break, skipping markers. For an 8 mm
        // data header followed by 6 and 5 mm group headers and a 4 mm row, this gives 15, so the
        // header needs 23 mm.
        for (size_t i = at + 1; i < stream.size(); ++i) {
            if (stream[i].kind == Entry::PageStart || stream[i].kind == Entry::PageBreak)
                break;
            if (stream[i].kind != Entry::Band)
                continue;
            h += stream[i].instance.height;
            if (!stream[i].groupHeader)
                break;
        }
        return h;
    }

    static double blockHeight(const std::vector<Entry> &stream, size_t begin)
    {
        double h = 0;
        int depth = 0;
        // Nested keep blocks are tracked by depth, and the scan stops at the KeepEnd that matches
        // the first one; every band inside adds to the height.
        for (size_t i = begin; i < stream.size(); ++i) {
            if (stream[i].kind == Entry::KeepBegin)
                ++depth;
            else if (stream[i].kind == Entry::KeepEnd && --depth == 0)
                break;
            else if (stream[i].kind == Entry::Band)
                h += stream[i].instance.height;
        }
        return h;
    }

    void startPage(int definition)
    {
        m_definition = definition;
        TReportPage &def = *m_report.pages[definition];
        TLayoutPage page;
        page.pageDefinition = definition;
        page.orientation = def.orientation;
        page.sizeMm = def.pageSizeMm();
        pages.push_back(std::move(page));
        // Page numbers in the context are 1-based counts of the pages made so far.
        m_ctx.m_page = int(pages.size());
        m_y = def.margins.top();
        m_hasContent = false;
        m_footer = Instance();
        place(pageBand(def.pageHeader.get()));
        // The footer is evaluated once per page so that its height can be held back: the body ends
        // at the page height minus the bottom margin and the footer.
        m_footer = pageBand(def.pageFooter.get());
        m_bodyTop = m_y;
        m_bodyBottom = pages.back().sizeMm.height() - def.margins.bottom() - m_footer.height;
    }

    void endPage()
    {
        // The footer sits just above the bottom margin, however full the page is.
        m_y = m_bodyBottom;
        place(m_footer);
    }

    // A new page of the same definition, headed by the column titles of the
    // tables whose rows go on.
    void newPage()
    {
        endPage();
        startPage(m_definition);
        // Repeated headers follow the page header, outermost first.
        for (const Instance &header : m_repeats)
            place(header);
    }

    void place(const Instance &inst)
    {
        const TReportPage &def = *m_report.pages[m_definition];
        TLayoutPage &page = pages.back();
        if (inst.band.isEmpty())
            return; // no page footer
        // Each band is recorded over the full body width at the current position, and its items
        // move from band to page coordinates.
        page.placedBands.push_back(
            TLayoutBand{inst.band, QRectF(def.margins.left(), m_y, def.bodyWidthMm(), inst.height)});
        for (const TLayoutItem &item : inst.items) {
            TLayoutItem placed = item;
            placed.rect.translate(def.margins.left(), m_y);
            page.items.push_back(std::move(placed));
        }
        m_y += inst.height;
    }

    TReport &m_report;
    TReportContext &m_ctx;
    Builder &m_builder;
    int m_definition = 0;
    double m_y = 0;
    double m_bodyTop = 0;
    double m_bodyBottom = 0;
    bool m_hasContent = false;
    Instance m_footer;
    std::vector<Instance> m_repeats; // headers of the tables running, outermost first
};

} // namespace reportdetail

using reportdetail::Builder;
using reportdetail::Paginator;

TReportLayout TReportEngine::run(TReport &report, const QDateTime &printTime)
{
    TReportContext ctx(report, printTime);
    // The start hook runs before anything is built, so it can hide page definitions or set
    // variables.
    if (report.onStart)
        report.onStart(ctx);

    Builder builder(report, ctx);
    for (int i = 0; i < int(report.pages.size()); ++i)
        if (report.pages[i]->visible)
            builder.runPageDefinition(i);

    Paginator paginator(report, ctx, builder);
    paginator.run(builder.stream);

    TReportLayout layout;
    layout.title = report.title;
    layout.subject = report.subject;
    layout.pdfFileName = report.pdfFileName;
    layout.openAfterExport = report.openAfterExport;
    layout.pages = std::move(paginator.pages);
    // Only now is the page count known; in every line the marks become the page's 1-based number
    // and the total.
    const QString total = QString::number(layout.pages.size());
    for (size_t p = 0; p < layout.pages.size(); ++p) {
        const QString number = QString::number(p + 1);
        for (TLayoutItem &item : layout.pages[p].items)
            for (QString &line : item.lines)
                line.replace(kPageMark, number).replace(kTotalPagesMark, total);
    }
    return layout;
}
