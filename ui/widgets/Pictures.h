#pragma once

// The program's picture lists, served from the resource ":/icons" (the
// files in data/icons). Each list has one size; pictures are looked up by
// index, and the enums below name the indices.
//
//   ImgListModules_75()  75 x 75   module pictures in module-image-index order
//   imElementsSmall()    12 x 12   project tree: project, year, month, fuel chain
//   imBtns()             16 x 16   grid buttons and filter menu; 3 is the RED09 mark
//   ImgListMenu()        32 x 32   menu actions
//   imgListTools()       32 x 32   tool-bar buttons, in tool-bar order
//   imgListStatus()      32 x 32   message and status pictures
//   WarningImage()                 drawn at (0, 0) over a module picture whose element warns

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QStringList>

#include <vector>

class TImageList
{
public:
    TImageList(QSize size, const QStringList &files);

    QSize Size() const { return m_size; }
    int Count() const { return int(m_images.size()); }
    // A null picture outside the list.
    QImage Image(int index) const;
    QPixmap Pixmap(int index) const { return QPixmap::fromImage(Image(index)); }
    QIcon Icon(int index) const;
    const QStringList &Files() const { return m_files; }

private:
    QSize m_size;
    QStringList m_files;
    std::vector<QImage> m_images;
};

enum class TTreeImage { Project, Year, Month, FuelChain };
enum class TButtonImage { Add, Delete, Reset, RED09, Filter, SortAscending, SortDescending, RemoveFilter };
enum class TMenuImage {
    New,
    Open,
    Save,
    SaveAs,
    Print,
    Quit,
    Edit,
    Cut,
    Copy,
    Paste,
    SelectAll,
    Delete,
    NewYear,
    NewMonth,
    Link,
    Import,
    ReportMonthlyCSV,
    ReportTable,
    DefaultValues,
    SelectScheme,
    Help,
    UpdateDefaults,
    Upgrade,
    About
};
enum class TToolImage { New, Open, Save, Print, NewYear, NewMonth, Edit, Delete, DefaultValues };
enum class TStatusImage { Warning, Error, Information, UpdateAvailable };

const TImageList &ImgListModules_75();
const TImageList &imElementsSmall();
const TImageList &imBtns();
const TImageList &ImgListMenu();
const TImageList &imgListTools();
const TImageList &imgListStatus();

// 24 x 24, transparent around a warning triangle.
QImage WarningImage();
// The module picture of the index with the warning drawn over it when
// `warning`; a null picture for an index outside the list.
QImage ModulePicture(int moduleImageIndex, bool warning);
