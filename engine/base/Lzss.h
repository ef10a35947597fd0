// LZSS over a 4096-byte window, as used by archive members and packed images.
#pragma once

#include "engine/base/RefPtr.h"
#include "platform/WinTypes.h"

#include <cstdint>

namespace Tamberlo {

class ILzssCodec {
public:
    virtual int DecodeToArray(const BYTE* src, DWORD srcLen, DTL::CRefPtr<BYTE>& out, DWORD n) = 0;
    virtual int Decode(const BYTE* src, DWORD srcLen, BYTE** out, DWORD n, bool allocate) = 0;
    virtual int EncodeToArray(const BYTE* src, DTL::CRefPtr<BYTE>& out, DWORD n,
                              DWORD& outSize) = 0;
    virtual int Encode(const BYTE* src, BYTE** out, DWORD n, DWORD* outSize, bool allocate) = 0;
    virtual ~ILzssCodec() = default;
};

// One codec serves one call at a time; it carries its whole working state (about 54 KB).
class CLzssCodec : public ILzssCodec {
public:
    static constexpr int N = 4096;      // window size
    static constexpr int F = 18;        // longest match
    static constexpr int THRESHOLD = 2; // a match must be longer than this
    static constexpr int NIL = N;       // no node
    // A stream expands at most 9 times (two bytes of a group of 17 give up to 18): a member
    // claiming more from its stored size is corrupt, and nothing is allocated for it.
    static constexpr std::uint64_t MAX_EXPANSION = 9;
    static bool IsPlausibleSize(std::uint64_t size, std::uint64_t storedSize) {
        return size <= storedSize * MAX_EXPANSION;
    }

    // Results of Decode: 0 done, 1 nothing to produce (n == 0), 2 the stream ended early.
    // With allocate set, *out receives a new[] array of n bytes (freed again on failure);
    // otherwise *out must have room for n bytes.
    int Decode(const BYTE* src, DWORD srcLen, BYTE** out, DWORD n, bool allocate) override;

    // Results of Encode: 0 done (*outSize = stream length, shorter than n - 8), 1 refused
    // (n <= 16) or the stream does not shrink enough. With allocate set, *out receives a new[]
    // array of n - 8 bytes (freed and nulled on failure); otherwise the stream is written to
    // *out when it is not null (room for n - 8 bytes) or only measured when it is null.
    int Encode(const BYTE* src, BYTE** out, DWORD n, DWORD* outSize, bool allocate) override;

    // Holder forms. An empty holder receives a new array (and stays empty on failure). A
    // holder that holds an array is written at its index (CIndexOutOfBoundsException when
    // the index is outside it); DecodeToArray answers 3 when n bytes do not fit there, and
    // EncodeToArray answers 1 when the stream does not.
    int DecodeToArray(const BYTE* src, DWORD srcLen, DTL::CRefPtr<BYTE>& out, DWORD n) override;
    int EncodeToArray(const BYTE* src, DTL::CRefPtr<BYTE>& out, DWORD n, DWORD& outSize) override;

private:
    int EncodeInto(const BYTE* src, DWORD n, BYTE* dst, DWORD room, DWORD* outSize);
    void InitTree();
    void InsertNode(int r);
    void DeleteNode(int p);

    BYTE m_window[N + F - 1];
    int m_left[N + 1];
    int m_right[N + 257];
    int m_parent[N + 1];
    int m_matchPosition = 0;
    int m_matchLength = 0;
};

} // namespace Tamberlo
