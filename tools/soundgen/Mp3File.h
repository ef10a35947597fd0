// MPEG-1 layer 3 files encoded with libmp3lame: shared by soundgen and the sound tests.
#pragma once

#include <lame/lame.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Mp3File {

struct SOptions {
    int kbps = 0;         // constant bitrate; 0 for variable bitrate
    int vbrQuality = 9;   // 0 (best) to 9, for variable bitrate
    bool infoFrame = false; // write the encoder's information frame (Xing/Info with the delays)
};

// Encodes 16-bit interleaved samples; empty on failure.
inline std::string Encode(const std::vector<std::int16_t>& samples, int rate, int channels,
                          const SOptions& options) {
    lame_global_flags* gf = lame_init();
    if (!gf) return {};
    lame_set_in_samplerate(gf, rate);
    lame_set_out_samplerate(gf, rate);
    lame_set_num_channels(gf, channels);
    lame_set_mode(gf, channels == 1 ? MONO : JOINT_STEREO);
    if (options.kbps > 0) {
        lame_set_brate(gf, options.kbps);
    } else {
        lame_set_VBR(gf, vbr_default);
        lame_set_VBR_quality(gf, float(options.vbrQuality));
    }
    lame_set_bWriteVbrTag(gf, options.infoFrame ? 1 : 0);
    std::string out;
    if (lame_init_params(gf) < 0) {
        lame_close(gf);
        return {};
    }
    const int frames = int(samples.size()) / channels;
    std::vector<unsigned char> buffer(std::size_t(frames) * 5 / 4 + 7200 + 16384);
    std::vector<std::int16_t> copy(samples);
    int n = channels == 1 ? lame_encode_buffer(gf, copy.data(), copy.data(), frames, buffer.data(),
                                               int(buffer.size()))
                          : lame_encode_buffer_interleaved(gf, copy.data(), frames, buffer.data(),
                                                           int(buffer.size()));
    if (n >= 0) out.append(reinterpret_cast<const char*>(buffer.data()), std::size_t(n));
    n = lame_encode_flush(gf, buffer.data(), int(buffer.size()));
    if (n >= 0) out.append(reinterpret_cast<const char*>(buffer.data()), std::size_t(n));
    if (options.infoFrame) {
        // The first frame was written blank; it is filled in once the whole file is known.
        const std::size_t tag = lame_get_lametag_frame(gf, buffer.data(), buffer.size());
        if (tag == 0 || tag > out.size()) out.clear();
        else out.replace(0, tag, reinterpret_cast<const char*>(buffer.data()), tag);
    }
    lame_close(gf);
    return out;
}

// Constant bitrate without an information frame.
inline std::string EncodeCbr(const std::vector<std::int16_t>& samples, int rate, int channels,
                             int kbps) {
    SOptions o;
    o.kbps = kbps;
    return Encode(samples, rate, channels, o);
}

} // namespace Mp3File
