// MT19937 pseudo-random generator.
#pragma once

#include "engine/base/Serializer.h"

#include <cstdint>

namespace Tamberlo {

class CMersenneTwister : public ISerializable {
public:
    static constexpr int N = 624;
    static constexpr std::uint32_t DEFAULT_SEED = 4357;

    // Unseeded: the first Get seeds with DEFAULT_SEED.
    CMersenneTwister() = default;

    void SetSeed(std::uint32_t seed);
    std::uint32_t Get();

    // The 624 state words, then the index, each as 4 bytes.
    void Serialize(CSerialStream& stream) override;

    // The engine's global generator.
    static CMersenneTwister& GetGlobal();

private:
    void Generate();

    std::uint32_t m_state[N] = {};
    std::int32_t m_index = N + 1;
};

} // namespace Tamberlo
