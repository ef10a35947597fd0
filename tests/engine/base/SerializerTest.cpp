/*
 * Tests CSerialStream, a byte buffer with a read position and a storing flag, where a single
 * Serialize function both writes and reads. While storing, each call appends little-endian bytes;
 * after switching to loading, the same calls read the values back from the position onward. The
 * parameterised cases pin the exact byte layout of each kind, and SRecord with Sample exercises
 * every kind in one round trip. The remaining tests cover mode switches, copying, nested streams
 * and failure on short or out-of-range data. A failed read leaves its target untouched and skips
 * later reads until a new load starts; the last tests save and load whole files, scrambled or
 * plain.
 */
#include "engine/base/Serializer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

using Tamberlo::CSerialStream;
using Tamberlo::ISerializable;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Each case writes into a fresh storing stream, and `bytes` is the whole buffer expected
// afterwards.
struct EncodingCase {
    const char* name;
    std::function<void(CSerialStream&)> store;
    Bytes bytes;
};

class SerializerEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(SerializerEncoding, StoresTheseBytes) {
    CSerialStream s;
    GetParam().store(s);
    EXPECT_EQ(s.GetBuffer(), GetParam().bytes);
}

INSTANTIATE_TEST_SUITE_P(
    Values, SerializerEncoding,
    ::testing::Values(EncodingCase{"String",
                                   [](CSerialStream& s) {
                                       // Strings are stored as their bytes followed by a 0
                                       // terminator, so "abc" takes four bytes and an empty string
                                       // takes one.
                                       std::string v = "abc";
                                       s.SerializeString(v);
                                   },
                                   {0x61, 0x62, 0x63, 0x00}},
                      EncodingCase{"EmptyString",
                                   [](CSerialStream& s) {
                                       std::string v;
                                       s.SerializeString(v);
                                   },
                                   {0x00}},
                      EncodingCase{"BoolVector",
                                   [](CSerialStream& s) {
                                       // A vector starts with a 4-byte little-endian count (3 0 0
                                       // 0), then stores each bool as one byte.
                                       std::vector<bool> v{true, false, true};
                                       s.SerializeVector(v);
                                   },
                                   {3, 0, 0, 0, 1, 0, 1}},
                      EncodingCase{"Int",
                                   [](CSerialStream& s) {
                                       // 258 is 0x0102, stored low byte first: 02 01 00 00.
                                       std::int32_t v = 258;
                                       s.SerializeInt(v);
                                   },
                                   {0x02, 0x01, 0x00, 0x00}},
                      EncodingCase{"NegativeInt",
                                   [](CSerialStream& s) {
                                       // Two's complement: -2 is 0xFFFFFFFE, stored low byte first
                                       // as FE FF FF FF.
                                       std::int32_t v = -2;
                                       s.SerializeInt(v);
                                   },
                                   {0xFE, 0xFF, 0xFF, 0xFF}},
                      EncodingCase{"Int16",
                                   [](CSerialStream& s) {
                                       std::int16_t v = 258;
                                       s.SerializeInt16(v);
                                   },
                                   {0x02, 0x01}},
                      EncodingCase{"UnsignedAndFloat",
                                   [](CSerialStream& s) {
                                       std::uint32_t u = 0x11223344;
                                       float f = 1.0f;
                                       // Each Serialize call returns the stream, so calls chain.
                                       // 1.0f is stored as its IEEE bits 0x3F800000, low byte
                                       // first.
                                       s.SerializeInt32(u).SerializeFloat(f);
                                   },
                                   {0x44, 0x33, 0x22, 0x11, 0x00, 0x00, 0x80, 0x3F}},
                      EncodingCase{"CharAndBool",
                                   [](CSerialStream& s) {
                                       char c = 'Z';
                                       bool t = true, f = false;
                                       s.SerializeChar(c).SerializeBool(t).SerializeBool(f);
                                   },
                                   {'Z', 1, 0}},
                      EncodingCase{"Int16Vector",
                                   [](CSerialStream& s) {
                                       // Each int16 element takes two bytes, so -1 becomes FF FF
                                       // after the count.
                                       std::vector<std::int16_t> v{1, -1};
                                       s.SerializeVector(v);
                                   },
                                   {2, 0, 0, 0, 1, 0, 0xFF, 0xFF}},
                      EncodingCase{"StringVector",
                                   [](CSerialStream& s) {
                                       // The count 2 is followed by "a" with its terminator and
                                       // then the empty string's lone terminator.
                                       std::vector<std::string> v{"a", ""};
                                       s.SerializeVector(v);
                                   },
                                   {2, 0, 0, 0, 'a', 0, 0}},
                      EncodingCase{"NestedStream",
                                   [](CSerialStream& s) {
                                       // A nested stream stores its buffer as a count plus bytes
                                       // (1, then 7), then its storing flag as one byte (1), then
                                       // its position as four bytes (0).
                                       CSerialStream inner;
                                       char c = 7;
                                       inner.SerializeChar(c);
                                       s.SerializeStream(inner);
                                   },
                                   {1, 0, 0, 0, 7, 1, 0, 0, 0, 0}}),
    [](const ::testing::TestParamInfo<EncodingCase>& info) { return info.param.name; });

// The field order in Serialize is the byte order, and it is used unchanged for both saving and
// loading. operator== compares the float exactly, which a bit-exact round trip allows.
struct SRecord : ISerializable {
    std::int32_t i = 0;
    std::uint32_t u = 0;
    std::int16_t h = 0;
    char c = 0;
    bool b = false;
    float f = 0;
    std::string s;
    std::vector<std::int32_t> vi;
    std::vector<std::uint32_t> vu;
    std::vector<std::int16_t> vh;
    std::vector<char> vc;
    std::vector<bool> vb;
    std::vector<std::string> vs;

    void Serialize(CSerialStream& st) override {
        st.SerializeInt(i).SerializeInt32(u).SerializeInt16(h).SerializeChar(c).SerializeBool(b);
        st.SerializeFloat(f).SerializeString(s).SerializeVector(vi).SerializeVector(vu);
        st.SerializeVector(vh).SerializeVector(vc).SerializeVector(vb).SerializeVector(vs);
    }
    bool operator==(const SRecord& o) const {
        return i == o.i && u == o.u && h == o.h && c == o.c && b == o.b && f == o.f && s == o.s &&
               vi == o.vi && vu == o.vu && vh == o.vh && vc == o.vc && vb == o.vb && vs == o.vs;
    }
};

// The values set sign bits, bytes above 0x7F and a zero char inside a vector<char>, which the
// count lets through where a string's terminator would not. They also set a 40-element bool vector
// with one false entry.
SRecord Sample() {
    SRecord r;
    r.i = -123456;
    r.u = 0xDEADBEEF;
    r.h = -300;
    r.c = '\x95';
    r.b = true;
    r.f = 2.5f;
    r.s = "\x95\x5C text";
    r.vi = {1, -2, 3};
    r.vu = {0xFFFFFFFF};
    r.vh = {7, -8};
    r.vc = {'x', '\0', 'y'};
    r.vb = std::vector<bool>(40, true);
    r.vb[33] = false;
    r.vs = {"one", "", "three"};
    return r;
}

} // namespace

// A default stream is storing, empty, at position 0 and not failed.
TEST(Serializer, NewStreamIsEmptyAndStoring) {
    CSerialStream s;
    EXPECT_TRUE(s.IsStoring());
    EXPECT_TRUE(s.GetBuffer().empty());
    EXPECT_EQ(s.GetPos(), 0);
    EXPECT_FALSE(s.IsFailed());
}

// SetStoring(false) keeps the buffer and rewinds to 0. GetRemaining of 0 shows that loading
// consumed every stored byte.
TEST(Serializer, RecordRoundTripsThroughTheSameFunction) {
    SRecord out = Sample();
    CSerialStream s;
    s.SerializeObject(out);
    s.SetStoring(false);
    SRecord in;
    s.SerializeObject(in);
    EXPECT_FALSE(s.IsFailed());
    EXPECT_EQ(in, out);
    EXPECT_EQ(s.GetRemaining(), 0u);
}

// SetStoringFlag(false) changes only the mode, so the buffer assigned directly is read from
// position 0. 0x7F reads as true and 0x00 as false.
TEST(Serializer, AnyNonZeroByteReadsAsTrue) {
    CSerialStream s;
    s.GetBuffer() = {0x7F, 0x00};
    s.SetStoringFlag(false);
    bool a = false, b = true;
    s.SerializeBool(a).SerializeBool(b);
    EXPECT_TRUE(a);
    EXPECT_FALSE(b);
}

// SetStoring(false) keeps the buffer but resets the position to 0. SetStoring(true) and Clear both
// leave an empty, storing stream.
TEST(Serializer, ModeChanges) {
    CSerialStream s;
    std::int32_t v = 5;
    s.SerializeInt(v);
    s.SetStoringFlag(false); // flag only: buffer and position kept
    EXPECT_EQ(s.GetBuffer().size(), 4u);
    s.SetStoring(false);
    EXPECT_EQ(s.GetBuffer().size(), 4u);
    EXPECT_EQ(s.GetPos(), 0);
    s.SetStoring(true); // storing empties the buffer
    EXPECT_TRUE(s.GetBuffer().empty());
    s.SerializeInt(v);
    s.Clear();
    EXPECT_TRUE(s.IsStoring());
    EXPECT_TRUE(s.GetBuffer().empty());
}

// Assign copies the buffer, mode and position, so b starts at offset 4 and reads the second 9.
TEST(Serializer, AssignCopiesBufferModeAndPosition) {
    CSerialStream a;
    std::int32_t v = 9;
    a.SerializeInt(v).SerializeInt(v);
    a.SetStoringFlag(false);
    *a.GetPosition() = 4;
    CSerialStream b;
    b.Assign(a);
    EXPECT_FALSE(b.IsStoring());
    EXPECT_EQ(b.GetPos(), 4);
    std::int32_t r = 0;
    b.SerializeInt(r);
    EXPECT_EQ(r, 9);
}

// Traced: inner is loading at position 2. Reading it back through outer restores the same buffer,
// the loading mode and position 2.
TEST(Serializer, NestedStreamRoundTrips) {
    CSerialStream inner;
    std::string text = "inner";
    inner.SerializeString(text);
    inner.SetStoringFlag(false);
    *inner.GetPosition() = 2;
    CSerialStream outer;
    outer.SerializeStream(inner);
    outer.SetStoring(false);
    CSerialStream back;
    outer.SerializeStream(back);
    EXPECT_EQ(back.GetBuffer(), inner.GetBuffer());
    EXPECT_FALSE(back.IsStoring());
    EXPECT_EQ(back.GetPos(), 2);
}

// Every prefix of a stored record must load without reading outside the buffer, fail, and
// leave the remaining fields as they were.
TEST(Serializer, TruncatedStreamFailsCleanly) {
    SRecord out = Sample();
    CSerialStream full;
    full.SerializeObject(out);
    const Bytes bytes = full.GetBuffer();
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        CSerialStream s;
        s.SetStoring(false);
        s.GetBuffer().assign(bytes.begin(), bytes.begin() + n);
        SRecord in;
        // vs is the last field serialized, so this marker shows whether a failed load overwrote
        // it.
        in.vs = {"kept"};
        s.SerializeObject(in);
        EXPECT_TRUE(s.IsFailed()) << n;
        EXPECT_LE(s.GetPos(), static_cast<int>(n));
        EXPECT_TRUE(in.vs == std::vector<std::string>{"kept"} || in.vs == out.vs) << n;
    }
}

// Six bytes: the first int reads 01 to 04 as 0x04030201 and leaves the position at 4. The second
// int needs four bytes but only two remain, so it fails, keeps 77, and the position stays at 4.
TEST(Serializer, FailedReadLeavesTheTargetAndFurtherReadsDoNothing) {
    CSerialStream s;
    s.GetBuffer() = {1, 2, 3, 4, 5, 6};
    s.SetStoringFlag(false);
    std::int32_t a = 0, b = 77, c = 88;
    s.SerializeInt(a).SerializeInt(b);
    EXPECT_EQ(a, 0x04030201);
    EXPECT_EQ(b, 77);
    EXPECT_TRUE(s.IsFailed());
    EXPECT_EQ(s.GetPos(), 4);
    std::int16_t h = 99;
    s.SerializeInt16(h); // two bytes remain, but the stream has failed
    EXPECT_EQ(h, 99);
    // Besides clearing the failure, SetStoring(false) rewinds to 0, so c reads the first four
    // bytes again.
    s.SetStoring(false); // a new load starts clean
    EXPECT_FALSE(s.IsFailed());
    s.SerializeInt(c);
    EXPECT_EQ(c, 0x04030201);
}

struct CountCase {
    const char* name;
    Bytes bytes;
};

class SerializerHugeCount : public ::testing::TestWithParam<CountCase> {};

// A count must be refused before any element is read or the vector is touched. Max claims
// 0xFFFFFFFF elements. ShortCount has only 2 of the 4 count bytes. OneMoreThanLeft claims 3 with 2
// bytes left: 3 ints need 12 bytes, 3 strings need at least 3 terminators, and 3 bools or chars
// need 3 bytes.
TEST_P(SerializerHugeCount, IsRefused) {
    CSerialStream s;
    s.GetBuffer() = GetParam().bytes;
    s.SetStoringFlag(false);
    std::vector<std::int32_t> vi{42};
    std::vector<std::string> vs{"x"};
    std::vector<bool> vb{true};
    std::vector<char> vc{'q'};
    s.SerializeVector(vi);
    EXPECT_TRUE(s.IsFailed());
    EXPECT_EQ(vi, std::vector<std::int32_t>{42});
    for (int kind = 0; kind < 3; ++kind) {
        // This rewinds to 0 and clears the failure from the previous kind, and the buffer is
        // refilled with the same bytes.
        s.SetStoring(false);
        s.GetBuffer() = GetParam().bytes;
        if (kind == 0) s.SerializeVector(vs);
        if (kind == 1) s.SerializeVector(vb);
        if (kind == 2) s.SerializeVector(vc);
        EXPECT_TRUE(s.IsFailed()) << kind;
        EXPECT_EQ(s.GetPos(), 0) << kind;
    }
    EXPECT_EQ(vs, std::vector<std::string>{"x"});
    EXPECT_EQ(vb, std::vector<bool>{true});
    EXPECT_EQ(vc, std::vector<char>{'q'});
}

INSTANTIATE_TEST_SUITE_P(Counts, SerializerHugeCount,
                         ::testing::Values(CountCase{"Max", {0xFF, 0xFF, 0xFF, 0xFF}},
                                           CountCase{"OneMoreThanLeft", {3, 0, 0, 0, 'a', 0}},
                                           CountCase{"ShortCount", {1, 0}}),
                         [](const ::testing::TestParamInfo<CountCase>& info) {
                             return info.param.name;
                         });

// There is no 0 byte before the buffer ends, so the string read fails and "old" is kept.
TEST(Serializer, StringWithoutTerminatorFails) {
    CSerialStream s;
    s.GetBuffer() = {'a', 'b'};
    s.SetStoringFlag(false);
    std::string v = "old";
    s.SerializeString(v);
    EXPECT_TRUE(s.IsFailed());
    EXPECT_EQ(v, "old");
}

// A negative position fails without reading and keeps v. SetStoringFlag leaves the position at
// 1000, so GetRemaining must report 0 for a position past the end.
TEST(Serializer, NestedStreamWithBadPositionStaysInBounds) {
    CSerialStream inner;
    inner.GetBuffer() = {1, 2};
    inner.SetStoringFlag(false);
    *inner.GetPosition() = -5;
    std::int32_t v = 3;
    inner.SerializeInt(v);
    EXPECT_TRUE(inner.IsFailed());
    EXPECT_EQ(v, 3);
    *inner.GetPosition() = 1000;
    inner.SetStoringFlag(false);
    EXPECT_EQ(inner.GetRemaining(), 0u);
}

TEST(Serializer, StringAtAPositionOutsideTheBufferFails) {
    struct Case {
        Bytes buffer;
        int position;
    };
    // Each position is negative, past the end, or exactly at the end ({'a', 0} at 2). Each read
    // must fail, keep the string and leave the position unchanged.
    const Case cases[] = {{{}, 5}, {{}, -3}, {{'a', 0}, 2}, {{'a', 0}, 1000}, {{'a', 0}, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CSerialStream s;
        s.GetBuffer() = c.buffer;
        s.SetStoringFlag(false);
        *s.GetPosition() = c.position;
        std::string v = "keep";
        s.SerializeString(v);
        EXPECT_TRUE(s.IsFailed());
        EXPECT_EQ(v, "keep");
        EXPECT_EQ(s.GetPos(), c.position);
    }
}

#include "engine/base/File.h"
#include "support/TempDir.h"

// Load replaces the buffer, keeps the loading mode and rewinds to 0, so the record reads straight
// back.
TEST(Serializer, SaveAndLoadAFile) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    SRecord out = Sample();
    CSerialStream s;
    s.SerializeObject(out);
    ASSERT_EQ(s.Save(dir.Path("save.sav")), 0);

    CSerialStream in;
    in.SetStoring(false);
    ASSERT_EQ(in.Load(dir.Path("save.sav")), 0);
    EXPECT_FALSE(in.IsStoring());
    EXPECT_EQ(in.GetPos(), 0);
    SRecord back;
    in.SerializeObject(back);
    EXPECT_EQ(back, out);

    // A missing file leaves the buffer as it was.
    const Bytes before = in.GetBuffer();
    EXPECT_NE(in.Load(dir.Path("missing.sav")), 0);
    EXPECT_EQ(in.GetBuffer(), before);
}

// The scrambled file's bytes differ from the plain file's, yet Load yields the same buffer. Load
// therefore accepts both forms without any flag from the caller.
TEST(Serializer, ScrambledFileLoadsLikeAPlainOne) {
    CTempDir dir;
    ASSERT_TRUE(dir.IsValid());
    SRecord out = Sample();
    CSerialStream s;
    s.SerializeObject(out);
    ASSERT_EQ(s.Save(dir.Path("plain.sav")), 0);
    Tamberlo::CFile f;
    ASSERT_EQ(f.Read(dir.Path("plain.sav")), 0);
    ASSERT_EQ(f.Scramble(), 0);
    ASSERT_EQ(f.WriteSelf(dir.Path("scrambled.sav")), 0);
    ASSERT_NE(dir.Read("scrambled.sav"), dir.Read("plain.sav"));

    CSerialStream in;
    in.SetStoring(false);
    ASSERT_EQ(in.Load(dir.Path("scrambled.sav")), 0);
    EXPECT_EQ(in.GetBuffer(), s.GetBuffer());
}
