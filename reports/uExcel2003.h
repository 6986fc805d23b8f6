#pragma once

// Writer of XML Spreadsheet 2003 workbooks: worksheets, columns, rows and
// cells held in memory, styles given as short texts, saved as UTF-16LE with a
// byte-order mark.

#include <QHash>
#include <QString>

#include <array>
#include <memory>
#include <vector>

class TExcel2003Export;
class TExcel2003Worksheet;
class TExcel2003Row;

class TExcel2003Style
{
public:
    enum Flag : quint32 {
        HLeft = 1u << 0,
        HCenter = 1u << 1,
        HRight = 1u << 2,
        VTop = 1u << 3,
        VCenter = 1u << 4,
        VBottom = 1u << 5,
        VJustify = 1u << 6,
        VDistributed = 1u << 7,
        WrapText = 1u << 8,
        Bold = 1u << 9,
        Italic = 1u << 10,
        StrikeThrough = 1u << 11,
        UnderlineAccounting = 1u << 12,
        UnderlineSingle = 1u << 13,
        UnderlineDouble = 1u << 14,
        Superscript = 1u << 15,
        Subscript = 1u << 16,
    };

    // Border positions: all sides, Top, Left, Bottom, Right, DiagonalLeft, DiagonalRight.
    enum BorderPosition { AllSides, Top, Left, Bottom, Right, DiagonalLeft, DiagonalRight, BorderPositionCount };

    struct TBorder
    {
        int LineStyle = 0;
        int Weight = 0; // 0: not set
    };

    explicit TExcel2003Style(const QString &styleText = QString());

    // The inside of the Style element.
    QString Render() const;
    bool Has(Flag f) const { return (Flags & f) != 0; }

    quint32 Flags = 0;
    std::array<TBorder, BorderPositionCount> Borders{};
    QString NumberFormat;
    QString FontFamily;
};

class TExcel2003Cell
{
public:
    explicit TExcel2003Cell(TExcel2003Row *row, const QString &styleText = QString());
    virtual ~TExcel2003Cell() = default;

    virtual QString StyleAttributeXML() const;
    virtual QString DataXML() const;
    QString XML() const;

    void SetMergeAcross(int n);
    TExcel2003Export *Export() const;
    void RegisterStyle() const;

    TExcel2003Row *Row;
    QString StyleText;
    int MergeCount = 1;
};

class TExcel2003CellString : public TExcel2003Cell
{
public:
    TExcel2003CellString(TExcel2003Row *row, const QString &text, const QString &styleText);
    QString DataXML() const override;

    QString Text;
};

class TExcel2003CellFloat : public TExcel2003Cell
{
public:
    TExcel2003CellFloat(TExcel2003Row *row, double value, const QString &styleText);
    QString DataXML() const override;

    double Value;
};

class TExcel2003Row
{
public:
    explicit TExcel2003Row(TExcel2003Worksheet *worksheet);

    TExcel2003CellString *AddString(const QString &text, const QString &styleText = QString());
    TExcel2003CellFloat *AddFloat(double value, const QString &styleText = QString());
    void Clear();
    void RegisterStyles() const;
    QString XML() const;

    TExcel2003Worksheet *Worksheet;
    std::vector<std::unique_ptr<TExcel2003Cell>> Cells;
    double Height = -1; // automatic
};

class TExcel2003Column
{
public:
    explicit TExcel2003Column(TExcel2003Worksheet *worksheet);
    QString XML() const;

    TExcel2003Worksheet *Worksheet;
    double Width = -1; // the sheet's default width
};

class TExcel2003Worksheet
{
public:
    // Appends itself to the export, which then owns it (use AddWorksheet); an
    // empty name becomes "Sheet" and its number.
    TExcel2003Worksheet(TExcel2003Export *exportOwner, const QString &name);

    TExcel2003Row *AddRow();
    TExcel2003Column *AddColumn();
    void Clear();
    void RegisterStyles() const;
    QString XML() const;

    TExcel2003Export *Export;
    QString Name;
    std::vector<std::unique_ptr<TExcel2003Row>> Rows;
    std::vector<std::unique_ptr<TExcel2003Column>> Columns;
    double DefaultColumnWidth = 48.75;
};

class TExcel2003Export
{
public:
    TExcel2003Export() = default;
    ~TExcel2003Export();
    TExcel2003Export(const TExcel2003Export &) = delete;
    TExcel2003Export &operator=(const TExcel2003Export &) = delete;

    void Clear();
    void ClearStyles();
    TExcel2003Worksheet *AddWorksheet(const QString &name);
    QString StyleID(const QString &styleText, bool doRegister);
    QString RegisterStyle(const QString &styleText) { return StyleID(styleText, true); }

    QString StylesXML();
    QString WorksheetsXML() const;
    QString DocumentXML();
    // Throws EInOutError when the file cannot be written.
    void SaveToFile(const QString &fileName);

    std::vector<std::unique_ptr<TExcel2003Worksheet>> Worksheets;
    std::vector<std::unique_ptr<TExcel2003Style>> Styles;
    // Style text, folded to lower case, to its index in Styles.
    QHash<QString, int> StyleIndex;
};

// A number as the workbook writes it: "." decimal separator, at most 15
// significant digits, whatever the user's locale.
QString Excel2003NumberText(double value);
