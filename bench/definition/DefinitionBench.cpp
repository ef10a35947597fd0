// The definition readers: a sprite definition file of many sprites read into a store, and
// the skip rule over a value full of "<!--" openings that never close, with and without the
// position of the text's last "-->" (without it every opening is searched to the end).
#include "framework/definition/DefinitionParser.h"
#include "framework/definition/SpriteDB.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace Brim::Movie;

namespace {

std::string SpriteFile(int sprites) {
    std::string text = "<?xml version=\"1.0\"?>\r\n<spritedef>\r\n";
    for (int i = 0; i < sprites; ++i) {
        const std::string n = std::to_string(i);
        text += "  <sprite name=\"s" + n + "\">\r\n    <plane name=\"p\"/>\r\n" +
                "    <rect left=\"" + n + "\" top=\"0\" right=\"" + std::to_string(i + 32) +
                "\" bottom=\"32\"/>\r\n    <offset x=\"16\" y=\"31\"/>\r\n  </sprite>\r\n";
    }
    return text + "</spritedef>\r\n";
}

void BM_ReadSpriteDef(benchmark::State& state) {
    CDefinitionText text;
    text.Assign("s.xml", SpriteFile(static_cast<int>(state.range(0))));
    for (auto _ : state) {
        CSpriteDB db;
        benchmark::DoNotOptimize(db.ReadSpriteDefText(text, ""));
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.GetText().size()));
}
BENCHMARK(BM_ReadSpriteDef)->Arg(100)->Arg(1000)->Arg(10000);

// A text value of n openings "<!--x" and no "-->" anywhere.
std::string Openings(int n) {
    std::string text = "src=\"";
    for (int i = 0; i < n; ++i) text += "<!--x";
    return text + "\"";
}

void RunValue(benchmark::State& state, bool hinted) {
    const std::string text = Openings(static_cast<int>(state.range(0)));
    const char* first = text.data();
    const char* last = first + text.size();
    const CSkipGrammar skip(hinted ? CSkipGrammar::FindLastClose(first, last) : nullptr);
    CParseFailure failure;
    for (auto _ : state) {
        auto info = boost::spirit::classic::parse(
            first, last, Parse::Lit(failure, "src=\"") >> Parse::Text(failure), skip);
        if (!info.full) state.SkipWithError("value not read");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
void BM_UnclosedComments_LastCloseKnown(benchmark::State& state) {
    RunValue(state, true);
}
void BM_UnclosedComments_SearchEach(benchmark::State& state) {
    RunValue(state, false);
}
BENCHMARK(BM_UnclosedComments_LastCloseKnown)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_UnclosedComments_SearchEach)->Arg(100)->Arg(1000)->Arg(10000);

} // namespace

BENCHMARK_MAIN();
