/*
 * Chooses a built-in decoder either by asking each magic-byte decoder in turn whether it
 * recognises the data, or by an exact match of the extension against a table; PNG is found only by
 * extension. Picture sizes are checked against the shared limits.
 */
#include "platform/ImageDecoder.h"

#include "platform/BmpDecoder.h"
#include "platform/GifDecoder.h"
#include "platform/JpegDecoder.h"
#include "platform/PngDecoder.h"

namespace Platform {

namespace {

// Tried in order on the leading bytes.
const ImageDecoder* const kByMagic[] = {&kBmpDecoder, &kJpegDecoder, &kGifDecoder};

struct Registered {
    const char* extension;
    const ImageDecoder* decoder;
};
const Registered kByExtension[] = {{"png", &kPngDecoder}};

} // namespace

const ImageDecoder* FindPictureDecoder(const BYTE* data, std::size_t size) {
    if (!data) return nullptr;
    for (const ImageDecoder* d : kByMagic)
        if (d->IsSupported(data, size)) return d;
    return nullptr;
}

bool IsImageSizeAllowed(std::int64_t width, std::int64_t height) {
    // The 64-bit product cannot overflow: 16384 x 16384 passes the side test but exceeds 2^24
    // pixels and is refused.
    return width > 0 && height > 0 && width <= kMaxImageSide && height <= kMaxImageSide &&
           width * height <= kMaxImagePixels;
}

const ImageDecoder* FindImageDecoder(const std::string& extension) {
    for (const Registered& r : kByExtension)
        if (extension == r.extension) return r.decoder;
    return nullptr;
}

} // namespace Platform
