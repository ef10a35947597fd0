/*
 * Produces 32-bit pseudo-random numbers from a 624-word state. SetSeed fills the state, Generate
 * twists all words at once, and Get tempers one word per call, twisting again past the end. An
 * index of N + 1 marks a generator never seeded. Serialize saves the index with the state, so a
 * restored generator resumes just where the saved one stood.
 */
#include "engine/base/MersenneTwister.h"

namespace Tamberlo {

namespace {
constexpr int M = 397;
constexpr std::uint32_t MATRIX_A = 0x9908B0DFu;
constexpr std::uint32_t UPPER_MASK = 0x80000000u;
constexpr std::uint32_t LOWER_MASK = 0x7FFFFFFFu;
} // namespace

void CMersenneTwister::SetSeed(std::uint32_t seed) {
    std::uint32_t x = seed;
    for (std::uint32_t& word : m_state) {
        // Each word takes the high 16 bits of one step of the 69069 generator and the high 16 bits
        // of the next step.
        word = x & 0xFFFF0000u;
        x = 69069u * x + 1u;
        word |= x >> 16;
        x = 69069u * x + 1u;
    }
    // Index N makes the next Get twist before it reads.
    m_index = N;
}

void CMersenneTwister::Generate() {
    for (int i = 0; i < N; ++i) {
        const std::uint32_t y = (m_state[i] & UPPER_MASK) | (m_state[(i + 1) % N] & LOWER_MASK);
        m_state[i] = m_state[(i + M) % N] ^ (y >> 1) ^ ((y & 1u) ? MATRIX_A : 0u);
    }
    m_index = 0;
}

std::uint32_t CMersenneTwister::Get() {
    // A loaded index outside the state (a damaged save) regenerates like an exhausted one.
    if (m_index >= N || m_index < 0) {
        // Only the unseeded mark seeds here, and other bad indexes twist the loaded state.
        if (m_index == N + 1) SetSeed(DEFAULT_SEED);
        Generate();
    }
    std::uint32_t y = m_state[m_index++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

void CMersenneTwister::Serialize(CSerialStream& stream) {
    for (std::uint32_t& word : m_state) stream.SerializeInt(word);
    stream.SerializeInt(m_index);
}

CMersenneTwister& CMersenneTwister::GetGlobal() {
    // Built on the first call.
    static CMersenneTwister generator;
    return generator;
}

} // namespace Tamberlo
