// Window dumps of the X server: reading what "xwd" writes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace TestSupport {

// Reads an xwd dump (ZPixmap, 32 bits per pixel) into 0xRRGGBB values.
bool ReadXwd(const std::string& data, int& width, int& height, std::vector<std::uint32_t>& pixels);

} // namespace TestSupport
