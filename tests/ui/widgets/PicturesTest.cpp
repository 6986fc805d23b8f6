// The picture lists: every index the class registry hands out has a
// picture of the list's size that is not blank, the warning marks only the
// corner of a module picture, and one contact sheet shows them all for a
// person to look at (build/screenshots/pictures.png).

#include "Pictures.h"
#include "UiTestSupport.h"
#include "uClassRegistry.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QPainter>
#include <QSet>

namespace {

// One list under test: a name for the trace, a reference to the list, the size every picture must
// have and the expected number of pictures.
struct NamedList
{
    const char *name;
    const TImageList &list;
    QSize size;
    int count;
};

// Pixels that are not fully transparent.
int Opaque(const QImage &image, QRect area = {})
{
    // A default QRect is null, so no area means the whole image. The loops include bottom() and
    // right(), which QRect places on the last pixel row and column.
    if (area.isNull())
        area = image.rect();
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            n += qAlpha(image.pixel(x, y)) > 0;
    return n;
}

TEST(Pictures, EveryListHoldsReadablePicturesOfItsSize)
{
    const NamedList lists[] = {
        {"ImgListModules_75", ImgListModules_75(), {75, 75}, 15},
        {"imElementsSmall", imElementsSmall(), {12, 12}, 4},
        {"imBtns", imBtns(), {16, 16}, 8},
        {"ImgListMenu", ImgListMenu(), {32, 32}, 24},
        {"imgListTools", imgListTools(), {32, 32}, 9},
        {"imgListStatus", imgListStatus(), {32, 32}, 4},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.name);
        EXPECT_EQ(l.list.Count(), l.count);
        QSet<QByteArray> distinct;
        for (int i = 0; i < l.list.Count(); ++i) {
            const QImage image = l.list.Image(i);
            ASSERT_FALSE(image.isNull()) << l.list.Files()[i].toStdString();
            EXPECT_EQ(image.size(), l.size);
            // More than one sixth of the pixels must be opaque: more than 24 for 12 x 12, more
            // than 937 for 75 x 75.
            EXPECT_GT(Opaque(image), l.size.width() * l.size.height() / 6)
                << "blank or nearly blank: " << l.list.Files()[i].toStdString();
            // Keys the set by the image's raw bytes, so identical pictures collapse into one entry
            // and the set's size equals the count only when no two pictures match.
            distinct.insert(QByteArray(reinterpret_cast<const char *>(image.constBits()), image.sizeInBytes()));
        }
        EXPECT_EQ(distinct.size(), l.count) << "every picture differs from the others";
        // Index Count and index -1 lie outside the list and give a null image.
        EXPECT_TRUE(l.list.Image(l.count).isNull());
        EXPECT_TRUE(l.list.Image(-1).isNull());
    }
    // The file list is indexed by the TButtonImage value.
    EXPECT_TRUE(imBtns().Files()[int(TButtonImage::RED09)].endsWith(QLatin1String("red09.svg")));

    // Every index the registry gives has its picture.
    const TClassRegistry registry;
    // A negative index means the class has no picture in that list; every other index must name
    // one.
    for (const TElementClass &c : registry.ElementClasses()) {
        if (c.ModuleImageIndex >= 0) {
            EXPECT_FALSE(ImgListModules_75().Image(c.ModuleImageIndex).isNull()) << c.TypeName.toStdString();
        }
        if (c.TreeImageIndex >= 0) {
            EXPECT_FALSE(imElementsSmall().Image(c.TreeImageIndex).isNull()) << c.TypeName.toStdString();
        }
    }
}

TEST(Pictures, WarningMarksOnlyTheCornerOfAModulePicture)
{
    const QImage warning = WarningImage();
    // The warning covers the 24 x 24 square at the top left: that square must differ, while the
    // strip to its right (from x 24, 51 wide) and the band below it (from y 24, 51 high) must
    // match the plain picture pixel for pixel.
    ASSERT_EQ(warning.size(), QSize(24, 24));
    for (int i = 0; i < ImgListModules_75().Count(); ++i) {
        const QImage plain = ModulePicture(i, false);
        const QImage marked = ModulePicture(i, true);
        EXPECT_EQ(plain, ImgListModules_75().Image(i));
        EXPECT_NE(marked.copy(0, 0, 24, 24), plain.copy(0, 0, 24, 24)) << i;
        EXPECT_EQ(marked.copy(24, 0, 51, 75), plain.copy(24, 0, 51, 75)) << i;
        EXPECT_EQ(marked.copy(0, 24, 75, 51), plain.copy(0, 24, 75, 51)) << i;
    }
    // 15 is one past the module list's last index, so even with the warning no picture is made.
    EXPECT_TRUE(ModulePicture(15, true).isNull());
}

// One sheet of every picture at its size, module pictures with and without
// the warning, and the small ones enlarged beside them to judge the drawing.
TEST(Pictures, ContactSheet)
{
    // Wide enough for the 15 module pictures in one row: the last starts at 8 + 14 × 77 = 1086 and
    // ends at 1161.
    const int width = 1180;
    QImage sheet(width, 860, QImage::Format_ARGB32);
    sheet.fill(QColor(0xf4, 0xf4, 0xf4));
    QPainter p(&sheet);
    QFont font = p.font();
    font.setPointSize(8);
    p.setFont(font);
    int y = 8;
    // Draws a bold heading 12 pixels below y, restores the normal font and moves y down 20 for
    // what follows.
    auto heading = [&](const QString &text) {
        QFont bold = font;
        bold.setBold(true);
        p.setFont(bold);
        p.drawText(8, y + 12, text);
        p.setFont(font);
        y += 20;
    };
    heading(QStringLiteral("ImgListModules_75 (75 x 75), without and with the warning"));
    for (int row = 0; row < 2; ++row) {
        for (int i = 0; i < ImgListModules_75().Count(); ++i) {
            // Each module picture takes 75 pixels plus a 2-pixel gap.
            const int x = 8 + i * 77;
            p.drawImage(x, y, ModulePicture(i, row == 1));
            if (row == 0)
                p.drawText(QRect(x, y + 76, 75, 12), Qt::AlignCenter, QString::number(i));
        }
        // The first row adds room for its index labels, drawn 76 pixels below the top and 12 high;
        // the second row has no labels.
        y += row == 0 ? 92 : 84;
    }
    auto listRow = [&](const char *name, const TImageList &list, int zoom) {
        heading(QStringLiteral("%1 (%2 x %3), actual size and x%4")
                    .arg(QLatin1String(name))
                    .arg(list.Size().width())
                    .arg(list.Size().height())
                    .arg(zoom));
        int x = 8;
        // A cell is the enlarged width plus 10, but never less than 34 plus 10: a 32-pixel list at
        // x1 gets 44, and a 12-pixel list at x4 gets 48 + 10 = 58.
        const int step = std::max(list.Size().width() * zoom, 34) + 10;
        for (int i = 0; i < list.Count(); ++i, x += step) {
            // When the next cell would pass the sheet's right edge, the row restarts at x 8, lower
            // by the actual height plus the enlarged height plus 22.
            if (x + step > width) {
                x = 8;
                y += list.Size().height() * (zoom + 1) + 22;
            }
            p.drawImage(x, y, list.Image(i));
            // The enlarged copy goes 4 pixels under the actual-size one, and the index label sits
            // just right of the actual-size picture.
            p.drawImage(QRect(x, y + list.Size().height() + 4, list.Size().width() * zoom, list.Size().height() * zoom),
                        list.Image(i));
            p.drawText(QRect(x + list.Size().width() + 2, y, 24, 12), Qt::AlignLeft, QString::number(i));
        }
        y += list.Size().height() * (zoom + 1) + 24;
    };
    listRow("imElementsSmall", imElementsSmall(), 4);
    listRow("imBtns", imBtns(), 3);
    listRow("ImgListMenu", ImgListMenu(), 1);
    listRow("imgListTools", imgListTools(), 1);
    listRow("imgListStatus", imgListStatus(), 1);
    heading(QStringLiteral("WarningImage (24 x 24), actual size and x3"));
    p.drawImage(8, y, WarningImage());
    p.drawImage(QRect(40, y, 72, 72), WarningImage());
    // Ends the painting before the image is saved.
    p.end();
    uitest::SaveScreenshot(sheet, QStringLiteral("pictures"));
}

} // namespace
