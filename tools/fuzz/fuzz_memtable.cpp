// The memory table: text converted into cells of every field type and back,
// and a sort by a field list. The first line is the sort list, each further
// line a row whose TAB-separated texts fill the fields in turn. A refused
// value or list raises ETessaly; a sort keeps every row and, done again,
// changes nothing.

#include "FuzzSupport.h"
#include "MemTable.h"

#include <algorithm>

namespace {

QStringList RowTexts(const TMemTable &table)
{
    QStringList rows;
    for (int r = 0; r < table.rowCount(); ++r) {
        QStringList cells;
        for (int f = 0; f < table.fieldCount(); ++f)
            cells << table.text(r, f);
        rows << cells.join(u'\t');
    }
    return rows;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QStringList lines = QString::fromUtf8(fuzzsupport::Bytes(data, size)).split(u'\n');
    TMemTable table;
    table.addField(QStringLiteral("Name"), TMemFieldType::String, 8);
    table.addField(QStringLiteral("Note"), TMemFieldType::Memo);
    table.addField(QStringLiteral("Count"), TMemFieldType::Integer);
    table.addField(QStringLiteral("Amount"), TMemFieldType::Float);
    table.addField(QStringLiteral("Done"), TMemFieldType::Boolean);
    table.addField(QStringLiteral("When"), TMemFieldType::DateTime);
    for (const QString &line : lines.mid(1, 64)) {
        const int row = table.append();
        const QStringList cells = line.split(u'\t');
        for (int f = 0; f < std::min<int>(cells.size(), table.fieldCount()); ++f) {
            try {
                table.setValue(row, f, cells.at(f));
            } catch (const ETessaly &) {
            }
        }
    }
    const QStringList before = RowTexts(table);
    try {
        table.sort(lines.value(0));
    } catch (const ETessaly &) {
        fuzzsupport::Require(RowTexts(table) == before, "a refused sort leaves the order");
        return 0;
    }
    const QStringList sorted = RowTexts(table);
    QStringList a = before, b = sorted;
    std::sort(a.begin(), a.end());
    std::sort(b.begin(), b.end());
    fuzzsupport::Require(a == b, "a sort keeps every row");
    table.sort(lines.value(0));
    fuzzsupport::Require(RowTexts(table) == sorted, "a sorted table stays as it is when sorted again");
    return 0;
}
