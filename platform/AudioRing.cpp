/*
 * Holds a fixed buffer of PCM frames that the mixer reads while the owner edits it. The owner
 * edits through Lock and Unlock, which copy a span out to a staging buffer and back under the
 * ring's mutex, so the mixer never sees a half-written span. The play position is 32.32 fixed
 * point in frames. MixInto steps it by the ratio of the playback rate to the device rate, with
 * linear interpolation between frames, volume in hundredths of a decibel, pan and the focus rule.
 * Every accessor takes the same mutex as MixInto.
 */
#include "platform/AudioRing.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace Platform {

CAudioRing::CAudioRing(const SPcmFormat& format, std::uint32_t bytes, const SRingCaps& caps)
    : m_format(format), m_caps(caps) {
    // A zero block alignment is treated as 1 so the division cannot fail.
    const std::uint32_t align = std::uint32_t(format.BlockAlign() > 0 ? format.BlockAlign() : 1);
    // The size is rounded down to whole frames. For example, 1001 bytes of 16-bit stereo become
    // 250 frames and 1000 bytes.
    m_frames = bytes / align;
    // Silence is 0x80 for unsigned 8-bit data and 0 for 16-bit.
    m_data.assign(std::size_t(m_frames) * align, format.bits == 8 ? 0x80 : 0);
}

void CAudioRing::Play(bool loop) {
    std::lock_guard<std::mutex> g(m_lock);
    // An empty ring never starts playing.
    m_playing = m_frames > 0;
    m_loop = loop;
}

void CAudioRing::Stop() {
    std::lock_guard<std::mutex> g(m_lock);
    m_playing = false;
}

bool CAudioRing::IsPlaying() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_playing;
}

bool CAudioRing::IsLooping() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_loop;
}

void CAudioRing::GetCursors(std::uint32_t& play, std::uint32_t& write) {
    std::lock_guard<std::mutex> g(m_lock);
    // The integer frame part of the position, turned back into bytes.
    play = std::uint32_t(m_position >> 32) * std::uint32_t(m_format.BlockAlign());
    write = play;
}

bool CAudioRing::SetPlayCursor(std::uint32_t offset) {
    std::lock_guard<std::mutex> g(m_lock);
    if (offset >= m_data.size()) return false;
    // The offset is rounded down to a frame start, and any fractional position is dropped.
    m_position = std::uint64_t(offset / std::uint32_t(m_format.BlockAlign())) << 32;
    return true;
}

bool CAudioRing::Lock(std::uint32_t offset, std::uint32_t bytes, void** part1, std::uint32_t* size1,
                      void** part2, std::uint32_t* size2) {
    const std::uint32_t size = GetSize(); // fixed when the ring is made
    if (offset >= size || bytes == 0 || bytes > size || !part1 || !size1) return false;
    // The span wraps at the end of the buffer. For example, size 1000, offset 900 and 300 bytes
    // give 100 bytes at the end and 200 from the start.
    const std::uint32_t first = bytes < size - offset ? bytes : size - offset;
    // Taken before the lock: the mixer never waits for the allocator.
    std::vector<std::uint8_t> staging;
    try {
        staging.resize(bytes);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::lock_guard<std::mutex> g(m_lock);
    // Only one lock may be open at a time.
    if (m_locked) return false;
    // The staging buffer is filled with the current contents, so parts the caller leaves untouched
    // are written back unchanged.
    std::memcpy(staging.data(), m_data.data() + offset, first);
    std::memcpy(staging.data() + first, m_data.data(), bytes - first);
    m_staging.swap(staging);
    m_locked = true;
    m_lockOffset = offset;
    *part1 = m_staging.data();
    *size1 = first;
    if (part2) *part2 = bytes > first ? m_staging.data() + first : nullptr;
    if (size2) *size2 = bytes - first;
    return true;
}

void CAudioRing::Unlock() {
    // Swapping the staging memory into a local lets its deallocation happen after the guard
    // releases the mutex, since locals are destroyed in reverse order.
    std::vector<std::uint8_t> published; // freed after the lock is let go
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_locked) return;
    const std::uint32_t bytes = std::uint32_t(m_staging.size());
    const std::uint32_t first = std::min(bytes, GetSize() - m_lockOffset);
    std::memcpy(m_data.data() + m_lockOffset, m_staging.data(), first);
    std::memcpy(m_data.data(), m_staging.data() + first, bytes - first);
    m_locked = false;
    published.swap(m_staging);
}

bool CAudioRing::SetVolume(int volume) {
    // Volume runs from kMinVolume up to 0, which is full gain.
    if (volume < kMinVolume || volume > 0) return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_volume = volume;
    return true;
}

int CAudioRing::GetVolume() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_volume;
}

bool CAudioRing::SetPan(int pan) {
    if (!m_caps.pan || pan < -kMaxPan || pan > kMaxPan) return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_pan = pan;
    return true;
}

int CAudioRing::GetPan() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_pan;
}

bool CAudioRing::SetFrequency(int hertz) {
    // Zero restores the format's own rate. Other values must lie from 100 to 200000 Hz.
    if (!m_caps.frequency || (hertz != 0 && (hertz < 100 || hertz > 200000))) return false;
    std::lock_guard<std::mutex> g(m_lock);
    m_frequency = hertz;
    return true;
}

int CAudioRing::GetFrequency() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_frequency ? m_frequency : m_format.rate;
}

float CAudioRing::VolumeToGain(int volume) {
    if (volume <= kMinVolume) return 0.0f;
    if (volume >= 0) return 1.0f;
    // Volume is in hundredths of a decibel, so -600 gives about 0.5.
    return float(std::pow(10.0, double(volume) / 2000.0));
}

void CAudioRing::ReadFrame(std::uint32_t frame, float& left, float& right) const {
    const std::uint8_t* p = m_data.data() + std::size_t(frame) * m_format.BlockAlign();
    if (m_format.bits == 8) {
        // Unsigned 8-bit samples are centred and scaled to the 16-bit range. Mono data is copied
        // to both sides.
        left = float((int(p[0]) - 0x80) * 256);
        right = m_format.channels == 2 ? float((int(p[1]) - 0x80) * 256) : left;
    } else {
        left = float(std::int16_t(std::uint16_t(p[0] | (p[1] << 8))));
        right =
            m_format.channels == 2 ? float(std::int16_t(std::uint16_t(p[2] | (p[3] << 8)))) : left;
    }
}

void CAudioRing::MixInto(float* acc, int frames, int deviceRate, bool unfocused) {
    std::lock_guard<std::mutex> g(m_lock);
    if (!m_playing || m_frames == 0 || deviceRate <= 0) return;
    const int rate = m_frequency ? m_frequency : m_format.rate;
    // With a 22050-Hz ring on a 44100-Hz device, the step is half a frame (0x80000000).
    const std::uint64_t step = (std::uint64_t(rate) << 32) / std::uint64_t(deviceRate);
    const std::uint64_t end = std::uint64_t(m_frames) << 32;
    float gainLeft = VolumeToGain(m_volume);
    float gainRight = gainLeft;
    // Panning attenuates only the far side: a positive pan lowers the left, and a negative pan
    // lowers the right.
    if (m_pan > 0) gainLeft *= VolumeToGain(-m_pan);
    if (m_pan < 0) gainRight *= VolumeToGain(m_pan);
    // Silenced rings still advance, so their position keeps time while the window lacks the focus.
    if (unfocused && !m_caps.globalFocus) gainLeft = gainRight = 0.0f;
    for (int i = 0; i < frames; ++i) {
        const std::uint32_t frame = std::uint32_t(m_position >> 32);
        const float frac = float(m_position & 0xFFFFFFFFu) * (1.0f / 4294967296.0f);
        float l0, r0;
        ReadFrame(frame, l0, r0);
        if (frac != 0.0f) {
            std::uint32_t next = frame + 1;
            // At the last frame, interpolation uses the first frame when looping and otherwise
            // repeats the last one.
            if (next >= m_frames) next = m_loop ? 0 : frame;
            float l1, r1;
            ReadFrame(next, l1, r1);
            l0 += (l1 - l0) * frac;
            r0 += (r1 - r0) * frac;
        }
        acc[2 * i] += l0 * gainLeft;
        acc[2 * i + 1] += r0 * gainRight;
        m_position += step;
        if (m_position >= end) {
            if (m_loop) {
                // Wrapping by modulo keeps the fractional part and any whole frames overshot.
                m_position %= end;
            } else {
                // A ring that reaches its end rewinds to the start and stops; the rest of the
                // block gets nothing from it.
                m_position = 0;
                m_playing = false;
                return;
            }
        }
    }
}

} // namespace Platform
