// The Ogg Vorbis stream plug-in ("ogg.dll", built as ogg.so): registers "CVorbisStream", a
// wave stream that decodes Ogg Vorbis to 16-bit PCM. Files are read through the program's
// file layer (the class "CFile" it offers), so loose files and archive members both play.
#include "engine/base/File.h"
#include "engine/base/ObjectCreater.h"
#include "engine/sound/WaveStream.h"

#include <vorbis/vorbisfile.h>

#include <cstdio>
#include <cstring>

namespace {

using Tamberlo::WAVEFORMATEX;

Tamberlo::CObjectCreater* g_creater = nullptr;

class CVorbisStream : public Tamberlo::IWaveStream {
public:
    CVorbisStream() = default;
    ~CVorbisStream() override { Close(); }
    CVorbisStream(const CVorbisStream&) = delete;
    CVorbisStream& operator=(const CVorbisStream&) = delete;

    // 0 open; 1 the file cannot be read; 2 not Ogg Vorbis; 3 more than two channels or a
    // length that cannot be told.
    int Open(const char* fileName) override {
        Close();
        if (!g_creater || !fileName) return 1;
        m_file = static_cast<Tamberlo::IFile*>(g_creater->CreateObject("CFile"));
        if (!m_file) return 1;
        ov_callbacks callbacks{};
        if (m_file->Open(fileName, "rb") == 0 && m_file->GetStream()) {
            callbacks = {&StreamRead, &StreamSeek, nullptr, &StreamTell};
        } else if (m_file->ReadWithSearchPath(fileName) == 0) {
            m_memory = m_file->GetMemory();
            m_memorySize = m_file->GetSize();
            m_memoryPos = 0;
            callbacks = {&MemoryRead, &MemorySeek, nullptr, &MemoryTell};
        } else {
            Close();
            return 1;
        }
        if (ov_open_callbacks(this, &m_vorbis, nullptr, 0, callbacks) != 0) {
            Close();
            return 2;
        }
        m_vorbisOpen = true;
        const vorbis_info* info = ov_info(&m_vorbis, -1);
        m_frames = ov_pcm_total(&m_vorbis, -1);
        if (!info || info->channels < 1 || info->channels > 2 || info->rate < 100 ||
            info->rate > 200000 || m_frames < 0) {
            Close();
            return 3;
        }
        m_format.wFormatTag = Tamberlo::WAVE_FORMAT_PCM;
        m_format.nChannels = WORD(info->channels);
        m_format.nSamplesPerSec = DWORD(info->rate);
        m_format.wBitsPerSample = 16;
        m_format.nBlockAlign = WORD(2 * info->channels);
        m_format.nAvgBytesPerSec = m_format.nSamplesPerSec * m_format.nBlockAlign;
        m_format.cbSize = 0;
        return 0;
    }

    int Close() override {
        if (m_vorbisOpen) ov_clear(&m_vorbis);
        m_vorbisOpen = false;
        delete m_file;
        m_file = nullptr;
        m_memory = nullptr;
        m_memorySize = m_memoryPos = 0;
        m_frames = 0;
        m_format = WAVEFORMATEX{};
        return 0;
    }

    int GetLength() override {
        if (!m_vorbisOpen) return -1;
        return int(m_frames * 1000 / m_format.nSamplesPerSec);
    }

    // 0; 1 nothing open or the seek failed; 2 at or past the end.
    int SetCurrentPos(int ms) override {
        if (!m_vorbisOpen || ms < 0) return 1;
        if (ms > 0 && ms >= GetLength()) return 2;
        const ogg_int64_t frame = ogg_int64_t(m_format.nSamplesPerSec) * ms / 1000;
        return ov_pcm_seek(&m_vorbis, frame) == 0 ? 0 : 1;
    }

    int GetCurrentPos() override {
        if (!m_vorbisOpen) return -1;
        const ogg_int64_t frame = ov_pcm_tell(&m_vorbis);
        return frame < 0 ? -1 : int(frame * 1000 / m_format.nSamplesPerSec);
    }

    // Whole frames only; a damaged stream answers what was decoded before the damage, or
    // DWORD(-1) when nothing was.
    DWORD Read(void* buffer, DWORD bytes) override {
        if (!m_vorbisOpen || !buffer) return 0;
        bytes -= bytes % m_format.nBlockAlign;
        auto* out = static_cast<char*>(buffer);
        DWORD got = 0;
        while (got < bytes) {
            int section = 0;
            const long n = ov_read(&m_vorbis, out + got, int(bytes - got), 0, 2, 1, &section);
            if (n == 0) break;
            if (n == OV_HOLE) continue;
            if (n < 0) return got ? got : DWORD(-1);
            const vorbis_info* info = ov_info(&m_vorbis, section);
            if (!info || info->channels != m_format.nChannels) return got ? got : DWORD(-1);
            got += DWORD(n);
        }
        return got - got % m_format.nBlockAlign;
    }

    const WAVEFORMATEX* GetFormat() override { return m_vorbisOpen ? &m_format : nullptr; }

private:
    static size_t StreamRead(void* ptr, size_t size, size_t count, void* self) {
        return std::fread(ptr, size, count, static_cast<CVorbisStream*>(self)->m_file->GetStream());
    }
    static int StreamSeek(void* self, ogg_int64_t offset, int whence) {
        return std::fseek(static_cast<CVorbisStream*>(self)->m_file->GetStream(), long(offset),
                          whence);
    }
    static long StreamTell(void* self) {
        return std::ftell(static_cast<CVorbisStream*>(self)->m_file->GetStream());
    }
    static size_t MemoryRead(void* ptr, size_t size, size_t count, void* selfPtr) {
        auto* self = static_cast<CVorbisStream*>(selfPtr);
        if (size == 0) return 0;
        const size_t left = self->m_memorySize - self->m_memoryPos;
        const size_t items = count < left / size ? count : left / size;
        std::memcpy(ptr, self->m_memory + self->m_memoryPos, items * size);
        self->m_memoryPos += items * size;
        return items;
    }
    static int MemorySeek(void* selfPtr, ogg_int64_t offset, int whence) {
        auto* self = static_cast<CVorbisStream*>(selfPtr);
        ogg_int64_t base = 0;
        if (whence == SEEK_CUR) base = ogg_int64_t(self->m_memoryPos);
        if (whence == SEEK_END) base = ogg_int64_t(self->m_memorySize);
        const ogg_int64_t to = base + offset;
        if (to < 0 || to > ogg_int64_t(self->m_memorySize)) return -1;
        self->m_memoryPos = size_t(to);
        return 0;
    }
    static long MemoryTell(void* self) {
        return long(static_cast<CVorbisStream*>(self)->m_memoryPos);
    }

    Tamberlo::IFile* m_file = nullptr;
    const BYTE* m_memory = nullptr;
    size_t m_memorySize = 0;
    size_t m_memoryPos = 0;
    OggVorbis_File m_vorbis{};
    bool m_vorbisOpen = false;
    ogg_int64_t m_frames = 0;
    WAVEFORMATEX m_format{};
};

class CVorbisStreamCreator : public Tamberlo::IClassCreator {
public:
    void* Create() override { return static_cast<Tamberlo::IWaveStream*>(new CVorbisStream); }
};

} // namespace

extern "C" __attribute__((visibility("default"))) void
DornDllInitializer(Tamberlo::CObjectCreater* creater) {
    g_creater = creater;
    creater->RegisterClass("CVorbisStream", new CVorbisStreamCreator);
}
