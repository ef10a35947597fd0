// Reading a member out of an archive of many members, as CFile::Read does it when no loose
// file is there: by its stored name near the end of the directory, by a name a loose match
// finds (trailing blank, UTF-8 spelling), and a name that is not there. The peer is reading
// a loose file of the same bytes.
#include "engine/base/File.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

using Tamberlo::CFile;

constexpr int kMembers = 100000;

// A temporary launch directory holding data1.dat (a "dornpkDx" archive of kMembers members
// "folder\sub\memberN.png", the last one also stored as "ローラー.png" in UTF-8) and the same
// bytes loose as loose.png.
class CTree {
public:
    CTree() {
        char dir[] = "/tmp/arcbolt-archive-bench-XXXXXX";
        if (!mkdtemp(dir)) return;
        m_root = std::string(dir) + "/";
        const std::string bytes = "member bytes";
        std::string archive = "dornpkDx";
        const int count = kMembers + 1;
        for (int k = 0; k < 4; ++k) archive += char((count >> (8 * k)) & 0xFF);
        const std::size_t dataAt = 12 + std::size_t(count) * 268;
        auto entry = [&](const std::string& name) {
            std::string e(268, '\0');
            name.copy(e.data(), name.size());
            for (int k = 0; k < 4; ++k) {
                e[256 + k] = char((dataAt >> (8 * k)) & 0xFF);
                e[260 + k] = e[264 + k] = char((bytes.size() >> (8 * k)) & 0xFF);
            }
            archive += e;
        };
        for (int i = 0; i < kMembers; ++i)
            entry("folder\\sub\\member" + std::to_string(i) + ".png");
        entry("folder\\sub\\\xE3\x83\xAD\xE3\x83\xBC\xE3\x83\xA9\xE3\x83\xBC.png");
        archive += bytes;
        std::ofstream(m_root + "data1.dat", std::ios::binary) << archive;
        std::ofstream(m_root + "loose.png", std::ios::binary) << bytes;
        CFile::SetLaunchDir(m_root);
    }
    ~CTree() {
        if (!m_root.empty()) std::filesystem::remove_all(m_root);
    }
    bool IsValid() const { return !m_root.empty(); }

private:
    std::string m_root;
};

void Read(benchmark::State& state, const std::string& name, bool found) {
    CTree tree;
    if (!tree.IsValid()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    for (auto _ : state) {
        CFile file;
        if ((file.Read(name) == 0) != found) {
            state.SkipWithError("the member was not read as expected");
            return;
        }
        benchmark::DoNotOptimize(file.GetSize());
    }
    state.counters["members"] = kMembers + 1;
}

void BM_LooseFile(benchmark::State& state) { Read(state, "loose.png", true); }
void BM_LastStoredName(benchmark::State& state) {
    Read(state, "data1/folder/sub/member" + std::to_string(kMembers - 1) + ".png", true);
}
void BM_StoredNameOtherCase(benchmark::State& state) {
    Read(state, "data1/Folder/Sub/MEMBER" + std::to_string(kMembers - 1) + ".PNG", true);
}
void BM_TrailingBlank(benchmark::State& state) {
    Read(state, "data1/folder/sub/member" + std::to_string(kMembers - 1) + ".png ", true);
}
void BM_ShiftJisNameStoredInUtf8(benchmark::State& state) {
    Read(state, "data1/folder/sub/\x83\x8D\x81\x5B\x83\x89\x81\x5B.png", true);
}
void BM_Missing(benchmark::State& state) { Read(state, "data1/folder/sub/nothing.png", false); }

BENCHMARK(BM_LooseFile);
BENCHMARK(BM_LastStoredName);
BENCHMARK(BM_StoredNameOtherCase);
BENCHMARK(BM_TrailingBlank);
BENCHMARK(BM_ShiftJisNameStoredInUtf8);
BENCHMARK(BM_Missing);

} // namespace

BENCHMARK_MAIN();
