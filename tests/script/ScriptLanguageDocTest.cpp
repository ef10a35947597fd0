// The examples of the script language in the game maker's reference (docs/game-maker.md): each
// "```xtal" block, saved in Shift-JIS as a game maker's script is, runs in the game's script host
// as a script file's top level does, and what it prints, as the terminal shows it (the failure
// log converted to UTF-8), must be the "```text" block after it.
#include "platform/DebugOutput.h"
#include "support/BuildPaths.h"
#include "script/ScriptHost.h"
#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <iconv.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

const std::string kReference = TestSupport::SourceDir() + "/docs/game-maker.md";

struct SExample {
    int line = 0; // of the opening fence, from 1
    std::string source;
    std::string output;
    bool hasOutput = false;
};

// The fenced blocks tagged xtal, each with the block tagged text that follows it (only blank
// lines or prose between them, no other fence).
std::vector<SExample> ReadExamples(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<SExample> examples;
    std::string line, tag, body;
    int number = 0, opened = 0;
    bool inside = false;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("```", 0) != 0) {
            if (inside) body += line + "\n";
            continue;
        }
        if (!inside) {
            inside = true;
            tag = line.substr(3);
            body.clear();
            opened = number;
            continue;
        }
        inside = false;
        if (tag == "xtal") {
            examples.push_back({opened, body, "", false});
        } else if (tag == "text" && !examples.empty() && !examples.back().hasOutput) {
            examples.back().output = body;
            examples.back().hasOutput = true;
        }
    }
    return examples;
}

// UTF-8 text (the reference) as Shift-JIS; empty when a character has no Shift-JIS form.
std::string ToShiftJis(const std::string& text) {
    iconv_t cd = iconv_open("CP932", "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) return "";
    std::string out(text.size() * 2 + 1, '\0');
    char* in = const_cast<char*>(text.data());
    char* dst = out.data();
    size_t inLeft = text.size(), outLeft = out.size();
    const size_t r = iconv(cd, &in, &inLeft, &dst, &outLeft);
    iconv_close(cd);
    if (r == static_cast<size_t>(-1)) return "";
    out.resize(out.size() - outLeft);
    return out;
}

TEST(ScriptLanguageDoc, EveryExamplePrintsWhatTheReferenceShows) {
    const std::vector<SExample> examples = ReadExamples(kReference);
    // The section shows statements, functions, classes, fibers and exceptions at least.
    ASSERT_GE(examples.size(), 6u) << kReference;
    for (const SExample& example : examples) {
        SCOPED_TRACE("game-maker.md:" + std::to_string(example.line));
        ASSERT_TRUE(example.hasOutput) << "no ```text block after the example";
        TestSupport::CLogCapture log;
        {
            ArcBolt::Script::CScriptHost host;
            const std::string source = ToShiftJis(example.source);
            ASSERT_FALSE(source.empty()) << "not Shift-JIS text";
            xtal::Value code = host.Env().compile(source, "example.xtal");
            ASSERT_FALSE(code.isNull()) << host.Env().errors().front().text();
            EXPECT_TRUE(host.Run(code, "example.xtal"));
        }
        std::string printed;
        for (const std::string& message : log.Messages())
            printed += ConvertCp932ToUtf8(message) + "\n";
        EXPECT_EQ(printed, example.output) << example.source;
    }
}

} // namespace
