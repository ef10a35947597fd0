// Bidirectional binary archive: the same calls store values into a byte buffer or load them
// back, so a record describes its layout once. Little-endian, no tags, no padding.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace Tamberlo {

class CSerialStream;

// An object that writes its fields to a stream, or reads them back, by the stream's mode.
class ISerializable {
public:
    virtual void Serialize(CSerialStream& stream) = 0;
    virtual ~ISerializable() = default;
};

// Loading is bounds-checked: a read that would pass the end of the buffer (or a vector count
// larger than the bytes left) leaves its target and the position unchanged and puts the stream in
// a failed state, in which every further read does nothing. Clear, SetStoring, Load and Assign
// leave that state.
class CSerialStream {
public:
    using Buffer = std::vector<std::uint8_t>;

    CSerialStream();
    virtual ~CSerialStream() = default;
    CSerialStream(const CSerialStream& other) { Assign(other); }
    CSerialStream& operator=(const CSerialStream& other) {
        if (this != &other) Assign(other);
        return *this;
    }

    // Empties the buffer, storing mode, position 0.
    virtual void Clear();
    virtual bool IsStoring() const { return m_storing; }
    bool IsWriting() const { return m_storing; }
    bool* GetStoringFlag() { return &m_storing; }
    // Selects the mode with position 0; selecting storing also empties the buffer.
    virtual void SetStoring(bool storing);
    void SetMode(bool writing) { SetStoring(writing); }
    // Changes only the flag; buffer and position stay.
    virtual void SetStoringFlag(bool storing) { m_storing = storing; }
    virtual Buffer& GetBuffer() { return m_buffer; }
    const Buffer& GetBuffer() const { return m_buffer; }
    int* GetPosition() { return &m_position; }
    int GetPos() const { return m_position; }

    // True once a load ran past the end of the data.
    bool IsFailed() const { return m_failed; }
    // Marks the stream failed, for objects that find their loaded data inconsistent.
    void Fail() { m_failed = true; }
    // Bytes left to read from the position.
    std::size_t GetRemaining() const;

    // Nested stream: its buffer as a byte vector, its storing flag, its position.
    CSerialStream& SerializeStream(CSerialStream& stream);

    CSerialStream& SerializeVector(std::vector<std::int32_t>& v);
    CSerialStream& SerializeVector(std::vector<std::int16_t>& v);
    CSerialStream& SerializeVector(std::vector<std::string>& v);
    CSerialStream& SerializeVector(std::vector<char>& v);
    CSerialStream& SerializeVector(std::vector<bool>& v);
    CSerialStream& SerializeVector(std::vector<std::uint32_t>& v);
    CSerialStream& SerializeVector(std::vector<std::uint8_t>& v);
    CSerialStream& SerializeVector(std::vector<std::uint16_t>& v);

    CSerialStream& SerializeInt(std::int32_t& v);
    CSerialStream& SerializeInt16(std::int16_t& v);
    CSerialStream& SerializeInt16(std::uint16_t& v);
    CSerialStream& SerializeString(std::string& v);
    CSerialStream& SerializeChar(char& v);
    CSerialStream& SerializeChar(std::uint8_t& v);
    CSerialStream& SerializeBool(bool& v);
    CSerialStream& SerializeInt32(std::uint32_t& v);
    CSerialStream& SerializeFloat(float& v);
    CSerialStream& SerializeObject(ISerializable& object);

    // The 4-byte forms take signed and unsigned values alike.
    CSerialStream& SerializeInt(std::uint32_t& v) { return SerializeInt32(v); }
    CSerialStream& SerializeInt32(std::int32_t& v) { return SerializeInt(v); }

    // Copies the other stream's buffer, storing flag and position.
    virtual void Assign(const CSerialStream& other);

    // Writes the buffer as the named file; the file layer's result (0 written).
    virtual int Save(const std::string& fileName) const;
    // Replaces the buffer with the named file's bytes (through the search path, archives and
    // descrambling); mode and position stay. On failure the buffer is unchanged and the file
    // layer's result is returned.
    virtual int Load(const std::string& fileName);

private:
    void Put(const void* bytes, std::size_t n);
    // Copies n bytes at the position into out and advances; false (and failed) when fewer remain.
    bool Take(void* out, std::size_t n);
    // Reads a count for a vector whose elements take at least elementSize bytes each.
    bool TakeCount(std::uint32_t& count, std::size_t elementSize);
    bool TakeString(std::string& out);
    template <class T> CSerialStream& Scalar(T& v);
    template <class T> CSerialStream& ScalarVector(std::vector<T>& v);

    Buffer m_buffer;
    bool m_storing = true;
    int m_position = 0;
    bool m_failed = false;
};

} // namespace Tamberlo
