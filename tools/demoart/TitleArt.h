// The title's pictures.
#pragma once

#include <cstdint>

namespace DemoArt {

// 200 x 150: a dusk sky with stars over dark hills, the title's back.
std::uint32_t TitleBack(int x, int y);

} // namespace DemoArt
