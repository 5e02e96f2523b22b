// libFuzzer target for the user.DOSATTRIB parser. Besides the sanitizers'
// checks, a parse must be repeatable and never report a part it did not fill.

#include <cstdint>
#include <cstdlib>

#include "dos_attrib.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const StoredDosInfo first = parseDosAttrib(data, size);
    const StoredDosInfo again = parseDosAttrib(data, size);
    if (first.hasAttributes != again.hasAttributes || first.attributes != again.attributes ||
        first.hasCreationTime != again.hasCreationTime ||
        first.creationTime != again.creationTime)
        std::abort();
    if ((!first.hasAttributes && first.attributes != 0) ||
        (!first.hasCreationTime && first.creationTime != 0) ||
        (first.hasCreationTime && first.creationTime == 0))
        std::abort();
    if (size > kDosAttribMaxSize && (first.hasAttributes || first.hasCreationTime))
        std::abort();
    return 0;
}
