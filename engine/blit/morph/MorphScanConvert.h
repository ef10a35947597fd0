// The scan conversion that every quad-mapped body shares: the destination polygon is walked
// row by row between a left and a right chain of edges, the source position is interpolated
// along both chains and across every span in fixed point with 18 fraction bits, and every
// visited destination pixel is handed with its source pixel to the body's pixel operation.
//
// Positions are carried in 64 bits, so no input overflows. Input the walk cannot draw as a
// polygon draws nothing: fewer than 2 points, all points on one row, a chain whose rows go
// back up (not y-monotone), or a destination coordinate beyond +-2^24. Edges of zero height
// are left out of the chains, every division is guarded, source points are clamped into the
// source surface (so every sample lies inside it) and the clip is cut to the destination.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/blit/morph/MorphInfo.h"
#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

// One span of visited pixels: row y, columns x0..x1 (x0 <= x1). The pixel at column x0 + i
// samples source column u + ((au + i * su) >> 18) and row v + ((av + i * sv) >> 18).
struct MorphSpan {
    LONG y = 0;
    LONG x0 = 0, x1 = 0;
    LONG u = 0, v = 0;
    std::int64_t au = 0, av = 0;
    std::int64_t su = 0, sv = 0;
};

class CMorphScanConvert {
public:
    // The largest destination coordinate magnitude drawn.
    static constexpr LONG kCoordinateLimit = 1 << 24;

    // Builds the chains and the start state; false when nothing is to be drawn. The pointers
    // must not be null.
    bool Begin(const CSurfaceInfo* src, const CSurfaceInfo* dst, const MorphInfo* info);

    // The next span that has pixels, in walk order; false after the last row.
    bool Next(MorphSpan& span);

private:
    // A destination edge and its source twin.
    struct EdgePair {
        MorphEdge dst, src;
    };
    struct Chain {
        std::size_t first = 0, count = 0; // the chain's records in m_edges
        std::size_t next = 0;             // index of the next record to enter, within the chain
        std::int64_t x = 0, u = 0, v = 0;
        std::int64_t dx = 0, du = 0, dv = 0;
    };

    bool BuildChain(const MorphInfo* info, LONG top, LONG bottom, int step, Chain& chain);
    POINT ClampedSource(const POINT& p) const;
    void Enter(Chain& chain, std::size_t index);
    void StartAt(Chain& chain, LONG row);
    void StepRow(Chain& chain, LONG row);

    std::vector<EdgePair> m_edges;
    LONG m_srcWidth = 0, m_srcHeight = 0;
    Chain m_left, m_right;
    RECT m_clip{};
    std::int64_t m_clipL = 0, m_clipR = 0;
    int m_e = 0;
    LONG m_row = 0, m_last = -1;
};

namespace MorphScanDetail {
template <class Op>
concept RowSpan = requires(const Op& op, const BYTE* s, BYTE* d, LONG n) {
    op.RowSpan(s, d, n);
};
} // namespace MorphScanDetail

// Runs the walk over info and calls op(source pixel, destination pixel) for every visited
// pixel. -1 when a pointer is null (nothing read), else 0.
template <class Op>
int MorphScanConvert(const CSurfaceInfo* src, CSurfaceInfo* dst, const MorphInfo* info,
                     const Op& op) {
    if (!src || !dst || !info) return -1;
    CMorphScanConvert walk;
    if (!walk.Begin(src, dst, info)) return 0;
    constexpr std::ptrdiff_t sb = Op::kSrcBytes;
    constexpr std::ptrdiff_t db = Op::kDstBytes;
    const std::ptrdiff_t sPitch = src->GetPitch();
    const std::ptrdiff_t dPitch = dst->GetPitch();
    const BYTE* const sPixels = src->GetPixels();
    BYTE* const dPixels = dst->GetPixels();
    MorphSpan s;
    while (walk.Next(s)) {
        BYTE* d = dPixels + s.y * dPitch + s.x0 * db;
        const BYTE* base = sPixels + s.v * sPitch + s.u * sb;
        std::int64_t au = s.au;
        LONG n = s.x1 - s.x0 + 1;
        if constexpr (MorphScanDetail::RowSpan<Op>) {
            // Operations with a whole-row form get the span's samples gathered into one row.
            constexpr LONG kChunk = 256;
            BYTE gathered[kChunk * sb];
            std::int64_t av = s.av;
            while (n > 0) {
                const LONG count = n < kChunk ? n : kChunk;
                BYTE* g = gathered;
                for (LONG i = 0; i < count; ++i, g += sb, au += s.su, av += s.sv)
                    std::memcpy(g, base + (av >> 18) * sPitch + (au >> 18) * sb, sb);
                op.RowSpan(gathered, d, count);
                d += count * db;
                n -= count;
            }
        } else if (s.sv == 0) {
            // The span stays on one source row.
            const BYTE* row = base + (s.av >> 18) * sPitch;
            for (; n > 0; --n, d += db, au += s.su) op(row + (au >> 18) * sb, d);
        } else {
            std::int64_t av = s.av;
            for (; n > 0; --n, d += db, au += s.su, av += s.sv)
                op(base + (av >> 18) * sPitch + (au >> 18) * sb, d);
        }
    }
    return 0;
}

} // namespace Tamberlo
