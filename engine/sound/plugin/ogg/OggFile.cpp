/*
 * Serves an Ogg file's bytes from one of two sources: a stdio stream read through a sliding
 * window, or a memory block found by search path. ReadAt returns raw bytes below m_size, which Cut
 * can only lower. Show takes sorted, non-overlapping byte ranges to pass over and maps shown
 * positions onto file positions. ReadShown reads through that map and writes replacement serial
 * numbers and checksums from m_serials into the copied bytes. ReadItems, Seek and Tell take the
 * object as a void pointer and move m_pos within the m_shown bytes, so Show must come before them.
 */
#include "engine/sound/plugin/ogg/OggFile.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Tamberlo::OggPlugIn {

bool COggFile::Open(CObjectCreater* creater, const char* fileName) {
    Close();
    if (!creater || !fileName) return false;
    m_file = static_cast<IFile*>(creater->CreateObject("CFile"));
    if (!m_file) return false;
    if (m_file->Open(fileName, "rb") == 0 && m_file->GetStream()) {
        std::FILE* f = m_file->GetStream();
        // A failed seek, or an empty file, leaves the size 0, and every ReadAt then returns 0.
        const long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
        m_size = size_t(size > 0 ? size : 0);
    } else if (m_file->ReadWithSearchPath(fileName) == 0) {
        // Memory from the search path is copied from directly by ReadAt, and the window is never
        // used.
        m_memory = m_file->GetMemory();
        m_size = m_file->GetSize();
    } else {
        Close();
        return false;
    }
    m_pos = 0;
    return true;
}

void COggFile::Close() {
    delete m_file;
    m_file = nullptr;
    m_memory = nullptr;
    m_size = m_pos = m_shown = 0;
    m_passed.clear();
    m_passedAt.clear();
    m_serials.clear();
    m_window.clear();
    m_windowStart = 0;
}

void COggFile::Cut(size_t at) {
    // Cut never grows the size past what Open found.
    m_size = std::min(m_size, at);
}

size_t COggFile::ReadAt(size_t pos, void* out, size_t n) {
    if (pos >= m_size) return 0;
    if (n > m_size - pos) n = m_size - pos;
    if (m_memory) {
        std::memcpy(out, m_memory + pos, n);
        return n;
    }
    size_t done = 0;
    while (done < n) {
        const size_t at = pos + done;
        // A position outside the window refills it with up to m_windowSize bytes starting there; a
        // read of 0 bytes ends the loop with a short count.
        if (at < m_windowStart || at >= m_windowStart + m_window.size()) {
            std::FILE* f = m_file->GetStream();
            m_window.resize(m_windowSize);
            const size_t got = std::fseek(f, long(at), SEEK_SET) == 0
                                   ? std::fread(m_window.data(), 1, m_windowSize, f)
                                   : 0;
            m_window.resize(got);
            m_windowStart = at;
            if (got == 0) break;
        }
        const size_t from = at - m_windowStart;
        const size_t k = n - done < m_window.size() - from ? n - done : m_window.size() - from;
        std::memcpy(static_cast<char*>(out) + done, m_window.data() + from, k);
        done += k;
    }
    return done;
}

std::string COggFile::Head(size_t n) {
    std::string head(n, '\0');
    head.resize(ReadAt(0, head.data(), n));
    return head;
}

void COggFile::NarrowWindow() {
    m_windowSize = kWindow;
    // Swapping with an empty vector frees the wide window's memory, which clear would keep.
    std::vector<char>().swap(m_window);
    m_windowStart = 0;
}

void COggFile::Show(ByteRanges passed) {
    m_passed = std::move(passed);
    m_passedAt.clear();
    m_shown = m_size;
    for (const auto& [from, to] : m_passed) {
        // The shown position of each range is its file start less the bytes passed before it:
        // ranges (100,150) and (300,340) in 1000 bytes give 100 and 250, and m_shown 910.
        m_passedAt.push_back(from - (m_size - m_shown));
        m_shown -= to - from;
    }
}

void COggFile::EndShownAt(size_t at) {
    m_shown = std::min(m_shown, at);
}

size_t COggFile::ReadShown(size_t pos, char* out, size_t n) {
    size_t done = 0;
    while (done < n) {
        // After the passed links that start at or before it, up to the next one.
        const size_t shown = pos + done;
        const size_t k = size_t(std::upper_bound(m_passedAt.begin(), m_passedAt.end(), shown) -
                                m_passedAt.begin());
        // k counts the ranges starting at or before the shown position, and second minus
        // m_passedAt gives the bytes passed up to there: shown 260 gives k=2 and file position
        // 260+340-250=350.
        const size_t at = k > 0 ? shown + m_passed[k - 1].second - m_passedAt[k - 1] : shown;
        // Stopping at the next range's start keeps passed bytes out of the copy.
        const size_t limit = k < m_passed.size() ? m_passed[k].first : m_size;
        if (at >= limit) break;
        const size_t got = ReadAt(at, out + done, std::min(n - done, limit - at));
        if (got == 0) break;
        ShowSerialsIn(at, out + done, got);
        done += got;
    }
    return done;
}

void COggFile::ShowSerialsIn(size_t at, char* out, size_t n) const {
    // The pages whose serial number (bytes 14 to 17) or checksum (22 to 25) lie in the bytes.
    const size_t from = at < 25 ? 0 : at - 25;
    auto page = std::lower_bound(m_serials.begin(), m_serials.end(), from,
                                 [](const SPageSerial& p, size_t pos) { return p.at < pos; });
    for (; page != m_serials.end() && page->at + 14 < at + n; ++page)
        for (size_t i = 0; i < 4; ++i)
            for (const auto& [pos, value] : {std::pair{page->at + 14 + i, page->serial},
                                             std::pair{page->at + 22 + i, page->checksum}})
                if (pos >= at && pos < at + n) out[pos - at] = char(value >> (8 * i) & 0xFF);
}

size_t COggFile::ReadItems(void* ptr, size_t size, size_t count, void* selfPtr) {
    auto* self = static_cast<COggFile*>(selfPtr);
    if (size == 0) return 0;
    const size_t left = self->m_pos < self->m_shown ? self->m_shown - self->m_pos : 0;
    // Only whole items that end at or before m_shown are read.
    const size_t items = count < left / size ? count : left / size;
    const size_t got = self->ReadShown(self->m_pos, static_cast<char*>(ptr), items * size) / size;
    self->m_pos += got * size;
    return got;
}

int COggFile::Seek(void* selfPtr, ogg_int64_t offset, int whence) {
    auto* self = static_cast<COggFile*>(selfPtr);
    ogg_int64_t base = 0;
    if (whence == SEEK_CUR) base = ogg_int64_t(self->m_pos);
    if (whence == SEEK_END) base = ogg_int64_t(self->m_shown);
    const ogg_int64_t to = base + offset;
    // A target below 0 or past the shown end fails with -1 and leaves m_pos unchanged.
    if (to < 0 || to > ogg_int64_t(self->m_shown)) return -1;
    self->m_pos = size_t(to);
    return 0;
}

long COggFile::Tell(void* selfPtr) {
    return long(static_cast<COggFile*>(selfPtr)->m_pos);
}

} // namespace Tamberlo::OggPlugIn
