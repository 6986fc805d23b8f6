// TSimpleXml reading bytes: any input either loads or raises EXmlError, and
// a loaded document that can be saved reads back from what was saved.

#include "FuzzSupport.h"
#include "SimpleXml.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    TSimpleXml doc;
    try {
        doc.LoadFromBytes(fuzzsupport::Bytes(data, size));
    } catch (const EXmlError &) {
        return 0;
    }
    QByteArray saved;
    try {
        saved = doc.SaveToBytes();
    } catch (const EXmlError &) {
        // Names or characters the chosen encoding cannot carry: refused, not lost.
        return 0;
    }
    TSimpleXml again;
    try {
        again.LoadFromBytes(saved);
    } catch (const EXmlError &e) {
        std::fprintf(stderr, "%s\n", e.what());
        fuzzsupport::Require(false, "a saved document reads back");
    }
    fuzzsupport::Require(again.SaveToBytes() == saved, "a saved document reads back unchanged");
    return 0;
}
