// JPEG pictures through libjpeg, read from memory.
#pragma once

#include "platform/ImageDecoder.h"

namespace Platform {

extern const ImageDecoder kJpegDecoder;

} // namespace Platform
