/*
 * Builds each of the program's picture lists once, on first request, by rendering resource files
 * into images of the list's size. SVG files are drawn into a transparent canvas of that size, and
 * other files are scaled to fit it with their aspect ratio kept. Every list accessor holds a
 * function-local static TImageList, and the TImageList constructor registers the icon resource
 * before it renders anything. WarningImage registers the resource on its own, and ModulePicture
 * paints its result over the top-left corner of a module picture.
 */
#include "Pictures.h"

#include <QPainter>
#include <QSvgRenderer>

// The resource lives in a static library: naming it keeps it linked in.
static void InitIconResource()
{
    // Q_INIT_RESOURCE cannot be used inside a namespace, so the call sits in a file-scope function
    // instead of the anonymous namespace below.
    Q_INIT_RESOURCE(icons);
}

namespace {

QImage Render(const QString &file, QSize size)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    // The format has an alpha channel and starts fully transparent, so whatever the SVG does not
    // paint stays see-through.
    image.fill(Qt::transparent);
    if (file.endsWith(QLatin1String(".svg"))) {
        QSvgRenderer svg(file);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        // The painter's device is the whole image, so the SVG is drawn over the full requested
        // size.
        svg.render(&painter);
    } else {
        // The raster result replaces the canvas. With KeepAspectRatio it can be smaller than the
        // list size in one direction: a 64 x 32 file in a 16 x 16 list gives 16 x 8. A file that
        // cannot be loaded gives a null image.
        image = QImage(file).scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    }
    return image;
}

QStringList Prefixed(const QString &prefix, std::initializer_list<const char *> names, const QString &suffix)
{
    QStringList files;
    // The name "red09" ignores the prefix and suffix and points to one fixed SVG. This lets a
    // Tango list of PNG files still hold it, as in imBtns(), where it is index 3.
    for (const char *name : names)
        files.append(name == QLatin1String("red09") ? QStringLiteral(":/icons/red09.svg")
                                                    : prefix + QLatin1String(name) + suffix);
    return files;
}

QStringList Tango(int size, std::initializer_list<const char *> names)
{
    // For example, Tango(16, {"go-up"}) yields ":/icons/tango/16/go-up.png".
    return Prefixed(QStringLiteral(":/icons/tango/%1/").arg(size), names, QStringLiteral(".png"));
}

} // namespace

TImageList::TImageList(QSize size, const QStringList &files) : m_size(size), m_files(files)
{
    // The static is initialised only on the first construction, so the resource is registered
    // before the first list renders its files.
    static const bool resources = (InitIconResource(), true);
    Q_UNUSED(resources);
    for (const QString &file : files)
        m_images.push_back(Render(file, size));
}

QImage TImageList::Image(int index) const
{
    // The index is checked against Count() before the cast to std::size_t, so negative and
    // too-large indices both give a null image.
    return index >= 0 && index < Count() ? m_images[std::size_t(index)] : QImage();
}

QIcon TImageList::Icon(int index) const
{
    const QImage image = Image(index);
    // A null image gives an empty QIcon rather than an icon built from a null pixmap.
    return image.isNull() ? QIcon() : QIcon(QPixmap::fromImage(image));
}

const TImageList &ImgListModules_75()
{
    // The order of the module image index of the class registry.
    static const TImageList list(
        QSize(75, 75),
        Prefixed(QStringLiteral(":/icons/modules/"),
                 {"fuelchain-liquid", "fuelchain-gas", "crop", "sugarcane", "drying-storage", "transport-feedstock",
                  "transport-liquid", "transport-gas", "conversion-fuel", "conversion-uco", "conversion-gas",
                  "conversion-etbe", "depot", "filling-station", "generic"},
                 QStringLiteral(".svg")));
    return list;
}

const TImageList &imElementsSmall()
{
    static const TImageList list(
        QSize(12, 12),
        Prefixed(QStringLiteral(":/icons/tree/"), {"project", "year", "month", "fuelchain"}, QStringLiteral(".svg")));
    return list;
}

const TImageList &imBtns()
{
    // The order of the names follows TButtonImage: Add, Delete, Reset, RED09, Filter,
    // SortAscending, SortDescending, RemoveFilter.
    static const TImageList list(QSize(16, 16), Tango(16, {"list-add", "list-remove", "edit-undo", "red09", "edit-find",
                                                           "go-up", "go-down", "edit-clear"}));
    return list;
}

const TImageList &ImgListMenu()
{
    // The order of the names follows TMenuImage one to one, so both must change together.
    static const TImageList list(QSize(32, 32), Tango(32, {"document-new",
                                                           "document-open",
                                                           "document-save",
                                                           "document-save-as",
                                                           "document-print",
                                                           "system-log-out",
                                                           "document-properties",
                                                           "edit-cut",
                                                           "edit-copy",
                                                           "edit-paste",
                                                           "edit-select-all",
                                                           "edit-delete",
                                                           "office-calendar",
                                                           "appointment-new",
                                                           "go-jump",
                                                           "x-office-document",
                                                           "text-x-generic",
                                                           "x-office-spreadsheet",
                                                           "preferences-system",
                                                           "preferences-desktop-locale",
                                                           "help-browser",
                                                           "software-update-available",
                                                           "system-software-update",
                                                           "dialog-information"}));
    return list;
}

const TImageList &imgListTools()
{
    static const TImageList list(
        QSize(32, 32), Tango(32, {"document-new", "document-open", "document-save", "document-print", "office-calendar",
                                  "appointment-new", "document-properties", "edit-delete", "preferences-system"}));
    return list;
}

const TImageList &imgListStatus()
{
    // The order of the names follows TStatusImage: Warning, Error, Information, UpdateAvailable.
    static const TImageList list(QSize(32, 32), Tango(32, {"dialog-warning", "dialog-error", "dialog-information",
                                                           "software-update-available"}));
    return list;
}

QImage WarningImage()
{
    // This image is not built through TImageList, so it may be the first to need the resource and
    // registers it here.
    static const bool resources = (InitIconResource(), true);
    Q_UNUSED(resources);
    // The image is rendered once and returned by value.
    static const QImage image = Render(QStringLiteral(":/icons/warning.svg"), QSize(24, 24));
    return image;
}

QImage ModulePicture(int moduleImageIndex, bool warning)
{
    // QImage is implicitly shared, so painting on this copy leaves the picture held in the list
    // unchanged.
    QImage picture = ImgListModules_75().Image(moduleImageIndex);
    // An index outside the list yields a null picture, which is returned without painting on it.
    if (warning && !picture.isNull()) {
        QPainter painter(&picture);
        // The 24 x 24 warning sits at the top-left of the 75 x 75 module picture.
        painter.drawImage(0, 0, WarningImage());
    }
    return picture;
}
