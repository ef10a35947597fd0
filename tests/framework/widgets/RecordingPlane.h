// A memory plane that records every blit and quad-mapped blit made onto it, then draws it.
#pragma once

#include "engine/blit/morph/MorphInfo.h"
#include "engine/graphics/FastPlane.h"

#include <vector>

namespace WidgetTest {

// One recorded call; pos, size and src keep their zero defaults when the call gave none, and only
// Morph fills points.
struct SBlit {
    int kind = -1;
    POINT pos{0, 0};
    bool sized = false;
    SIZE size{0, 0};
    RECT src{0, 0, 0, 0};
    int rate = -1; // -1: none
    std::vector<POINT> points;
};

class CRecordingPlane : public Tamberlo::CFastPlane {
public:
    // Copies whichever of position, size, source rect and parameter were given, then passes the
    // call on so that the plane is still drawn.
    int Blt(Tamberlo::EBltKind kind, Tamberlo::CSurfaceInfo* src, Tamberlo::BltInfo* info,
            Tamberlo::BltParam* param) override {
        SBlit b;
        b.kind = kind;
        if (info->dstPos) b.pos = *info->dstPos;
        if (info->dstSize) {
            b.sized = true;
            b.size = *info->dstSize;
        }
        if (info->srcRect) b.src = *info->srcRect;
        if (param) b.rate = static_cast<int>(*param);
        blits.push_back(b);
        return CFastPlane::Blt(kind, src, info, param);
    }
    // Copies the pointCount destination points before drawing.
    int Morph(Tamberlo::EBltKind kind, Tamberlo::CSurfaceInfo* src, Tamberlo::MorphInfo* info,
              Tamberlo::BltParam* param) override {
        SBlit b;
        b.kind = kind;
        if (param) b.rate = static_cast<int>(*param);
        for (int i = 0; i < info->pointCount; ++i) b.points.push_back(info->dstPoints[i]);
        blits.push_back(b);
        return CFastPlane::Morph(kind, src, info, param);
    }
    // Calls are appended in order; tests clear this before each run.
    std::vector<SBlit> blits;
};

} // namespace WidgetTest
