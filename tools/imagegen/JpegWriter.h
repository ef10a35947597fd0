// Writes rows of 8-bit R, G, B as a baseline JPEG file (the tools' pictures).
#pragma once

#include <cstdio>
#include <string>

#include <jpeglib.h>

namespace ImageFiles {

// rgb holds height rows of width * 3 bytes. fullChroma keeps every colour sample (1 x 1
// sampling) instead of libjpeg's default 2 x 2. False when the file cannot be written.
inline bool WriteJpeg(const std::string& path, int width, int height, const unsigned char* rgb,
                      int quality, bool fullChroma) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = width;
    info.image_height = height;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    if (fullChroma)
        for (int c = 0; c < 3; ++c) {
            info.comp_info[c].h_samp_factor = 1;
            info.comp_info[c].v_samp_factor = 1;
        }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW rows[1] = {const_cast<unsigned char*>(rgb) +
                            std::size_t(info.next_scanline) * width * 3};
        jpeg_write_scanlines(&info, rows, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return std::fclose(f) == 0;
}

} // namespace ImageFiles
