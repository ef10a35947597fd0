/*
 * Decodes and encodes LZSS streams in which each flag byte governs the next eight codes, low bit
 * first. A set bit is one literal byte; a clear bit is a two-byte match holding a 12-bit window
 * position and a length of 3 to 18. The encoder keeps a 4096-byte ring window whose strings sit in
 * binary search trees, one per first byte. InsertNode finds the longest earlier match as it adds a
 * position, and DeleteNode drops the position about to be overwritten. The holder forms adopt a
 * new array only on success.
 */
#include "engine/base/Lzss.h"

#include <climits>
#include <cstring>

namespace Tamberlo {

// Decodes straight into the output: a match's bytes are the output's own bytes D back, where
// D is its distance in the window (a window byte not yet written is 0).
int CLzssCodec::Decode(const BYTE* src, DWORD srcLen, BYTE** out, DWORD n, bool allocate) {
    // An empty output allocates nothing, and *out is left as it was.
    if (n == 0) return 1;
    if (allocate) *out = new BYTE[n];
    BYTE* const dst = *out;

    // Largest output of one group of eight codes, and its largest input.
    constexpr DWORD kGroupOut = 8 * F;
    constexpr DWORD kGroupIn = 16;
    DWORD in = 0;
    DWORD produced = 0;

    // Copies one match of `length` bytes that begins `distance` back (1..N).
    auto copyMatch = [dst](DWORD at, DWORD distance, DWORD length) {
        BYTE* d = dst + at;
        if (distance > at) {
            // Reaches before the start: those window bytes are still 0.
            for (DWORD k = 0; k < length; ++k, ++d)
                *d = distance > at + k ? 0 : d[-std::ptrdiff_t(distance)];
            return;
        }
        const BYTE* s = d - distance;
        // Each 8-byte read covers only bytes already final: with distance 8 the read at s + 8 is
        // d, just written, which repeats the pattern. A 3-byte match still writes 16 bytes, and
        // later codes overwrite the extra 13.
        if (distance >= 8) {
            // Whole 8-byte steps never read what they write; the caller left room for 24.
            std::uint64_t v;
            std::memcpy(&v, s, 8);
            std::memcpy(d, &v, 8);
            std::memcpy(&v, s + 8, 8);
            std::memcpy(d + 8, &v, 8);
            if (length > 16) {
                std::memcpy(&v, s + 16, 8);
                std::memcpy(d + 16, &v, 8);
            }
            return;
        }
        // Distances 1 to 7 overlap the bytes being written, so the copy goes one byte at a time.
        // Distance 1 repeats the previous byte length times.
        for (DWORD k = 0; k < length; ++k) d[k] = s[k];
    };

    for (;;) {
        if (in >= srcLen) break;
        const unsigned flags = src[in++];
        // The fast path needs 16 input bytes and 144 + 8 bytes of output room. The last code
        // starts at most 126 bytes in and writes up to 24, so 150 stay inside.
        if (srcLen - in >= kGroupIn && n - produced >= kGroupOut + 8) {
            // A whole group can neither run out of input nor reach n: no checks per code.
            for (unsigned bit = 0; bit < 8; ++bit) {
                // r is where the encoder's window stood for this byte: 4078 at produced 0.
                const DWORD r = (N - F + produced) & (N - 1);
                if (flags & (1u << bit)) {
                    dst[produced++] = src[in++];
                } else {
                    // The first byte gives the position's low 8 bits and the second byte's high
                    // nibble gives bits 8 to 11. The low nibble plus 3 is the length.
                    const DWORD position = src[in] | ((src[in + 1] & 0xF0u) << 4);
                    const DWORD length = (src[in + 1] & 0x0Fu) + THRESHOLD + 1;
                    in += 2;
                    // At produced 22, r is 4100 & 4095 = 4, so position 1 gives distance 3. A
                    // result of 0 means the full window, 4096 back.
                    const DWORD back = (r - position) & (N - 1);
                    copyMatch(produced, back == 0 ? DWORD(N) : back, length);
                    produced += length;
                }
            }
            continue;
        }
        for (unsigned bit = 0; bit < 8; ++bit) {
            const DWORD r = (N - F + produced) & (N - 1);
            if (flags & (1u << bit)) {
                // Every read is checked here, and a code that runs past srcLen ends decoding as a
                // short stream.
                if (in >= srcLen) goto ranOut;
                dst[produced++] = src[in++];
                if (produced == n) return 0;
            } else {
                if (srcLen - in < 2) goto ranOut;
                const DWORD position = src[in] | ((src[in + 1] & 0xF0u) << 4);
                DWORD length = (src[in + 1] & 0x0Fu) + THRESHOLD + 1;
                in += 2;
                const DWORD back = (r - position) & (N - 1);
                const DWORD distance = back == 0 ? DWORD(N) : back;
                // A match longer than the remaining output is cut to fit and ends decoding. Any
                // input after it is ignored.
                const bool last = length >= n - produced;
                if (last) length = n - produced;
                for (DWORD k = 0; k < length; ++k, ++produced)
                    dst[produced] = distance > produced ? 0 : dst[produced - distance];
                if (last) return 0;
            }
        }
    }
// Also reached when the outer loop finds the input used up before n bytes.
ranOut:
    // The stream ran out before n bytes were produced.
    if (allocate) {
        delete[] * out;
        *out = nullptr;
    }
    return 2;
}

void CLzssCodec::InitTree() {
    // Nodes N+1 to N+256 are roots, one per first byte, that use only their right child. NIL is N,
    // so m_parent[NIL] is a spare slot that the tree code may write.
    for (int i = N + 1; i <= N + 256; ++i) m_right[i] = NIL;
    for (int i = 0; i < N; ++i) m_parent[i] = NIL;
}

void CLzssCodec::InsertNode(int r) {
    const BYTE* key = &m_window[r];
    // The search starts at the root for key[0] and goes right, since cmp starts at 1.
    int p = N + 1 + key[0];
    int cmp = 1;
    m_right[r] = m_left[r] = NIL;
    m_matchLength = 0;
    for (;;) {
        if (cmp >= 0) {
            if (m_right[p] != NIL) {
                p = m_right[p];
            } else {
                m_right[p] = r;
                m_parent[r] = p;
                return;
            }
        } else {
            if (m_left[p] != NIL) {
                p = m_left[p];
            } else {
                m_left[p] = r;
                m_parent[r] = p;
                return;
            }
        }
        int i = 1;
        for (; i < F; ++i) {
            // p + i can pass N; the window mirrors its first F - 1 bytes after N for this.
            cmp = key[i] - m_window[p + i];
            if (cmp != 0) break;
        }
        if (i > m_matchLength) {
            m_matchPosition = p;
            m_matchLength = i;
            if (i >= F) break;
        }
    }
    // Full match: r takes p's place in the tree.
    m_parent[r] = m_parent[p];
    m_left[r] = m_left[p];
    m_right[r] = m_right[p];
    m_parent[m_left[p]] = r;
    m_parent[m_right[p]] = r;
    // Whichever child link of the parent pointed at p now points at r. p's parent becomes NIL, so
    // DeleteNode later skips it.
    if (m_right[m_parent[p]] == p)
        m_right[m_parent[p]] = r;
    else
        m_left[m_parent[p]] = r;
    m_parent[p] = NIL;
}

void CLzssCodec::DeleteNode(int p) {
    // A node with no parent is outside the tree: never inserted, or replaced by InsertNode.
    if (m_parent[p] == NIL) return;
    int q;
    if (m_right[p] == NIL) {
        q = m_left[p];
    } else if (m_left[p] == NIL) {
        q = m_right[p];
    } else {
        // With two children, p gives way to the rightmost node of its left subtree. That node is
        // unlinked from its old place first unless it is p's left child.
        q = m_left[p];
        if (m_right[q] != NIL) {
            do {
                q = m_right[q];
            } while (m_right[q] != NIL);
            m_right[m_parent[q]] = m_left[q];
            m_parent[m_left[q]] = m_parent[q];
            m_left[q] = m_left[p];
            m_parent[m_left[p]] = q;
        }
        m_right[q] = m_right[p];
        m_parent[m_right[p]] = q;
    }
    m_parent[q] = m_parent[p];
    if (m_right[m_parent[p]] == p)
        m_right[m_parent[p]] = q;
    else
        m_left[m_parent[p]] = q;
    m_parent[p] = NIL;
}

int CLzssCodec::EncodeInto(const BYTE* src, DWORD n, BYTE* dst, DWORD room, DWORD* outSize) {
    // The stream must stay shorter than n - 8; both callers refuse n <= 16.
    const DWORD limit = n - 8;
    DWORD size = 0;
    InitTree();
    std::memset(m_window, 0, sizeof m_window);

    // A flag byte plus up to eight two-byte codes: 17 bytes.
    BYTE code[17];
    code[0] = 0;
    int codeLen = 1;
    BYTE mask = 1;
    int s = 0;
    // s is r + F modulo N, here 0: the slot the next input byte fills.
    int r = N - F;
    DWORD in = 0;
    int len = 0;
    for (; len < F && in < n; ++len) m_window[r + len] = src[in++];
    // The F strings before r hold the zeroed window, so early matches may point at zeros as the
    // decoder assumes.
    for (int i = 1; i <= F; ++i) InsertNode(r - i);
    InsertNode(r);

    // Appends the code buffer; false when the stream no longer shrinks or fits.
    auto flush = [&]() {
        size += codeLen;
        if (size >= limit || size > room) return false;
        if (dst) std::memcpy(dst + size - codeLen, code, codeLen);
        return true;
    };

    bool ok = true;
    do {
        if (m_matchLength > len) m_matchLength = len;
        // Matches of 2 bytes or less go out as one literal with the flag bit set.
        if (m_matchLength <= THRESHOLD) {
            m_matchLength = 1;
            code[0] |= mask;
            code[codeLen++] = m_window[r];
        } else {
            // Position 0x123 with length 5 is written as bytes 0x23 and 0x12: the high nibble 1
            // and the length 5 - 3.
            code[codeLen++] = static_cast<BYTE>(m_matchPosition);
            code[codeLen++] = static_cast<BYTE>(((m_matchPosition >> 4) & 0xF0) |
                                                (m_matchLength - (THRESHOLD + 1)));
        }
        mask = static_cast<BYTE>(mask << 1);
        if (mask == 0) {
            if (!flush()) {
                ok = false;
                break;
            }
            code[0] = 0;
            codeLen = 1;
            mask = 1;
        }
        const int last = m_matchLength;
        int i = 0;
        for (; i < last && in < n; ++i) {
            const BYTE c = src[in++];
            DeleteNode(s);
            m_window[s] = c;
            // The first F - 1 bytes are copied past N so comparisons at p + i need no wrap.
            if (s < F - 1) m_window[s + N] = c;
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            InsertNode(r);
        }
        // The input is used up, but positions still advance while len counts down to 0, which ends
        // the loop.
        for (; i < last; ++i) {
            DeleteNode(s);
            s = (s + 1) & (N - 1);
            r = (r + 1) & (N - 1);
            if (--len != 0) InsertNode(r);
        }
    } while (len > 0);
    if (ok && codeLen > 1) ok = flush();
    // After a failed flush, size already counts the group that failed.
    if (outSize) *outSize = size;
    return ok && size < limit ? 0 : 1;
}

int CLzssCodec::Encode(const BYTE* src, BYTE** out, DWORD n, DWORD* outSize, bool allocate) {
    if (n <= 16) return 1;
    const DWORD limit = n - 8;
    if (allocate) *out = new BYTE[limit];
    // A null out only measures, because EncodeInto then skips the copy.
    BYTE* dst = out ? *out : nullptr;
    const int result = EncodeInto(src, n, dst, limit, outSize);
    if (result != 0 && allocate) {
        delete[] * out;
        *out = nullptr;
    }
    return result;
}

int CLzssCodec::DecodeToArray(const BYTE* src, DWORD srcLen, DTL::CRefPtr<BYTE>& out, DWORD n) {
    // AdoptArray takes an int count.
    if (n > static_cast<DWORD>(INT_MAX)) return 3;
    if (!out.IsNull()) {
        BYTE* dst = out.Get();
        const DWORD room = out.GetElementCount() - static_cast<DWORD>(out.GetIndex());
        if (n > room) return 3;
        return Decode(src, srcLen, &dst, n, false);
    }
    BYTE* dst = nullptr;
    const int result = Decode(src, srcLen, &dst, n, true);
    if (result == 0) out.AdoptArray(dst, static_cast<int>(n));
    return result;
}

int CLzssCodec::EncodeToArray(const BYTE* src, DTL::CRefPtr<BYTE>& out, DWORD n, DWORD& outSize) {
    if (!out.IsNull()) {
        BYTE* dst = out.Get();
        if (n <= 16) return 1;
        const DWORD room = out.GetElementCount() - static_cast<DWORD>(out.GetIndex());
        return EncodeInto(src, n, dst, room, &outSize);
    }
    BYTE* dst = nullptr;
    const int result = Encode(src, &dst, n, &outSize, true);
    // The holder records outSize elements, though n - 8 bytes were allocated.
    if (result == 0) out.AdoptArray(dst, static_cast<int>(outSize));
    return result;
}

} // namespace Tamberlo
