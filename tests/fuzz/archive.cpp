// Feeds arbitrary bytes to the archive reader as "data1.dat" below the launch directory and
// reads a few member names through CFile.
#include "engine/base/File.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

char g_root[64];

// The folder of the fuzzed archive (the launch directory), removed at exit.
std::string Root() {
    if (!g_root[0]) {
        std::strcpy(g_root, "/tmp/arcbolt-fuzz-archive-XXXXXX");
        if (!::mkdtemp(g_root)) std::abort();
        Tamberlo::CFile::SetLaunchDir(std::string(g_root) + "/");
        std::atexit([] { std::filesystem::remove_all(g_root); });
    }
    return std::string(g_root) + "/";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string root = Root();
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
            // Scrambling with the position past the end, then reading the result back.
            if (file.Scramble() == 0 && file.ReadBytes(bytes, 4) != 0) std::abort();
        }
    }
    return 0;
}
