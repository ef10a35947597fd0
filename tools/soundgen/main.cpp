// soundgen OUTDIR: writes the sound fixtures of the tests into OUTDIR: "tone.wav" (half a
// second of the test tone, 22050 Hz, 16-bit mono) and "tone.ogg" (one second of it, 22050 Hz
// stereo, Ogg Vorbis).
#include "tools/soundgen/WaveFile.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

bool WriteFile(const std::string& path, const std::string& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

void AppendPage(std::string& out, const ogg_page& page) {
    out.append(reinterpret_cast<const char*>(page.header), std::size_t(page.header_len));
    out.append(reinterpret_cast<const char*>(page.body), std::size_t(page.body_len));
}

// Encodes 16-bit interleaved samples; empty on failure. The serial number is fixed so that
// the output is the same every run.
std::string EncodeVorbis(const std::vector<std::int16_t>& samples, int rate, int channels) {
    vorbis_info vi;
    vorbis_info_init(&vi);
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
    ogg_page page;
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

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
    vorbis_analysis_wrote(&vd, 0); // the end
    drain();
    while (ogg_stream_flush(&os, &page) != 0) AppendPage(out, page);

    ogg_stream_clear(&os);
    vorbis_block_clear(&vb);
    vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
    return out;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundgen OUTDIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    const std::string wave =
        WaveFile::Wave(22050, 16, 1, WaveFile::Pcm16(WaveFile::Tone(22050, 1, 11025)));
    const std::string ogg = EncodeVorbis(WaveFile::Tone(22050, 2, 22050), 22050, 2);
    if (ogg.empty() || !WriteFile(dir + "/tone.wav", wave) || !WriteFile(dir + "/tone.ogg", ogg)) {
        std::fprintf(stderr, "soundgen: cannot write into %s\n", dir.c_str());
        return 1;
    }
    return 0;
}
