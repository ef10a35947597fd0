// Loading one 800 x 600 picture into a surface: our loader for each kind of file (dga
// compressed and raw, 24-bit bitmap, PNG, JPEG, GIF), against SDL2's bitmap reader with a
// conversion to XRGB8888 and a plain memcpy of the pixels. Every side reads the same picture
// from memory; the timed part is recognising, sizing and decoding.
#include "engine/graphics/GraphicLoader.h"

#include <SDL.h>
#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <png.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using namespace Tamberlo;

// These sizes are shared by the picture, both encoders, every target surface and the Mpix/s
// counters: 800 * 600 = 480,000 pixels per decode.
constexpr LONG kW = 800, kH = 600;

// A picture like a game's: soft gradients under solid blocks, with an alpha ramp.
std::vector<BYTE> Picture() {
    // Four bytes per pixel, written in blue, green, red, alpha order. That matches the
    // PNG_FORMAT_BGRA and JCS_EXT_BGRA inputs below, and gives 1,920,000 bytes in all.
    std::vector<BYTE> p(std::size_t(kW) * kH * 4);
    for (LONG y = 0; y < kH; ++y)
        for (LONG x = 0; x < kW; ++x) {
            BYTE* d = &p[(std::size_t(y) * kW + x) * 4];
            // The cells are 80 x 60 pixels, and every third one along each diagonal is solid. For
            // example, x = 85 and y = 130 give 1 + 2 = 3, which makes a solid block.
            const bool block = (x / 80 + y / 60) % 3 == 0;
            // Every channel stays within a byte. x * 255 / 800 tops out at 254, and (799 + 599) /
            // 6 gives 233.
            d[0] = block ? 0x30 : BYTE(x * 255 / kW);
            d[1] = block ? 0xC0 : BYTE(y * 255 / kH);
            d[2] = block ? 0x60 : BYTE((x + y) / 6);
            // The alpha ramps from 0 to 199 across the width, so no pixel in the picture is fully
            // opaque.
            d[3] = BYTE(x / 4);
        }
    return p;
}

// Reads the whole file in 64 KiB chunks. If the file cannot be opened, the result is an empty
// string.
std::string Slurp(const std::string& path) {
    std::string s;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        char buf[65536];
        std::size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
        std::fclose(f);
    }
    return s;
}

// The first call passes a null buffer, so libpng only reports the size it needs. The second call
// writes into a buffer of that size, and the resize trims the string to the bytes actually
// written.
std::string EncodePng(const std::vector<BYTE>& bgra) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = kW;
    image.height = kH;
    image.format = PNG_FORMAT_BGRA;
    png_alloc_size_t size = 0;
    png_image_write_to_memory(&image, nullptr, &size, 0, bgra.data(), 0, nullptr);
    std::string out(size, '\0');
    png_image_write_to_memory(&image, out.data(), &size, 0, bgra.data(), 0, nullptr);
    out.resize(size);
    return out;
}

// Rows go to libjpeg one at a time, starting at byte next_scanline * 800 * 4, at quality 90.
// jpeg_mem_dest keeps `mem` and `size` pointing at the library's growing output buffer.
std::string EncodeJpeg(const std::vector<BYTE>& bgra) {
    jpeg_compress_struct info;
    jpeg_error_mgr error;
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* mem = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &mem, &size);
    info.image_width = kW;
    info.image_height = kH;
    info.input_components = 4;
    info.in_color_space = JCS_EXT_BGRA;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 90, TRUE);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row[1] = {const_cast<BYTE*>(&bgra[std::size_t(info.next_scanline) * kW * 4])};
        jpeg_write_scanlines(&info, row, 1);
    }
    jpeg_finish_compress(&info);
    // The bytes are copied out of the library's buffer before that buffer is freed.
    std::string out(reinterpret_cast<char*>(mem), size);
    jpeg_destroy_compress(&info);
    std::free(mem);
    return out;
}

// The picture in every file kind, made once.
struct Files {
    // `pixels` is declared first, so it is filled before the constructor body saves and encodes
    // it.
    std::vector<BYTE> pixels = Picture();
    std::string dgaPacked, dgaRaw, bmp, png, jpeg;

    Files() {
        // SaveDga and SaveBitmap take paths, so the files go to a fresh temporary directory, are
        // read back into memory, and are then removed. If mkdtemp fails, the program aborts.
        char dir[] = "/tmp/arcbolt-bench-XXXXXX";
        if (!::mkdtemp(dir)) std::abort();
        CSurfaceInfo s;
        s.Set(pixels.data(), kW * 4, SIZE{kW, kH}, SURFACE_ARGB8888);
        const std::string d = dir;
        // The two .dga files differ only in this last flag.
        s.SaveDga(d + "/p.dga", nullptr, true);
        s.SaveDga(d + "/r.dga", nullptr, false);
        s.SaveBitmap(d + "/p.bmp", nullptr);
        dgaPacked = Slurp(d + "/p.dga");
        dgaRaw = Slurp(d + "/r.dga");
        bmp = Slurp(d + "/p.bmp");
        for (const char* n : {"/p.dga", "/r.dga", "/p.bmp"}) std::remove((d + n).c_str());
        ::rmdir(dir);
        png = EncodePng(pixels);
        jpeg = EncodeJpeg(pixels);
    }
};

// As a function-local static, it is built once on first use, which keeps the disk writes and the
// encoding out of every timed loop.
const Files& TheFiles() {
    static const Files files;
    return files;
}

// Memory data under a file name of the given extension.
class CMemoryFile : public CFile {
public:
    // Hands the bytes to ReadFromMemory and reports the given extension through GetSuffix.
    CMemoryFile(const std::string& bytes, const char* suffix) : m_suffix(suffix) {
        ReadFromMemory(bytes.data(), DWORD(bytes.size()));
    }
    std::string GetSuffix() const override { return m_suffix; }

private:
    std::string m_suffix;
};

// Load builds the target surface once, outside the timed loop, with a row stride of the pixel
// bytes plus `spare`. For a 4-byte format, 800 * 4 + 4 gives rows of 3204 bytes. Each pass builds
// a fresh file and loader, so the timing covers recognising, sizing and decoding on every
// iteration.
void Load(benchmark::State& state, const std::string& bytes, const char* suffix,
          ESurfaceType type, LONG spare) {
    std::vector<BYTE> target((std::size_t(kW) * GetSurfaceBytesPerPixel(type) + spare) * kH);
    CSurfaceInfo s;
    s.Set(target.data(), kW * GetSurfaceBytesPerPixel(type) + spare, SIZE{kW, kH}, type);
    for (auto _ : state) {
        CMemoryFile file(bytes, suffix);
        CGraphicLoader loader;
        LONG w = 0, h = 0;
        // The calls short-circuit: GetSize runs only after Load returns 0, and Decode only after
        // GetSize does. Any nonzero result ends the run with an error.
        if (loader.Load(&file) != 0 || loader.GetSize(w, h) != 0 || loader.Decode(&s) != 0) {
            state.SkipWithError("load failed");
            break;
        }
        benchmark::DoNotOptimize(target.data());
    }
    // kIsRate divides by the elapsed seconds, and each iteration counts as 0.48 megapixels.
    state.counters["Mpix/s"] =
        benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

void Dga_Packed_ARGB_Tight(benchmark::State& st) {
    Load(st, TheFiles().dgaPacked, "dga", SURFACE_ARGB8888, 0);
}
// Each row is 4 bytes wider than its pixels, so the rows are not laid out back to back.
void Dga_Packed_ARGB_Padded(benchmark::State& st) {
    Load(st, TheFiles().dgaPacked, "dga", SURFACE_ARGB8888, 4);
}
void Dga_Packed_XRGB(benchmark::State& st) {
    Load(st, TheFiles().dgaPacked, "dga", SURFACE_XRGB8888, 0);
}
void Dga_Raw_XRGB(benchmark::State& st) {
    Load(st, TheFiles().dgaRaw, "dga", SURFACE_XRGB8888, 0);
}
void Bmp24_XRGB(benchmark::State& st) {
    Load(st, TheFiles().bmp, "bmp", SURFACE_XRGB8888, 0);
}
void Png_ARGB(benchmark::State& st) {
    Load(st, TheFiles().png, "png", SURFACE_ARGB8888, 0);
}
void Jpeg_XRGB(benchmark::State& st) {
    Load(st, TheFiles().jpeg, "jpg", SURFACE_XRGB8888, 0);
}

// SDL2 reads the same bitmap and converts it to XRGB8888.
void Sdl_Bmp24_XRGB(benchmark::State& state) {
    // SDL_LoadBMP_RW closes `rw` itself, because its second argument is 1. SDL_PIXELFORMAT_RGB888
    // is SDL2's name for XRGB8888.
    const std::string& bytes = TheFiles().bmp;
    for (auto _ : state) {
        SDL_RWops* rw = SDL_RWFromConstMem(bytes.data(), int(bytes.size()));
        SDL_Surface* loaded = SDL_LoadBMP_RW(rw, 1);
        SDL_Surface* converted =
            loaded ? SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_RGB888, 0) : nullptr;
        if (!converted) {
            state.SkipWithError("SDL failed");
            SDL_FreeSurface(loaded);
            break;
        }
        benchmark::DoNotOptimize(converted->pixels);
        SDL_FreeSurface(converted);
        SDL_FreeSurface(loaded);
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

// The floor: copying the decoded pixels.
void Memcpy_Pixels(benchmark::State& state) {
    // Each pass copies the full 1,920,000 bytes of the source picture.
    const std::vector<BYTE>& src = TheFiles().pixels;
    std::vector<BYTE> dst(src.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), src.data(), src.size());
        benchmark::DoNotOptimize(dst.data());
    }
    state.counters["Mpix/s"] =
        benchmark::Counter(double(kW) * kH * state.iterations() / 1e6, benchmark::Counter::kIsRate);
}

} // namespace

// The benchmarks run in the order they are registered here, all reported in milliseconds.
BENCHMARK(Memcpy_Pixels)->Unit(benchmark::kMillisecond);
BENCHMARK(Dga_Packed_ARGB_Tight)->Unit(benchmark::kMillisecond);
BENCHMARK(Dga_Packed_ARGB_Padded)->Unit(benchmark::kMillisecond);
BENCHMARK(Dga_Packed_XRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(Dga_Raw_XRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(Bmp24_XRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(Sdl_Bmp24_XRGB)->Unit(benchmark::kMillisecond);
BENCHMARK(Png_ARGB)->Unit(benchmark::kMillisecond);
BENCHMARK(Jpeg_XRGB)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
