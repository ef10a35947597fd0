// GIF pictures through giflib, read from memory: the first image, placed on the logical
// screen and cut to it. Its transparent pixels and the screen outside it come out black with
// alpha 0.
#pragma once

#include "platform/ImageDecoder.h"

namespace Platform {

extern const ImageDecoder kGifDecoder;

} // namespace Platform
