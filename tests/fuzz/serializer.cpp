// Loads records, string maps, counters and the random generator from arbitrary bytes, and
// scans the same bytes as list-file and key-value text: nothing may read outside its input.
#include "engine/base/Serializer.h"
#include "engine/base/LerpCounter.h"
#include "engine/base/ListFile.h"
#include "engine/base/MersenneTwister.h"
#include "engine/base/StepCounter.h"
#include "engine/base/StringMap.h"
#include "engine/base/TextScanner.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace Tamberlo;

namespace {

// There is one member for each kind of serialize call, so one load goes through ints, strings,
// every vector kind, a nested stream and a string map.
struct SRecord : ISerializable {
    std::int32_t i = 0;
    std::int16_t h = 0;
    char c = 0;
    bool b = false;
    std::string s;
    std::vector<std::int32_t> vi;
    std::vector<std::int16_t> vh;
    std::vector<char> vc;
    std::vector<bool> vb;
    std::vector<std::string> vs;
    CSerialStream nested;
    CStringMap map;

    // The same call chain both stores and loads, so fields come out of the buffer in exactly this
    // order, each one starting where the last stopped.
    void Serialize(CSerialStream& st) override {
        st.SerializeInt(i).SerializeInt16(h).SerializeChar(c).SerializeBool(b).SerializeString(s);
        st.SerializeVector(vi).SerializeVector(vh).SerializeVector(vc).SerializeVector(vb);
        st.SerializeVector(vs).SerializeStream(nested).SerializeObject(map);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CSerialStream stream;
    stream.GetBuffer().assign(data, data + size);
    // A cleared storing flag puts the stream in load mode, so SerializeObject reads the record
    // from the input.
    stream.SetStoringFlag(false);
    SRecord record;
    stream.SerializeObject(record);
    // Reading on from the nested stream with whatever position it carried.
    std::int32_t v = 0;
    std::string text0;
    record.nested.SerializeInt(v).SerializeString(text0);

    // The buffer is filled again with the same bytes, so the generator and the two counters load
    // from the input too.
    stream.SetStoring(false);
    stream.GetBuffer().assign(data, data + size);
    CMersenneTwister mt;
    CStepCounter step;
    CLerpCounter lerp;
    stream.SerializeObject(mt).SerializeObject(step).SerializeObject(lerp);
    // Each loaded object is used once, so any state it loaded, even state out of range, is
    // stepped.
    mt.Get();
    step.Inc();
    step.Dec();
    lerp.Inc();
    lerp.Dec();

    // The std::string adds a terminator, so the C-string readers stop at the end of the input. Any
    // zero byte inside the input stops them earlier.
    std::string text(reinterpret_cast<const char*>(data), size);
    CListFile::LoadText(text.c_str(), true, nullptr);
    CListFile::LoadText(text.c_str(), false, nullptr);
    CStringMap map;
    map.ParseLine(text.c_str());
    const char* p = text.c_str();
    int out = 0;
    CTextScanner::GetColor(p, out);
    CTextScanner::ReadNumber(p, out, true);
    std::string copy = text;
    std::vector<char> buffer(text.begin(), text.end());
    // UnescapeNewline works in place on a C string, so the copy needs its own terminator.
    buffer.push_back('\0');
    CTextScanner::UnescapeNewline(buffer.data());
    // The pattern is the first third of the input; for example, size 9 gives a 3-byte pattern. It
    // is replaced with "x", and the last flag is true for even sizes. The size > 2 check keeps the
    // pattern from being empty.
    if (size > 2) CTextScanner::ReplaceAll(copy, text.substr(0, size / 3), "x", size % 2 == 0);
    return 0;
}
