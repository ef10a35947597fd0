// The Ogg Vorbis plug-in on arbitrary bytes, opened as the game opens a file: ogg.so is loaded
// from beside this program and its stream made by name ("CVorbisStream"), reading through the
// file layer it is offered ("CFile"). Each input is opened as a loose file and as an archive
// member is seen (no stream, the bytes in memory, exactly sized so a read past them is caught);
// each is asked its length, decoded to the end, sought into and decoded again, and the two must
// agree.
//
// Seeds (corpus/vorbis_stream), from sox tones encoded by `oggenc -q 0`: a 0.5 s, 0.4 s and
// 0.6 s link at 8000 Hz mono (a, b, d) and a 1.2 s one at 11025 Hz stereo (c):
//   short.ogg           a
//   chain.ogg           a then b
//   cut-then-whole.ogg  a, b cut 500 bytes into its first audio page, then d
//   other-format.ogg    a then c
//   joined-to-itself.ogg  a twice (`cat`: two links of the same serial number)
//   trimmed.ogg         `ffmpeg -ss 0.2 -i c.ogg -c copy trimmed.ogg`
// and, from a 1 s sox tone at 22050 Hz mono by `oggenc` (e):
//   damaged-setup.ogg        e with one bit of its setup header flipped (its page's checksum made
//                            good): a codebook that does not decode
//   chain-damaged-setup.ogg  e, then damaged-setup.ogg with a serial of its own
//   failed-open-chain.ogg    a chain the library fails to open, losing a link's headers
// and, from a 2 s sox noise at 8000 Hz mono by `oggenc -q 0 -s 41` (f: two audio pages):
//   joined-first-below-zero.ogg  f, then f with its first audio page's granule position at -2
//                                and its last at 2^63 - 1 (checksums made good)
// and two the library opens and the plug-in refuses:
//   three-channels.ogg  a 0.5 s sox tone at 8000 Hz in 3 channels by `oggenc -q 0 -s 31`
//   bad-rate.ogg        short.ogg with the rate in its identification header made 99 Hz (its
//                       page's checksum made good)
//
// Built with VORBIS_FUZZ_LEAK set, the file layer loses 4,096 bytes once, on the first time the
// plug-in reads the loose file while the library opens it (1) or while it does not (2): the
// check of the leak check below (tests/CMakeLists.txt).
#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/base/ObjectCreater.h"
#include "engine/sound/WaveStream.h"

#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <dlfcn.h>
#include <sanitizer/allocator_interface.h>
#include <sanitizer/lsan_interface.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using namespace Tamberlo;

// The bytes an archive member holds while an input runs as one; null for a loose file.
const std::vector<BYTE>* g_member = nullptr;

#ifdef VORBIS_FUZZ_LEAK
bool g_libraryOpening = false; // while the library opens a file for the plug-in
void* volatile g_lost = nullptr;
#endif

// The file layer offered to the plug-in: the plain one, or while g_member is set, an archive
// member's view of it.
class CFuzzFile : public CFile {
public:
    int Open(const std::string& name, const std::string& mode) override {
        return g_member ? 1 : CFile::Open(name, mode);
    }
    using CFile::ReadWithSearchPath;
    int ReadWithSearchPath(const std::string& name) override {
        if (!g_member) return CFile::ReadWithSearchPath(name);
        static const BYTE none = 0; // an empty member is read too
        return ReadFromMemory(g_member->empty() ? &none : g_member->data(),
                              DWORD(g_member->size()));
    }
#ifdef VORBIS_FUZZ_LEAK
    std::FILE* GetStream() override {
        static bool leaked = false;
        if (!leaked && g_libraryOpening == (VORBIS_FUZZ_LEAK == 1)) {
            leaked = true;
            g_lost = std::malloc(4096);
            g_lost = nullptr;
        }
        return CFile::GetStream();
    }
#endif
};

class CFuzzFileCreator : public IClassCreator {
public:
    void* Create() override { return static_cast<IFile*>(new CFuzzFile); }
};

int g_fd = -1;           // the loose file: a memory file
std::string g_path;      // its name

// What one open gives, for comparing the two routes.
struct SOutcome {
    int open = -1;
    int length = -1;
    std::string failure;
    std::string decoded;      // from the start to the end
    int seek = -1;            // SetCurrentPos's answer
    std::string afterSeek;    // from the position sought to the end
};

// Reads to the end in odd-sized pieces: whole frames, never more than asked.
std::string DecodeToEnd(IWaveStream& s, DWORD blockAlign) {
    std::string all;
    std::string piece(4093, '\0');
    for (;;) {
        const DWORD n = s.Read(piece.data(), DWORD(piece.size()));
        if (n == 0 || n == DWORD(-1)) break;
        if (n > piece.size() || n % blockAlign != 0) std::abort();
        all.append(piece, 0, n);
    }
    return all;
}

SOutcome Run(const std::string& name, std::uint32_t seekSeed) {
    SOutcome out;
    auto* s =
        static_cast<IWaveStream*>(CObjectCreater::GetInstance().CreateObject("CVorbisStream"));
    if (!s) std::abort();
    out.open = s->Open(name.c_str());
    out.failure = s->GetFailure();
    if (out.open == 0) {
        const WAVEFORMATEX* f = s->GetFormat();
        if (!f || f->nChannels < 1 || f->nChannels > 2 || f->wBitsPerSample != 16 ||
            f->nBlockAlign != 2 * f->nChannels || f->nSamplesPerSec == 0)
            std::abort();
        const DWORD align = f->nBlockAlign;
        const std::uint64_t rate = f->nSamplesPerSec;
        out.length = s->GetLength();
        if (out.length < 0) std::abort();
        // Never more than the length told.
        out.decoded = DecodeToEnd(*s, align);
        if (out.decoded.size() / align * 1000 / rate > std::uint64_t(out.length)) std::abort();
        const int ms = out.length > 0 ? int(seekSeed % std::uint32_t(out.length)) : 0;
        out.seek = s->SetCurrentPos(ms);
        if (out.seek == 0) {
            out.afterSeek = DecodeToEnd(*s, align);
            const std::uint64_t from = rate * std::uint64_t(ms) / 1000;
            if ((from + out.afterSeek.size() / align) * 1000 / rate > std::uint64_t(out.length))
                std::abort();
        }
        out.failure = s->GetFailure();
    }
    delete s;
    return out;
}

bool operator==(const SOutcome& a, const SOutcome& b) {
    return a.open == b.open && a.length == b.length && a.failure == b.failure &&
           a.decoded == b.decoded && a.seek == b.seek && a.afterSeek == b.afterSeek;
}

} // namespace

// libvorbisfile 1.3.7 loses a list of serial numbers and a link's headers (its codec setup and
// comments) when ov_open_callbacks fails on some damaged chains, with its own stdio callbacks
// too. Those losses are left out of the leak check: the plug-in's call comes here (this program
// exports the name, which is found before the library's) and goes on to the library, noting each
// block the library allocates meanwhile and has not freed (none of what the plug-in's callbacks
// allocate). When the open fails, the blocks still noted are ignored. When it succeeds, they
// count as any other: the open file is the plug-in's to clear, whether it plays it or refuses
// it after, so a leak of the plug-in's is found wherever it is made.
namespace {

// The plug-in's source and callbacks while the library opens it.
struct SOpening {
    void* source;
    ov_callbacks callbacks;
};

// Blocks the library allocated in the open under way and still holds.
constexpr std::size_t kMaxOpenBlocks = std::size_t(1) << 16;
const volatile void* g_openBlocks[kMaxOpenBlocks];
std::size_t g_openBlockCount = 0;
bool g_openBlocksLost = false;       // more than kMaxOpenBlocks
thread_local bool t_opening = false; // in the library's open
thread_local bool t_noting = false;  // there, and not in a callback of the plug-in's

// Allocator hooks: they neither allocate nor free.
void NoteAllocated(const volatile void* block, std::size_t) {
    if (!t_noting) return;
    if (g_openBlockCount == kMaxOpenBlocks) {
        g_openBlocksLost = true;
        return;
    }
    g_openBlocks[g_openBlockCount++] = block;
}
void NoteFreed(const volatile void* block) {
    if (!t_opening) return;
    for (std::size_t i = g_openBlockCount; i-- > 0;)
        if (g_openBlocks[i] == block) {
            g_openBlocks[i] = g_openBlocks[--g_openBlockCount];
            return;
        }
}

// The plug-in's code runs: what it allocates is its own.
class CPlugInCode {
public:
    CPlugInCode() : m_noting(t_noting) { t_noting = false; }
    ~CPlugInCode() { t_noting = m_noting; }
    CPlugInCode(const CPlugInCode&) = delete;
    CPlugInCode& operator=(const CPlugInCode&) = delete;

private:
    bool m_noting;
};

size_t OpeningRead(void* ptr, size_t size, size_t count, void* opening) {
    const CPlugInCode plugIn;
    const SOpening& o = *static_cast<SOpening*>(opening);
    return o.callbacks.read_func(ptr, size, count, o.source);
}
int OpeningSeek(void* opening, ogg_int64_t offset, int whence) {
    const CPlugInCode plugIn;
    const SOpening& o = *static_cast<SOpening*>(opening);
    return o.callbacks.seek_func(o.source, offset, whence);
}
int OpeningClose(void* opening) {
    const CPlugInCode plugIn;
    const SOpening& o = *static_cast<SOpening*>(opening);
    return o.callbacks.close_func(o.source);
}
long OpeningTell(void* opening) {
    const CPlugInCode plugIn;
    const SOpening& o = *static_cast<SOpening*>(opening);
    return o.callbacks.tell_func(o.source);
}

using OpenFunction = int (*)(void*, OggVorbis_File*, const char*, long, ov_callbacks);

} // namespace

extern "C" int ov_open_callbacks(void* source, OggVorbis_File* vf, const char* initial,
                                 long ibytes, ov_callbacks callbacks) {
    // The library's own, from the copy the plug-in loaded.
    static const OpenFunction open = [] {
        void* library = dlopen("libvorbisfile.so.3", RTLD_NOW | RTLD_NOLOAD);
        void* found = library ? dlsym(library, "ov_open_callbacks") : nullptr;
        if (!found) {
            std::fprintf(stderr, "libvorbisfile.so.3 is not loaded\n");
            std::abort();
        }
        return reinterpret_cast<OpenFunction>(found);
    }();
    SOpening opening{source, callbacks};
    const ov_callbacks checked{callbacks.read_func ? &OpeningRead : nullptr,
                               callbacks.seek_func ? &OpeningSeek : nullptr,
                               callbacks.close_func ? &OpeningClose : nullptr,
                               callbacks.tell_func ? &OpeningTell : nullptr};
#ifdef VORBIS_FUZZ_LEAK
    g_libraryOpening = true;
#endif
    g_openBlockCount = 0;
    t_opening = t_noting = true;
    const int result = open(&opening, vf, initial, ibytes, checked);
    t_opening = t_noting = false;
#ifdef VORBIS_FUZZ_LEAK
    g_libraryOpening = false;
#endif
    if (g_openBlocksLost) {
        std::fprintf(stderr, "the library's open held more than %zu blocks\n", kMaxOpenBlocks);
        std::abort();
    }
    if (result == 0) {
        // An open file reads through the plug-in's own callbacks from here on.
        vf->datasource = source;
        vf->callbacks = callbacks;
    } else {
        for (std::size_t i = 0; i < g_openBlockCount; ++i)
            __lsan_ignore_object(const_cast<const void*>(g_openBlocks[i]));
    }
    g_openBlockCount = 0;
    return result;
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CDebugLog::GetInstance().SetSink(DTL::CRefPtr<ILogSink>(new CNullLogSink));
    if (__sanitizer_install_malloc_and_free_hooks(&NoteAllocated, &NoteFreed) == 0) {
        std::fprintf(stderr, "no allocator hook is free\n");
        std::abort();
    }
    CObjectCreater& creater = CObjectCreater::GetInstance();
    creater.RegisterClass("CFile", new CFuzzFileCreator);
    // Loaded before the first input, so that its coverage counts from the start.
    creater.LoadPlugIn("ogg.dll");
    void* probe = creater.CreateObject("CVorbisStream");
    if (!probe) {
        std::fprintf(stderr, "ogg.so beside this program does not load\n");
        std::abort();
    }
    delete static_cast<IWaveStream*>(probe);
    g_fd = memfd_create("fuzz.ogg", 0);
    if (g_fd < 0) {
        std::perror("memfd_create");
        std::abort();
    }
    g_path = "/proc/self/fd/" + std::to_string(g_fd);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::uint32_t seekSeed = 0;
    for (size_t i = 0; i < size; ++i) seekSeed = seekSeed * 31 + data[i];
    if (ftruncate(g_fd, 0) != 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = pwrite(g_fd, data + done, size - done, off_t(done));
        if (n <= 0) std::abort();
        done += size_t(n);
    }
    const SOutcome loose = Run(g_path, seekSeed);
    const std::vector<BYTE> bytes(data, data + size);
    g_member = &bytes;
    const SOutcome member = Run("fuzz.ogg", seekSeed);
    g_member = nullptr;
    if (!(loose == member)) {
        std::fprintf(stderr, "a loose file and an archive member differ: %d %d, %d %d, '%s' '%s'\n",
                     loose.open, member.open, loose.length, member.length, loose.failure.c_str(),
                     member.failure.c_str());
        std::abort();
    }
    return 0;
}
