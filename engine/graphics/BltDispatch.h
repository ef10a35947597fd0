// The instance table of the blitter and the sub-dispatchers of the kinds that the blit entry
// does not select itself.
#pragma once

#include "engine/graphics/Blt.h"
#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

// One (kind, source type, destination type) cell of the instance table.
struct BltInstance {
    bool exists = false;    // the kind supports the pair
    BltBody body = nullptr; // its row body; null while the kind's bodies are not built
};

// The cell of the triple; a cell without an instance for kinds or types out of range.
const BltInstance& FindBltInstance(int kind, int srcType, int dstType);

// The answer for a pair without an instance: 0 (nothing drawn) for a copy from a type without
// a layout and for equal types of every kind but the alpha blend, 2 otherwise.
int BltRefusal(int kind, int srcType, int dstType);

// Locks dst then src, runs the instance of the triple (packing src's colour key into op first
// when packKey is set), and unlocks src then dst. 1 when a lock was refused; the refusal
// answer for a pair without an instance; 0 after a body ran.
int BltRunInstance(int kind, CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                   const BltOpParam& op, bool packKey);

// The sub-dispatchers, source first: each runs its kind's instance as above.
int BltCopyDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                    const BltOpParam& op);
int BltAddDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info, const BltOpParam& op);
int BltSubDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info, const BltOpParam& op);
int BltAddRateDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                       const BltOpParam& op);
int BltSubRateDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                       const BltOpParam& op);
int BltAlphaDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                     const BltOpParam& op);
int BltBlendDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info,
                     const BltOpParam& op);
int BltMixDispatch(CSurfaceInfo* src, CSurfaceInfo* dst, const BltInfo* info, const BltOpParam& op);

} // namespace Tamberlo
