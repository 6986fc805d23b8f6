// A block of the diagram as painted: its caption must read at the zooms
// the diagram offers, whatever the module picture beneath it.

#include "DiagramBlock.h"
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

namespace {

// The block painted alone at a zoom, on white.
QImage Painted(TDiagramBlock &block, qreal zoom)
{
    QImage image(QSize(90, 90) * zoom, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.scale(zoom, zoom);
    painter.translate(5, 5);
    const QStyleOptionGraphicsItem option;
    block.paint(&painter, &option, nullptr);
    return image;
}

// Within the box of the caption's dark ink, nothing of the picture's colour
// shows: the text stands on a light ground of its own. Black ink, its
// antialiased edges and the white ground are all grey; the liquid fuel
// chain's picture is a strong blue.
TEST(DiagramBlock, TheCaptionReadsOnALightGroundAtEveryZoom)
{
    TDiagramBlock block(QStringLiteral("M00000001"));
    block.SetPicture(0, false); // the liquid fuel chain: white on blue
    for (const char *caption : {"Transport and distribution", "Cultivation"}) {
        block.SetText(QString::fromLatin1(caption));
        for (const qreal zoom : {0.8, 1.0}) {
            SCOPED_TRACE(std::string(caption) + " at " + std::to_string(int(zoom * 100)) + " %");
            const QImage image = Painted(block, zoom);
            QRect ink;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qGray(image.pixel(x, y)) < 40)
                        ink |= QRect(x, y, 1, 1);
            ASSERT_FALSE(ink.isEmpty()) << "no caption drawn";
            int coloured = 0;
            for (int y = ink.top(); y <= ink.bottom(); ++y)
                for (int x = ink.left(); x <= ink.right(); ++x) {
                    const QColor c = image.pixelColor(x, y);
                    coloured +=
                        std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) > 60;
                }
            EXPECT_EQ(coloured, 0) << "of " << ink.width() * ink.height() << " pixels in the caption's box";
            if (zoom == 0.8 && caption[1] == 'r')
                uitest::SaveScreenshot(image.scaled(image.size() * 4), QStringLiteral("diagram-block-caption-80"));
        }
    }
}

} // namespace
