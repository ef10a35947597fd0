// The plane that accepts every call and does nothing: caches hand it out for unknown ids.
#pragma once

#include "engine/graphics/Plane.h"

namespace Tamberlo {

class CNullPlane : public IPlane {
public:
    int Blt(EBltKind, CSurfaceInfo*, BltInfo*, BltParam*) override { return 0; }
    int Effect(EEffectKind, const RECT*, const void*) override { return 0; }
    int SetColorKey(DWORD) override { return 0; }
    DWORD GetColorKey() override { return 0; }
    int SetColorKeyPos(LONG, LONG) override { return 0; }
    int GetSize(LONG&, LONG&) override { return 0; }
    int Resize(LONG, LONG) override { return 0; }
    int CreateMemorySurface(LONG, LONG, ESurfaceType) override { return 0; }
    int Clear(const RECT* = nullptr) override { return 0; }
    void SetFillColor(DWORD) override {}
    DWORD GetFillColor() override { return 0; }
    int Load(const std::string&) override { return 0; }
    int Release() override { return 0; }
    DTL::CRefPtr<IPlane> NewInstance() override;
};

} // namespace Tamberlo
