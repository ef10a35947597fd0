// The accelerated row kernels against the portable per-pixel operations: every level the
// processor has, all 256 rates, every alignment and widths 1 to 33.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "engine/blit/simd/RowKernels.h"
#include "engine/graphics/BlendTable.h"
#include "engine/graphics/PixelWeighted.h"

using namespace Tamberlo;

namespace {

// Widths run one past 32 pixels, so every wider kernel sees full blocks plus a leftover tail.
constexpr int kMaxWidth = 33;
// Buffers hold 97 pixels (388 bytes). The furthest span, at offset 31 with 33 pixels, ends at byte
// 163, so reads and writes always stay inside.
constexpr int kSlack = 64;

// Source and destination rows with edge values mixed in: colours equal to the destination's
// (with another X byte), alpha 0 and 255, channels 0 and 255.
struct Rows {
    std::vector<BYTE> src, dst;
};

Rows MakeRows(std::mt19937& rng) {
    Rows r;
    r.src.resize((kMaxWidth + kSlack) * 4);
    r.dst.resize((kMaxWidth + kSlack) * 4);
    for (auto& b : r.src) b = BYTE(rng());
    for (auto& b : r.dst) b = BYTE(rng());
    for (std::size_t i = 0; i + 4 <= r.src.size(); i += 4) {
        // One pixel in eight of each kind: 0 copies the destination's colour but keeps its own top
        // byte, 1 and 2 force alpha 0 and 255, and 3 and 4 set opposite channel extremes. Cases
        // 5–7 leave the random bytes.
        switch (rng() % 8) {
        case 0: // same colour, other top byte
            std::memcpy(&r.src[i], &r.dst[i], 3);
            break;
        case 1:
            r.src[i + 3] = 0;
            break;
        case 2:
            r.src[i + 3] = 255;
            break;
        case 3:
            std::memset(&r.src[i], 0xFF, 3);
            std::memset(&r.dst[i], 0x00, 3);
            break;
        case 4:
            std::memset(&r.src[i], 0x00, 3);
            std::memset(&r.dst[i], 0xFF, 3);
            break;
        default:
            break;
        }
    }
    return r;
}

// GetRowKernels returns null for a level this processor cannot run, so the list holds only
// runnable accelerated levels and never the portable one.
std::vector<const SRowKernels*> AcceleratedLevels() {
    std::vector<const SRowKernels*> out;
    for (ERowKernelLevel level :
         {ERowKernelLevel::SSE2, ERowKernelLevel::AVX2, ERowKernelLevel::AVX512})
        if (const SRowKernels* k = GetRowKernels(level)) out.push_back(k);
    return out;
}

// Runs one kernel call against the portable one on copies of the rows, with the destination
// placed at byte offset dOff and the source at sOff; the bytes around the written span must
// stay as they were.
template <class Call>
void ExpectSameAsPortable(const Rows& rows, int width, int sOff, int dOff, Call call,
                          const char* what, int param) {
    // The portable result is computed once. Each level then starts from a fresh copy of the whole
    // destination, so the whole-buffer compare catches any byte written outside the width pixels
    // at dOff.
    const SRowKernels* portable = GetRowKernels(ERowKernelLevel::Portable);
    std::vector<BYTE> want = rows.dst;
    call(*portable, rows.src.data() + sOff, want.data() + dOff, std::size_t(width));
    for (const SRowKernels* k : AcceleratedLevels()) {
        std::vector<BYTE> got = rows.dst;
        call(*k, rows.src.data() + sOff, got.data() + dOff, std::size_t(width));
        // ASSERT here returns only from this helper, so the calling loop continues with its next
        // width.
        ASSERT_EQ(want, got) << what << " param " << param << " width " << width << " offsets "
                             << sOff << "/" << dOff;
    }
}

} // namespace

TEST(RowKernels, PortableLevelAlwaysExistsAndBestIsAvailable) {
    // The portable table must always exist, and the argument-free overload must return the very
    // table of the best level.
    EXPECT_NE(GetRowKernels(ERowKernelLevel::Portable), nullptr);
    EXPECT_NE(GetRowKernels(GetBestRowKernelLevel()), nullptr);
    EXPECT_EQ(&GetRowKernels(), GetRowKernels(GetBestRowKernelLevel()));
}

TEST(RowKernels, PortableBlendIsThePixelOperation) {
    // Blend tables are built before any blending, and every blend test below does this first.
    EnsureBlendTables();
    std::mt19937 rng(7);
    const Rows rows = MakeRows(rng);
    for (int rate : {0, 1, 128, 255}) {
        std::vector<BYTE> got = rows.dst, want = rows.dst;
        // Twenty pixels are blended by the row form, then by the per-pixel operation that treats
        // source as ARGB and destination as XRGB.
        GetRowKernels(ERowKernelLevel::Portable)
            ->blendAlpha(rows.src.data(), got.data(), 20, BYTE(rate));
        for (int i = 0; i < 20; ++i)
            PixBlend_ARGB8888_XRGB8888(*reinterpret_cast<Pixel_XRGB8888*>(&want[i * 4]),
                                       *reinterpret_cast<const Pixel_ARGB8888*>(&rows.src[i * 4]),
                                       BYTE(rate));
        EXPECT_EQ(want, got) << rate;
    }
}

TEST(RowKernels, BlendRateMatchesPortableForEveryRateWidthAndAlignment) {
    EnsureBlendTables();
    std::mt19937 rng(1);
    // Fresh rows for each rate; the fixed seed makes all 256 sets repeat between runs.
    for (int rate = 0; rate < 256; ++rate) {
        const Rows rows = MakeRows(rng);
        for (int width = 1; width <= kMaxWidth; ++width) {
            // Offsets vary with rate and width over 0–31 bytes, mostly not pixel-aligned. For
            // example, rate 1 and width 2 give dOff = 35 % 32 = 3 and sOff = 17 % 32 = 17.
            const int dOff = (rate * 33 + width) % 32, sOff = (rate * 7 + width * 5) % 32;
            ExpectSameAsPortable(
                rows, width, sOff, dOff,
                [rate](const SRowKernels& k, const BYTE* s, BYTE* d, std::size_t n) {
                    k.blendRate(s, d, n, BYTE(rate));
                },
                "blendRate", rate);
        }
    }
}

TEST(RowKernels, BlendAlphaMatchesPortableForEveryRateWidthAndAlignment) {
    EnsureBlendTables();
    std::mt19937 rng(2);
    for (int rate = 0; rate < 256; ++rate) {
        const Rows rows = MakeRows(rng);
        for (int width = 1; width <= kMaxWidth; ++width) {
            // A different source formula from blendRate, so the two tests pair offsets
            // differently. For example, rate 2 and width 1 give dOff = 3 and sOff = 25.
            const int dOff = (rate * 33 + width) % 32, sOff = (rate * 11 + width * 3) % 32;
            ExpectSameAsPortable(
                rows, width, sOff, dOff,
                [rate](const SRowKernels& k, const BYTE* s, BYTE* d, std::size_t n) {
                    k.blendAlpha(s, d, n, BYTE(rate));
                },
                "blendAlpha", rate);
        }
    }
}

TEST(RowKernels, BlendsMatchPortableAtEveryAlignmentPair) {
    EnsureBlendTables();
    std::mt19937 rng(3);
    const Rows rows = MakeRows(rng);
    // Eight rates across all 1024 offset pairs. The width cycles through 1–33; for example, rate
    // 0, sOff 31 and dOff 2 give 1 + 33 % 33 = 1.
    for (int rate : {0, 1, 15, 16, 127, 128, 254, 255})
        for (int sOff = 0; sOff < 32; ++sOff)
            for (int dOff = 0; dOff < 32; ++dOff) {
                const int width = 1 + (sOff + dOff + rate) % kMaxWidth;
                ExpectSameAsPortable(
                    rows, width, sOff, dOff,
                    [rate](const SRowKernels& k, const BYTE* s, BYTE* d, std::size_t n) {
                        k.blendRate(s, d, n, BYTE(rate));
                        // Both kernels run on the same destination, so the compared bytes are the
                        // result of the two steps in turn.
                        k.blendAlpha(s, d, n, BYTE(rate));
                    },
                    "blends", rate);
            }
}

// Runs of transparent and of opaque source pixels take shortcuts in the accelerated forms;
// runs of every length at every offset, for every rate.
TEST(RowKernels, AlphaRunsMatchPortableForEveryRate) {
    EnsureBlendTables();
    std::mt19937 rng(5);
    for (int rate = 0; rate < 256; ++rate) {
        Rows rows = MakeRows(rng);
        // Runs of 1 to 12 pixels get alpha 0 (kind 0) or 255 (kind 1); kind 2 leaves MakeRows'
        // alpha. The inner bound stops a run at the buffer's end.
        for (std::size_t i = 0; i + 4 <= rows.src.size();) {
            const std::size_t run = 1 + rng() % 12;
            const unsigned kind = rng() % 3;
            for (std::size_t k = 0; k < run && i + 4 <= rows.src.size(); ++k, i += 4)
                if (kind < 2) rows.src[i + 3] = kind == 0 ? 0 : 255;
        }
        // Widths sit on and either side of 4, 8, 16 and 32 pixels.
        for (int width : {1, 3, 4, 7, 8, 9, 15, 16, 17, 31, 32, 33}) {
            const int dOff = (rate + width) % 32, sOff = (rate * 5 + width) % 32;
            ExpectSameAsPortable(
                rows, width, sOff, dOff,
                [rate](const SRowKernels& k, const BYTE* s, BYTE* d, std::size_t n) {
                    k.blendAlpha(s, d, n, BYTE(rate));
                },
                "blendAlpha runs", rate);
        }
    }
}

// The exact arithmetic that the divide-by-256 shortcut gets wrong: rate 255 copies, rate 0
// keeps the colour, and a colour blended onto itself stays.
TEST(RowKernels, BlendEndRatesAreExact) {
    EnsureBlendTables();
    for (const SRowKernels* k :
         {GetRowKernels(ERowKernelLevel::Portable), GetRowKernels(ERowKernelLevel::SSE2),
          GetRowKernels(ERowKernelLevel::AVX2), GetRowKernels(ERowKernelLevel::AVX512)}) {
        // The list names every level, so unavailable ones come back null and are skipped.
        if (!k) continue;
        std::vector<DWORD> src(16), dst(16);
        for (int i = 0; i < 16; ++i) {
            // The source alpha is 0xAA and the destination's 0x55. The colour terms stay within 24
            // bits, so they never carry into the top byte: at i = 15, 15×0x0F1F2F + 0x010101 =
            // 0xE3D4C2.
            src[i] = 0xAA000000u | DWORD(i * 0x0F1F2F + 0x010101);
            dst[i] = 0x55FFFFFFu - DWORD(i * 0x0A0B0C);
        }
        std::vector<DWORD> d = dst;
        k->blendRate(reinterpret_cast<const BYTE*>(src.data()), reinterpret_cast<BYTE*>(d.data()),
                     16, 255);
        // Rate 255 must give exactly the source colour, with the top byte written as 0.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], src[i] & 0xFFFFFF) << i;
        d = dst;
        k->blendRate(reinterpret_cast<const BYTE*>(src.data()), reinterpret_cast<BYTE*>(d.data()),
                     16, 0);
        // Rate 0 must leave exactly the destination colour, again with the top byte 0.
        for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], dst[i] & 0xFFFFFF) << i;
        d = dst;
        k->blendRate(reinterpret_cast<const BYTE*>(dst.data()), reinterpret_cast<BYTE*>(d.data()),
                     16, 100);
        // The source here is the destination's own pixels, and the whole result must equal dst.
        EXPECT_EQ(d, dst);
        // Alpha 255 copies the colour, alpha 0 keeps it; either way X becomes 0.
        std::vector<DWORD> a = src;
        // Even pixels get alpha 0 and odd pixels alpha 255.
        for (int i = 0; i < 16; ++i) a[i] = (a[i] & 0xFFFFFF) | (i % 2 ? 0xFF000000u : 0);
        d = dst;
        k->blendAlpha(reinterpret_cast<const BYTE*>(a.data()), reinterpret_cast<BYTE*>(d.data()),
                      16, 255);
        for (int i = 0; i < 16; ++i) EXPECT_EQ(d[i], (i % 2 ? a[i] : dst[i]) & 0xFFFFFF) << i;
    }
}

struct CopyCase {
    // From the cases below: bits selected by keyMask are compared with key; a pixel that is copied
    // is ANDed with andMask and ORed with orMask.
    DWORD keyMask, key, andMask, orMask;
};

TEST(RowKernels, CopiesMatchPortableForEveryWidthAndAlignment) {
    std::mt19937 rng(4);
    const CopyCase cases[] = {
        {0xFFFFFFFFu, 0x00FF00FFu, 0xFFFFFFFFu, 0},           // XRGB onto XRGB
        {0x00FFFFFFu, 0x00123456u, 0x00FFFFFFu, 0},           // ARGB onto XRGB
        {0x00FFFFFFu, 0x00123456u, 0xFFFFFFFFu, 0},           // ARGB onto ARGB
        {0xFFFFFFFFu, 0x00000000u, 0x00FFFFFFu, 0xFF000000u}, // XRGB onto ARGB
    };
    for (const CopyCase& c : cases) {
        Rows rows = MakeRows(rng);
        // Plant keys at random places, and near-keys that differ only in masked-out bits.
        for (std::size_t i = 0; i + 4 <= rows.src.size(); i += 4) {
            const unsigned pick = rng() % 4;
            DWORD v;
            std::memcpy(&v, &rows.src[i], 4);
            // pick 0 plants a key whose masked-out bits stay random. pick 1 flips bit 24, for
            // example 0x00FF00FF → 0x01FF00FF, which matches under mask 0x00FFFFFF but not under
            // 0xFFFFFFFF.
            if (pick == 0) v = c.key | (v & ~c.keyMask);
            if (pick == 1) v = c.key ^ 0x01000000u;
            std::memcpy(&rows.src[i], &v, 4);
        }
        for (int width = 1; width <= kMaxWidth; ++width)
            for (int off = 0; off < 32; ++off) {
                // The source offset follows the destination offset: off 1 with width 2 gives sOff
                // 9.
                const int sOff = (off * 7 + width) % 32;
                ExpectSameAsPortable(
                    rows, width, sOff, off,
                    [&c](const SRowKernels& k, const BYTE* s, BYTE* d, std::size_t n) {
                        k.copy(s, d, n, c.andMask, c.orMask);
                    },
                    "copy", int(c.andMask));
                ExpectSameAsPortable(
                    rows, width, sOff, off,
                    [&c](const SRowKernels& k, const BYTE* s, BYTE* d, std::size_t n) {
                        k.copyKey(s, d, n, c.keyMask, c.key, c.andMask, c.orMask);
                    },
                    "copyKey", int(c.key));
            }
    }
}

TEST(RowKernels, KeyedCopyLeavesKeyPixelsAndConvertsOthers) {
    for (const SRowKernels* k :
         {GetRowKernels(ERowKernelLevel::Portable), GetRowKernels(ERowKernelLevel::SSE2),
          GetRowKernels(ERowKernelLevel::AVX2), GetRowKernels(ERowKernelLevel::AVX512)}) {
        if (!k) continue;
        std::vector<DWORD> src(19), dst(19, 0xDEADBEEFu);
        // Every third pixel has colour 0x00FF00, equal to the key, so the 0xDEADBEEF fill must
        // stay there. The others carry the key plus i, so they differ from it and are copied with
        // the top byte cleared; i = 1 gives 0x0000FF01. Nineteen pixels leave a tail past 16.
        for (int i = 0; i < 19; ++i) src[i] = i % 3 ? 0x7F00FF00u + DWORD(i) : 0x5500FF00u;
        k->copyKey(reinterpret_cast<const BYTE*>(src.data()), reinterpret_cast<BYTE*>(dst.data()),
                   19, 0x00FFFFFFu, 0x0000FF00u, 0x00FFFFFFu, 0);
        for (int i = 0; i < 19; ++i)
            EXPECT_EQ(dst[i], i % 3 ? (src[i] & 0xFFFFFF) : 0xDEADBEEFu) << i;
    }
}

// The rectangle forms against the portable row form applied row by row, at every level: rows
// with a gap between them (padding must stay as it was), rows that follow each other without
// one (which whole copies move as one block), and a single row.
TEST(RowKernels, RectanglesMatchThePortableRowsAtEveryLevel) {
    EnsureBlendTables();
    // Pairs each kernel's row form with its rectangle form. The generic lambdas below convert into
    // these fixed signatures.
    struct Kernel {
        const char* name;
        std::function<void(const SRowKernels&, const BYTE*, BYTE*, std::size_t)> row;
        std::function<void(const SRowKernels&, const BYTE*, std::ptrdiff_t, BYTE*, std::ptrdiff_t,
                           std::size_t, std::size_t)>
            rect;
    };
    const Kernel kernels[] = {
        {"copy whole", [](auto& k, auto s, auto d, auto n) { k.copy(s, d, n, 0xFFFFFFFF, 0); },
         [](auto& k, auto s, auto sp, auto d, auto dp, auto n, auto m) {
             k.copyRect(s, sp, d, dp, n, m, 0xFFFFFFFF, 0);
         }},
        {"copy set top",
         [](auto& k, auto s, auto d, auto n) { k.copy(s, d, n, 0x00FFFFFF, 0xFF000000); },
         [](auto& k, auto s, auto sp, auto d, auto dp, auto n, auto m) {
             k.copyRect(s, sp, d, dp, n, m, 0x00FFFFFF, 0xFF000000);
         }},
        {"copy key",
         [](auto& k, auto s, auto d, auto n) {
             k.copyKey(s, d, n, 0x00FFFFFF, 0x00000000, 0x00FFFFFF, 0);
         },
         [](auto& k, auto s, auto sp, auto d, auto dp, auto n, auto m) {
             k.copyKeyRect(s, sp, d, dp, n, m, 0x00FFFFFF, 0x00000000, 0x00FFFFFF, 0);
         }},
        {"blend rate", [](auto& k, auto s, auto d, auto n) { k.blendRate(s, d, n, 77); },
         [](auto& k, auto s, auto sp, auto d, auto dp, auto n, auto m) {
             k.blendRateRect(s, sp, d, dp, n, m, 77);
         }},
        {"blend alpha", [](auto& k, auto s, auto d, auto n) { k.blendAlpha(s, d, n, 255); },
         [](auto& k, auto s, auto sp, auto d, auto dp, auto n, auto m) {
             k.blendAlphaRect(s, sp, d, dp, n, m, 255);
         }},
        {"blend alpha rate", [](auto& k, auto s, auto d, auto n) { k.blendAlpha(s, d, n, 200); },
         [](auto& k, auto s, auto sp, auto d, auto dp, auto n, auto m) {
             k.blendAlphaRect(s, sp, d, dp, n, m, 200);
         }},
    };
    std::vector<const SRowKernels*> levels = AcceleratedLevels();
    // The portable rectangle forms are checked too, against the portable row forms.
    levels.push_back(GetRowKernels(ERowKernelLevel::Portable));
    const SRowKernels& portable = *GetRowKernels(ERowKernelLevel::Portable);
    std::mt19937 rng(6);
    for (const Kernel& kernel : kernels)
        for (std::size_t n : {1, 3, 8, 13, 16, 33, 70})
            for (std::size_t m : {1, 2, 5})
                for (std::ptrdiff_t gap : {0, 4, 12}) {
                    // Both sides share one pitch. A gap of 0 packs rows end to end; for example, n
                    // = 3 with gap 4 gives pitch 16, leaving 4 untouched bytes per row.
                    const std::ptrdiff_t pitch = std::ptrdiff_t(n) * 4 + gap;
                    // Three spare bytes allow the source at +3 and the destination at +1, so
                    // neither start is pixel-aligned.
                    std::vector<BYTE> src(std::size_t(pitch) * m + 3), dst(src.size());
                    for (auto& b : src) b = BYTE(rng());
                    for (auto& b : dst) b = BYTE(rng());
                    for (std::size_t i = 0; i + 4 <= src.size(); i += 4)
                        if (rng() % 4 == 0) std::memset(&src[i], 0, 3); // keys
                    std::vector<BYTE> want = dst;
                    // The reference writes only the row spans, so gap bytes and the tail stay as
                    // in dst and the rectangle form must leave them too.
                    for (std::size_t y = 0; y < m; ++y)
                        kernel.row(portable, src.data() + 3 + y * pitch,
                                   want.data() + 1 + y * pitch, n);
                    for (const SRowKernels* k : levels) {
                        std::vector<BYTE> got = dst;
                        kernel.rect(*k, src.data() + 3, pitch, got.data() + 1, pitch, n, m);
                        ASSERT_EQ(want, got)
                            << kernel.name << " " << n << " x " << m << " gap " << gap;
                    }
                }
}

// Gathering the sampled pixels of a stretched row: any byte offsets, repeated and falling, at
// every level.
TEST(RowKernels, GatherMatchesPortableAtEveryLevel) {
    std::mt19937 rng(8);
    std::vector<BYTE> row(301);
    for (auto& b : row) b = BYTE(rng());
    const SRowKernels& portable = *GetRowKernels(ERowKernelLevel::Portable);
    std::vector<const SRowKernels*> levels = AcceleratedLevels();
    for (std::size_t n : {1, 2, 4, 7, 8, 9, 15, 16, 17, 33, 70}) {
        std::vector<std::int32_t> columns(n);
        // Columns are byte offsets into the row, not pixel indices, so a 4-byte read at any offset
        // up to 297 fits in the 301 bytes. Repeats and falling order come from the random draw.
        for (auto& c : columns) c = std::int32_t(rng() % (row.size() - 3));
        // The 0xA5 fill and the start at +1 let the whole-buffer compare catch writes before or
        // after the n pixels.
        std::vector<BYTE> want(n * 4 + 8, 0xA5);
        portable.gather(row.data(), columns.data(), want.data() + 1, n);
        // The portable gather is checked first against plain copies of the addressed bytes.
        for (std::size_t i = 0; i < n; ++i)
            ASSERT_EQ(0, std::memcmp(want.data() + 1 + i * 4, row.data() + columns[i], 4));
        for (const SRowKernels* k : levels) {
            std::vector<BYTE> got(n * 4 + 8, 0xA5);
            k->gather(row.data(), columns.data(), got.data() + 1, n);
            ASSERT_EQ(want, got) << n;
        }
    }
}

// Halved and doubled rows: every pixel the rule samples, at every level, for rows in any order
// and repeated; each source row exactly as long as the rule reads (the last one ends the
// buffer, so a read past it shows under AddressSanitizer); nothing written between the rows
// or past the last.
TEST(RowKernels, HalvedAndDoubledRowsMatchPortableAtEveryLevel) {
    std::mt19937 rng(9);
    const SRowKernels& portable = *GetRowKernels(ERowKernelLevel::Portable);
    std::vector<const SRowKernels*> levels = AcceleratedLevels();
    levels.push_back(&portable);
    for (std::size_t n = 1; n <= 40; ++n)
        for (int doubled = 0; doubled < 2; ++doubled) {
            // Source pixels each row reads. Doubling n = 5 samples columns 0,0,1,1,2, so 3 are
            // read; halving n = 5 samples 0,2,4,6,8, so 9 are read.
            const std::size_t read = doubled ? (n - 1) / 2 + 1 : 2 * n - 1;
            const std::ptrdiff_t rowBytes = std::ptrdiff_t(read * 4);
            // Three rows of read pixels plus one leading byte. With s one byte in, the third row
            // ends exactly at the buffer's end.
            std::vector<BYTE> src(3 * read * 4 + 1);
            for (auto& b : src) b = BYTE(rng());
            const BYTE* s = src.data() + 1; // unaligned
            // Byte offsets of the four source rows: the third, the first, then the second twice.
            const std::ptrdiff_t rows[] = {2 * rowBytes, 0, rowBytes, rowBytes};
            // The output pitch is one pixel longer than a row, so the 4 bytes between rows must
            // stay 0xA5.
            const std::ptrdiff_t outPitch = std::ptrdiff_t(n * 4 + 4);
            std::vector<BYTE> want(4 * std::size_t(outPitch) + 1, 0xA5);
            for (std::size_t r = 0; r < 4; ++r)
                for (std::size_t i = 0; i < n; ++i)
                    std::memcpy(want.data() + 1 + r * outPitch + i * 4,
                                s + rows[r] + (doubled ? i / 2 : 2 * i) * 4, 4);
            for (const SRowKernels* k : levels) {
                std::vector<BYTE> got(want.size(), 0xA5);
                (doubled ? k->gatherDouble : k->gatherHalve)(s, rows, 4, got.data() + 1, outPitch,
                                                             n);
                ASSERT_EQ(want, got) << n << (doubled ? " doubled" : " halved");
            }
        }
}
