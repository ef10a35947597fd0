// The title's pictures.
#pragma once

#include <cstdint>

namespace DemoArt {

// 800 x 600: a dusk sky with stars over dark hills, the title's back, in blocks of 4 x 4.
std::uint32_t TitleBack(int x, int y);

} // namespace DemoArt
