// soundgen OUTDIR: writes the sound fixtures of the tests into OUTDIR: "tone.wav" (half a
// second of the test tone, 22050 Hz, 16-bit mono), "tone.ogg" (one second of it, 22050 Hz
// stereo, Ogg Vorbis), the tone in IMA and Microsoft ADPCM ("tone_ima_mono.wav",
// "tone_ima_stereo.wav", "tone_ms_mono.wav", "tone_ms_stereo.wav", whole blocks), "tone.mp3"
// (one second, 32000 Hz mono, 32 kbit/s) and "tune.mid" (1.5 s: 960 ticks at 120 and 960 at
// 240 quarter notes a minute).
// soundgen --demo DATADIR: writes the demo tree's music and effects and their lists under
// DATADIR/data1/sound (list files name them with "\\", as "/" ends a list field).
#include "tools/soundgen/AdpcmEncoder.h"
#include "tools/soundgen/MidiFile.h"
#include "tools/soundgen/Mp3File.h"
#include "tools/soundgen/WaveFile.h"

#include <sys/stat.h>
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <utility>

namespace {

// Returns true only if every byte was written and fclose succeeded. The file is closed even after
// a short write, so an error that only shows when the buffer is flushed at close still counts as
// failure. Binary mode keeps the "\r\n" of the list files byte for byte.
bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// An Ogg page is stored as its header bytes followed directly by its body bytes.
void AppendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
}

// Encodes 16-bit interleaved samples; empty on failure. The serial number is fixed so that
// the output is the same every run.
std::string EncodeVorbis(const std::vector<std::int16_t>& samples, int rate, int channels) {
    // The order of steps is setup, the three header packets on their own pages, the audio in
    // chunks of up to 1024 frames with a drain after each, the end marker, a final flush, and then
    // teardown in the reverse order of setup.
    vorbis_info vi;
    vorbis_info_init(&vi);
    // A failed VBR setup leaves only vi initialised, so only vi is cleared before returning empty.
    if (vorbis_encode_init_vbr(&vi, channels, rate, 0.1f) != 0) {
        vorbis_info_clear(&vi);
        return {};
    }
    vorbis_comment vc;
    vorbis_comment_init(&vc);
    vorbis_dsp_state vd;
    vorbis_analysis_init(&vd, &vi);
    vorbis_block vb;
    vorbis_block_init(&vd, &vb);
    ogg_stream_state os;
    ogg_stream_init(&os, 1);

    std::string out;
    ogg_packet header, comment, code;
    vorbis_analysis_headerout(&vd, &vc, &header, &comment, &code);
    ogg_stream_packetin(&os, &header);
    ogg_stream_packetin(&os, &comment);
    ogg_stream_packetin(&os, &code);
    // Flushing right after the three header packets closes their page, so the first audio packet
    // starts on a fresh page.
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

    // Takes every block that is ready for analysis and passes it through the bitrate manager. Each
    // packet that comes out goes into the stream. Pages are taken with pageout rather than flush,
    // so a page is written only once it is full.
    auto drain = [&] {
        while (vorbis_analysis_blockout(&vd, &vb) == 1) {
            vorbis_analysis(&vb, nullptr);
            vorbis_bitrate_addblock(&vb);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&vd, &packet) == 1) {
                ogg_stream_packetin(&os, &packet);
                while (ogg_stream_pageout(&os, &page) != 0) AppendPage(out, page);
            }
        }
    };
    // A trailing partial frame is dropped. For example, 22050 stereo frames make 21 full chunks of
    // 1024 frames (21504) and a last chunk of 546.
    const long frames = long(samples.size()) / channels;
    for (long at = 0; at < frames; at += 1024) {
        const long n = std::min(1024L, frames - at);
        float** buffer = vorbis_analysis_buffer(&vd, int(n));
        for (long i = 0; i < n; ++i)
            for (int c = 0; c < channels; ++c)
                buffer[c][i] = float(samples[std::size_t((at + i) * channels + c)]) / 32768.0f;
        vorbis_analysis_wrote(&vd, int(n));
        drain();
    }
    // After this end marker, the final drain emits the last partial block, and the flush below
    // writes out the page that is still not full.
    vorbis_analysis_wrote(&vd, 0); // the end
    drain();
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

    // Teardown runs in the reverse order of setup.
    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

// A melody of (key, beats) pairs (key 0 a rest), played as soft square waves with a short
// decay, mixed with a bass an octave and a fifth below every other beat.
std::vector<std::int16_t> Melody(const std::vector<std::pair<int, int>>& notes, unsigned rate,
                                 unsigned channels, double beatSeconds) {
    std::vector<std::int16_t> out;
    for (const auto& [key, beats] : notes) {
        // The frame count is truncated. For example, 2 beats at 0.25 s and 22050 Hz give 11025
        // frames. Key 69 is 440 Hz and each key is a semitone, so key 64 is about 329.6 Hz.
        const unsigned frames = unsigned(beats * beatSeconds * rate);
        const double freq = 440.0 * std::pow(2.0, (key - 69) / 12.0);
        for (unsigned i = 0; i < frames; ++i) {
            double v = 0;
            if (key) {
                const double t = double(i) / rate;
                // An exponential decay is multiplied by a 64-frame linear fade-in and a 64-frame
                // fade-out. Because i < frames, the fade-out never wraps.
                const double env = std::exp(-3.0 * t) * std::min(1.0, i / 64.0) *
                                   std::min(1.0, (frames - i) / 64.0);
                // The square wave at 0.6 plus the sine at freq/3 (an octave and a fifth lower,
                // e.g. 329.6 Hz becomes 109.9 Hz) at 0.4 peaks at 1. Scaled by 7000, the value
                // always fits in int16.
                v = (std::fmod(t * freq, 1.0) < 0.5 ? 1.0 : -1.0) * 0.6 +
                    std::sin(2 * 3.14159265358979 * t * freq / 3.0) * 0.4;
                v *= 7000.0 * env;
            }
            // Every channel gets the same value, and a rest (key 0) writes zeros for its whole
            // length.
            for (unsigned c = 0; c < channels; ++c) out.push_back(std::int16_t(std::lround(v)));
        }
    }
    return out;
}

// A falling zap of noise and tone, for effects.
std::vector<std::int16_t> Zap(unsigned rate, unsigned frames, double from, double to) {
    std::vector<std::int16_t> out;
    // A fixed seed and a linear congruential step make the noise identical on every run. The top
    // 16 bits of the seed, minus 32768 and divided by 32768, give noise in [-1, 1).
    std::uint32_t seed = 12345;
    double phase = 0;
    for (unsigned i = 0; i < frames; ++i) {
        const double k = double(i) / frames;
        // Phase is accumulated from a frequency that glides linearly from 'from' to 'to', so the
        // pitch sweeps without jumps. The factor (1 - k) fades the amplitude to zero, and the peak
        // of 12000 fits in int16.
        phase += (from + (to - from) * k) / rate;
        seed = seed * 1664525u + 1013904223u;
        const double noise = double(int(seed >> 16) - 32768) / 32768.0;
        const double v =
            (std::sin(2 * 3.14159265358979 * phase) * 0.7 + noise * 0.3) * 12000.0 * (1.0 - k);
        out.push_back(std::int16_t(std::lround(v)));
    }
    return out;
}

int WriteFixtures(const std::string& dir) {
    // 11025 frames at 22050 Hz is half a second.
    const std::string wave =
        WaveFile::Wave(22050, 16, 1, WaveFile::Pcm16(WaveFile::Tone(22050, 1, 11025)));
    const std::string ogg = EncodeVorbis(WaveFile::Tone(22050, 2, 22050), 22050, 2);
    const std::string mp3 = Mp3File::EncodeCbr(WaveFile::Tone(32000, 1, 32000), 32000, 1, 32);
    std::vector<MidiFile::SNote> notes;
    // Eight notes start every 240 ticks, which is an eighth note at division 480. Each lasts 200
    // ticks, and the keys cycle through 60, 64, 68 and 72.
    for (std::uint32_t i = 0; i < 8; ++i)
        notes.push_back({i * 240, 200, 0, 60 + int(i % 4) * 4, 100});
    const std::string mid = MidiFile::Song(480, {{0, 500000}, {960, 250000}}, notes, {0}, 1920);
    // The encoders report failure as an empty string, so those results are checked first. Because
    // && short-circuits, the first failure stops every later write.
    const bool ok =
        !ogg.empty() && !mp3.empty() && WriteFile(dir + "/tone.wav", wave) &&
        WriteFile(dir + "/tone.ogg", ogg) && WriteFile(dir + "/tone.mp3", mp3) &&
        WriteFile(dir + "/tune.mid", mid) &&
        WriteFile(dir + "/tone_ima_mono.wav",
                  AdpcmEncoder::ImaWave(WaveFile::Tone(22050, 1, 1017 * 11), 22050, 1, 512)) &&
        WriteFile(dir + "/tone_ima_stereo.wav",
                  AdpcmEncoder::ImaWave(WaveFile::Tone(22050, 2, 1017 * 6), 22050, 2, 1024)) &&
        WriteFile(dir + "/tone_ms_mono.wav",
                  AdpcmEncoder::MsWave(WaveFile::Tone(22050, 1, 1012 * 11), 22050, 1, 512)) &&
        WriteFile(dir + "/tone_ms_stereo.wav",
                  AdpcmEncoder::MsWave(WaveFile::Tone(22050, 2, 1012 * 6), 22050, 2, 1024));
    if (!ok) {
        std::fprintf(stderr, "soundgen: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

// The mkdir results are ignored. An existing directory is fine, and any real failure shows up as a
// failed write below.
int WriteDemo(const std::string& root) {
    const std::string dir = root + "/data1/sound";
    ::mkdir(root.c_str(), 0755);
    ::mkdir((root + "/data1").c_str(), 0755);
    ::mkdir(dir.c_str(), 0755);
    // The title theme as notes (MIDI), the stage theme as Ogg, the boss theme as MP3.
    const std::vector<std::pair<int, int>> stage = {{64, 1}, {67, 1}, {71, 2}, {69, 1}, {67, 1},
                                                    {64, 2}, {62, 1}, {64, 1}, {67, 2}, {0, 1}};
    const std::vector<std::pair<int, int>> boss = {{57, 1}, {57, 1}, {60, 1}, {57, 1},
                                                   {63, 1}, {62, 1}, {60, 2}};
    std::vector<MidiFile::SNote> title;
    const int keys[] = {60, 64, 67, 72, 71, 67, 64, 62, 60, 64, 67, 65, 64, 62, 60, 0};
    // There are sixteen eighth-note steps on channel 0, each 220 ticks long. Every fourth step
    // also adds a bass note on channel 1, held for 900 ticks. The bass is two octaves below the
    // melody key (key - 24), or key 36 on the rest step.
    for (std::uint32_t i = 0; i < 16; ++i) {
        if (keys[i]) title.push_back({i * 240, 220, 0, keys[i], 96});
        if (i % 4 == 0) title.push_back({i * 240, 900, 1, keys[i] ? keys[i] - 24 : 36, 80});
    }
    // Channel 0 gets program 0 and channel 1 gets program 32. The song ends at tick 3840, after
    // the last step.
    const std::string mid = MidiFile::Song(480, {{0, 550000}}, title, {0, 32}, 16 * 240);
    const std::string ogg = EncodeVorbis(Melody(stage, 22050, 2, 0.25), 22050, 2);
    const std::string mp3 = Mp3File::EncodeCbr(Melody(boss, 32000, 1, 0.2), 32000, 1, 48);
    const std::string clear = WaveFile::Wave(
        22050, 16, 1, WaveFile::Pcm16(Melody({{72, 1}, {76, 1}, {79, 1}, {84, 3}}, 22050, 1, 0.2)));
    // 2205 frames is a tenth of a second, rising from 1800 Hz to 2400 Hz.
    const std::string ok =
        WaveFile::Wave(22050, 16, 1, WaveFile::Pcm16(Zap(22050, 2205, 1800, 2400)));
    const std::string shot = AdpcmEncoder::ImaWave(Zap(22050, 1017 * 4, 2400, 300), 22050, 1, 512);
    const std::string jump = AdpcmEncoder::MsWave(Zap(22050, 1012 * 3, 300, 900), 22050, 1, 512);
    // The heroine's sword stroke: a short falling swish.
    const std::string swing =
        WaveFile::Wave(22050, 16, 1, WaveFile::Pcm16(Zap(22050, 3300, 1400, 250)));
    // The list files use "\r\n" line ends. Each list has as many lines as its id file (four for
    // bgm, five for se), in the same order.
    const bool written =
        !ogg.empty() && !mp3.empty() && WriteFile(dir + "/title.mid", mid) &&
        WriteFile(dir + "/stage.ogg", ogg) && WriteFile(dir + "/boss.mp3", mp3) &&
        WriteFile(dir + "/ok.wav", ok) && WriteFile(dir + "/kirune_shot.wav", shot) &&
        WriteFile(dir + "/jump.wav", jump) && WriteFile(dir + "/clear.wav", clear) &&
        WriteFile(dir + "/swing.wav", swing) &&
        WriteFile(dir + "/bgm.txt", "data1\\sound\\title.mid\r\ndata1\\sound\\stage.ogg\r\n"
                                    "data1\\sound\\boss.mp3\r\ndata1\\sound\\clear.wav\r\n") &&
        WriteFile(dir + "/bgm_id.txt", "TITLE\r\nSTAGE\r\nBOSS\r\nCLEAR\r\n") &&
        WriteFile(dir + "/se.txt", "data1\\sound\\ok.wav\r\ndata1\\sound\\kirune_shot.wav\r\n"
                                   "data1\\sound\\jump.wav\r\ndata1\\sound\\clear.wav\r\n"
                                   "data1\\sound\\swing.wav\r\n") &&
        WriteFile(dir + "/se_id.txt", "OK\r\nKIRUNE_SHOT\r\nJUMP\r\nCLEAR\r\nSWING\r\n");
    if (!written) {
        std::fprintf(stderr, "soundgen: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// Exactly "--demo DIR" writes the demo tree, and exactly one argument writes the fixtures.
// Anything else prints the usage and returns 2, which keeps bad usage apart from the write
// failures that return 1.
int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--demo") return WriteDemo(argv[2]);
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR | soundgen --demo DATADIR\n");
        return 2;
    }
    return WriteFixtures(argv[1]);
}
