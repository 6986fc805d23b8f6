// Load times of TSimpleXml for documents that grow in one direction: many
// attributes on one start tag, many children, long text. Each should grow
// about linearly with the size (the reader's own duplicate check on
// attributes is the exception, and sets the floor).

#include "SimpleXml.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <cstdio>

namespace {

QByteArray attributes(int n)
{
    QByteArray b = "<a";
    for (int i = 0; i < n; ++i)
        b += " a" + QByteArray::number(i) + "=\"\"";
    return b + "/>";
}

QByteArray children(int n)
{
    return "<a>" + QByteArray("<b/>").repeated(n) + "</a>";
}

QByteArray text(int n)
{
    return "<a>" + QByteArray("x&amp;").repeated(n) + "</a>";
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const struct
    {
        const char *name;
        QByteArray (*make)(int);
    } shapes[] = {{"attributes", attributes}, {"children", children}, {"text", text}};
    for (const auto &shape : shapes) {
        for (int n : {5000, 10000, 20000}) {
            const QByteArray doc = shape.make(n);
            QElapsedTimer timer;
            timer.start();
            TSimpleXml xml;
            xml.LoadFromBytes(doc);
            std::printf("%-10s %6d: %7lld ms (%lld bytes)\n", shape.name, n, timer.elapsed(), qint64(doc.size()));
        }
    }
    return 0;
}
