// Built-in picture decoders. Each one reads a whole file held in memory and hands the picture
// on row by row as 32-bit pixels laid out blue, green, red, alpha. Decoders are chosen by the
// file's leading bytes (bitmaps, JPEG, GIF) or by its lower-cased extension ("png"); no code is
// ever loaded from data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/WinTypes.h"

namespace Platform {

// What a decoder reports before decoding.
struct ImageInfo {
    LONG width = 0;
    LONG height = 0;
    int bitCount = 0;              // bits per pixel as stored (palette pictures: index bits)
    bool alpha = false;            // the picture carries an alpha channel
    const char* refusal = nullptr; // why headers were refused as IMAGE_UNSUPPORTED, if told
    const char* note = nullptr;    // a part of the file left out of a picture that loads
};

// Receives decoded rows. Rows may arrive in any order; each holds width pixels of 4 bytes
// (blue, green, red, alpha). A decoder with no alpha gives alpha 255.
class IImageRowSink {
public:
    virtual void PutRow(LONG y, const BYTE* pixels) = 0;
    virtual ~IImageRowSink() = default;
};

// Results of a decoder's entry points.
enum EImageResult {
    IMAGE_OK = 0,
    IMAGE_DAMAGED = 1,     // not this format, or data that cannot be read
    IMAGE_TOO_LARGE = 2,   // a size over the limits below (GetPictureInfo fills the size)
    IMAGE_UNSUPPORTED = 3, // a coding this decoder does not read, known from the headers
    IMAGE_NO_MEMORY = 4,   // memory for decoding could not be had
};

// The three entry points of a decoder. Results are EImageResult values.
struct ImageDecoder {
    const char* name;
    // true when the data looks like this decoder's format.
    bool (*IsSupported)(const BYTE* data, std::size_t size);
    // Fills info from the headers only.
    int (*GetPictureInfo)(const BYTE* data, std::size_t size, ImageInfo& info);
    // Decodes every row into sink. A failure may come after some rows were delivered.
    int (*GetPicture)(const BYTE* data, std::size_t size, IImageRowSink& sink);
};

// The decoder whose format the leading bytes show (bitmap, JPEG or GIF), or null.
const ImageDecoder* FindPictureDecoder(const BYTE* data, std::size_t size);

// The decoder registered for a lower-cased extension without its dot ("png"), or null.
const ImageDecoder* FindImageDecoder(const std::string& extension);

// The largest width or height a decoder accepts.
constexpr LONG kMaxImageSide = 16384;
// The most pixels (width x height) a decoder accepts: 4096 x 4096, 64 MB at 4 bytes a pixel.
constexpr std::int64_t kMaxImagePixels = std::int64_t(1) << 24;

// true when both sides are 1 to kMaxImageSide and the area is at most kMaxImagePixels.
bool IsImageSizeAllowed(std::int64_t width, std::int64_t height);

} // namespace Platform
