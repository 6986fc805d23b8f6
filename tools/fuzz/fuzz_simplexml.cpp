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
    fuzzsupport::RequireSavedDocumentReadsBack(doc);
    return 0;
}
