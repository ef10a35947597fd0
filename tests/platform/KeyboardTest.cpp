#include "platform/Keyboard.h"
#include "platform/Window.h"
#include "support/Xvfb.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Keyboard, SetOneScanCodes) {
    struct Case {
        SDL_Scancode sdl;
        BYTE code;
    } cases[] = {
        {SDL_SCANCODE_UP, 0xC8},     {SDL_SCANCODE_DOWN, 0xD0},   {SDL_SCANCODE_LEFT, 0xCB},
        {SDL_SCANCODE_RIGHT, 0xCD},  {SDL_SCANCODE_Z, 0x2C},      {SDL_SCANCODE_X, 0x2D},
        {SDL_SCANCODE_C, 0x2E},      {SDL_SCANCODE_ESCAPE, 0x01}, {SDL_SCANCODE_F4, 0x3E},
        {SDL_SCANCODE_RETURN, 0x1C}, {SDL_SCANCODE_SPACE, 0x39},  {SDL_SCANCODE_KP_ENTER, 0x9C},
        {SDL_SCANCODE_RCTRL, 0x9D},  {SDL_SCANCODE_LCTRL, 0x1D},  {SDL_SCANCODE_F12, 0x58},
    };
    for (const Case& c : cases) EXPECT_EQ(Platform::ScanCodeFromSdl(c.sdl), c.code) << c.sdl;
    EXPECT_EQ(Platform::ScanCodeFromSdl(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(Platform::ScanCodeFromSdl(-1), 0);
    EXPECT_EQ(Platform::ScanCodeFromSdl(SDL_NUM_SCANCODES), 0);
}

TEST(Keyboard, NoCodeIsUsedTwice) {
    int owners[256] = {};
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        if (BYTE code = Platform::ScanCodeFromSdl(s)) ++owners[code];
    for (int code = 0; code < 256; ++code) EXPECT_LE(owners[code], 1) << code;
}

TEST(Keyboard, NothingPressedWithoutFocus) {
    BYTE state[256];
    std::fill(state, state + 256, BYTE{0xFF});
    Platform::ReadKeyboardState(state);
    for (BYTE b : state) EXPECT_EQ(b, 0);
}

// Reads seen by one reader: before each read, the presses since the last one, then the
// state the system shows at the read ('d' down, 'u' up); what each read reports.
struct LatchCase {
    const char* what;
    std::vector<int> presses; // presses before each read
    std::string held;         // the system's state at each read
    std::string reported;
};

TEST(KeyPressLatch, EveryPressReadsAsOnePress) {
    const LatchCase cases[] = {
        {"a tap between two reads", {1, 0, 0}, "uuu", "duu"},
        {"a held key", {1, 0, 0, 0}, "dddu", "dddu"},
        {"pressed at a read, let go before the next", {1, 0}, "du", "du"},
        {"two taps between two reads", {2, 0, 0, 0}, "uuuu", "dudu"},
        {"let go and pressed again between two reads", {1, 1, 0}, "ddd", "dud"},
        {"held, then let go and tapped between two reads", {1, 0, 1, 0, 0}, "dduuu", "ddudu"},
        {"no press, nothing", {0, 0}, "uu", "uu"},
    };
    constexpr BYTE kKey = 0x2C;
    for (const LatchCase& c : cases) {
        Platform::CKeyPressLatch latch;
        std::string got;
        for (std::size_t i = 0; i < c.held.size(); ++i) {
            for (int n = 0; n < c.presses[i]; ++n) latch.Press(kKey);
            BYTE state[256] = {};
            state[kKey] = c.held[i] == 'd' ? 0x80 : 0;
            latch.Apply(state);
            got += state[kKey] == 0x80 ? 'd' : state[kKey] == 0 ? 'u' : '?';
            for (int k = 0; k < 256; ++k) {
                if (k == kKey) continue;
                EXPECT_EQ(state[k], 0) << c.what << ": key " << k;
            }
        }
        EXPECT_EQ(got, c.reported) << c.what;
    }
}

LRESULT Ignore(HWND, UINT, WPARAM, LPARAM) {
    return 0;
}

// Hands SDL a key event as its keyboard does: the key's state in SDL's array first, then the
// event to the watches.
void SdlKey(SDL_Scancode key, bool down, Uint32 windowId) {
    SDL_Event ev{};
    ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    ev.key.windowID = windowId;
    ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    ev.key.keysym.scancode = key;
    SDL_PushEvent(&ev);
}

// A read that falls between SDL's two steps of a key-down (its state written, its event not
// yet handed on) must not show the press before it is latched: one press reads as one.
TEST(KeyboardReader, AReadBetweenTheStateAndTheEventSeesOnePress) {
    TestSupport::CXvfb x;
    ASSERT_TRUE(x.IsRunning());
    TestSupport::CDisplayEnvironment display(x);
    RegisterWindowClass("KEY_TEST", &Ignore);
    HWND hwnd =
        CreateWindowExA(0, "KEY_TEST", "k", WS_CAPTION | WS_VISIBLE, 0, 0, 200, 100, nullptr);
    ASSERT_NE(hwnd, nullptr) << GetLastWindowError();
    SetFocus(hwnd);
    bool focused = false;
    for (int i = 0; i < 12000 && !focused; ++i) {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, PM_REMOVE)) DispatchMessageA(&msg);
        focused = SDL_GetKeyboardFocus() != nullptr;
        if (!focused) TestSupport::SleepMs(10);
    }
    ASSERT_TRUE(focused);
    const Uint32 id = GetWindowSdlId(hwnd);
    auto* sdlState = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
    constexpr BYTE kZ = 0x2C;
    Platform::CKeyboardReader reader;
    std::string got;
    auto read = [&] {
        BYTE state[256];
        EXPECT_TRUE(reader.Read(state));
        got += state[kZ] == 0x80 ? 'd' : state[kZ] == 0 ? 'u' : '?';
    };
    sdlState[SDL_SCANCODE_Z] = 1;
    read();
    SdlKey(SDL_SCANCODE_Z, true, id);
    read();
    read();
    sdlState[SDL_SCANCODE_Z] = 0;
    read();
    SdlKey(SDL_SCANCODE_Z, false, id);
    read();
    // Down from its event to its release, up from the release on.
    EXPECT_EQ(got, "udddu");
    DestroyWindow(hwnd);
}

TEST(KeyPressLatch, PressesBeyondTheBoundAreDropped) {
    Platform::CKeyPressLatch latch;
    for (int n = 0; n < Platform::CKeyPressLatch::kMaxPending + 5; ++n) latch.Press(0x01);
    int presses = 0;
    bool was = false;
    for (int read = 0; read < 4 * Platform::CKeyPressLatch::kMaxPending; ++read) {
        BYTE state[256] = {};
        latch.Apply(state);
        const bool down = state[0x01] != 0;
        if (down && !was) ++presses;
        was = down;
    }
    EXPECT_EQ(presses, Platform::CKeyPressLatch::kMaxPending);
}

TEST(KeyPressLatch, ClearForgetsPresses) {
    Platform::CKeyPressLatch latch;
    latch.Press(0x01);
    latch.Clear();
    BYTE state[256] = {};
    latch.Apply(state);
    EXPECT_EQ(state[0x01], 0);
}

} // namespace
