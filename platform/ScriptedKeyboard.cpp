/*
 * Turns a key script into frame ranges and serves them as keyboard state. Parse builds the whole
 * list of steps first and only then adds them through Press, so a bad line adds nothing. Press,
 * PressNext and ReadFrame share m_steps and the frame counter m_read under m_lock; each ReadFrame
 * sets the keys of steps covering m_read, drops finished steps and moves to the next frame. CInput
 * and CDevice expose that as a DirectInput keyboard through the factory Install sets, and
 * InstallFromEnvironment reads, parses and installs a script file in that order.
 */
#include "platform/ScriptedKeyboard.h"

#include "platform/Cp932Decoder.h"
#include "platform/DebugOutput.h"
#include "platform/DirectInput.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

struct SKeyName {
    const char* name;
    int scanCode;
};

// ScanCodeOf compares names exactly, so "esc" matches nothing here and then fails as a number.
constexpr SKeyName kKeyNames[] = {
    {"ESC", 0x01}, {"F4", 0x3E}, {"UP", 0xC8}, {"DOWN", 0xD0},   {"LEFT", 0xCB},  {"RIGHT", 0xCD},
    {"Z", 0x2C},   {"X", 0x2D},  {"C", 0x2E},  {"RETURN", 0x1C}, {"SPACE", 0x39},
};

// Parses a whole non-negative decimal number that fits an int.
bool ParseCount(const std::string& text, int& out) {
    // Nine digits keep v below 10^9, so v * 10 never overflows an int; leading zeros are accepted
    // ("007" is 7).
    if (text.empty() || text.size() > 9) return false;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    out = v;
    return true;
}

class CDevice : public IDirectInputDeviceA {
public:
    explicit CDevice(CScriptedKeyboard* keyboard) : m_keyboard(keyboard) {}
    HRESULT SetDataFormatKeyboard() override { return DI_OK; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DI_OK; }
    HRESULT Acquire() override { return DI_OK; }
    HRESULT Unacquire() override { return DI_OK; }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        // ReadFrame writes all 256 bytes, so a smaller buffer fails without using up a frame.
        if (size < 256 || !data) return DIERR_GENERIC;
        m_keyboard->ReadFrame(static_cast<BYTE*>(data));
        return DI_OK;
    }

private:
    CScriptedKeyboard* m_keyboard;
};

class CInput : public IDirectInputA {
public:
    explicit CInput(CScriptedKeyboard* keyboard) : m_keyboard(keyboard) {}
    HRESULT Initialize(void*, DWORD) override { return DI_OK; }
    HRESULT CreateKeyboardDevice(std::unique_ptr<IDirectInputDeviceA>* device) override {
        *device = std::make_unique<CDevice>(m_keyboard);
        return DI_OK;
    }

private:
    CScriptedKeyboard* m_keyboard;
};

} // namespace

int CScriptedKeyboard::ScanCodeOf(const std::string& name) {
    for (const SKeyName& key : kKeyNames)
        if (name == key.name) return key.scanCode;
    int code = 0;
    // Zero and anything over 255 give 0, which Parse takes as a bad key.
    if (ParseCount(name, code) && code >= 1 && code <= 255) return code;
    return 0;
}

bool CScriptedKeyboard::Parse(const std::string& text, int* badLine) {
    std::vector<SStep> steps;
    std::istringstream lines(text.substr(ByteOrderMarkSize(text.data(), text.size())));
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        // A '#' starts a comment, on a line of its own or after a step.
        line.erase(std::min(line.find('#'), line.size()));
        std::istringstream words(line);
        std::string frames;
        // A line left empty once its comment is cut is passed over, but it is still counted for
        // *badLine.
        if (!(words >> frames)) continue;
        const std::size_t dash = frames.find('-');
        int first = 0, last = 0;
        // A single frame is parsed twice so that "12" gives first = last = 12; "5-3", "-3" and
        // "3-" are bad, since an empty side fails ParseCount.
        bool ok = dash == std::string::npos
                      ? ParseCount(frames, first) && ParseCount(frames, last)
                      : ParseCount(frames.substr(0, dash), first) &&
                            ParseCount(frames.substr(dash + 1), last) && first <= last;
        std::string key;
        int keys = 0;
        while (ok && words >> key) {
            const int code = ScanCodeOf(key);
            ok = code != 0;
            // Each key on a line is its own step over the same frames: "0-9 Z X" adds two steps.
            if (ok) steps.push_back({first, last, code});
            ++keys;
        }
        // A frame range with no key after it is a bad line too.
        if (!ok || keys == 0) {
            if (badLine) *badLine = number;
            return false;
        }
    }
    for (const SStep& step : steps) Press(step.first, step.last, step.scanCode);
    return true;
}

void CScriptedKeyboard::Press(int first, int last, int scanCode) {
    // Bad ranges and codes are dropped without a word.
    if (scanCode < 0 || scanCode > 255 || first < 0 || last < first) return;
    std::lock_guard<std::mutex> lock(m_lock);
    m_steps.push_back({first, last, scanCode});
}

void CScriptedKeyboard::PressNext(int scanCode, int frames) {
    if (scanCode < 0 || scanCode > 255 || frames <= 0) return;
    std::lock_guard<std::mutex> lock(m_lock);
    // The step starts at the frame the next ReadFrame takes; last is clamped so that m_read +
    // frames - 1 cannot overflow: with m_read = INT_MAX - 1 and frames = 5, last becomes INT_MAX.
    const int last = frames - 1 > INT_MAX - m_read ? INT_MAX : m_read + frames - 1;
    m_steps.push_back({m_read, last, scanCode});
}

void CScriptedKeyboard::ReadFrame(BYTE state[256]) {
    std::memset(state, 0, 256);
    std::lock_guard<std::mutex> lock(m_lock);
    // Overlapping steps for the same key simply set the same byte again.
    for (const SStep& step : m_steps)
        if (step.first <= m_read && m_read <= step.last) state[step.scanCode] = 0x80;
    // Steps that are over are dropped, so the list stays as short as the script.
    std::erase_if(m_steps, [this](const SStep& step) { return step.last <= m_read; });
    ++m_read;
}

int CScriptedKeyboard::GetFramesRead() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_read;
}

void CScriptedKeyboard::Install() {
    // The factory keeps a raw pointer to this keyboard, which is why it must outlive every device
    // made from it.
    SetDirectInputFactory([this] { return std::make_unique<CInput>(this); });
}

namespace {

// The whole of a regular file; false for anything else or a failed read. The open never
// blocks (a FIFO nobody writes to would hold the start for ever): its kind is checked first.
bool ReadScript(const char* path, std::string& text) {
    // O_NONBLOCK lets a FIFO open at once; the S_ISREG check then refuses it before any read.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return false;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    char buffer[4096];
    while (ok) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // An interrupted read is tried again; 0 ends the file with success, any other failure ends
        // it with false.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = n == 0;
            break;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return ok;
}

} // namespace

void CScriptedKeyboard::Uninstall() {
    SetDirectInputFactory(nullptr);
}

std::unique_ptr<CScriptedKeyboard> CScriptedKeyboard::InstallFromEnvironment(std::string* error) {
    error->clear();
    const char* path = std::getenv("ARCBOLT_INPUT_SCRIPT");
    // An empty variable counts as unset and is not an error.
    if (!path || !*path) return nullptr;
    auto keyboard = std::make_unique<CScriptedKeyboard>();
    std::string text;
    if (!ReadScript(path, text)) {
        *error = std::string("input script ") + AsIs(path) + " cannot be read";
        return nullptr;
    }
    int bad = 0;
    if (!keyboard->Parse(text, &bad)) {
        *error = std::string("input script ") + AsIs(path) + ": bad line " + std::to_string(bad);
        return nullptr;
    }
    // A script without a step would run the game for ever without a key.
    if (keyboard->m_steps.empty()) {
        *error = std::string("input script ") + AsIs(path) + " holds no keys";
        return nullptr;
    }
    // Installed only once reading, parsing and the check for steps have all passed; the caller's
    // pointer owns the keyboard.
    keyboard->Install();
    return keyboard;
}

} // namespace Platform
