// An Ogg file's bytes as the plug-in reads them, and what libvorbisfile is shown of them.
#pragma once

#include "engine/base/File.h"
#include "engine/base/ObjectCreater.h"

#include <vorbis/vorbisfile.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Tamberlo::OggPlugIn {

// Byte ranges of the file, [first, second).
using ByteRanges = std::vector<std::pair<size_t, size_t>>;

// A page the library is shown with a serial number of its own: one of a link that repeats the
// serial number of a link shown before it (files of the same serial joined with `cat`), which
// the library would take for more of that link. Where the page starts in the file, and its
// serial number and checksum as shown.
struct SPageSerial {
    size_t at;
    std::uint32_t serial;
    std::uint32_t checksum;
};

// The file, read through the program's file layer (the class "CFile" it offers): a loose file
// a window at a time, an archive member read whole. libvorbisfile reads it through Callbacks(),
// with this object as its data source, and is shown the file less the links passed over.
class COggFile {
public:
    // A loose file is read a window of 64 KiB at a time: the library asks for 2 KiB at a time
    // and seeks about while it opens, so a slow disk pays one read a window, not one an ask.
    // Walks that touch every page read in windows of 1 MiB.
    static constexpr size_t kWindow = 65536;
    static constexpr size_t kWalkWindow = 1 << 20;

    COggFile() = default;
    ~COggFile() { Close(); }
    COggFile(const COggFile&) = delete;
    COggFile& operator=(const COggFile&) = delete;

    // Opens the file by its full name (a loose file, else an archive member): false when it
    // cannot be read.
    bool Open(CObjectCreater* creater, const char* fileName);
    void Close();

    // The file's size, less what Cut took off.
    size_t Size() const { return m_size; }
    // Ends the file at `at` (where the links not shown start).
    void Cut(size_t at);
    // Up to n bytes of the file from pos into out: how many.
    size_t ReadAt(size_t pos, void* out, size_t n);
    // Up to n bytes from the file's start.
    std::string Head(size_t n);
    // Reads in walk windows until NarrowWindow, which lets the window go.
    void WidenWindow() { m_windowSize = kWalkWindow; }
    void NarrowWindow();

    // Shows the library the file less the byte ranges passed over (in order, none touching).
    void Show(ByteRanges passed);
    // Shows the library these pages (in order) with their serial numbers and checksums.
    void ShowSerials(std::vector<SPageSerial> pages) { m_serials = std::move(pages); }
    // The bytes the library is shown.
    size_t Shown() const { return m_shown; }
    // Shows the library nothing from `at` on (in what it is shown).
    void EndShownAt(size_t at);
    // Up to n bytes of what the library is shown from pos into out: how many.
    size_t ReadShown(size_t pos, char* out, size_t n);

    // The library's read, seek and tell over what it is shown; the data source is this object.
    static ov_callbacks Callbacks() { return {&ReadItems, &Seek, nullptr, &Tell}; }

private:
    static size_t ReadItems(void* ptr, size_t size, size_t count, void* selfPtr);
    static int Seek(void* selfPtr, ogg_int64_t offset, int whence);
    static long Tell(void* selfPtr);
    // Writes the serial numbers and checksums shown into the file's bytes [at, at + n) in out.
    void ShowSerialsIn(size_t at, char* out, size_t n) const;

    IFile* m_file = nullptr;
    const BYTE* m_memory = nullptr; // an archive member read whole; else the file is loose
    size_t m_size = 0;
    std::vector<char> m_window;
    size_t m_windowStart = 0;
    size_t m_windowSize = kWindow;
    ByteRanges m_passed;            // cut links the library is not shown
    std::vector<size_t> m_passedAt; // where each would start in what is shown
    size_t m_shown = 0;             // the bytes the library is shown: the file less those links
    size_t m_pos = 0;               // the library's read position in them
    // The pages shown with another serial number.
    std::vector<SPageSerial> m_serials;
};

} // namespace Tamberlo::OggPlugIn
