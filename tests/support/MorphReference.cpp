/*
 * Scan-converts a quad in fixed point with 18 fraction bits. Walk finds the top and bottom points,
 * splits the outline into left and right chains, and turns each chain into a Side table of
 * destination and source edges. Row by row, Row and EnterEdge step both Sides down in turn. Each
 * row's span is then clipped and walked left to right, stepping the source coordinates evenly
 * across it. Every pixel visited is appended along with the source pixel it samples.
 */
#include "support/MorphReference.h"

#include <cstdint>

namespace MorphReference {

namespace {

struct Edge {
    std::int32_t x0, y0, x1, y1;
};

struct Side {
    std::vector<Edge> dst, src; // one record more than the chain has edges
    std::size_t next = 0;
    // x is this side's destination column and u, v its source position, each with its step per
    // row.
    std::int32_t x = 0, u = 0, v = 0, dx = 0, du = 0, dv = 0;
};

// kOne is 1.0; adding kHalfStep puts a value on the pixel centre, so a start of 5 becomes 5.5, and
// >> 18 gives back 5.
constexpr std::int32_t kOne = 1 << 18;
constexpr std::int32_t kHalfStep = kOne / 2;

// The product is formed in unsigned arithmetic, so a result that is too large wraps modulo 2^32
// instead of overflowing a signed int.
std::int32_t Mul32(std::int32_t a, std::int32_t b) {
    return std::int32_t(std::uint32_t(a) * std::uint32_t(b));
}

// With exclusiveEnd the source steps are spread over one more row; a destination edge with dy = 4
// whose source x goes from 0 to 8 steps by 2.0 per row, or by 1.6 when e = 1.
void EnterEdge(Side& s, std::size_t i, int e) {
    const Edge& d = s.dst[i];
    const Edge& t = s.src[i];
    const std::int32_t dy = d.y1 - d.y0;
    s.dx = (d.x1 - d.x0) * kOne / dy;
    s.du = (t.x1 - t.x0) * kOne / (dy + e);
    s.dv = (t.y1 - t.y0) * kOne / (dy + e);
    s.x = d.x0 * kOne + kHalfStep;
    s.u = t.x0 * kOne + kHalfStep;
    s.v = t.y0 * kOne + kHalfStep;
    s.next = i + 1;
}

// On the row where the next edge starts, the Side jumps to that edge's start instead of stepping.
void Row(Side& s, int r, int e) {
    // The extra last record starts on a row already passed, so it is never entered.
    if (s.dst[s.next].y0 == r) {
        EnterEdge(s, s.next, e);
        return;
    }
    s.x += s.dx;
    s.u += s.du;
    s.v += s.dv;
}

} // namespace

std::vector<Visit> Walk(const Request& q) {
    std::vector<Visit> out;
    const int n = int(q.dst.size());
    const int e = q.exclusiveEnd ? 1 : 0;
    const RECT clip = q.hasClip ? q.clip : RECT{0, 0, q.dstWidth, q.dstHeight};
    // These are the pixel centres of the first and last clipped columns, left + 0.5 and right −
    // 0.5.
    const std::int32_t clipL = clip.left * kOne + kHalfStep;
    const std::int32_t clipR = clip.right * kOne - kHalfStep;
    const auto& P = q.dst;

    int top = 0, bottom = 0;
    // top is the highest point, with the leftmost winning a tie; bottom is the lowest, with the
    // rightmost winning a tie.
    for (int i = 1; i < n; ++i) {
        if (P[i].y < P[top].y || (P[i].y == P[top].y && P[i].x < P[top].x)) {
            top = i;
            continue;
        }
        if (P[i].y > P[bottom].y || (P[i].y == P[bottom].y && P[i].x > P[bottom].x)) bottom = i;
    }
    const int prev = (top + n - 1) % n, next = (top + 1) % n;
    // The sign of the cross product at the top point decides which way round the points the left
    // chain runs.
    const std::int32_t cross = (P[next].y - P[top].y) * (P[prev].x - P[top].x) -
                               (P[prev].y - P[top].y) * (P[next].x - P[top].x);
    const int leftDir = cross > 0 ? 1 : n - 1;
    const int rightDir = cross > 0 ? n - 1 : 1;

    // Left chain: top to bottom, stopping early before a horizontal bottom edge.
    std::vector<int> left{top};
    for (int i = top; i != bottom;) {
        i = (i + leftDir) % n;
        left.push_back(i);
    }
    if (left.size() >= 2 && P[left[left.size() - 2]].y == P[bottom].y) left.pop_back();
    // Right chain: top to bottom, starting late after a horizontal top edge.
    std::vector<int> right{top};
    for (int i = top; i != bottom;) {
        i = (i + rightDir) % n;
        right.push_back(i);
    }
    if (right.size() >= 2 && P[right[1]].y == P[top].y) right.erase(right.begin());

    // A chain of m points gives m − 1 edges, and the last one is repeated as the extra record.
    auto build = [&](const std::vector<int>& chain, Side& s) {
        for (std::size_t k = 0; k + 1 < chain.size(); ++k) {
            const int a = chain[k], b = chain[k + 1];
            s.dst.push_back({P[a].x, P[a].y, P[b].x, P[b].y});
            s.src.push_back({q.src[a].x, q.src[a].y, q.src[b].x, q.src[b].y});
        }
        s.dst.push_back(s.dst.back());
        s.src.push_back(s.src.back());
    };
    Side L, R;
    build(left, L);
    build(right, R);

    const int topY = P[top].y, bottomY = P[bottom].y;
    if (clip.bottom - 1 < topY || bottomY < clip.top) return out;
    const int first = topY > clip.top ? topY : clip.top;
    const int last = bottomY < clip.bottom - 1 ? bottomY : clip.bottom - 1;
    if (first > last) return out;

    // Enters the edge that covers row first − 1 and advances k rows to reach it, so that Row at
    // first then steps once more; for an edge starting at y 10 with first = 14, k = 3.
    auto startClipped = [&](Side& s) {
        const std::size_t edges = s.dst.size() - 1;
        std::size_t pick = edges - 1;
        for (std::size_t i = 0; i + 1 < edges; ++i) {
            if (s.dst[i].y0 <= first - 1 && first - 1 < s.dst[i].y1) {
                pick = i;
                break;
            }
        }
        EnterEdge(s, pick, e);
        const std::int32_t k = (first - 1) - s.dst[pick].y0;
        s.x += Mul32(k, s.dx);
        s.u += Mul32(k, s.du);
        s.v += Mul32(k, s.dv);
    };
    if (first > topY) {
        startClipped(L);
        startClipped(R);
    }

    for (int r = first; r <= last; ++r) {
        Row(L, r, e);
        const std::int32_t uL = L.u >> 18, vL = L.v >> 18;
        Row(R, r, e);
        const std::int32_t xL = L.x >> 18, xR = R.x >> 18;
        std::int32_t su = 0, sv = 0;
        // The source is stepped evenly across the span, over xR − xL + e columns; a one-column
        // span keeps a step of 0.
        if (xR != xL) {
            const std::int32_t w = xR - xL + e;
            su = ((R.u >> 18) - uL) * kOne / w;
            sv = ((R.v >> 18) - vL) * kOne / w;
        }
        if (L.x > clipR || R.x < clipL) continue;
        std::int32_t start, au, av;
        // When the span starts left of the clip, d counts the whole columns skipped and the source
        // start moves forward by d steps.
        if (L.x >= clipL) {
            start = xL;
            au = av = kHalfStep;
        } else {
            start = clip.left;
            const std::int32_t d = (clipL - L.x) >> 18;
            au = Mul32(d, su);
            av = Mul32(d, sv);
        }
        const std::int32_t end = R.x > clipR ? clip.right - 1 : xR;
        for (std::int32_t x = start; x <= end; ++x) {
            out.push_back({x, r, uL + (au >> 18), vL + (av >> 18)});
            au += su;
            av += sv;
        }
    }
    return out;
}

} // namespace MorphReference
