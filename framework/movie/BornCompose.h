// The BORN composition: the child's position is turned by the parent's angle and scaled by
// the parent's scales before it is added.
#pragma once

#include "framework/tasks/MotionParam.h"

namespace Brim::Movie {

SMotionParam ComposeMotionParamBorn(const SMotionParam& own, const SMotionParam& parent);

} // namespace Brim::Movie
