#include "platform/PngDecoder.h"

#include <cstring>
#include <vector>

#include <png.h>

namespace Platform {

namespace {

bool IsPng(const BYTE* data, std::size_t size) {
    return size >= 8 && png_sig_cmp(data, 0, 8) == 0;
}

// Begins a read of data into image; false when libpng refuses the headers or the size.
bool Begin(png_image& image, const BYTE* data, std::size_t size) {
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (!IsPng(data, size) || !png_image_begin_read_from_memory(&image, data, size)) {
        png_image_free(&image);
        return false;
    }
    if (image.width == 0 || image.height == 0 || image.width > DWORD(kMaxImageSide) ||
        image.height > DWORD(kMaxImageSide)) {
        png_image_free(&image);
        return false;
    }
    return true;
}

int GetPngInfo(const BYTE* data, std::size_t size, ImageInfo& info) {
    png_image image;
    if (!Begin(image, data, size)) return 1;
    info.width = LONG(image.width);
    info.height = LONG(image.height);
    info.bitCount = int(PNG_IMAGE_PIXEL_SIZE(image.format) * 8);
    info.alpha = (image.format & PNG_FORMAT_FLAG_ALPHA) != 0;
    png_image_free(&image);
    return 0;
}

int GetPng(const BYTE* data, std::size_t size, IImageRowSink& sink) {
    png_image image;
    if (!Begin(image, data, size)) return 1;
    image.format = PNG_FORMAT_BGRA;
    const std::size_t stride = std::size_t(image.width) * 4;
    std::vector<BYTE> pixels(stride * image.height);
    if (!png_image_finish_read(&image, nullptr, pixels.data(), png_int_32(stride), nullptr)) {
        png_image_free(&image);
        return 1;
    }
    for (DWORD y = 0; y < image.height; ++y) sink.PutRow(LONG(y), &pixels[y * stride]);
    return 0;
}

} // namespace

const ImageDecoder kPngDecoder = {"png", IsPng, GetPngInfo, GetPng};

} // namespace Platform
