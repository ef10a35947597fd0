#include "platform/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace Platform {

namespace {

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// set-up point of the call.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) {
    std::longjmp(reinterpret_cast<ErrorJump*>(info->err)->jump, 1);
}

void Silent(j_common_ptr) {}

// Warnings are counted and dropped, except the one for data that ends before the last row:
// libjpeg would fill the rest with grey, and that is a damaged picture.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    ++info->err->num_warnings;
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    const bool rowsLeft = d->output_scanline < d->output_height;
    if (info->err->msg_code == JWRN_JPEG_EOF && rowsLeft) ErrorExit(info);
}

bool IsJpeg(const BYTE* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Everything a decode needs lives here, made before the jump point, so a jump leaves no
// object half made.
struct Session {
    jpeg_decompress_struct info{};
    ErrorJump error{};
    std::vector<BYTE> row;
    std::vector<BYTE> bgra; // CMYK rows converted
    bool created = false;
    bool ink = false;      // decoded as CMYK
    bool inverted = false; // with Adobe's inverted inks

    ~Session() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// Reads the headers of data into s: an EImageResult. The jump point stays valid only for the
// caller's own libjpeg calls after the one below, so each entry sets its own.
int Start(Session& s, const BYTE* data, std::size_t size) {
    s.info.err = jpeg_std_error(&s.error.manager);
    s.error.manager.error_exit = ErrorExit;
    s.error.manager.output_message = Silent;
    s.error.manager.emit_message = OnMessage;
    if (setjmp(s.error.jump)) return IMAGE_DAMAGED;
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.info.mem->max_memory_to_use = 256L << 20;
    jpeg_mem_src(&s.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK) return IMAGE_DAMAGED;
    if (s.info.image_width == 0 || s.info.image_height == 0) return IMAGE_DAMAGED;
    return IsImageSizeAllowed(s.info.image_width, s.info.image_height) ? IMAGE_OK : IMAGE_TOO_LARGE;
}

// CMYK and YCCK pictures are decoded as CMYK. Adobe's writers (and ImageMagick, PIL and
// libjpeg after them) store the inks inverted, marked by an Adobe segment.
bool IsInk(const jpeg_decompress_struct& info) {
    return info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
}

// One CMYK row to blue, green, red, alpha: each channel is (255 - ink) scaled by (255 - K),
// rounded as 8-bit products are.
void InkToBgra(const BYTE* ink, BYTE* out, std::size_t width, bool inverted) {
    auto scale = [](unsigned a, unsigned b) {
        const unsigned t = a * b + 128;
        return ((t >> 8) + t) >> 8;
    };
    for (std::size_t x = 0; x < width; ++x, ink += 4, out += 4) {
        unsigned c[4];
        for (int i = 0; i < 4; ++i) c[i] = inverted ? 255u - ink[i] : ink[i];
        const unsigned keep = 255 - c[3];
        out[0] = BYTE(keep - scale(c[2], keep));
        out[1] = BYTE(keep - scale(c[1], keep));
        out[2] = BYTE(keep - scale(c[0], keep));
        out[3] = 255;
    }
}

int GetJpegInfo(const BYTE* data, std::size_t size, ImageInfo& out) {
    if (!IsJpeg(data, size)) return IMAGE_DAMAGED;
    auto s = std::make_unique<Session>();
    const int started = Start(*s, data, size);
    if (started == IMAGE_TOO_LARGE) {
        out.width = LONG(std::min<JDIMENSION>(s->info.image_width, 0x7FFFFFFF));
        out.height = LONG(std::min<JDIMENSION>(s->info.image_height, 0x7FFFFFFF));
    }
    if (started != IMAGE_OK) return started;
    out.width = LONG(s->info.image_width);
    out.height = LONG(s->info.image_height);
    out.bitCount = 8 * s->info.num_components;
    out.alpha = false;
    return IMAGE_OK;
}

int GetJpeg(const BYTE* data, std::size_t size, IImageRowSink& sink) {
    if (!IsJpeg(data, size)) return IMAGE_DAMAGED;
    auto s = std::make_unique<Session>();
    if (const int started = Start(*s, data, size); started != IMAGE_OK) return started;
    s->ink = IsInk(s->info);
    s->inverted = s->ink && s->info.saw_Adobe_marker;
    s->info.out_color_space = s->ink ? JCS_CMYK : JCS_EXT_BGRA;
    s->row.resize(std::size_t(s->info.image_width) * 4);
    s->bgra.resize(s->ink ? s->row.size() : 0);
    if (setjmp(s->error.jump)) return IMAGE_DAMAGED;
    jpeg_start_decompress(&s->info);
    while (s->info.output_scanline < s->info.output_height) {
        const LONG y = LONG(s->info.output_scanline);
        JSAMPROW rows[1] = {s->row.data()};
        if (jpeg_read_scanlines(&s->info, rows, 1) != 1) return IMAGE_DAMAGED;
        if (s->ink) {
            InkToBgra(s->row.data(), s->bgra.data(), s->info.image_width, s->inverted);
            sink.PutRow(y, s->bgra.data());
        } else {
            sink.PutRow(y, s->row.data());
        }
    }
    jpeg_finish_decompress(&s->info);
    return IMAGE_OK;
}

} // namespace

const ImageDecoder kJpegDecoder = {"jpeg", IsJpeg, GetJpegInfo, GetJpeg};

} // namespace Platform
