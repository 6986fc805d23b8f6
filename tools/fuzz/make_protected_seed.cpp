// Writes a password-protected copy of a plain project file (password
// "secret"), so that the protected-file and project corpora start from a
// layer that unwraps. Usage: fuzz_make_protected_seed PLAIN OUT

#include "FuzzSupport.h"
#include "SimpleXml.h"
#include "uHelpers.h"
#include "uProtectedFile.h"

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s PLAIN OUT\n", argv[0]);
        return 2;
    }
    fuzzsupport::EnsureApplication();
    try {
        const QByteArray plain = ReadFileText(QString::fromLocal8Bit(argv[1]));
        TSimpleXml wrapped;
        wrapped.SetEncoding(TSimpleXmlEncoding::Utf8);
        ProtectDocument(wrapped, plain, QStringLiteral("secret"), QStringLiteral("1.0 (build 100)"),
                        QStringLiteral("01/02/2024 10:00:00"), ProtectedTextBytes(DefaultProjectKeySalt()));
        wrapped.SaveToFile(QString::fromLocal8Bit(argv[2]));
    } catch (const ETessaly &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
