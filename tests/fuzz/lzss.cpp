// Decodes arbitrary streams (the first two bytes choose the output length) and checks that
// every input the encoder accepts decodes back to itself.
#include "engine/base/Lzss.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static auto codec = std::make_unique<Tamberlo::CLzssCodec>();
    if (size < 2) return 0;
    const DWORD n = static_cast<DWORD>(data[0] | data[1] << 8) + 1;
    std::vector<BYTE> out(n);
    BYTE* p = out.data();
    codec->Decode(data + 2, static_cast<DWORD>(size - 2), &p, n, false);

    BYTE* packed = nullptr;
    DWORD packedSize = 0;
    if (codec->Encode(data, &packed, static_cast<DWORD>(size), &packedSize, true) == 0) {
        std::vector<BYTE> back(size);
        BYTE* q = back.data();
        if (codec->Decode(packed, packedSize, &q, static_cast<DWORD>(size), false) != 0 ||
            std::memcmp(back.data(), data, size) != 0)
            std::abort();
        delete[] packed;
    }
    return 0;
}
