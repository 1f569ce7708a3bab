// Fuzz target: ".il" icon list files. A list file sits in the program folder where anyone who can
// write there can replace it, so every length and picture in it is checked before use.

#include "platform/imagelist/ImageListFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const std::optional<KeyedImageList> list = ImageListFile::Decode(bytes);
    if (list) {
        // Whatever decodes must encode again and decode to the same keys.
        const std::optional<KeyedImageList> again = ImageListFile::Decode(ImageListFile::Encode(*list));
        if (!again || again->Keys() != list->Keys())
            __builtin_trap();
    }
    return 0;
}
