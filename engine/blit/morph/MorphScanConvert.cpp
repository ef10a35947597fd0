#include "engine/blit/morph/MorphScanConvert.h"

#include <algorithm>

namespace Tamberlo {

namespace {

constexpr std::int64_t kHalf = 0x20000;

// A whole coordinate as a 14.18 position at the pixel's centre.
std::int64_t Fixed(LONG c) {
    return (std::int64_t(c) << 18) + kHalf;
}

bool InRange(LONG c) {
    return c >= -CMorphScanConvert::kCoordinateLimit && c <= CMorphScanConvert::kCoordinateLimit;
}

} // namespace

bool CMorphScanConvert::Begin(const CSurfaceInfo* src, const CSurfaceInfo* dst,
                              const MorphInfo* info) {
    const LONG n = info->pointCount;
    if (n < 2 || !info->srcPoints || !info->dstPoints) return false;
    if (!src->GetPixels() || !dst->GetPixels()) return false;
    const LONG sw = src->GetWidth(), sh = src->GetHeight();
    if (sw <= 0 || sh <= 0) return false;

    // The clip, cut to the destination.
    RECT c = info->dstClip ? *info->dstClip : RECT{0, 0, dst->GetWidth(), dst->GetHeight()};
    c.left = std::max<LONG>(c.left, 0);
    c.top = std::max<LONG>(c.top, 0);
    c.right = std::min(c.right, dst->GetWidth());
    c.bottom = std::min(c.bottom, dst->GetHeight());
    if (c.left >= c.right || c.top >= c.bottom) return false;
    m_clip = c;
    m_clipL = (std::int64_t(c.left) << 18) + kHalf;
    m_clipR = (std::int64_t(c.right) << 18) - kHalf;
    m_e = info->exclusiveEnd ? 1 : 0;

    const POINT* P = info->dstPoints;
    for (LONG i = 0; i < n; ++i)
        if (!InRange(P[i].x) || !InRange(P[i].y)) return false;
    m_srcWidth = sw;
    m_srcHeight = sh;

    // The leftmost of the highest points and the rightmost of the lowest.
    LONG top = 0, bottom = 0;
    for (LONG i = 1; i < n; ++i) {
        if (P[i].y < P[top].y || (P[i].y == P[top].y && P[i].x < P[top].x))
            top = i;
        else if (P[i].y > P[bottom].y || (P[i].y == P[bottom].y && P[i].x > P[bottom].x))
            bottom = i;
    }
    const LONG topY = P[top].y, bottomY = P[bottom].y;
    if (topY == bottomY) return false;

    // Orientation at the top: which way round the left chain runs.
    const POINT& t = P[top];
    const POINT& prev = P[top == 0 ? n - 1 : top - 1];
    const POINT& next = P[top == n - 1 ? 0 : top + 1];
    const std::int64_t cross =
        std::int64_t(next.y - t.y) * (prev.x - t.x) - std::int64_t(prev.y - t.y) * (next.x - t.x);
    const int leftStep = cross > 0 ? 1 : -1;

    m_edges.clear();
    m_edges.reserve(std::size_t(n));
    if (!BuildChain(info, top, bottom, leftStep, m_left)) return false;
    if (!BuildChain(info, top, bottom, -leftStep, m_right)) return false;

    if (c.bottom - 1 < topY || bottomY < c.top) return false;
    const LONG first = std::max(topY, c.top);
    m_last = std::min(bottomY, c.bottom - 1);
    if (first > m_last) return false;
    m_row = first;
    if (first > topY) {
        StartAt(m_left, first);
        StartAt(m_right, first);
    }
    return true;
}

// A source point clamped into the source: every sample lies between the chains' points.
POINT CMorphScanConvert::ClampedSource(const POINT& p) const {
    return POINT{std::clamp<LONG>(p.x, 0, m_srcWidth - 1),
                 std::clamp<LONG>(p.y, 0, m_srcHeight - 1)};
}

// The edges from top to bottom going step by step round the polygon; edges of zero height
// are left out. false when the chain's rows go back up or no edge is left.
bool CMorphScanConvert::BuildChain(const MorphInfo* info, LONG top, LONG bottom, int step,
                                   Chain& chain) {
    const LONG n = info->pointCount;
    chain = Chain{};
    chain.first = m_edges.size();
    for (LONG i = top; i != bottom;) {
        const LONG j = LONG((i + step + n) % n);
        const POINT& a = info->dstPoints[i];
        const POINT& b = info->dstPoints[j];
        if (b.y < a.y) return false;
        if (b.y > a.y) {
            const POINT sa = ClampedSource(info->srcPoints[i]);
            const POINT sb = ClampedSource(info->srcPoints[j]);
            m_edges.push_back({{a.x, a.y, b.x, b.y}, {sa.x, sa.y, sb.x, sb.y}});
        }
        i = j;
    }
    chain.count = m_edges.size() - chain.first;
    return chain.count > 0;
}

void CMorphScanConvert::Enter(Chain& chain, std::size_t index) {
    const MorphEdge& d = m_edges[chain.first + index].dst;
    const MorphEdge& s = m_edges[chain.first + index].src;
    const std::int64_t dy = std::int64_t(d.y1) - d.y0; // never 0: such edges are left out
    const std::int64_t sourceSteps = dy + m_e;
    chain.x = Fixed(d.x0);
    chain.u = Fixed(s.x0);
    chain.v = Fixed(s.y0);
    chain.dx = ((std::int64_t(d.x1) - d.x0) << 18) / dy;
    chain.du = ((std::int64_t(s.x1) - s.x0) << 18) / sourceSteps;
    chain.dv = ((std::int64_t(s.y1) - s.y0) << 18) / sourceSteps;
    chain.next = index + 1;
}

// A chain whose top is clipped away: the state of row `row - 1` on the edge that holds it.
void CMorphScanConvert::StartAt(Chain& chain, LONG row) {
    const LONG above = row - 1;
    std::size_t index = chain.count - 1;
    for (std::size_t i = 0; i + 1 < chain.count; ++i) {
        const MorphEdge& e = m_edges[chain.first + i].dst;
        if (e.y0 <= above && above < e.y1) {
            index = i;
            break;
        }
    }
    Enter(chain, index);
    const std::int64_t k = std::int64_t(above) - m_edges[chain.first + index].dst.y0;
    chain.x += k * chain.dx;
    chain.u += k * chain.du;
    chain.v += k * chain.dv;
}

void CMorphScanConvert::StepRow(Chain& chain, LONG row) {
    if (chain.next < chain.count && m_edges[chain.first + chain.next].dst.y0 == row) {
        Enter(chain, chain.next);
    } else {
        chain.x += chain.dx;
        chain.u += chain.du;
        chain.v += chain.dv;
    }
}

bool CMorphScanConvert::Next(MorphSpan& span) {
    while (m_row <= m_last) {
        const LONG r = m_row++;
        StepRow(m_left, r);
        const std::int64_t uL = m_left.u >> 18, vL = m_left.v >> 18;
        StepRow(m_right, r);
        const std::int64_t xL = m_left.x >> 18, xR = m_right.x >> 18;

        // Only the whole parts of the two chains' source positions enter the span steps.
        std::int64_t su = 0, sv = 0;
        const std::int64_t w = xR - xL + m_e;
        if (xR != xL && w != 0) {
            su = (((m_right.u >> 18) - uL) << 18) / w;
            sv = (((m_right.v >> 18) - vL) << 18) / w;
        }

        if (m_left.x > m_clipR || m_right.x < m_clipL) continue;
        std::int64_t start, au, av;
        if (m_left.x >= m_clipL) {
            start = xL;
            au = av = kHalf;
        } else {
            // A left-clipped span starts its accumulators without the half step.
            start = m_clip.left;
            const std::int64_t d = (m_clipL - m_left.x) >> 18;
            au = d * su;
            av = d * sv;
        }
        const std::int64_t end = m_right.x > m_clipR ? m_clip.right - 1 : xR;
        if (start > end) continue;

        span.y = r;
        span.x0 = LONG(start);
        span.x1 = LONG(end);
        span.u = LONG(uL);
        span.v = LONG(vL);
        span.au = au;
        span.av = av;
        span.su = su;
        span.sv = sv;
        return true;
    }
    return false;
}

} // namespace Tamberlo
