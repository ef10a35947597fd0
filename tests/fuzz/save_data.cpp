// Reads save images from arbitrary bytes: a refused image changes nothing, an accepted one
// writes back as its first 1229 bytes (the full-screen byte as 0 or 1), and putting the
// fields in range keeps them there.
#include "game/game/SaveData.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

using ArcBolt::Game::CSaveData;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    CSaveData save;
    save.musicLevel = 12345;
    if (!save.FromBytes(data, size)) {
        if (save.musicLevel != 12345 || save.reserved != 1) std::abort();
        return 0;
    }
    std::vector<std::uint8_t> image = save.ToBytes();
    if (image.size() != static_cast<std::size_t>(CSaveData::kStoredSize)) std::abort();
    std::vector<std::uint8_t> want(data, data + CSaveData::kStoredSize);
    want[4] = want[4] != 0 ? 1 : 0;
    if (image != want) std::abort();
    save.Sanitize(10);
    if (save.bitsPerPixel != 16 && save.bitsPerPixel != 32) std::abort();
    for (std::int32_t pad : {save.attackPad, save.jumpPad, save.pausePad})
        if (pad < 4 || pad > 13) std::abort();
    if (save.musicLevel < 0 || save.musicLevel > 100 || save.seLevel < 0 || save.seLevel > 100)
        std::abort();
    if (save.Sanitize(10)) std::abort();
    return 0;
}
