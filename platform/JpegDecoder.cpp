#include "platform/JpegDecoder.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>
#include <vector>

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>

namespace Platform {

namespace {

// libjpeg reports errors by calling error_exit, which must not return: it jumps back to the
// set-up point of the call with the result noted.
struct ErrorJump {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    int result = IMAGE_DAMAGED;
    const char* refusal = nullptr; // the coding, for IMAGE_UNSUPPORTED
};

// The coding libjpeg refused with this error, as the failure names it; null for other errors.
// Valid pictures of these codings are refused from their headers.
const char* UnsupportedCoding(int code, int parameter) {
    if (code == JERR_BAD_PRECISION)
        return parameter == 12 ? "unsupported jpeg coding: 12-bit samples"
                               : "unsupported jpeg coding: a sample precision other than 8 bits";
    // A frame marker libjpeg does not decode: lossless (SOF3, SOF11), or the differential
    // frames of a hierarchical picture (SOF5 to SOF7, SOF13 to SOF15).
    if (code == JERR_SOF_UNSUPPORTED) {
        if (parameter == 0xC3 || parameter == 0xCB) return "unsupported jpeg coding: lossless";
        if ((parameter >= 0xC5 && parameter <= 0xC7) || (parameter >= 0xCD && parameter <= 0xCF))
            return "unsupported jpeg coding: hierarchical";
        return "unsupported jpeg coding";
    }
    // The markers that only hierarchical pictures hold (DHP, EXP).
    if (code == JERR_UNKNOWN_MARKER && (parameter == 0xDE || parameter == 0xDF))
        return "unsupported jpeg coding: hierarchical";
    return nullptr;
}

void ErrorExit(j_common_ptr info) {
    auto* error = reinterpret_cast<ErrorJump*>(info->err);
    const int code = info->err->msg_code;
    if (code == JERR_OUT_OF_MEMORY || code == JERR_NO_BACKING_STORE)
        error->result = IMAGE_NO_MEMORY;
    if (const char* coding = UnsupportedCoding(code, info->err->msg_parm.i[0])) {
        error->result = IMAGE_UNSUPPORTED;
        error->refusal = coding;
    }
    std::longjmp(error->jump, 1);
}

void Silent(j_common_ptr) {}

// Whether every coefficient of every component has come to full precision: the scans of a
// progressive picture are all there.
bool AllScansRead(const jpeg_decompress_struct& d) {
    if (!d.coef_bits) return false;
    for (int c = 0; c < d.num_components; ++c)
        for (int k = 0; k < DCTSIZE2; ++k)
            if (d.coef_bits[c][k] != 0) return false;
    return true;
}

// Warnings are counted and dropped, except those that mean pixels would be made up: a
// Huffman-coded scan whose data ran out before its last block (libjpeg would decode zero
// bits), and the end of the data while scans may be missing. Where only the end marker is
// missing (libjpeg supplies one) nothing is made up, and the picture is whole: a single
// Huffman-coded scan that needed no bits past the data, or a progressive picture whose
// scans brought every coefficient to full precision. Other multi-scan and arithmetic-coded
// pictures that end before their last row stay damaged.
void OnMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    ++info->err->num_warnings;
    const auto* d = reinterpret_cast<j_decompress_ptr>(info);
    const int code = info->err->msg_code;
    if (code == JWRN_HIT_MARKER) ErrorExit(info);
    if (code != JWRN_JPEG_EOF) return;
    const bool rowsLeft = d->output_scanline < d->output_height;
    const bool singleScan = !d->progressive_mode && d->comps_in_scan == d->num_components;
    const bool whole = d->arith_code         ? !rowsLeft
                       : d->progressive_mode ? AllScansRead(*d)
                                             : singleScan;
    if (!whole) ErrorExit(info);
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
    if (setjmp(s.error.jump)) return s.error.result;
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
    std::unique_ptr<Session> s(new (std::nothrow) Session);
    if (!s) return IMAGE_NO_MEMORY;
    const int started = Start(*s, data, size);
    if (started == IMAGE_TOO_LARGE) {
        out.width = LONG(std::min<JDIMENSION>(s->info.image_width, 0x7FFFFFFF));
        out.height = LONG(std::min<JDIMENSION>(s->info.image_height, 0x7FFFFFFF));
    }
    if (started == IMAGE_UNSUPPORTED) out.refusal = s->error.refusal;
    if (started != IMAGE_OK) return started;
    out.width = LONG(s->info.image_width);
    out.height = LONG(s->info.image_height);
    out.bitCount = 8 * s->info.num_components;
    out.alpha = false;
    return IMAGE_OK;
}

// Decodes into sink with s made and its headers read.
int Decode(Session* s, IImageRowSink& sink) {
    if (setjmp(s->error.jump)) return s->error.result;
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

int GetJpeg(const BYTE* data, std::size_t size, IImageRowSink& sink) {
    if (!IsJpeg(data, size)) return IMAGE_DAMAGED;
    try {
        auto s = std::make_unique<Session>();
        if (const int started = Start(*s, data, size); started != IMAGE_OK) return started;
        s->ink = IsInk(s->info);
        s->inverted = s->ink && s->info.saw_Adobe_marker;
        s->info.out_color_space = s->ink ? JCS_CMYK : JCS_EXT_BGRA;
        s->row.resize(std::size_t(s->info.image_width) * 4);
        s->bgra.resize(s->ink ? s->row.size() : 0);
        return Decode(s.get(), sink);
    } catch (const std::bad_alloc&) {
        return IMAGE_NO_MEMORY;
    }
}

} // namespace

const ImageDecoder kJpegDecoder = {"jpeg", IsJpeg, GetJpegInfo, GetJpeg};

} // namespace Platform
