// The entry of the quad-mapped blits (CSurfaceInfo::Morph, defined here) and its dispatch by
// kind, source type and destination type.
#pragma once

#include "engine/blit/morph/MorphInfo.h"

namespace Tamberlo {

// The body of (kind, source type, destination type); null when the kind does not draw the
// pair (or is not one of 0, 1, 10 and 14).
MorphBody FindMorphBody(int kind, int srcType, int dstType);

// Locks dst then src, runs the body of the triple with op (for kind 1 the source's key packed
// into its type), and unlocks src then dst, also when an exception passes. 1 for a null source
// or a refused lock; for a pair without a body 0 when both types are equal, else 2; 0 after a
// body ran, whatever it answered.
int MorphRun(int kind, CSurfaceInfo* src, CSurfaceInfo* dst, MorphInfo* info, DWORD op);

// The sub-dispatchers, source first.
int MorphCopyDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, MorphInfo* info, DWORD op);
int MorphAlphaDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, MorphInfo* info, DWORD op);
int MorphBlendDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, MorphInfo* info, DWORD op);

} // namespace Tamberlo
