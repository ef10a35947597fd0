// The one row loop of the software blitter: every row body is this loop over a pixel
// operation fixed for its kind and pair of pixel types.
//
// An operation is a small value with
//   static constexpr int kSrcBytes, kDstBytes;   bytes per source and destination pixel
//   void operator()(const BYTE* src, BYTE* dst) const;   one destination pixel
// and optionally
//   static constexpr bool kRowMove = true;   the operation copies the whole pixel unchanged,
//                                            so a 1:1 row may be moved as one byte block;
//   void RowSpan(const BYTE* src, BYTE* dst, LONG n) const;   a whole 1:1 row at once;
//   void RowRect(const BYTE* src, std::ptrdiff_t srcPitch, BYTE* dst, std::ptrdiff_t dstPitch,
//                LONG n, LONG m) const;   a whole 1:1 rectangle of m rows at once;
//   void Gather(const BYTE* row, const std::int32_t* columns, BYTE* out, LONG n) const;
//                                  the pixels at the byte offsets columns of row, into out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "engine/blit/simd/RowKernels.h"
#include "engine/graphics/Blt.h"
#include "engine/graphics/BltClip.h"
#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

namespace RowLoopDetail {

template <class Op>
concept RowMove = requires {
    requires Op::kRowMove;
};

template <class Op>
concept RowSpan = requires(const Op& op, const BYTE* s, BYTE* d, LONG n) {
    op.RowSpan(s, d, n);
};

template <class Op>
concept Gather = requires(const Op& op, const BYTE* s, const std::int32_t* c, BYTE* d, LONG n) {
    op.Gather(s, c, d, n);
};

template <class Op>
concept RowRect = requires(const Op& op, const BYTE* s, BYTE* d, std::ptrdiff_t p, LONG n) {
    op.RowRect(s, p, d, p, n, n);
};

// Eight consecutive pixels, written out without a loop test between them.
template <class Op, std::size_t... I>
inline void Group(const Op& op, const BYTE* s, BYTE* d, std::index_sequence<I...>) {
    (op(s + I * Op::kSrcBytes, d + I * Op::kDstBytes), ...);
}

// The byte offsets of count sampled source columns, the horizontal accumulator ex and the
// offset at stepped exactly as the row loop steps them.
inline void StepColumns(const BltClip& c, std::ptrdiff_t sb, std::ptrdiff_t xStep,
                        std::int32_t* columns, LONG count, LONG& ex, std::ptrdiff_t& at) {
    for (LONG i = 0; i < count; ++i) {
        ex += c.xRemainder;
        if (ex >= 0) {
            at += sb;
            ex -= c.xExtent;
        }
        columns[i] = std::int32_t(at);
        at += xStep;
    }
}

// Sampled columns of a stretched 32-bit row that follow a rule: every other pixel (a halved
// row), or every pixel twice, the first either paired (Double) or alone (DoubleFromOdd).
enum class EColumns { Other, Halve, Double, DoubleFromOdd };

template <std::ptrdiff_t Bytes> EColumns ClassifyColumns(const std::int32_t* columns, LONG n) {
    if constexpr (Bytes != 4) {
        return EColumns::Other;
    } else {
        const std::int32_t c0 = columns[0];
        const auto follows = [&](auto rule) {
            for (LONG i = 1; i < n; ++i)
                if (columns[i] != c0 + rule(i)) return false;
            return true;
        };
        if (follows([](LONG i) { return std::int32_t(8 * i); })) return EColumns::Halve;
        if (follows([](LONG i) { return std::int32_t(4 * (i / 2)); })) return EColumns::Double;
        if (follows([](LONG i) { return std::int32_t(4 * ((i + 1) / 2)); }))
            return EColumns::DoubleFromOdd;
        return EColumns::Other;
    }
}

// For each r < m, out + r * outPitch receives the n 32-bit pixels of the rule from the row at
// s + rows[r] (s the first sampled pixel), through the kernels; reads only sampled pixels.
inline void GatherRegular(const SRowKernels& k, EColumns form, const BYTE* s,
                          const std::ptrdiff_t* rows, LONG m, BYTE* out, std::ptrdiff_t outPitch,
                          LONG n) {
    if (form == EColumns::Halve) {
        k.gatherHalve(s, rows, std::size_t(m), out, outPitch, std::size_t(n));
        return;
    }
    if (form == EColumns::DoubleFromOdd) {
        for (LONG r = 0; r < m; ++r) std::memcpy(out + r * outPitch, s + rows[r], 4);
        s += 4;
        out += 4;
        --n;
    }
    k.gatherDouble(s, rows, std::size_t(m), out, outPitch, std::size_t(n));
}

} // namespace RowLoopDetail

// Walks the rectangles and steps of a filled clip record: one-to-one in groups of eight
// pixels plus the remainder, or stretched by the accumulators. Only the destination
// rectangle is written; source offsets are formed only for pixels that are read.
template <class Op>
void RunRowLoop(const BltClip& c, const BYTE* srcPixels, LONG srcPitch, BYTE* dstPixels,
                LONG dstPitch, const Op& op) {
    constexpr std::ptrdiff_t sb = Op::kSrcBytes;
    constexpr std::ptrdiff_t db = Op::kDstBytes;
    const std::ptrdiff_t sPitch = srcPitch;
    const std::ptrdiff_t dPitch = dstPitch;
    const LONG n = c.dst.right - c.dst.left;
    const LONG m = c.dst.bottom - c.dst.top;
    const BYTE* s = srcPixels + c.src.top * sPitch + c.src.left * sb;
    BYTE* d = dstPixels + c.dst.top * dPitch + c.dst.left * db;
    if (n <= 0 || m <= 0) return;

    if (c.sameSize) {
        if constexpr (RowLoopDetail::RowRect<Op>) {
            op.RowRect(s, sPitch, d, dPitch, n, m);
            return;
        }
        if constexpr (RowLoopDetail::RowMove<Op>) {
            // Rows that follow each other without a gap on both sides are one block.
            const std::ptrdiff_t rowBytes = std::ptrdiff_t(n) * db;
            if (sPitch == rowBytes && dPitch == rowBytes) {
                std::memmove(d, s, std::size_t(rowBytes) * std::size_t(m));
                return;
            }
        }
        for (LONG y = 0;; ++y) {
            if constexpr (RowLoopDetail::RowMove<Op>) {
                std::memmove(d, s, std::size_t(n) * db);
            } else if constexpr (RowLoopDetail::RowSpan<Op>) {
                op.RowSpan(s, d, n);
            } else {
                const BYTE* sp = s;
                BYTE* dp = d;
                for (LONG g = n >> 3; g > 0; --g, sp += 8 * sb, dp += 8 * db)
                    RowLoopDetail::Group(op, sp, dp, std::make_index_sequence<8>());
                for (LONG r = n & 7; r > 0; --r, sp += sb, dp += db) op(sp, dp);
            }
            if (y + 1 == m) break;
            s += sPitch;
            d += dPitch;
        }
        return;
    }

    // Stretched. Every row samples the same source columns, so their byte offsets from the
    // row's start are worked out once, for rows of up to kColumns pixels (wider rows work
    // them out chunk by chunk, row by row), with the accumulators exactly as the row loop
    // steps them.
    constexpr LONG kColumns = 1024;
    std::int32_t columns[kColumns];
    const std::ptrdiff_t xStep = std::ptrdiff_t(c.xStep) * sb;
    const std::ptrdiff_t yStep = std::ptrdiff_t(c.yStep) * sPitch;
    const bool oneChunk = n <= kColumns;
    bool columnsReady = false;
    // Operations with whole-row forms gather the sampled source pixels of a chunk into a
    // buffer and draw it as one 1:1 row; a row of one chunk that samples the same source row
    // as the row before reuses the gathered pixels, and a pure copy repeats the destination
    // row before. sampledRow is the source row that the previous destination row sampled.
    constexpr bool kGather = RowLoopDetail::RowSpan<Op> && !RowLoopDetail::RowMove<Op>;
    [[maybe_unused]] BYTE gathered[kGather ? kColumns * sb : 1];
    std::ptrdiff_t row = 0, sampledRow = 0;
    LONG ey = c.yError;
    // The rule the columns of a one-chunk row follow, once they are worked out.
    RowLoopDetail::EColumns form = RowLoopDetail::EColumns::Other;
    const SRowKernels& kernels = GetRowKernels();
    if constexpr (kGather && RowLoopDetail::RowRect<Op>) {
        // A small rectangle is gathered whole into the buffer and drawn by one kernel call.
        if (n <= kColumns && m <= kColumns / n) {
            LONG ex = c.xError;
            std::ptrdiff_t at = 0;
            RowLoopDetail::StepColumns(c, sb, xStep, columns, n, ex, at);
            form = RowLoopDetail::ClassifyColumns<sb>(columns, n);
            const std::size_t rowBytes = std::size_t(n) * sb;
            if (form != RowLoopDetail::EColumns::Other) {
                // The sampled rows' offsets, then every row gathered by one kernel call.
                std::ptrdiff_t rows[kColumns];
                for (LONG y = 0; y < m; ++y) {
                    ey += c.yRemainder;
                    if (ey >= 0) {
                        row += sPitch;
                        ey -= c.yExtent;
                    }
                    rows[y] = row;
                    row += yStep;
                }
                RowLoopDetail::GatherRegular(kernels, form, s + columns[0], rows, m, gathered,
                                             std::ptrdiff_t(rowBytes), n);
                op.RowRect(gathered, std::ptrdiff_t(rowBytes), d, dPitch, n, m);
                return;
            }
            BYTE* out = gathered;
            for (LONG y = 0; y < m; ++y, out += rowBytes) {
                ey += c.yRemainder;
                if (ey >= 0) {
                    row += sPitch;
                    ey -= c.yExtent;
                }
                if (y > 0 && row == sampledRow) {
                    std::memmove(out, out - rowBytes, rowBytes); // the row gathered before
                } else if constexpr (RowLoopDetail::Gather<Op>) {
                    op.Gather(s + row, columns, out, n);
                } else {
                    for (LONG i = 0; i < n; ++i)
                        std::memcpy(out + i * sb, s + row + columns[i], std::size_t(sb));
                }
                sampledRow = row;
                row += yStep;
            }
            op.RowRect(gathered, std::ptrdiff_t(rowBytes), d, dPitch, n, m);
            return;
        }
    }
    for (LONG y = 0; y < m; ++y, d += dPitch) {
        ey += c.yRemainder;
        if (ey >= 0) {
            row += sPitch;
            ey -= c.yExtent;
        }
        const bool sameRow = y > 0 && row == sampledRow;
        sampledRow = row;
        const BYTE* sr = s + row;
        row += yStep;
        if constexpr (RowLoopDetail::RowMove<Op>) {
            if (sameRow) {
                std::memcpy(d, d - dPitch, std::size_t(n) * db);
                continue;
            }
        } else if constexpr (kGather) {
            if (sameRow && oneChunk) {
                op.RowSpan(gathered, d, n);
                continue;
            }
        }
        LONG ex = c.xError;
        std::ptrdiff_t at = 0;
        BYTE* dp = d;
        for (LONG done = 0; done < n;) {
            const LONG count = n - done < kColumns ? n - done : kColumns;
            if (!columnsReady) {
                RowLoopDetail::StepColumns(c, sb, xStep, columns, count, ex, at);
                columnsReady = oneChunk;
                if constexpr (kGather) {
                    if (oneChunk) form = RowLoopDetail::ClassifyColumns<sb>(columns, count);
                }
            }
            if constexpr (RowLoopDetail::RowMove<Op>) {
                for (LONG i = 0; i < count; ++i)
                    std::memcpy(dp + i * db, sr + columns[i], std::size_t(sb));
            } else if constexpr (kGather) {
                if (form != RowLoopDetail::EColumns::Other) {
                    constexpr std::ptrdiff_t kHere = 0;
                    RowLoopDetail::GatherRegular(kernels, form, sr + columns[0], &kHere, 1,
                                                 gathered, 0, count);
                } else if constexpr (RowLoopDetail::Gather<Op>) {
                    op.Gather(sr, columns, gathered, count);
                } else {
                    for (LONG i = 0; i < count; ++i)
                        std::memcpy(gathered + i * sb, sr + columns[i], std::size_t(sb));
                }
                op.RowSpan(gathered, dp, count);
            } else {
                for (LONG i = 0; i < count; ++i) op(sr + columns[i], dp + i * db);
            }
            dp += count * db;
            done += count;
        }
    }
}

// A whole row body: clip, then walk. 1 when nothing is to be drawn, else 0.
template <class Op>
int BltRows(const CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info, const Op& op) {
    BltClip c;
    if (ClipBltRect(dst, src, info, &c) != 0) return 1;
    RunRowLoop(c, src->GetPixels(), src->GetPitch(), dst->GetPixels(), dst->GetPitch(), op);
    return 0;
}

} // namespace Tamberlo
