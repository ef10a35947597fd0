// The run commands quoted in bench/README.md: each one pinned to a core with taskset names
// the benchmark program it runs (bench_NAME, one per folder of bench/), so it can be pasted.
#include "support/Xvfb.h"
#include "support/BuildPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The inline code spans of a Markdown text (a span may run over a line break).
std::vector<std::string> CodeSpans(const std::string& text) {
    std::vector<std::string> spans;
    for (std::size_t open = text.find('`'); open != std::string::npos;) {
        const std::size_t close = text.find('`', open + 1);
        if (close == std::string::npos) break;
        spans.push_back(text.substr(open + 1, close - open - 1));
        open = text.find('`', close + 1);
    }
    return spans;
}

// The word after "taskset -c CORES", or "" when the span has no taskset.
std::string ProgramAfterTaskset(const std::string& span) {
    std::istringstream words(span);
    std::string word;
    while (words >> word) {
        if (word != "taskset") continue;
        std::string option, cores, program;
        words >> option >> cores >> program;
        return option == "-c" ? program : "?";
    }
    return "";
}

TEST(BenchReadme, EveryPinnedRunNamesABenchmarkProgram) {
    const std::string source = TestSupport::SourceDir();
    const std::string text = TestSupport::ReadFileText(source + "/bench/README.md");
    ASSERT_FALSE(text.empty());
    int runs = 0;
    for (const std::string& span : CodeSpans(text)) {
        const std::string program = ProgramAfterTaskset(span);
        if (program.empty()) continue;
        ++runs;
        const bool named = program.rfind("bench_", 0) == 0 &&
                           std::filesystem::is_directory(source + "/bench/" + program.substr(6));
        EXPECT_TRUE(named) << "no benchmark program in `" << span << "`";
    }
    EXPECT_GT(runs, 0);
}

} // namespace
