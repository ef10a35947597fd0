// Feeds arbitrary bytes to the archive reader as "data1.dat" below the launch directory and
// reads a few member names through CFile.
#include "engine/base/File.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string& Root() {
    static std::string root = [] {
        char pattern[] = "/tmp/arcbolt-fuzz-archive-XXXXXX";
        if (!::mkdtemp(pattern)) std::abort();
        std::string dir = std::string(pattern) + "/";
        Tamberlo::CFile::SetLaunchDir(dir);
        return dir;
    }();
    return root;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string& root = Root();
    std::FILE* f = std::fopen((root + "data1.dat").c_str(), "wb");
    if (!f) std::abort();
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);

    static const char* const names[] = {"data1/a", "data1/A.TXT", "data1/sub/b.png", "data1/x/y/z"};
    for (const char* name : names) {
        Tamberlo::CFile file;
        if (file.Read(name) == 0) {
            std::string line;
            while (file.ReadLine(line) == 0) {
            }
            file.Rewind();
            char text[256];
            while (file.ReadQuotedString(text, sizeof text) == 0) {
            }
            file.Rewind();
            BYTE bytes[7];
            while (file.ReadBytes(bytes, sizeof bytes) == 0) {
            }
            volatile BYTE sink = file.GetSize() ? file.GetMemory()[file.GetSize() - 1] : 0;
            (void)sink;
        }
    }
    return 0;
}
