// TSimpleXml reading bytes, and reading text that is already characters
// (where a declared encoding is ignored): any input either loads or raises
// EXmlError, and a loaded document that can be saved reads back from what
// was saved.

#include "FuzzSupport.h"
#include "SimpleXml.h"

namespace {

template <class Load>
void LoadAndReadBack(Load load)
{
    TSimpleXml doc;
    try {
        load(doc);
    } catch (const EXmlError &) {
        return;
    }
    fuzzsupport::RequireSavedDocumentReadsBack(doc);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzzsupport::EnsureApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = fuzzsupport::Bytes(data, size);
    LoadAndReadBack([&](TSimpleXml &doc) { doc.LoadFromBytes(bytes); });
    LoadAndReadBack([&](TSimpleXml &doc) { doc.LoadFromString(QString::fromUtf8(bytes)); });
    return 0;
}
