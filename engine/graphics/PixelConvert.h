// Conversion of one row of pixels between pixel types, for the image readers and writers.
#pragma once

#include "engine/graphics/SurfaceInfo.h"

namespace Tamberlo {

// Converts count pixels from src (srcType) into dst (dstType), both tightly packed rows.
// 0 when the pair is supported (a count <= 0 converts nothing); 1 for any other pair, with
// nothing written.
int ConvertPixelRow(const void* src, ESurfaceType srcType, void* dst, ESurfaceType dstType,
                    int count);

} // namespace Tamberlo
