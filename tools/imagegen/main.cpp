// imagegen OUTDIR: writes the image fixtures of the tests (bitmaps of every depth and row
// order, run-length bitmaps, GIF, JPEG, 8- and 16-bit PNG and dga) into OUTDIR, all showing
// ImagePattern.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <gif_lib.h>
#include <png.h>

#include "engine/graphics/SurfaceInfo.h"
#include "tools/imagegen/JpegWriter.h"
#include "tools/imagegen/Pattern.h"

namespace {

using Bytes = std::vector<unsigned char>;
using namespace ImagePattern;

// Appends the low 16 bits of v as two bytes, low byte first, which is the order the bitmap headers
// use for their 16-bit fields.
void Put16(Bytes& b, unsigned v) {
    b.push_back(v & 255);
    b.push_back((v >> 8) & 255);
}
void Put32(Bytes& b, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) b.push_back((v >> (8 * i)) & 255);
}

// The file is closed even when the write fell short, so the result is false if the open, the full
// write or the close fails.
bool WriteFile(const std::string& path, const Bytes& b) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(b.data(), 1, b.size(), f) == b.size();
    return std::fclose(f) == 0 && ok;
}

// Red, Green and Blue split a 0xRRGGBB pattern colour into its 8-bit channels.
unsigned Red(std::uint32_t c) {
    return (c >> 16) & 255;
}
unsigned Green(std::uint32_t c) {
    return (c >> 8) & 255;
}
unsigned Blue(std::uint32_t c) {
    return c & 255;
}

// Colour count of a paletted depth as used by the pattern.
int ColoursOf(int bits) {
    // For example, 1 bit gives 2 colours and 2 bits give 4, so IndexAt wraps sooner. 4 and 8 bits
    // both give 16, so an 8-bit file only uses the first 16 palette entries.
    return bits >= 4 ? 16 : 1 << bits;
}

// One stored row of the pattern's row y at a depth; 16 bits as 555, or 565 with masks.
Bytes StoredRow(int y, int bits, bool masks565) {
    // Depths up to 8 store palette indices. Deeper ones store the colour itself, as 16-bit words
    // or as blue, green, red bytes.
    Bytes row;
    const int n = ColoursOf(bits);
    if (bits <= 8) {
        unsigned acc = 0;
        int used = 0;
        for (int x = 0; x < kWidth; ++x) {
            // Indices are packed most significant bits first. Each depth up to 8 divides 8, so
            // used reaches exactly 8 whenever a byte fills.
            acc = (acc << bits) | unsigned(IndexAt(x, y, n));
            used += bits;
            if (used == 8) {
                row.push_back(acc);
                acc = 0;
                used = 0;
            }
        }
        // The pixels of a part-filled last byte are moved to its high bits. At 4 bits, the seventh
        // pixel lands in the high nibble of the fourth byte.
        if (used) row.push_back((acc << (8 - used)) & 255);
    } else {
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t c = kColours[IndexAt(x, y, 16)];
            if (bits == 16) {
                // 565 keeps 6 bits of green, 555 keeps 5. For example, red 0xF8 becomes 31 << 11 =
                // 0xF800 in 565 and 31 << 10 = 0x7C00 in 555. The pattern's channels are multiples
                // of 8, so no bits are lost.
                Put16(row, masks565 ? (Red(c) >> 3) << 11 | (Green(c) >> 2) << 5 | Blue(c) >> 3
                                    : (Red(c) >> 3) << 10 | (Green(c) >> 3) << 5 | Blue(c) >> 3);
            } else {
                row.push_back(Blue(c));
                row.push_back(Green(c));
                row.push_back(Red(c));
                if (bits == 32) row.push_back(0x5A); // unused byte, must be ignored
            }
        }
    }
    while (row.size() % 4) row.push_back(0);
    // Rows have been zero-padded to a multiple of 4 bytes. At 24 bits, 7 pixels make 21 bytes,
    // padded to 24. At 1 bit, one byte is padded to 4.
    return row;
}

// Run-length coding of the pattern's indices (8 or 4 bits), bottom row first: a literal
// run for the first pixels, a repeated run for the rest, so both forms are read.
Bytes RunLengthPixels(int bits) {
    Bytes b;
    // Rows are coded last pattern row first, matching the bottom-up height that Bitmap writes.
    for (int y = kHeight - 1; y >= 0; --y) {
        // three pixels literal, then each remaining pixel as a run of one
        b.push_back(0);
        b.push_back(3);
        // At 4 bits, the three indices fill two bytes and leave the last low nibble zero. Two
        // bytes are already even, so they need no pad byte.
        if (bits == 8) {
            for (int x = 0; x < 3; ++x) b.push_back(IndexAt(x, y, 16));
            b.push_back(0); // pad the literal to a word
        } else {
            b.push_back(IndexAt(0, y, 16) << 4 | IndexAt(1, y, 16));
            b.push_back(IndexAt(2, y, 16) << 4);
        }
        // At 4 bits, a run byte holds the index in both nibbles, so a run of one pixel yields the
        // same index whichever nibble is read.
        for (int x = 3; x < kWidth; ++x) {
            const int i = IndexAt(x, y, 16);
            b.push_back(1);
            b.push_back(bits == 8 ? i : (i << 4 | i));
        }
        b.push_back(0);
        b.push_back(0); // end of line
    }
    b.push_back(0);
    b.push_back(1); // end of picture
    return b;
}

// Run-length coding as ImageMagick writes it: each stored row, its padding included, as
// repeated runs of equal bytes, so the last run of a row reaches into the padding.
Bytes PaddedRunLengthPixels(int bits) {
    Bytes b;
    for (int y = kHeight - 1; y >= 0; --y) {
        // The plain stored row is used, zero padding included. At 8 bits, the 7 indices and one
        // pad byte make 8 bytes.
        const Bytes row = StoredRow(y, bits, false);
        for (std::size_t x = 0; x < row.size();) {
            // n is capped at 127, so the 4-bit count 2 * n stays within a byte (at most 254). n is
            // at least 1, so no count byte is the escape value 0.
            std::size_t n = 1;
            while (x + n < row.size() && n < 127 && row[x + n] == row[x]) ++n;
            b.push_back(bits == 8 ? n : 2 * n); // pixels: two of 4 bits a byte
            b.push_back(row[x]);
            x += n;
        }
        b.push_back(0);
        b.push_back(0); // end of line
    }
    b.push_back(0);
    b.push_back(1); // end of picture
    return b;
}

// A bitmap file; compression 0 plain, 1/2 run-length (with runs into the row padding when
// paddedRuns), 3 bit fields (565).
Bytes Bitmap(int bits, bool topDown, int compression, bool paddedRuns = false) {
    // Paletted depths get a full palette of 1 << bits entries, which is 256 at 8 bits. Deeper
    // depths get none.
    const int colours = bits <= 8 ? 1 << bits : 0;
    // Bit-field files carry three 32-bit masks after the 40-byte info header.
    const unsigned extra = compression == 3 ? 12 : 0;
    Bytes pixels;
    if (compression == 1 || compression == 2) {
        pixels = paddedRuns ? PaddedRunLengthPixels(bits) : RunLengthPixels(bits);
    } else {
        for (int i = 0; i < kHeight; ++i) {
            // Bottom-up files store the last pattern row first.
            const Bytes row = StoredRow(topDown ? i : kHeight - 1 - i, bits, compression == 3);
            pixels.insert(pixels.end(), row.begin(), row.end());
        }
    }
    // The pixels start after the 14-byte file header, the 40-byte info header, the masks and the
    // palette. For example, 4 bits gives 54 + 16 * 4 = 118.
    const unsigned offset = 54 + extra + colours * 4;
    Bytes b = {'B', 'M'};
    Put32(b, offset + pixels.size());
    Put32(b, 0);
    Put32(b, offset);
    Put32(b, 40);
    Put32(b, kWidth);
    // A negative height marks a top-down file. The cast stores its two's complement.
    Put32(b, std::uint32_t(topDown ? -kHeight : kHeight));
    Put16(b, 1);
    Put16(b, bits);
    Put32(b, compression);
    Put32(b, pixels.size());
    Put32(b, 3780);
    Put32(b, 3780);
    Put32(b, colours);
    Put32(b, 0);
    if (compression == 3) {
        Put32(b, 0xF800);
        Put32(b, 0x07E0);
        Put32(b, 0x001F);
    }
    // Palette entries are blue, green, red and a zero byte. At 8 bits, the 16 pattern colours
    // repeat to fill all 256 entries.
    for (int i = 0; i < colours; ++i) {
        const std::uint32_t c = kColours[i % 16];
        b.push_back(Blue(c));
        b.push_back(Green(c));
        b.push_back(Red(c));
        b.push_back(0);
    }
    b.insert(b.end(), pixels.begin(), pixels.end());
    return b;
}

bool WriteGif(const std::string& path, bool interlace) {
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    if (!gif) return false;
    GifColorType colours[16];
    for (int i = 0; i < 16; ++i)
        colours[i] = {GifByteType(Red(kColours[i])), GifByteType(Green(kColours[i])),
                      GifByteType(Blue(kColours[i]))};
    ColorMapObject* map = GifMakeMapObject(16, colours);
    // The screen descriptor gives colour resolution 4 and background index 0. The image covers the
    // whole screen, with its colour map taken from the screen.
    bool ok = EGifPutScreenDesc(gif, kWidth, kHeight, 4, 0, map) != GIF_ERROR &&
              EGifPutImageDesc(gif, 0, 0, kWidth, kHeight, interlace, nullptr) != GIF_ERROR;
    // These are the four GIF interlace passes. For 5 rows they emit row 0, then row 4, then row 2,
    // then rows 1 and 3. Each line still carries the indices of its own row y.
    static const int start[] = {0, 4, 2, 1}, step[] = {8, 8, 4, 2};
    for (int pass = 0; ok && pass < (interlace ? 4 : 1); ++pass) {
        for (int y = interlace ? start[pass] : 0; ok && y < kHeight;
             y += interlace ? step[pass] : 1) {
            GifPixelType line[kWidth];
            for (int x = 0; x < kWidth; ++x) line[x] = IndexAt(x, y, 16);
            ok = EGifPutLine(gif, line, kWidth) != GIF_ERROR;
        }
    }
    GifFreeMapObject(map);
    // The file is closed even after a failed step. The result needs both the close and every
    // earlier step to succeed.
    return EGifCloseFile(gif, &error) != GIF_ERROR && ok;
}

// Full chroma keeps each 8 x 8 block a single colour in every component. Quality 100 keeps the
// decoded values close to JpegColourAt.
bool WriteJpeg(const std::string& path) {
    Bytes rgb;
    for (int y = 0; y < kJpegSide; ++y)
        for (int x = 0; x < kJpegSide; ++x) {
            const std::uint32_t c = JpegColourAt(x, y);
            rgb.push_back(Red(c));
            rgb.push_back(Green(c));
            rgb.push_back(Blue(c));
        }
    return ImageFiles::WriteJpeg(path, kJpegSide, kJpegSide, rgb.data(), 100, true);
}

bool WritePng(const std::string& path, bool alpha) {
    png_image image;
    // The simplified libpng API expects a zeroed png_image with its version set.
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = kWidth;
    image.height = kHeight;
    image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
    const int channels = alpha ? 4 : 3;
    Bytes pixels;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            const std::uint32_t c = kColours[IndexAt(x, y, 16)];
            pixels.push_back(Red(c));
            pixels.push_back(Green(c));
            pixels.push_back(Blue(c));
            if (alpha) pixels.push_back(AlphaAt(x, y));
        }
    return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), kWidth * channels,
                                   nullptr) != 0;
}

// A 16-bit PNG through libpng's row writer: RGB or grey, with or without alpha, each sample
// v << 8 | LowByte; gamma adds a gAMA chunk of 1/2.2.
bool WritePng16(const std::string& path, bool grey, bool alpha, bool gamma) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    bool ok = info != nullptr;
    // If libpng raises an error, it jumps back here. ok becomes false, the writing is skipped, and
    // the structures and file are still released.
    if (ok && setjmp(png_jmpbuf(png))) ok = false;
    if (ok) {
        png_init_io(png, f);
        const int type = grey ? (alpha ? PNG_COLOR_TYPE_GRAY_ALPHA : PNG_COLOR_TYPE_GRAY)
                              : (alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB);
        png_set_IHDR(png, info, kWidth, kHeight, 16, type, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        if (gamma) png_set_gAMA_fixed(png, info, 45455);
        png_write_info(png, info);
        for (int y = 0; y < kHeight; ++y) {
            Bytes row;
            // Each 16-bit sample is stored high byte first. For example, red 0xF8 at (0, 0)
            // becomes the bytes 0xF8, 0xC0, giving 0xF8C0.
            auto put = [&](int x, unsigned v) {
                row.push_back(v);
                row.push_back(LowByte(x, y));
            };
            for (int x = 0; x < kWidth; ++x) {
                const std::uint32_t c = kColours[IndexAt(x, y, 16)];
                if (grey) {
                    put(x, GreyAt(x, y));
                } else {
                    put(x, Red(c));
                    put(x, Green(c));
                    put(x, Blue(c));
                }
                if (alpha) put(x, AlphaAt(x, y));
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
    }
    // When png is null, info is null too, and no info pointer is passed.
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::fclose(f) == 0 && ok;
}

// The pattern with its alpha as a dga image (raw), and the JPEG blocks tiled on 32 x 32 as a
// compressed one.
bool WriteDgas(const std::string& dir) {
    using namespace Tamberlo;
    std::vector<std::uint32_t> pattern, blocks;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            pattern.push_back(kColours[IndexAt(x, y, 16)] | std::uint32_t(AlphaAt(x, y)) << 24);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 32; ++x)
            blocks.push_back(JpegColourAt(x % kJpegSide, y % kJpegSide) | 0xFF000000u);
    // Pixels of 0xAARRGGBB stored little-endian are ARGB8888.
    Bytes a(pattern.size() * 4), b(blocks.size() * 4);
    for (std::size_t i = 0; i < pattern.size(); ++i)
        for (int k = 0; k < 4; ++k) a[4 * i + k] = (pattern[i] >> (8 * k)) & 255;
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (int k = 0; k < 4; ++k) b[4 * i + k] = (blocks[i] >> (8 * k)) & 255;
    // Each row pitch is the width times 4 bytes, so 28 for the pattern. The blocks file is only
    // written if the pattern file saved with result 0.
    CSurfaceInfo sa, sb;
    sa.Set(a.data(), kWidth * 4, SIZE{kWidth, kHeight}, SURFACE_ARGB8888);
    sb.Set(b.data(), 32 * 4, SIZE{32, 32}, SURFACE_ARGB8888);
    return sa.SaveDga(dir + "patternalpha.dga", nullptr, false) == 0 &&
           sb.SaveDga(dir + "blocks.dga", nullptr, true) == 0;
}

} // namespace

// Returns 2 on wrong usage and 1 if any fixture failed.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: imagegen OUTDIR\n");
        return 2;
    }
    const std::string dir = std::string(argv[1]) + "/";
    bool ok = true;
    // &= does not short-circuit, so every fixture is still attempted after a failure. This writes
    // pattern1.bmp through pattern32.bmp, all bottom-up and uncompressed.
    for (int bits : {1, 2, 4, 8, 16, 24, 32})
        ok &= WriteFile(dir + "pattern" + std::to_string(bits) + ".bmp", Bitmap(bits, false, 0));
    ok &= WriteFile(dir + "pattern24top.bmp", Bitmap(24, true, 0));
    ok &= WriteFile(dir + "pattern8top.bmp", Bitmap(8, true, 0));
    ok &= WriteFile(dir + "pattern565.bmp", Bitmap(16, false, 3));
    ok &= WriteFile(dir + "pattern8rle.bmp", Bitmap(8, false, 1));
    ok &= WriteFile(dir + "pattern4rle.bmp", Bitmap(4, false, 2));
    ok &= WriteFile(dir + "pattern8rlepad.bmp", Bitmap(8, false, 1, true));
    ok &= WriteFile(dir + "pattern4rlepad.bmp", Bitmap(4, false, 2, true));
    ok &= WriteGif(dir + "pattern.gif", false);
    ok &= WriteGif(dir + "patterninterlaced.gif", true);
    ok &= WriteJpeg(dir + "blocks.jpg");
    ok &= WritePng(dir + "pattern.png", false);
    ok &= WritePng(dir + "patternalpha.png", true);
    for (const bool gamma : {false, true}) {
        // Each 16-bit variant is written twice, for example pattern16rgb.png without a gAMA chunk
        // and pattern16rgbgamma.png with one.
        const std::string suffix = gamma ? "gamma.png" : ".png";
        ok &= WritePng16(dir + "pattern16rgb" + suffix, false, false, gamma);
        ok &= WritePng16(dir + "pattern16rgba" + suffix, false, true, gamma);
        ok &= WritePng16(dir + "pattern16grey" + suffix, true, false, gamma);
        ok &= WritePng16(dir + "pattern16greyalpha" + suffix, true, true, gamma);
    }
    ok &= WriteDgas(dir);
    if (!ok) {
        std::fprintf(stderr, "imagegen: writing into %s failed\n", dir.c_str());
        return 1;
    }
    return 0;
}
