/*
 * Checks the text and cipher helpers: base64 encoding and decoding, line wrapping with CR LF, MD5
 * digests in four forms, and AES-128 on 16-byte blocks framed behind a 4-byte little-endian plain
 * length. Each helper is tried on fixed cases and round trips. Two tests compare results with the
 * md5sum and openssl command-line programs, which must be on the path or the test fails. The small
 * helpers build byte arrays from int lists, give all 256 byte values, and read a frame's length
 * prefix.
 */
#include "uCipher.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <QtEndian>

namespace {

// Each int keeps only its low byte once cast to char, so values such as 0xfb can be written as
// plain numbers.
QByteArray bytes(std::initializer_list<int> values)
{
    QByteArray out;
    for (int v : values)
        out.append(char(v));
    return out;
}

// Bytes 0 to 255 in order, so each byte value appears exactly once.
QByteArray allByteValues()
{
    QByteArray out;
    for (int i = 0; i < 256; ++i)
        out.append(char(i));
    return out;
}

// Reads the first four bytes as a little-endian signed length; the frame must hold at least four
// bytes.
qint32 prefixOf(const QByteArray &framed)
{
    return qFromLittleEndian<qint32>(framed.constData());
}

// ------------------------------------------------------------------ base64

TEST(Cipher, Base64EncodesAndDecodesWithAndWithoutPadding)
{
    struct Case
    {
        QByteArray data;
        const char *text;
    };
    // Lengths 0 to 6 cover each padding case: one leftover byte gives two '=', two give one, three
    // give none; the last case yields both '+' and '/'.
    const Case cases[] = {
        {QByteArray(), ""},
        {"A", "QQ=="},
        {"ab", "YWI="},
        {bytes({0, 1, 2, 3}), "AAECAw=="},
        {bytes({0, 1, 2, 3, 4}), "AAECAwQ="},
        {bytes({0, 1, 2, 3, 4, 5}), "AAECAwQF"},
        {bytes({0xfb, 0xff, 0xbf}), "+/+/"},
    };
    for (const Case &c : cases) {
        const QString text = QString::fromLatin1(c.text);
        EXPECT_EQ(Base64EncodeText(c.data), text) << c.text;
        EXPECT_EQ(Base64DecodeText(text), c.data) << c.text;
        // The same text with every '=' dropped must decode to the same bytes, so padding is
        // optional on input.
        QString bare = text;
        bare.remove(QLatin1Char('='));
        EXPECT_EQ(Base64DecodeText(bare), c.data) << c.text << " without padding";
    }

    // Every length and byte value survives, and our decoder agrees with Qt's.
    const QByteArray all = allByteValues();
    for (int n = 0; n <= 40; ++n) {
        // Builds 2n bytes, n from the top of the byte range and n from its bottom; for n = 1 that
        // is byte 253 followed by byte 0.
        const QByteArray data = all.mid(256 - 3 * n, n) + all.left(n);
        const QString text = Base64EncodeText(data);
        // Encoded text is always padded to whole groups of four characters.
        EXPECT_EQ(text.size() % 4, 0);
        EXPECT_EQ(Base64DecodeText(text), data) << n;
        // Qt's own decoder serves as a second reference for the same text.
        EXPECT_EQ(QByteArray::fromBase64(text.toLatin1()), data) << n;
    }
}

TEST(Cipher, Base64DecodeGivesNothingForBrokenText)
{
    // A lone last character still yields its byte; anything outside the
    // alphabet, "=" inside the text included, yields nothing.
    EXPECT_EQ(Base64DecodeText(QStringLiteral("YWJjQ")), QByteArray("abc@"));
    for (const char *broken : {"YW Jj", "YWJj\r\nYWJj", "YW-j", "QQ==QQ==", "Y*==", "YWJ\xc3\xa9"})
        EXPECT_TRUE(Base64DecodeText(QString::fromUtf8(broken)).isEmpty()) << broken;
    // Padding alone, with no data characters, decodes to nothing.
    EXPECT_TRUE(Base64DecodeText(QStringLiteral("====")).isEmpty());
}

TEST(Cipher, WrapTextLinesCutsAtTheWidth)
{
    const QString text130(130, QLatin1Char('x'));
    // 130 characters at width 60 give lines of 60, 60 and 10 characters, each followed by CR LF,
    // so splitting leaves an empty fourth piece.
    const QString wrapped = WrapTextLines(text130, 60);
    const QStringList lines = wrapped.split(QStringLiteral("\r\n"));
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].size(), 60);
    EXPECT_EQ(lines[1].size(), 60);
    EXPECT_EQ(lines[2].size(), 10);
    EXPECT_TRUE(lines[3].isEmpty()) << "the last line ends with CR LF too";

    // Empty input gets no CR LF at all, while a width of 0 leaves the text unbroken but still ends
    // it with CR LF.
    EXPECT_EQ(WrapTextLines(QString(), 60), QString());
    EXPECT_EQ(WrapTextLines(QStringLiteral("abcdef"), 3), QStringLiteral("abc\r\ndef\r\n"));
    EXPECT_EQ(WrapTextLines(QStringLiteral("ab"), 60), QStringLiteral("ab\r\n"));
    EXPECT_EQ(WrapTextLines(QStringLiteral("abc"), 0), QStringLiteral("abc\r\n"));
}

// ------------------------------------------------------------------ MD5

TEST(Cipher, Md5TextForms)
{
    const QByteArray abc("abc");
    // Forms 3 and 1 are two different 32-character hex texts; forms 0 and 2 are the 16 raw bytes
    // behind those two texts.
    EXPECT_EQ(Md5Text(abc, 3), QByteArray("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Md5Text(abc, 1), QByteArray("98500190b04fd23c7d3f96d6727fe128"));
    EXPECT_EQ(Md5Text(abc, 7), Md5Text(abc, 1)) << "every other form is form 1";
    EXPECT_EQ(Md5Text(abc, 0), QByteArray::fromHex("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Md5Text(abc, 2), QByteArray::fromHex("98500190b04fd23c7d3f96d6727fe128"));
    EXPECT_EQ(Md5Text(abc, 0).size(), 16);
    EXPECT_EQ(Md5Text(QByteArray(), 3), QByteArray("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(Cipher, Md5TextMatchesMd5sum)
{
    // A missing md5sum fails the test rather than skipping it.
    ASSERT_TRUE(testsupport::haveProgram(QStringLiteral("md5sum")));
    // The empty input, a short line ending in CR LF, and 1280 bytes holding every value five
    // times.
    for (const QByteArray &data : {QByteArray(), QByteArray("Tessaly\r\n"), allByteValues().repeated(5)}) {
        QByteArray out;
        ASSERT_EQ(testsupport::runProgram(QStringLiteral("md5sum"), {}, data, &out), 0);
        // md5sum prints the digest followed by a file name, so only its first 32 characters are
        // compared with form 3.
        EXPECT_EQ(Md5Text(data, 3), out.left(32)) << data.size();
    }
}

// ------------------------------------------------------------------ AES framing

// FIPS 197, appendix C.1.
const QByteArray FipsKey = QByteArray::fromHex("000102030405060708090a0b0c0d0e0f");
const QByteArray FipsPlain = QByteArray::fromHex("00112233445566778899aabbccddeeff");
const QByteArray FipsCipher = QByteArray::fromHex("69c4e0d86a7b0430d8cdb78070b4c55a");

TEST(Cipher, AesFramingByPlainLength)
{
    const QByteArray key("0123456789abcdef");
    const QByteArray source = allByteValues();
    struct Case
    {
        int plainLength;
        int framedLength;
    };
    // Each frame is the 4-byte prefix plus the plain length rounded up to 16-byte blocks: 17 bytes
    // need two blocks, so 4 + 32 = 36; 0 bytes give the bare prefix and 256 bytes exactly 16
    // blocks with none extra.
    for (const Case &c : {Case{0, 4}, Case{1, 20}, Case{15, 20}, Case{16, 20}, Case{17, 36}, Case{32, 36}, Case{33, 52},
                          Case{256, 260}}) {
        const QByteArray plain = source.left(c.plainLength);
        const QByteArray framed = AesEncryptText(plain, key);
        EXPECT_EQ(framed.size(), c.framedLength) << c.plainLength;
        EXPECT_EQ(prefixOf(framed), c.plainLength);
        EXPECT_EQ(AesDecryptText(framed, key), plain) << c.plainLength;
    }

    EXPECT_EQ(AesEncryptText(QByteArray(17, 'x'), key).left(4), bytes({17, 0, 0, 0}));
    // Past the prefix a single block equals the reference cipher text, so nothing but key and
    // block enters its encryption.
    EXPECT_EQ(AesEncryptText(FipsPlain, FipsKey).mid(4), FipsCipher);

    // The last block is filled with zeros: a block of "ab" equals that of "ab\0...\0".
    const QByteArray padded = QByteArray("ab") + QByteArray(14, '\0');
    // Only the blocks are compared, since the prefixes differ: 2 for "ab" and 16 for the padded
    // text.
    EXPECT_EQ(AesEncryptText("ab", key).mid(4), AesEncryptText(padded, key).mid(4));

    // Trailing zero bytes of the plain text itself are kept.
    const QByteArray withZeros = QByteArray("abc") + QByteArray(3, '\0');
    // The prefix restores the exact length on decryption, so zeros that belong to the plain text
    // survive while the fill zeros are dropped.
    EXPECT_EQ(AesDecryptText(AesEncryptText(withZeros, key), key), withZeros);
}

TEST(Cipher, AesKeyIsSixteenBytesCutOrZeroFilled)
{
    const QByteArray plain("the same plain text, longer than a block");
    const QByteArray key20("ABCDEFGHIJKLMNOPQRST");
    // Only the first 16 key bytes count: cutting a 20-byte key to 16 changes nothing, cutting it
    // to 15 changes the result.
    EXPECT_EQ(AesEncryptText(plain, key20), AesEncryptText(plain, key20.left(16)));
    EXPECT_NE(AesEncryptText(plain, key20), AesEncryptText(plain, key20.left(15)));
    // Shorter keys are filled with zero bytes up to 16, the empty key included.
    EXPECT_EQ(AesEncryptText(plain, "xyz"), AesEncryptText(plain, QByteArray("xyz") + QByteArray(13, '\0')));
    EXPECT_EQ(AesEncryptText(plain, QByteArray()), AesEncryptText(plain, QByteArray(16, '\0')));

    // A wrong key gives wrong bytes, not an error.
    const QByteArray framed = AesEncryptText(plain, "right");
    const QByteArray wrong = AesDecryptText(framed, "wrong");
    // The length prefix is not encrypted and still sets the output size, so a wrong key gives
    // wrong bytes of the right length.
    EXPECT_EQ(wrong.size(), plain.size());
    EXPECT_NE(wrong, plain);
}

TEST(Cipher, AesDecryptOfBrokenFrames)
{
    const QByteArray key("k");
    // Seventeen bytes frame to 36: the prefix and two blocks.
    const QByteArray good = AesEncryptText("seventeen bytes!!", key);
    ASSERT_EQ(good.size(), 36);

    EXPECT_TRUE(AesDecryptText(QByteArray(), key).isEmpty());
    // One to three bytes cannot hold the length prefix, which raises a stream read error rather
    // than returning nothing.
    for (int n = 1; n <= 3; ++n) {
        try {
            AesDecryptText(good.left(n), key);
            ADD_FAILURE() << n << " bytes should not decrypt";
        } catch (const EStreamError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Stream read error"));
        }
    }

    // Cutting 1, 15 or 17 bytes leaves 31, 17 or 15 bytes after the prefix, none a whole number of
    // 16-byte blocks.
    for (int cut : {1, 15, 17}) {
        try {
            AesDecryptText(good.left(good.size() - cut), key);
            ADD_FAILURE() << "a block part cut by " << cut << " should raise";
        } catch (const EAESError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid buffer size for decryption"));
        }
    }

    // Length 0 or below: nothing, whatever follows.
    for (qint32 length : {0, -1, -2147483647 - 1}) {
        QByteArray framed = good;
        // Overwrites only the prefix, keeping the two valid blocks behind it; the most negative
        // 32-bit value is included.
        qToLittleEndian<qint32>(length, framed.data());
        EXPECT_TRUE(AesDecryptText(framed, key).isEmpty()) << length;
    }
    // A length beyond the data gives all decrypted bytes.
    QByteArray longer = good;
    qToLittleEndian<qint32>(1000, longer.data());
    // The result stops at the 32 decrypted bytes, so the 15 fill zeros behind the 17 plain bytes
    // come back too.
    EXPECT_EQ(AesDecryptText(longer, key), QByteArray("seventeen bytes!!") + QByteArray(15, '\0'));
}

// ------------------------------------------------------------------ cross-check with the openssl command line

TEST(Cipher, AesAgreesWithOpensslCommandLine)
{
    ASSERT_TRUE(testsupport::haveProgram(QStringLiteral("openssl")));
    // Form 0 yields 16 raw bytes, a full AES-128 key that openssl takes in hex through -K.
    const QByteArray key = Md5Text("password", 0);
    const QByteArray plain = QByteArray("<vyk>protected project \xa2 text</vyk>\r\n") + allByteValues();
    // ECB without padding matches the block layer, since the frame's zero fill is not a padding
    // openssl would strip.
    const QStringList args{QStringLiteral("enc"), QStringLiteral("-aes-128-ecb"), QStringLiteral("-nopad"),
                           QStringLiteral("-K"), QString::fromLatin1(key.toHex())};

    const QByteArray framed = AesEncryptText(plain, key);
    QByteArray decrypted, err;
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("openssl"), QStringList(args) << QStringLiteral("-d"),
                                      framed.mid(4), &decrypted, &err),
              0)
        << err.constData();
    // openssl sees only the blocks, so the zero fill comes back: 37 + 256 = 293 plain bytes are
    // filled with 11 zeros to 304.
    EXPECT_EQ(decrypted, plain + QByteArray(16 - plain.size() % 16, '\0'));

    // And the other way: blocks from openssl, our prefix in front.
    QByteArray encrypted;
    // 64 bytes are exactly four blocks, so openssl with -nopad accepts them and returns 64 bytes.
    const QByteArray blocks = plain.left(64);
    ASSERT_EQ(testsupport::runProgram(QStringLiteral("openssl"), QStringList(args) << QStringLiteral("-e"), blocks,
                                      &encrypted, &err),
              0)
        << err.constData();
    // Prefixing 64 as a little-endian length turns openssl's bare blocks into a frame this decoder
    // reads.
    EXPECT_EQ(AesDecryptText(bytes({64, 0, 0, 0}) + encrypted, key), blocks);
}

} // namespace
