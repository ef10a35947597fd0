/*
 * Implements the byte archive. Storing appends little-endian bytes to the buffer through Put.
 * Loading copies bytes out at the position through Take, which checks the bytes left and latches
 * the failed flag. Every typed call ends in Scalar or a vector routine that picks a direction by
 * m_storing, so one Serialize method both writes and reads a record. Vector, string-vector and
 * nested-stream loads read into a local and swap it in only after success. Reads need loading mode
 * first (SetStoring(false)), because storing never moves the position.
 */
#include "engine/base/Serializer.h"

#include "engine/base/File.h"

#include <cstring>
#include <type_traits>

namespace Tamberlo {

CSerialStream::CSerialStream() {
    Clear();
}

void CSerialStream::Clear() {
    m_buffer.clear();
    m_storing = true;
    m_position = 0;
    m_failed = false;
}

// Switching to loading keeps the buffer, so a stream just written or filled by Load is read from
// its start; switching to storing discards it.
void CSerialStream::SetStoring(bool storing) {
    m_storing = storing;
    m_position = 0;
    m_failed = false;
    if (storing) m_buffer.clear();
}

void CSerialStream::Assign(const CSerialStream& other) {
    m_buffer = other.m_buffer;
    m_storing = other.m_storing;
    m_position = other.m_position;
    m_failed = other.m_failed;
}

int CSerialStream::Save(const std::string& fileName) const {
    CFile file;
    return file.WriteVector(fileName, m_buffer);
}

// The file is read into a local vector, so a failed read keeps the old buffer; mode and position
// are kept, so reading resumes at the stream's current position.
int CSerialStream::Load(const std::string& fileName) {
    CFile file;
    Buffer loaded;
    const int r = file.ReadToVector(fileName, loaded);
    if (r != 0) return r;
    m_buffer.swap(loaded);
    m_failed = false;
    return 0;
}

std::size_t CSerialStream::GetRemaining() const {
    // A negative position, or one past the end (which SerializeStream or GetPosition can set),
    // counts as nothing left, so Take fails instead of indexing outside the buffer.
    if (m_position < 0 || static_cast<std::size_t>(m_position) > m_buffer.size()) return 0;
    return m_buffer.size() - static_cast<std::size_t>(m_position);
}

// Storing only appends; the position is left alone, so the reads that follow a SetStoring(false)
// start at 0.
void CSerialStream::Put(const void* bytes, std::size_t n) {
    const auto* p = static_cast<const std::uint8_t*>(bytes);
    m_buffer.insert(m_buffer.end(), p, p + n);
}

bool CSerialStream::Take(void* out, std::size_t n) {
    // Once failed, every Take fails, even of zero bytes, so the fields after a short one stay
    // untouched. Example: 3 bytes left, n = 4, so the stream fails and out and the position are
    // unchanged.
    if (m_failed || GetRemaining() < n) {
        m_failed = true;
        return false;
    }
    // The copy is skipped for n == 0 because an empty buffer's data() may be null.
    if (n) std::memcpy(out, m_buffer.data() + m_position, n);
    m_position += static_cast<int>(n);
    return true;
}

// Rejects a count whose elements could not fit in what follows, so a damaged count cannot allocate
// a huge vector. Example: count 1000 of 4-byte ints with 40 bytes left needs 4000 bytes, so the
// position goes back before the count and the stream fails.
bool CSerialStream::TakeCount(std::uint32_t& count, std::size_t elementSize) {
    const int start = m_position;
    std::uint8_t b[4];
    if (!Take(b, 4)) return false;
    const std::uint32_t c =
        b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
    // The product is taken in 64 bits, where a 32-bit count times 4 cannot overflow.
    if (static_cast<unsigned long long>(c) * elementSize > GetRemaining()) {
        m_position = start;
        m_failed = true;
        return false;
    }
    count = c;
    return true;
}

bool CSerialStream::TakeString(std::string& out) {
    if (m_failed) return false;
    const std::size_t left = GetRemaining();
    // The position may be anything a damaged nested stream carried: no pointer is formed from
    // it unless it lies inside the buffer.
    if (left == 0) {
        m_failed = true;
        return false;
    }
    const std::uint8_t* begin = m_buffer.data() + m_position;
    // The string ends at the first zero byte in the rest of the buffer; with no zero byte the
    // stream fails rather than taking the tail as a string.
    const void* zero = std::memchr(begin, 0, left);
    if (!zero) {
        m_failed = true;
        return false;
    }
    const std::size_t len = static_cast<const std::uint8_t*>(zero) - begin;
    out.assign(reinterpret_cast<const char*>(begin), len);
    // Advances past the terminator as well.
    m_position += static_cast<int>(len + 1);
    return true;
}

// Scalars go through an unsigned integer of their size, lowest byte first.
template <class T> CSerialStream& CSerialStream::Scalar(T& v) {
    // Floats are carried by their bit pattern through the unsigned type U of the same size.
    static_assert(sizeof(T) == 1 || sizeof(T) == 2 || sizeof(T) == 4);
    using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                 std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>>;
    std::uint8_t b[sizeof(T)];
    if (m_storing) {
        U u;
        std::memcpy(&u, &v, sizeof(T));
        // Example: int32 0x01020304 is stored as bytes 04 03 02 01 on any host.
        for (std::size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<std::uint8_t>(u >> (8 * i));
        Put(b, sizeof(T));
    } else if (Take(b, sizeof(T))) {
        std::uint32_t u = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            u |= static_cast<std::uint32_t>(b[i]) << (8 * i);
        // Reached only when Take succeeded, so a failed read leaves v as it was.
        const U narrow = static_cast<U>(u);
        std::memcpy(&v, &narrow, sizeof(T));
    }
    return *this;
}

// Stores a uint32 count, then the elements. Loading sizes a fresh vector by the checked count and
// swaps it in at the end. The element reads cannot run short, because TakeCount already saw count
// * sizeof(T) bytes remaining.
template <class T> CSerialStream& CSerialStream::ScalarVector(std::vector<T>& v) {
    if (m_storing) {
        std::uint32_t count = static_cast<std::uint32_t>(v.size());
        SerializeInt32(count);
        for (T& e : v) Scalar(e);
        return *this;
    }
    std::uint32_t count = 0;
    if (!TakeCount(count, sizeof(T))) return *this;
    std::vector<T> loaded(count);
    for (T& e : loaded) Scalar(e);
    v.swap(loaded);
    return *this;
}

CSerialStream& CSerialStream::SerializeInt(std::int32_t& v) {
    return Scalar(v);
}
CSerialStream& CSerialStream::SerializeInt16(std::int16_t& v) {
    return Scalar(v);
}
CSerialStream& CSerialStream::SerializeInt16(std::uint16_t& v) {
    return Scalar(v);
}
CSerialStream& CSerialStream::SerializeChar(char& v) {
    return Scalar(v);
}
CSerialStream& CSerialStream::SerializeChar(std::uint8_t& v) {
    return Scalar(v);
}
CSerialStream& CSerialStream::SerializeInt32(std::uint32_t& v) {
    return Scalar(v);
}
CSerialStream& CSerialStream::SerializeFloat(float& v) {
    return Scalar(v);
}

CSerialStream& CSerialStream::SerializeBool(bool& v) {
    std::uint8_t b = v ? 1 : 0;
    Scalar(b);
    // Any non-zero byte loads as true; v is written only when the byte was actually read.
    if (!m_storing && !m_failed) v = b != 0;
    return *this;
}

// Stored as the raw bytes plus a zero terminator, with no length. A string holding a zero byte
// therefore loads back cut short at it.
CSerialStream& CSerialStream::SerializeString(std::string& v) {
    if (m_storing) {
        Put(v.data(), v.size());
        const std::uint8_t zero = 0;
        Put(&zero, 1);
    } else {
        TakeString(v);
    }
    return *this;
}

CSerialStream& CSerialStream::SerializeVector(std::vector<std::int32_t>& v) {
    return ScalarVector(v);
}
CSerialStream& CSerialStream::SerializeVector(std::vector<std::int16_t>& v) {
    return ScalarVector(v);
}
CSerialStream& CSerialStream::SerializeVector(std::vector<char>& v) {
    return ScalarVector(v);
}
CSerialStream& CSerialStream::SerializeVector(std::vector<std::uint32_t>& v) {
    return ScalarVector(v);
}
CSerialStream& CSerialStream::SerializeVector(std::vector<std::uint8_t>& v) {
    return ScalarVector(v);
}
CSerialStream& CSerialStream::SerializeVector(std::vector<std::uint16_t>& v) {
    return ScalarVector(v);
}

CSerialStream& CSerialStream::SerializeVector(std::vector<std::string>& v) {
    if (m_storing) {
        std::uint32_t count = static_cast<std::uint32_t>(v.size());
        SerializeInt32(count);
        for (std::string& e : v) SerializeString(e);
        return *this;
    }
    const int start = m_position;
    std::uint32_t count = 0;
    // A failed count read leaves the position at the start.
    if (!TakeCount(count, 1)) return *this; // every string takes at least its zero byte
    std::vector<std::string> loaded(count);
    for (std::string& e : loaded) {
        if (!TakeString(e)) {
            // Rewinds to before the count; the failed flag stays set and v keeps its old contents.
            m_position = start;
            return *this;
        }
    }
    v.swap(loaded);
    return *this;
}

// Each bool takes one byte, 1 or 0, after the uint32 count.
CSerialStream& CSerialStream::SerializeVector(std::vector<bool>& v) {
    if (m_storing) {
        std::uint32_t count = static_cast<std::uint32_t>(v.size());
        SerializeInt32(count);
        for (bool e : v) {
            const std::uint8_t b = e ? 1 : 0;
            Put(&b, 1);
        }
        return *this;
    }
    std::uint32_t count = 0;
    if (!TakeCount(count, 1)) return *this;
    std::vector<bool> loaded(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::uint8_t b = 0;
        // This read cannot run short: TakeCount checked that count bytes remain.
        Take(&b, 1);
        loaded[i] = b != 0;
    }
    v.swap(loaded);
    return *this;
}

// The stored form is the nested buffer as a byte vector, one bool byte, then an int32 position.
// Loading reads into locals and commits only when all three succeed. It clears the nested stream's
// failed flag and takes the stored position unchecked, which GetRemaining later guards.
CSerialStream& CSerialStream::SerializeStream(CSerialStream& stream) {
    if (m_storing) {
        SerializeVector(stream.m_buffer);
        SerializeBool(stream.m_storing);
        SerializeInt(stream.m_position);
        return *this;
    }
    const int start = m_position;
    std::vector<std::uint8_t> buffer;
    bool storing = false;
    std::int32_t position = 0;
    SerializeVector(buffer).SerializeBool(storing).SerializeInt(position);
    if (m_failed) {
        m_position = start;
        return *this;
    }
    stream.m_buffer.swap(buffer);
    stream.m_storing = storing;
    stream.m_position = position;
    stream.m_failed = false;
    return *this;
}

CSerialStream& CSerialStream::SerializeObject(ISerializable& object) {
    // The object's Serialize chooses the fields and their order; this stream's mode chooses the
    // direction.
    object.Serialize(*this);
    return *this;
}

} // namespace Tamberlo
