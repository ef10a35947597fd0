// The in-place effects' sub-dispatchers (the entry is CSurfaceInfo::Effect). Each locks the
// surface, runs the body of its pixel type over rect (already clipped by the caller) and
// unlocks: 1 when the lock was refused, else 0.
#pragma once

#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

int EffectFadeDispatch(CSurfaceInfo* info, const RECT& rect, BYTE level);
int EffectInvertDispatch(CSurfaceInfo* info, const RECT& rect);
// A block size of 1 or less changes nothing.
int EffectMosaicDispatch(CSurfaceInfo* info, const RECT& rect, LONG blockSize);

} // namespace Tamberlo
