// Whether the process has address space to spare: what libraries that do not check their
// allocations (fontconfig), or whose failure cannot be told from another (an X connection, a
// video driver), are given before or judged by after.
#pragma once

#include <cstddef>

namespace Platform {

// True when `bytes` of address space can be had now (none is kept).
bool HasAddressRoom(std::size_t bytes);

} // namespace Platform
