// The stages' backs: 800 x 600 each, drawn behind the lands and actors.
#pragma once

#include <cstdint>

namespace DemoArt {

// Stage 1: a morning sky with clouds, blue far hills, a forest line and a meadow.
std::uint32_t StageBack1(int x, int y);

// Stage 2: a sunset sky over snow-capped mountains, a pine forest and a darker meadow.
std::uint32_t StageBack2(int x, int y);

} // namespace DemoArt
