#include "platform/JpegDecoder.h"

#include <csetjmp>
#include <cstdio>
#include <memory>
#include <vector>

#include <jpeglib.h>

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

bool IsJpeg(const BYTE* data, std::size_t size) {
    return size >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF;
}

// Everything a decode needs lives here, made before the jump point, so a jump leaves no
// object half made.
struct Session {
    jpeg_decompress_struct info{};
    ErrorJump error{};
    std::vector<BYTE> row;
    bool created = false;

    ~Session() {
        if (created) jpeg_destroy_decompress(&info);
    }
};

// Reads the headers of data into s; false on any error. The jump point stays valid only for
// the caller's own libjpeg calls after the one below, so each entry sets its own.
bool Start(Session& s, const BYTE* data, std::size_t size) {
    s.info.err = jpeg_std_error(&s.error.manager);
    s.error.manager.error_exit = ErrorExit;
    s.error.manager.output_message = Silent;
    if (setjmp(s.error.jump)) return false;
    jpeg_create_decompress(&s.info);
    s.created = true;
    s.info.mem->max_memory_to_use = 256L << 20;
    jpeg_mem_src(&s.info, data, static_cast<unsigned long>(size));
    if (jpeg_read_header(&s.info, TRUE) != JPEG_HEADER_OK) return false;
    return s.info.image_width > 0 && s.info.image_height > 0 &&
           s.info.image_width <= DWORD(kMaxImageSide) &&
           s.info.image_height <= DWORD(kMaxImageSide);
}

int GetJpegInfo(const BYTE* data, std::size_t size, ImageInfo& out) {
    if (!IsJpeg(data, size)) return 1;
    auto s = std::make_unique<Session>();
    if (!Start(*s, data, size)) return 1;
    out.width = LONG(s->info.image_width);
    out.height = LONG(s->info.image_height);
    out.bitCount = 8 * s->info.num_components;
    out.alpha = false;
    return 0;
}

int GetJpeg(const BYTE* data, std::size_t size, IImageRowSink& sink) {
    if (!IsJpeg(data, size)) return 1;
    auto s = std::make_unique<Session>();
    if (!Start(*s, data, size)) return 1;
    s->info.out_color_space = JCS_EXT_BGRA;
    s->row.resize(std::size_t(s->info.image_width) * 4);
    if (setjmp(s->error.jump)) return 1;
    jpeg_start_decompress(&s->info);
    while (s->info.output_scanline < s->info.output_height) {
        const LONG y = LONG(s->info.output_scanline);
        JSAMPROW rows[1] = {s->row.data()};
        if (jpeg_read_scanlines(&s->info, rows, 1) != 1) return 1;
        sink.PutRow(y, s->row.data());
    }
    jpeg_finish_decompress(&s->info);
    return 0;
}

} // namespace

const ImageDecoder kJpegDecoder = {"jpeg", IsJpeg, GetJpegInfo, GetJpeg};

} // namespace Platform
