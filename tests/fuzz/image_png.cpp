// Loads arbitrary data as a .png file and decodes it into a few surface types.
#include "tests/fuzz/ImageFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ImageFuzz::Run(data, size, "png");
    return 0;
}
