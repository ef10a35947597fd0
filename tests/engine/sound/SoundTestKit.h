// Shared pieces of the sound tests: a sound device in pull mode with its wave output, files
// written into a temporary launch directory (loose or as a stored archive member), and the
// mixer's expected output for 44100-Hz PCM.
#pragma once

#include "engine/base/File.h"
#include "engine/base/ObjectCreater.h"
#include "support/BuildPaths.h"
#include "engine/sound/DirectSound.h"
#include "engine/sound/WaveOutputDirectSound.h"
#include "platform/AudioMixer.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"
#include "tools/soundgen/WaveFile.h"

#include "tests/engine/sound/HeapPeak.h"

#include <malloc.h>
#include <mpg123.h>
#ifdef SOUND_TEST_ASAN
// The address sanitizer's count of the bytes its allocator holds.
extern "C" size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace SoundTest {

inline const std::string kFixtures = TestSupport::SourceDir() + "/tests/fixtures/sounds/";

inline std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A "dornpkEx" archive holding the member stored as it is.
inline std::string StoredArchive(const std::string& member, const std::string& bytes) {
    std::string name = member;
    name.resize(32, '\0');
    std::string a = "dornpkEx";
    WaveFile::Put32(a, 1);
    a += name;
    WaveFile::Put32(a, 12 + 44);
    WaveFile::Put32(a, std::uint32_t(bytes.size()));
    WaveFile::Put32(a, std::uint32_t(bytes.size()));
    return a + bytes;
}

// A temporary launch directory for the life of the object.
class CLaunchDir {
public:
    CLaunchDir() : m_previous(Tamberlo::CFile::GetLaunchDir()) {
        Tamberlo::CFile::SetLaunchDir(m_dir.Root() + "/");
    }
    ~CLaunchDir() { Tamberlo::CFile::SetLaunchDir(m_previous); }
    CLaunchDir(const CLaunchDir&) = delete;
    CLaunchDir& operator=(const CLaunchDir&) = delete;

    // Writes a loose file and answers its full path.
    std::string Loose(const std::string& name, const std::string& bytes) {
        return m_dir.Write(name, bytes);
    }
    // Writes "folder.dat" holding the member and answers "folder/member".
    std::string Member(const std::string& folder, const std::string& member,
                       const std::string& bytes) {
        m_dir.Write(folder + ".dat", StoredArchive(member, bytes));
        return folder + "/" + member;
    }

private:
    CTempDir m_dir;
    std::string m_previous;
};

// A sound device in pull mode and a wave output on it.
class CPullOutput {
public:
    CPullOutput() : m_pull((Platform::CAudioMixer::SetPullMode(true), true)), output(&device) {}

    // Renders frames of the mix as little-endian 16-bit stereo bytes.
    std::string Render(int frames) {
        std::vector<std::int16_t> out(std::size_t(frames) * 2);
        device.GetMixer()->Render(out.data(), frames);
        return WaveFile::Pcm16(out);
    }

private:
    bool m_pull;

public:
    Tamberlo::CDirectSound device;
    Tamberlo::CWaveOutputDirectSound output;
};

// What the mixer renders at full volume for 44100-Hz PCM of the given depth and channels.
inline std::string MixOf(const std::string& pcm, int bits, int channels) {
    std::vector<std::int16_t> out;
    const std::size_t block = std::size_t(bits / 8 * channels);
    for (std::size_t at = 0; at + block <= pcm.size(); at += block) {
        std::int16_t s[2];
        for (int c = 0; c < channels; ++c) {
            const auto* p = reinterpret_cast<const std::uint8_t*>(pcm.data()) + at + c * bits / 8;
            s[c] = bits == 8 ? std::int16_t((int(p[0]) - 0x80) * 256)
                             : std::int16_t(std::uint16_t(p[0] | p[1] << 8));
        }
        out.push_back(s[0]);
        out.push_back(channels == 2 ? s[1] : s[0]);
    }
    return WaveFile::Pcm16(out);
}

// Bytes that look like no other stretch of themselves: a counter mixed by a hash.
inline std::string Noise(std::size_t bytes, std::uint32_t seed = 1) {
    std::string b(bytes, '\0');
    std::uint32_t x = seed * 2654435761u + 1;
    for (char& c : b) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        c = char(x & 255);
    }
    return b;
}

// Every sample that mpg123 decodes from the file when it reads the file itself, as 16-bit
// little-endian PCM at the file's rate and channels (with the flags added); empty when it cannot.
inline std::string Mpg123Decode(const std::string& path, long rate, int channels, long flags = 0) {
    if (mpg123_init() != MPG123_OK) return {};
    mpg123_handle* h = mpg123_new(nullptr, nullptr);
    if (!h) return {};
    std::string out;
    mpg123_param(h, MPG123_ADD_FLAGS, MPG123_QUIET | flags, 0);
    mpg123_format_none(h);
    if (mpg123_format(h, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO, MPG123_ENC_SIGNED_16) ==
            MPG123_OK &&
        mpg123_open(h, path.c_str()) == MPG123_OK) {
        unsigned char buffer[16384];
        for (;;) {
            size_t done = 0;
            const int r = mpg123_read(h, buffer, sizeof buffer, &done);
            out.append(reinterpret_cast<const char*>(buffer), done);
            if (r != MPG123_OK && r != MPG123_NEW_FORMAT) break;
        }
        mpg123_close(h);
    }
    mpg123_delete(h);
    return out;
}

// Runs a shell command quietly; true when it ended with status 0.
inline bool Run(const std::string& command) {
    return TestSupport::RunShell(command, true);
}

// Every sample a decoding program writes as raw 16-bit little-endian PCM (sox or ffmpeg).
inline std::string RawDecode(const std::string& command, const std::string& raw) {
    if (!Run(command)) return {};
    return Slurp(raw);
}

// A tone that sweeps and switches a high partial on and off, so that a variable-bitrate
// encoder gives its frames different bitrates.
inline std::vector<std::int16_t> Sweep(unsigned rate, unsigned channels, unsigned frames) {
    std::vector<std::int16_t> s;
    const double pi = 3.14159265358979323846;
    for (unsigned i = 0; i < frames; ++i) {
        const double t = double(i) / rate;
        const double high = (i / 3000) % 2 ? 3000.0 * std::sin(2 * pi * 5000.0 * t) : 0.0;
        for (unsigned c = 0; c < channels; ++c)
            s.push_back(std::int16_t(std::lround(
                9000.0 * std::sin(2 * pi * (300.0 + 900.0 * t + 50.0 * c) * t) + high)));
    }
    return s;
}

// The positions a stream or sound does not read back right after it is set to them, as
// "ms gives got; ..." (empty when all do): every millisecond of the first 60, then every 97th up
// to the length.
template <class TSound> std::string PositionsNotReadBack(TSound& s) {
    std::string wrong;
    const int length = s.GetLength();
    for (int ms = 0; ms < length; ms += ms < 60 ? 1 : 97) {
        const int set = s.SetCurrentPos(ms);
        const int got = s.GetCurrentPos();
        if (set != 0 || got != ms)
            wrong += std::to_string(ms) + " gives " +
                     (set != 0 ? "seek " + std::to_string(set) : std::to_string(got)) + "; ";
    }
    return wrong;
}

// Bytes the heap holds now (the address sanitizer's count in its build).
inline std::size_t HeapInUse() {
#ifdef SOUND_TEST_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
#endif
}

// A stream of 44100-Hz 16-bit stereo PCM ("*.endless") that tells the length it is given and
// holds as many bytes as it is given (~0: no end), whatever the file: a file that claims a
// length it does not hold, or that goes on for hours; byte i is i * 7 + 1. A read gives at most
// the step it is told (0: what it is asked). Each read notes what the heap holds then above a
// baseline, so a test sees the most its reader held while reading.
class CEndlessStream : public Tamberlo::IWaveStream {
public:
    static inline int claimed = 0;
    static inline std::uint64_t holds = ~std::uint64_t(0);
    static inline std::size_t baseline = 0;
    static inline std::size_t mostHeld = 0;
    static inline DWORD step = 0;

    // Makes the class known and tells the factory its extension.
    static void Register(Tamberlo::IWaveStreamFactory& factory) {
        static std::once_flag once;
        std::call_once(once, [] {
            Tamberlo::CObjectCreater::GetInstance().RegisterClass("CEndlessStream", new CCreator);
        });
        factory.GetClassMap()->Set("endless", "CEndlessStream");
    }
    // Says what the next opened stream claims, holds and gives a read, and starts a new
    // baseline.
    static void Set(int claimedMs, std::uint64_t holdsBytes, DWORD stepBytes = 0) {
        claimed = claimedMs;
        holds = holdsBytes;
        step = stepBytes;
        baseline = HeapInUse();
        mostHeld = 0;
    }

    int Open(const char*) override {
        m_format = Tamberlo::WAVEFORMATEX{Tamberlo::WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
        m_at = 0;
        return 0;
    }
    int Close() override { return 0; }
    int GetLength() override { return claimed; }
    int SetCurrentPos(int ms) override {
        if (ms < 0 || ms >= claimed) return 2;
        m_at = std::uint64_t(ms) * 176400 / 1000 / 4 * 4;
        return 0;
    }
    int GetCurrentPos() override { return int(m_at * 1000 / 176400); }
    DWORD Read(void* buffer, DWORD bytes) override {
        const std::size_t now = HeapInUse();
        if (now > baseline && now - baseline > mostHeld) mostHeld = now - baseline;
        if (step && bytes > step) bytes = step;
        const std::uint64_t n = std::min<std::uint64_t>(bytes / 4 * 4, holds - m_at);
        auto* out = static_cast<std::uint8_t*>(buffer);
        for (std::uint64_t i = 0; i < n; ++i) out[i] = std::uint8_t((m_at + i) * 7 + 1);
        m_at += n;
        return DWORD(n);
    }
    const Tamberlo::WAVEFORMATEX* GetFormat() override { return &m_format; }

private:
    class CCreator : public Tamberlo::IClassCreator {
    public:
        void* Create() override { return static_cast<Tamberlo::IWaveStream*>(new CEndlessStream); }
    };

    Tamberlo::WAVEFORMATEX m_format{};
    std::uint64_t m_at = 0;
};

} // namespace SoundTest
