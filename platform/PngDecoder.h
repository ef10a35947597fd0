// PNG pictures through libpng, read from memory at their real size with their alpha.
#pragma once

#include "platform/ImageDecoder.h"

namespace Platform {

extern const ImageDecoder kPngDecoder;

} // namespace Platform
