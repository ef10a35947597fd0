// JPEG pictures through libjpeg, read from memory.
#pragma once

#include "platform/ImageDecoder.h"

extern const ImageDecoder kJpegDecoder;
