// The wave stream of sound files that need decoding: RIFF WAVE files with compressed data
// (IMA or Microsoft ADPCM) and MPEG audio files. The whole file is held in memory and each
// Read converts straight out of it through the codec layer.
#pragma once

#include "engine/sound/WaveStream.h"
#include "platform/AudioCodec.h"
#include "platform/Mp3Codec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Tamberlo {

// What the first frame header of an MPEG audio file says.
struct SMp3Header {
    int version = 0;       // 1, 2 or 25 (2.5): set once the first header is read
    int tagSize = 0;       // bytes before the first frame: ID3v2 tags, padding, junk
    int availableSize = 0; // from the first frame to the tags at the end (ID3v1, APEv2, Lyrics3)
    int layer = 0;
    int bitrate = 0; // kbit/s
    int sampleRate = 0;
    int channels = 0;
    int blockSize = 0;       // 144000 × bitrate / rate
    bool freeFormat = false; // the frames name no bitrate (free format), which is not played
};

class CACMStream : public IWaveStream {
public:
    // How far past the tags (or past junk inside the stream) the next frame header is sought.
    static constexpr std::uint32_t kMp3SyncSearch = Platform::CMp3Codec::kResyncLimit;
    // The first frame sought there counts when it starts this many whole frames of its kind
    // (or fewer that end the data exactly): a run chance does not make inside the audio data.
    // Past the first frame (right after a frame, or past junk inside the stream) a header of
    // its kind counts when the next header of its kind follows it, or else unless a frame of
    // its stream that the next header confirms starts inside its bytes (junk may hold a copy
    // of the stream's header).
    static constexpr std::uint32_t kMp3SyncFrames = 4;
    // Frames decoded and dropped before the one a seek lands in, so that it has the bits its
    // predecessors leave it. A layer-3 frame's data may begin up to 511 bytes back (the bit
    // reservoir); the smallest MPEG-1 frame (32 kbit/s at 48 kHz, stereo, with a CRC) holds
    // 96 - 4 - 2 - 32 = 58 bytes of it, so the reservoir reaches 9 frames back. After a cut
    // libmpg123 settles only past twice that: the frames whose reservoir the cut took, then
    // those whose reservoir passed through them; one more for the transform's overlap.
    static constexpr std::uint32_t kMp3ReservoirBytes = 511;
    static constexpr std::uint32_t kMp3SmallestMainData = 96 - 4 - 2 - 32;
    static constexpr std::uint32_t kMp3Preroll =
        2 * ((kMp3ReservoirBytes + kMp3SmallestMainData - 1) / kMp3SmallestMainData) + 1;

    CACMStream();
    ~CACMStream() override;

    // 0 open; 1 the file cannot be read; 2 neither a compressed WAVE nor an MPEG audio file;
    // 3 to 5 the codec layer refused it (suggest, open, size).
    int Open(const char* fileName) override;
    int Close() override;
    int GetLength() override { return m_length; }
    // 0; 1 no format (or a negative time); 2 at or past the end; 3 the codec cannot reopen.
    int SetCurrentPos(int ms) override;
    int GetCurrentPos() override;
    DWORD Read(void* buffer, DWORD bytes) override;
    const WAVEFORMATEX* GetFormat() override { return m_codec ? &m_pcm : nullptr; }
    const char* GetFailure() override { return m_failure.c_str(); }

    // The compressed format (the fmt chunk, or the record built from the first MPEG frame).
    const Platform::SCodecFormat& GetSourceFormat() const { return m_source; }
    int GetSourceSize() const { return m_sourceSize; }
    int GetSourceOffset() const { return m_sourceOffset; }
    int GetSourceBlockSize() const { return m_sourceBlockSize; }
    int GetDestinationBlockSize() const { return m_destinationBlockSize; }

    // Reads the tags and the first frame header of an MPEG audio file in memory: 0, or 1 with
    // its message (too small, bad tag size, no frame sync, no layer, a bitrate or sample rate
    // index that names none, MPEG-2 or 2.5 (out.version tells which), free format (frames of
    // bitrate index 0: out.freeFormat and out.version), nothing left between the tags). The first
    // frame is the header right after the ID3v2 tags, else the first within kMp3SyncSearch bytes
    // that starts a run of frames of its kind, of any MPEG version.
    static int ParseMp3Header(const std::uint8_t* data, std::uint32_t size, SMp3Header& out);
    // PCM frames (samples a channel) of an MPEG audio stream of size bytes that starts with the
    // frame the header describes: the audio frames Mp3FrameOffsets finds (an information frame
    // is none; a VBRI frame plays as a silent one); when a Xing or Info frame counts exactly
    // those, its count less the encoder's delay and padding it gives. dropped, when given,
    // receives the samples the decoder drops at the start for the delay that frame tells (0
    // without one); infoIgnored, when given, whether that frame gives a count the frames do
    // not bear out (it is then not fed to the decoder, which would end at its count).
    static std::uint64_t Mp3Samples(const std::uint8_t* frames, std::uint32_t size,
                                    const SMp3Header& header, std::uint64_t* dropped = nullptr,
                                    bool* infoIgnored = nullptr);
    // The offsets of the whole frames of the same kind as the first, from the start: past a tag
    // or junk inside the stream the scan goes on at the next header of that kind (sought within
    // kMp3SyncSearch bytes) that kMp3SyncFrames's rule takes. These are the frames the decoder
    // is fed.
    static std::vector<std::uint32_t> Mp3FrameOffsets(const std::uint8_t* frames,
                                                      std::uint32_t size);
    // kbit/s by layer (1 to 3) and bitrate index, 0 for the indexes 0 and 15.
    static int Mp3Bitrate(int layer, int index);
    // Hz by index, 0 for index 3.
    static int Mp3SampleRate(int index);

private:
    int InitializeNormal();
    // The MPEG stream in size bytes at offset of the file (the whole file, or a WAVE file's
    // data chunk): 0, or 1 (with the reason for MPEG-2 and 2.5).
    int InitializeMP3(std::uint32_t offset, std::uint32_t size);
    bool OpenCodec();

    DTL::CRefPtr<CFile> m_file;
    Platform::SCodecFormat m_source;
    WAVEFORMATEX m_pcm{};
    std::unique_ptr<Platform::CAudioCodec> m_codec;
    int m_sourceSize = 0;
    int m_sourceOffset = 0;
    int m_sourcePosition = 0;
    int m_length = 0;
    int m_pcmPosition = 0;
    int m_sourceBlockSize = 0;
    int m_destinationBlockSize = 0;
    // MPEG: where each frame starts in the data, and the PCM frames a frame decodes to; the
    // first audio frame (1 after an information frame, which decodes to nothing); the samples
    // the decoder drops at the start when it reads the information frame (the encoder's delay
    // and its own), which a seek past the start adds back.
    std::vector<std::uint32_t> m_frameOffsets;
    // Where each run of frames back to back starts and ends: the decoder is fed these only.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> m_frameRuns;
    int m_framePcm = 0;
    int m_firstAudioFrame = 0;
    std::uint64_t m_mp3Delay = 0;
    std::uint64_t m_factFrames = 0; // the fact chunk's count of a compressed WAVE, 0 without
    // A WAVE file's format tag, the sub-format's for the extensible record (0 for MPEG files).
    std::uint16_t m_formatTag = 0;
    // PCM bytes the stream ends at when the file tells its length exactly (else no end).
    std::uint64_t m_endBytes = ~std::uint64_t(0);
    // Decoded PCM not yet handed out (a block's worth when a read asks for less), and the
    // bytes still to drop before the position a seek asked for.
    std::vector<std::uint8_t> m_carry;
    std::size_t m_carryAt = 0;
    std::size_t m_carryEnd = 0;
    std::uint64_t m_skip = 0;
    std::string m_failure;
};

} // namespace Tamberlo
