/*
 * Turns a parsed MIDI sequence into PCM by sending its events to a Platform::CMidiSynth and
 * rendering the frames between them. OpenMemory parses, opens the synthesizer, then calls
 * SeekFrame(0); after that Read advances m_frame and m_nextEvent together, and SetCurrentPos
 * rebuilds both through SeekFrame. Frame numbers come from the sequence's tempo map at kRate
 * frames a second.
 */
#include "engine/sound/MidiStream.h"

#include "engine/base/DebugLog.h"
#include "engine/base/File.h"

#include <algorithm>

namespace Tamberlo {

namespace {

constexpr std::uint64_t kRate = Platform::CMidiSynth::kRate;

} // namespace

CMidiStream::CMidiStream() {
    m_format.wFormatTag = WAVE_FORMAT_PCM;
    m_format.nChannels = 2;
    m_format.nSamplesPerSec = DWORD(kRate);
    m_format.wBitsPerSample = 16;
    // Two 16-bit channels: 4 bytes a frame.
    m_format.nBlockAlign = 4;
    m_format.nAvgBytesPerSec = DWORD(kRate * 4);
}

CMidiStream::~CMidiStream() {
    Close();
}

int CMidiStream::Open(const char* fileName) {
    Close();
    const std::string name = fileName ? fileName : "";
    CFile file;
    if (file.ReadWithSearchPath(name) != 0) {
        CDebugLog::Trace("CMidiStream::Open 読み込むファイルが無い %s", name.c_str());
        m_failure = "ファイルが読めない";
        return 1;
    }
    const int r = OpenMemory(file.GetMemory(), file.GetSize());
    if (r == 2) CDebugLog::Trace("CMidiStream::Open MIDIファイルでない %s", name.c_str());
    return r;
}

int CMidiStream::OpenMemory(const void* data, std::size_t size) {
    Close();
    m_failure.clear();
    const int parsed = m_sequence.Parse(data, size);
    if (parsed != CMidiSequence::OK) {
        m_failure = CMidiSequence::Reason(parsed);
        return 2;
    }
    auto synth = std::make_unique<Platform::CMidiSynth>();
    std::string why;
    if (!synth->Open(why)) {
        CDebugLog::Print("CMidiStream::Open MIDIが鳴らせない: %s", why.c_str());
        m_sequence.Clear();
        // m_failure stays empty on this path; the reason goes only to the debug log.
        return 3;
    }
    m_synth = std::move(synth);
    m_failure = m_sequence.GetDamage();
    m_endFrame = FrameOfTick(m_sequence.GetEndTick());
    m_open = true;
    // Needs m_synth set just above, since SeekFrame resets it.
    SeekFrame(0);
    return 0;
}

int CMidiStream::Close() {
    m_open = false;
    m_synth.reset();
    m_sequence.Clear();
    m_frame = m_endFrame = 0;
    m_nextEvent = 0;
    return 0;
}

std::uint64_t CMidiStream::FrameOfTick(std::uint64_t tick) const {
    return m_sequence.TickToTime(tick, kRate);
}

int CMidiStream::GetLength() {
    if (!m_open) return -1;
    return int(std::min<std::uint64_t>(m_sequence.GetLengthMs(), 0x7FFFFFFF));
}

int CMidiStream::GetCurrentPos() {
    if (!m_open) return -1;
    return int(std::min<std::uint64_t>(PositionMs(m_frame, kRate, 1, m_endFrame), 0x7FFFFFFF));
}

int CMidiStream::SetCurrentPos(int ms) {
    if (!m_open || ms < 0) return 1;
    // 0 is allowed even for an empty sequence; any other time must lie before the end.
    if (ms > 0 && ms >= GetLength()) return 2;
    // At 44100 frames a second, 1500 ms becomes frame 66150.
    SeekFrame(std::uint64_t(ms) * kRate / 1000u);
    return 0;
}

void CMidiStream::SeekFrame(std::uint64_t frame) {
    m_synth->Reset();
    const auto& events = m_sequence.GetEvents();
    m_nextEvent = 0;
    // Events are sorted by tick, so this stops at the first event due at or after the frame.
    while (m_nextEvent < events.size() && FrameOfTick(events[m_nextEvent].tick) < frame)
        ++m_nextEvent;
    // Only the sequence playing there counts: a later one starts on a reset synthesizer.
    const std::size_t from = m_nextEvent > 0 ? m_sequence.SequenceStart(m_nextEvent - 1) : 0;
    for (std::size_t i = from; i < m_nextEvent; ++i) {
        const SMidiEvent& e = events[i];
        const int kind = e.status & 0xF0;
        // Notes already sounding at the seek point are not restarted.
        if (kind == 0xB0 || kind == 0xC0 || kind == 0xE0) m_synth->Send(e.status, e.data1, e.data2);
    }
    m_frame = frame;
}

DWORD CMidiStream::Read(void* buffer, DWORD bytes) {
    if (!m_open) return DWORD(-1);
    if (m_frame >= m_endFrame) return 0;
    auto* out = static_cast<std::int16_t*>(buffer);
    // Whole frames only, never past the end: 4099 bytes give 1024 frames and a return of 4096.
    const std::uint64_t frames = std::min<std::uint64_t>(bytes / 4u, m_endFrame - m_frame);
    const auto& events = m_sequence.GetEvents();
    std::uint64_t done = 0;
    while (done < frames) {
        while (m_nextEvent < events.size() &&
               FrameOfTick(events[m_nextEvent].tick) <= m_frame + done) {
            // A later format-2 sequence starts on a reset synthesizer, as SeekFrame assumes.
            if (m_sequence.StartsSequence(m_nextEvent)) m_synth->Reset();
            const SMidiEvent& e = events[m_nextEvent++];
            m_synth->Send(e.status, e.data1, e.data2);
        }
        std::uint64_t until = frames;
        if (m_nextEvent < events.size())
            until = std::min(until, FrameOfTick(events[m_nextEvent].tick) - m_frame);
        // Renders up to the frame of the next event; at least one frame, so the loop always
        // advances.
        const std::uint64_t n = std::max<std::uint64_t>(1, until - done);
        // Two interleaved samples per frame; each call is held to 2^20 frames.
        m_synth->Render(out + 2 * done, int(std::min<std::uint64_t>(n, 1u << 20)));
        done += std::min<std::uint64_t>(n, 1u << 20);
    }
    m_frame += frames;
    return DWORD(frames * 4u);
}

} // namespace Tamberlo
