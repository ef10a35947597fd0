/*
 * Checks CLzssCodec against hand-built byte streams and against RingDecode, a byte-by-byte
 * reference decoder. A stream is made of flag bytes, each read from the lowest bit up: a set bit
 * is one literal byte, and a clear bit is a two-byte reference with a 12-bit window position and a
 * 4-bit length plus 3, into a 4096-byte window that starts zeroed and is written from 4096 - 18.
 * Decode returns 0 on success, 1 when asked for zero bytes, 2 when the stream runs out and 3 when
 * the caller's array lacks room. Encode returns 1 when the input is too short or would not shrink.
 */
#include "engine/base/Lzss.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

using Tamberlo::CLzssCodec;

namespace {

// The last argument true makes Encode allocate the output. A failed call gives back an empty
// vector, and out stays null, so the delete[] does nothing.
std::vector<BYTE> EncodeAll(const std::vector<BYTE>& in, int* result = nullptr) {
    auto codec = std::make_unique<CLzssCodec>();
    BYTE* out = nullptr;
    DWORD size = 0;
    const int r = codec->Encode(in.data(), &out, static_cast<DWORD>(in.size()), &size, true);
    if (result) *result = r;
    std::vector<BYTE> v;
    if (r == 0) v.assign(out, out + size);
    delete[] out;
    return v;
}

// Fills the n bytes with 0xCD first so bytes the decoder leaves alone are visible, then decodes
// into this caller-owned buffer (false means no allocation).
int DecodeAll(const std::vector<BYTE>& in, DWORD n, std::vector<BYTE>& out) {
    auto codec = std::make_unique<CLzssCodec>();
    out.assign(n, 0xCD);
    BYTE* p = out.data();
    return codec->Decode(in.data(), static_cast<DWORD>(in.size()), &p, n, false);
}

// Small alphabets give repetitive data that compresses, while 256 gives noise that does not.
std::vector<BYTE> Pattern(std::size_t n, unsigned seed, int alphabet) {
    std::mt19937 rng(seed);
    std::vector<BYTE> v(n);
    for (auto& b : v) b = static_cast<BYTE>(rng() % alphabet);
    return v;
}

} // namespace

// One reference holds all 17 bytes: 0xDC | (0xFE & 0xF0) << 4 = 0xFDC, which is position 4060 in
// the zeroed window, and (0xFE & 0x0F) + 3 = 17 is the length.
TEST(Lzss, SeventeenZerosEncodeToOneReference) {
    EXPECT_EQ(EncodeAll(std::vector<BYTE>(17, 0)), (std::vector<BYTE>{0x00, 0xDC, 0xFE}));
}

TEST(Lzss, KnownStreamsDecode) {
    std::vector<BYTE> out;
    // Flag 0x01 gives the literal 'a' at 4078. The reference then reads position 0xEE | 0xF00 =
    // 4078 with length 2 + 3 = 5, and because it overlaps its own output it repeats 'a' to make
    // six bytes.
    ASSERT_EQ(DecodeAll({0x01, 0x61, 0xEE, 0xF2}, 6, out), 0);
    EXPECT_EQ(std::string(out.begin(), out.end()), "aaaaaa");

    // A first reference into the zero-filled window gives zeros.
    ASSERT_EQ(DecodeAll({0x00, 0x00, 0x0F}, 18, out), 0);
    EXPECT_EQ(out, std::vector<BYTE>(18, 0));
}

TEST(Lzss, DecodeStopsAtExactlyN) {
    std::vector<BYTE> out;
    // The reference would give 18 bytes; only 5 are asked for and the rest stays untouched.
    out.assign(8, 0xCD);
    auto codec = std::make_unique<CLzssCodec>();
    const std::vector<BYTE> src{0x00, 0x00, 0x0F};
    BYTE* p = out.data();
    // Decoding stops partway through the 18-byte reference once n = 5 bytes are written.
    ASSERT_EQ(codec->Decode(src.data(), 3, &p, 5, false), 0);
    EXPECT_EQ(out, (std::vector<BYTE>{0, 0, 0, 0, 0, 0xCD, 0xCD, 0xCD}));
}

TEST(Lzss, DecodeRefusesZeroLengthAndTruncatedStreams) {
    std::vector<BYTE> out;
    // n = 0 is refused with 1 before the stream is read.
    EXPECT_EQ(DecodeAll({0x01, 0x61}, 0, out), 1);
    struct Case {
        std::vector<BYTE> stream;
        DWORD n;
    } cases[] = {
        {{}, 1},                       // no flag byte
        {{0xFF}, 1},                   // flag byte without its literal
        {{0x01, 0x61}, 2},             // the group ends before the second item
        {{0x00, 0x00}, 3},             // half a reference
        {{0x01, 0x61, 0xEE, 0xF2}, 7}, // one byte short
    };
    for (const auto& c : cases) EXPECT_EQ(DecodeAll(c.stream, c.n, out), 2) << c.n;

    // An allocating decode that fails hands back no buffer.
    auto codec = std::make_unique<CLzssCodec>();
    // A non-null value set beforehand shows that a failed allocating decode resets the pointer to
    // nullptr.
    BYTE* p = reinterpret_cast<BYTE*>(&out);
    const BYTE src[] = {0xFF, 0x41};
    // 0xFF asks for eight literals, but only one byte follows, so the stream runs out long before
    // 100 bytes.
    EXPECT_EQ(codec->Decode(src, 2, &p, 100, true), 2);
    EXPECT_EQ(p, nullptr);
}

TEST(Lzss, EncodeRefusesShortAndIncompressibleInput) {
    int r = 0;
    // Sixteen zeros are refused, one byte short of the seventeen that pack into a single
    // reference.
    EncodeAll(std::vector<BYTE>(16, 0), &r);
    EXPECT_EQ(r, 1);

    auto codec = std::make_unique<CLzssCodec>();
    // A non-null out and size 1234 show that a too-short input returns before writing either.
    BYTE* out = reinterpret_cast<BYTE*>(&r);
    DWORD size = 1234;
    const std::vector<BYTE> small(16, 0);
    EXPECT_EQ(codec->Encode(small.data(), &out, 16, &size, true), 1);
    EXPECT_EQ(out, reinterpret_cast<BYTE*>(&r)); // untouched
    EXPECT_EQ(size, 1234u);

    const auto noise = Pattern(1000, 7, 256);
    EXPECT_EQ(codec->Encode(noise.data(), &out, 1000, &size, true), 1);
    // Unlike the short case, noise that will not shrink leaves out set to nullptr.
    EXPECT_EQ(out, nullptr);
}

TEST(Lzss, RoundTrips) {
    std::vector<std::vector<BYTE>> inputs;
    inputs.push_back(std::vector<BYTE>(17, 0));
    inputs.push_back(std::vector<BYTE>(5000, 'x'));  // long overlapping runs
    inputs.push_back(Pattern(9000, 1, 4));           // wraps the window twice
    inputs.push_back(Pattern(4096 * 5 + 77, 2, 16)); // many tree replacements
    std::vector<BYTE> text;
    for (int i = 0; i < 600; ++i)
        for (char c : std::string("line ") + std::to_string(i * 37 % 101) + "\r\n")
            text.push_back(static_cast<BYTE>(c));
    inputs.push_back(text);
    for (const auto& in : inputs) {
        int r = 0;
        const auto packed = EncodeAll(in, &r);
        ASSERT_EQ(r, 0) << in.size();
        // Each input must pack to more than 8 bytes fewer than its own size.
        EXPECT_LT(packed.size(), in.size() - 8);
        std::vector<BYTE> back;
        ASSERT_EQ(DecodeAll(packed, static_cast<DWORD>(in.size()), back), 0);
        EXPECT_EQ(back, in) << in.size();
    }
}

// The 6000 noise bytes must leave no window or match state behind that would change the next
// encoding, which is compared with a fresh codec's output.
TEST(Lzss, EncodeDoesNotDependOnEarlierCalls) {
    auto codec = std::make_unique<CLzssCodec>();
    const auto first = Pattern(6000, 3, 256); // fills the whole window with noise
    BYTE* out = nullptr;
    DWORD size = 0;
    codec->Encode(first.data(), &out, 6000, &size, true);
    delete[] out;
    const std::vector<BYTE> zeros(100, 0);
    ASSERT_EQ(codec->Encode(zeros.data(), &out, 100, &size, true), 0);
    const std::vector<BYTE> again(out, out + size);
    delete[] out;
    EXPECT_EQ(again, EncodeAll(zeros));
}

TEST(Lzss, EncodeMeasuresOrWritesIntoACallerBuffer) {
    const std::vector<BYTE> in(300, 'q');
    const auto expected = EncodeAll(in);
    auto codec = std::make_unique<CLzssCodec>();
    DWORD size = 0;
    BYTE* none = nullptr;
    // With false and a null out pointer, Encode only reports the packed size.
    ASSERT_EQ(codec->Encode(in.data(), &none, 300, &size, false), 0);
    EXPECT_EQ(size, expected.size());
    // 292 bytes of room, 8 fewer than the input, is plenty, because 300 repeated bytes pack into
    // far fewer.
    std::vector<BYTE> room(292, 0);
    BYTE* p = room.data();
    ASSERT_EQ(codec->Encode(in.data(), &p, 300, &size, false), 0);
    EXPECT_EQ(std::vector<BYTE>(room.begin(), room.begin() + size), expected);
}

TEST(Lzss, HolderForms) {
    using Tamberlo::DTL::CIndexOutOfBoundsException;
    using Tamberlo::DTL::CRefPtr;
    auto codec = std::make_unique<CLzssCodec>();
    const BYTE stream[] = {0x01, 0x61, 0xEE, 0xF2};

    CRefPtr<BYTE> fresh;
    // An empty holder gets a new array of exactly n elements.
    ASSERT_EQ(codec->DecodeToArray(stream, 4, fresh, 6), 0);
    EXPECT_EQ(fresh.GetElementCount(), 6u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(fresh.Get()), 6), "aaaaaa");

    CRefPtr<BYTE> failed;
    EXPECT_EQ(codec->DecodeToArray(stream, 3, failed, 6), 2);
    EXPECT_TRUE(failed.IsNull());

    // Writing into a held array at its index, within its room.
    CRefPtr<BYTE> held;
    held.AllocArray(10);
    held.SetIndex(3);
    ASSERT_EQ(codec->DecodeToArray(stream, 4, held, 6), 0);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(held.GetPointer()) + 3, 6), "aaaaaa");
    // From index 3 a 10-element array has 7 bytes of room, so asking for 8 returns 3.
    EXPECT_EQ(codec->DecodeToArray(stream, 4, held, 8), 3); // only 7 bytes of room
    held.SetIndex(10);
    // Index 10 equals the element count, so even one byte is out of bounds and throws rather than
    // returning 3.
    EXPECT_THROW(codec->DecodeToArray(stream, 4, held, 1), CIndexOutOfBoundsException);

    const std::vector<BYTE> in(100, 'z');
    CRefPtr<BYTE> packed;
    DWORD size = 0;
    ASSERT_EQ(codec->EncodeToArray(in.data(), packed, 100, size), 0);
    EXPECT_EQ(packed.GetElementCount(), size);
    EXPECT_EQ(std::vector<BYTE>(packed.Get(), packed.Get() + size), EncodeAll(in));

    CRefPtr<BYTE> tooSmall;
    tooSmall.AllocArray(2);
    // A held 2-element array cannot take the encoding, so Encode answers 1.
    EXPECT_EQ(codec->EncodeToArray(in.data(), tooSmall, 100, size), 1);
    CRefPtr<BYTE> refused;
    EXPECT_EQ(codec->EncodeToArray(in.data(), refused, 16, size), 1);
    EXPECT_TRUE(refused.IsNull());
}

namespace {

// The decoder as a 4096-byte ring that starts zeroed, one byte at a time.
int RingDecode(const std::vector<BYTE>& src, DWORD n, std::vector<BYTE>& out) {
    // Each reference is copied one byte at a time through the ring, so a match closer than its
    // length repeats bytes it has just written.
    std::vector<BYTE> ring(4096, 0);
    out.clear();
    std::size_t in = 0;
    int r = 4096 - 18;
    while (in < src.size()) {
        const unsigned flags = src[in++];
        for (int bit = 0; bit < 8; ++bit) {
            if (flags & (1u << bit)) {
                // A literal with no byte left means the stream ran out, the same 2 the codec
                // returns.
                if (in >= src.size()) return 2;
                out.push_back(src[in++]);
                ring[r] = out.back();
                r = (r + 1) & 4095;
            } else {
                if (src.size() - in < 2) return 2;
                // The low byte gives position bits 0 to 7, and the high nibble of the second byte
                // gives bits 8 to 11.
                const int position = src[in] | ((src[in + 1] & 0xF0) << 4);
                const int length = (src[in + 1] & 0x0F) + 3;
                in += 2;
                for (int k = 0; k < length; ++k) {
                    out.push_back(ring[(position + k) & 4095]);
                    ring[r] = out.back();
                    r = (r + 1) & 4095;
                }
            }
            // Checked after each whole item, then trimmed to n, so the result equals a decoder
            // that stops inside an item.
            if (out.size() >= n) {
                out.resize(n);
                return 0;
            }
        }
    }
    // The stream ended before n bytes came out.
    return 2;
}

// A stream of codes whose matches reach 1 to 4096 bytes back, many of them short distances
// that overlap their own output, some before the first byte (the zeroed window).
std::vector<BYTE> MixedCodes(std::size_t codes, unsigned seed) {
    // Builds only a stream and never decodes it. It tracks the write position r so each reference
    // can point a chosen distance back, and every flag byte covers 8 items.
    std::mt19937 rng(seed);
    std::vector<BYTE> s;
    int r = 4096 - 18;
    for (std::size_t c = 0; c < codes; c += 8) {
        const std::size_t flagAt = s.size();
        s.push_back(0);
        for (int bit = 0; bit < 8; ++bit) {
            // About one item in three is a literal.
            if (rng() % 3 == 0) {
                s[flagAt] |= BYTE(1u << bit);
                s.push_back(BYTE(rng()));
                r = (r + 1) & 4095;
                continue;
            }
            static const int kNear[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 18, 19, 40};
            // Half of the references use short distances from kNear, many of them shorter than the
            // 3 to 18 byte length so they overlap, and the other half reach up to 4096 back.
            // Because r starts at 4078, early far references land in the zeroed window.
            const int distance = rng() % 2 ? kNear[rng() % 13] : int(rng() % 4096) + 1;
            const int position = (r - distance) & 4095;
            const int length = int(rng() % 16) + 3;
            s.push_back(BYTE(position));
            // For example, position 0xABC with length 5 encodes as 0xBC, then 0xA0 | 2.
            s.push_back(BYTE(((position >> 4) & 0xF0) | (length - 3)));
            r = (r + length) & 4095;
        }
    }
    return s;
}

} // namespace

TEST(Lzss, DecodeEqualsTheRingWindowOnEveryKindOfMatch) {
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const auto stream = MixedCodes(seed * 700, seed);
        std::vector<BYTE> full;
        // n = ~0 is never reached, so the reference decoder returns 2 after producing the stream's
        // full output.
        ASSERT_EQ(RingDecode(stream, ~DWORD(0), full), 2);
        const DWORD total = static_cast<DWORD>(full.size());
        // The whole output, ends inside a match or a group, and one byte more than there is.
        for (DWORD n :
             {total, total - 1, total - 17, total / 2 + 1, DWORD(1), DWORD(200), total + 1}) {
            std::vector<BYTE> want, got;
            const int wantResult = RingDecode(stream, n, want);
            const int result = DecodeAll(stream, n, got);
            ASSERT_EQ(result, wantResult) << "seed " << seed << " n " << n;
            if (result == 0) {
                ASSERT_EQ(got, want) << "seed " << seed << " n " << n;
            }
        }
        // Cut streams run out and say so.
        for (std::size_t cut : {std::size_t(1), stream.size() / 3, stream.size() - 1}) {
            std::vector<BYTE> part(stream.begin(), stream.begin() + std::ptrdiff_t(cut)), got;
            // A stream cut short cannot yield `total` bytes, so the codec must report 2.
            EXPECT_EQ(DecodeAll(part, total, got), 2) << "seed " << seed << " cut " << cut;
        }
    }
}

TEST(Lzss, DecodeWritesNothingPastN) {
    const auto stream = MixedCodes(4000, 9);
    std::vector<BYTE> full;
    RingDecode(stream, ~DWORD(0), full);
    for (DWORD n : {DWORD(100), DWORD(1000), DWORD(full.size() - 3)}) {
        // Sixty-four 0xCD guard bytes after n must come through unchanged.
        std::vector<BYTE> buf(n + 64, 0xCD);
        BYTE* p = buf.data();
        auto codec = std::make_unique<CLzssCodec>();
        ASSERT_EQ(codec->Decode(stream.data(), DWORD(stream.size()), &p, n, false), 0);
        EXPECT_TRUE(std::equal(buf.begin(), buf.begin() + n, full.begin())) << n;
        EXPECT_EQ(std::vector<BYTE>(buf.begin() + n, buf.end()), std::vector<BYTE>(64, 0xCD)) << n;
    }
}
