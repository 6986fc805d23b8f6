/*
 * Converts between windows-1252 bytes and Qt text through one table built on first use from Qt's
 * decoder, holding each byte's character and the reverse map from character to byte. Decoding
 * looks up each byte; encoding passes ASCII through, looks up the rest and answers -1 above the
 * 16-bit range.
 */
#include "Windows1252.h"

#include <QHash>
#include <QStringDecoder>

#include <array>

namespace {

struct CodePage
{
    std::array<char16_t, 256> toChar{};
    QHash<char16_t, unsigned char> toByte;

    CodePage()
    {
        QByteArray all(256, '\0');
        for (int i = 0; i < 256; ++i)
            all[i] = char(i);
        QStringDecoder decoder("windows-1252");
        const QString text = decoder.isValid() ? decoder.decode(all) : QString();
        for (int i = 0; i < 256; ++i) {
            // Without a usable decoder (or for an unmapped byte) fall back to Latin-1,
            // which agrees with the code page outside 0x80-0x9F.
            char16_t c = text.size() == 256 ? text.at(i).unicode() : char16_t(i);
            // A byte the decoder cannot map keeps its own value as its character, so decoding
            // never yields U+FFFD and that byte comes back on encoding.
            if (c == 0xFFFD)
                c = char16_t(i);
            toChar[i] = c;
            toByte.insert(c, static_cast<unsigned char>(i));
        }
    }
};

const CodePage &codePage()
{
    // Built once, on the first call; C++ makes this initialization thread-safe.
    static const CodePage page;
    return page;
}

} // namespace

QChar Windows1252ByteToChar(unsigned char byte)
{
    return QChar(codePage().toChar[byte]);
}

QString Windows1252ToString(const QByteArray &bytes)
{
    const CodePage &page = codePage();
    QString out(bytes.size(), Qt::Uninitialized);
    QChar *dst = out.data();
    for (char b : bytes)
        *dst++ = QChar(page.toChar[static_cast<unsigned char>(b)]);
    return out;
}

int CharToWindows1252Byte(char32_t ch)
{
    if (ch < 0x80)
        return int(ch);
    if (ch > 0xFFFF)
        return -1;
    const auto &map = codePage().toByte;
    auto it = map.constFind(char16_t(ch));
    return it == map.constEnd() ? -1 : int(it.value());
}

QByteArray StringToWindows1252(const QString &text, char replacement)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t ch = text.at(i).unicode();
        // A surrogate pair counts as one character and gives one replacement byte; a lone
        // surrogate finds no byte and gets the replacement itself.
        if (QChar::isHighSurrogate(ch) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ch = QChar::surrogateToUcs4(text.at(i).unicode(), text.at(i + 1).unicode());
            ++i;
        }
        const int b = CharToWindows1252Byte(ch);
        out.append(b < 0 ? replacement : char(b));
    }
    return out;
}
