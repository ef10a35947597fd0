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
//                LONG n, LONG m) const;   a whole 1:1 rectangle of m rows at once.
#pragma once

#include <cstddef>
#include <cstring>
#include <utility>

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
concept RowRect = requires(const Op& op, const BYTE* s, BYTE* d, std::ptrdiff_t p, LONG n) {
    op.RowRect(s, p, d, p, n, n);
};

// Eight consecutive pixels, written out without a loop test between them.
template <class Op, std::size_t... I>
inline void Group(const Op& op, const BYTE* s, BYTE* d, std::index_sequence<I...>) {
    (op(s + I * Op::kSrcBytes, d + I * Op::kDstBytes), ...);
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

    // Stretched: source offsets relative to the first source pixel.
    const std::ptrdiff_t xStep = std::ptrdiff_t(c.xStep) * sb;
    const std::ptrdiff_t yStep = std::ptrdiff_t(c.yStep) * sPitch;
    std::ptrdiff_t row = 0;
    LONG ey = c.yError;
    // Operations with whole-row forms gather the sampled source pixels of a row into a small
    // buffer, in chunks, and draw each chunk as one 1:1 row; a row that fits in one chunk and
    // samples the same source row as the row before reuses the gathered pixels. gatheredRow is
    // the source row that the previous destination row sampled.
    constexpr LONG kChunk = 256;
    [[maybe_unused]] BYTE
        gathered[RowLoopDetail::RowSpan<Op> && !RowLoopDetail::RowMove<Op> ? kChunk * sb : 1];
    [[maybe_unused]] std::ptrdiff_t gatheredRow = 0;
    [[maybe_unused]] bool reusable = false;
    for (LONG y = 0; y < m; ++y, d += dPitch) {
        ey += c.yRemainder;
        if (ey >= 0) {
            row += sPitch;
            ey -= c.yExtent;
        }
        std::ptrdiff_t at = row;
        LONG ex = c.xError;
        BYTE* dp = d;
        if constexpr (RowLoopDetail::RowMove<Op>) {
            // A pure copy: a row that samples the same source row as the row before is that
            // row again.
            if (y > 0 && row == gatheredRow) {
                std::memcpy(d, d - dPitch, std::size_t(n) * db);
                row += yStep;
                continue;
            }
            for (LONG i = 0; i < n; ++i, dp += db) {
                ex += c.xRemainder;
                if (ex >= 0) {
                    at += sb;
                    ex -= c.xExtent;
                }
                std::memcpy(dp, s + at, std::size_t(sb));
                at += xStep;
            }
            gatheredRow = row;
        } else if constexpr (RowLoopDetail::RowSpan<Op>) {
            if (reusable && row == gatheredRow) {
                op.RowSpan(gathered, dp, n);
                row += yStep;
                continue;
            }
            for (LONG done = 0; done < n;) {
                const LONG count = n - done < kChunk ? n - done : kChunk;
                BYTE* g = gathered;
                for (LONG i = 0; i < count; ++i, g += sb) {
                    ex += c.xRemainder;
                    if (ex >= 0) {
                        at += sb;
                        ex -= c.xExtent;
                    }
                    std::memcpy(g, s + at, std::size_t(sb));
                    at += xStep;
                }
                op.RowSpan(gathered, dp, count);
                dp += count * db;
                done += count;
            }
            gatheredRow = row;
            reusable = n <= kChunk;
        } else {
            for (LONG i = 0; i < n; ++i, dp += db) {
                ex += c.xRemainder;
                if (ex >= 0) {
                    at += sb;
                    ex -= c.xExtent;
                }
                op(s + at, dp);
                at += xStep;
            }
        }
        row += yStep;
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
