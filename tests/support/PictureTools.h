// Pictures other programs write (ImageMagick, PIL, cjpeg), made at test time, and PIL's reading
// of a file as the reference.
#pragma once

#include "platform/ImageDecoder.h"
#include "support/AddressSpace.h"
#include "support/Xvfb.h"

#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

namespace TestSupport {

constexpr const char* kPython = "/usr/bin/python3";

// Whether /usr/bin/python3 can import PIL.
inline bool HasPil() {
    return RunShell(std::string(kPython) + " -c 'import PIL.Image' >/dev/null 2>&1");
}

// PIL's reading of file converted to RGB: width, height and 3 bytes a pixel, top row first.
// Empty when PIL cannot read it.
struct SPilPicture {
    int width = 0;
    int height = 0;
    std::string rgb;
};

inline SPilPicture PilRgb(const std::string& file) {
    const std::string out = file + ".pil";
    const std::string script = "import sys\n"
                               "from PIL import Image\n"
                               "im = Image.open(sys.argv[1]).convert('RGB')\n"
                               "with open(sys.argv[2], 'wb') as f:\n"
                               "    f.write(b'%d %d\\n' % im.size)\n"
                               "    f.write(im.tobytes())\n";
    const std::string scriptFile = file + ".py";
    std::ofstream(scriptFile) << script;
    SPilPicture picture;
    if (!RunShell(std::string(kPython) + " '" + scriptFile + "' '" + file + "' '" + out + "'"))
        return picture;
    std::ifstream in(out, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t line = bytes.find('\n');
    if (line == std::string::npos ||
        std::sscanf(bytes.c_str(), "%d %d", &picture.width, &picture.height) != 2)
        return SPilPicture();
    picture.rgb = bytes.substr(line + 1);
    return picture;
}

// A PNG chunk of body (type and data) with its length and CRC.
inline std::string PngChunk(const std::string& body) {
    std::uint32_t crc = 0xFFFFFFFFu;
    for (unsigned char c : body) {
        crc ^= c;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    crc ^= 0xFFFFFFFFu;
    auto be32 = [](std::uint32_t v) {
        return std::string{char(v >> 24), char(v >> 16 & 0xFF), char(v >> 8 & 0xFF),
                           char(v & 0xFF)};
    };
    return be32(std::uint32_t(body.size() - 4)) + body + be32(crc);
}

// Keeps every decoded row (blue, green, red, alpha) as red, green, blue bytes, to compare
// with PilRgb.
class CRgbRows : public Platform::IImageRowSink {
public:
    CRgbRows(LONG width, LONG height) : m_width(width), m_rgb(std::size_t(width) * height * 3, 0) {}
    void PutRow(LONG y, const BYTE* p) override {
        for (LONG x = 0; x < m_width; ++x) {
            char* d = &m_rgb[(std::size_t(y) * m_width + x) * 3];
            d[0] = char(p[4 * x + 2]);
            d[1] = char(p[4 * x + 1]);
            d[2] = char(p[4 * x]);
        }
    }
    const std::string& Rgb() const { return m_rgb; }

private:
    LONG m_width;
    std::string m_rgb;
};

} // namespace TestSupport
