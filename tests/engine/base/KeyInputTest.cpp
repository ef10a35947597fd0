/*
 * Tests CKeyInput and CDirectInput against a scripted fake DirectInput, and then a real keyboard
 * under a private X server. The global g_script decides what every fake call returns and holds the
 * key state the fake device copies out. The fixture resets the script and installs a factory that
 * makes CFakeInput, then removes the factory in TearDown. The Acquire and read queues let a test
 * script a sequence of results; once a queue runs dry, calls succeed. The display test drives a
 * CKeyMapper with xdotool and waits on the mapper's logical keys.
 */
#include "engine/base/KeyInput.h"
#include "engine/base/KeyMapper.h"
#include "engine/base/Window.h"
#include "support/LogCapture.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <deque>

using Tamberlo::CDirectInput;
using Tamberlo::CKeyInput;

namespace {

// What the fake DirectInput does; each test sets it before making the keyboard.
struct SScript {
    // When set, the factory returns no object, and the keyboard is expected to report status 3
    // with the DirectInputCreate message.
    bool noObject = false;
    // Results of Initialize for version 0x0500 and for any other version, followed by device
    // creation, data format and cooperative level.
    HRESULT init5 = DI_OK, init3 = DI_OK, create = DI_OK, format = DI_OK, level = DI_OK;
    std::deque<HRESULT> acquire; // results of the next Acquire calls (then DI_OK)
    std::deque<HRESULT> reads;   // results of the next reads (then DI_OK)
    // Copied into the caller's buffer on each successful read. The tests treat a key as pressed
    // only when its top bit 0x80 is set.
    BYTE state[256] = {};
    // The last flags passed to SetCooperativeLevel, recorded so a test can check foreground or
    // background mode.
    DWORD levelFlags = 0;
    int acquires = 0;
};
// One script is shared by every fake, and each SetUp resets it.
SScript g_script;

// Pops the next scripted result. An empty queue yields DI_OK, so an unscripted call always
// succeeds.
HRESULT Next(std::deque<HRESULT>& q) {
    if (q.empty()) return DI_OK;
    HRESULT r = q.front();
    q.pop_front();
    return r;
}

class CFakeDevice : public IDirectInputDeviceA {
public:
    HRESULT SetDataFormatKeyboard() override { return g_script.format; }
    HRESULT SetCooperativeLevel(HWND, DWORD flags) override {
        g_script.levelFlags = flags;
        return g_script.level;
    }
    HRESULT Acquire() override {
        ++g_script.acquires;
        return Next(g_script.acquire);
    }
    HRESULT Unacquire() override { return DI_OK; }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        HRESULT r = Next(g_script.reads);
        // The state is copied only on success, so after a failed read any clearing of keys has to
        // come from CKeyInput itself.
        if (r == DI_OK) std::memcpy(data, g_script.state, size);
        return r;
    }
};

class CFakeInput : public IDirectInputA {
public:
    HRESULT Initialize(void*, DWORD version) override {
        // OlderInterfaceVersion fails only init5 and expects the input to fall back and report
        // STATUS_READY_COM_3.
        return version == 0x0500 ? g_script.init5 : g_script.init3;
    }
    HRESULT CreateKeyboardDevice(std::unique_ptr<IDirectInputDeviceA>* device) override {
        // The device is made only when creation succeeds; on failure the output pointer is left
        // untouched.
        if (g_script.create == DI_OK) *device = std::make_unique<CFakeDevice>();
        return g_script.create;
    }
};

class KeyInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_script = SScript{};
        // noObject is read at call time, so setting it after SetUp still takes effect.
        Platform::SetDirectInputFactory([]() -> std::unique_ptr<IDirectInputA> {
            if (g_script.noObject) return nullptr;
            return std::make_unique<CFakeInput>();
        });
    }
    void TearDown() override { Platform::SetDirectInputFactory(nullptr); }
};

TEST_F(KeyInputTest, PressHoldReleaseByTheTopBit) {
    CKeyInput keys;
    ASSERT_EQ(keys.GetStatus(), 0);
    // The default constructor asks for the non-exclusive foreground level.
    EXPECT_EQ(g_script.levelFlags, DISCL_NONEXCLUSIVE | DISCL_FOREGROUND);
    g_script.state[0x2C] = 0x80;
    // Every bit except the top one is set here, which still counts as not pressed.
    g_script.state[0x2D] = 0x7F; // top bit clear: not pressed
    EXPECT_EQ(keys.Update(), 0);
    EXPECT_TRUE(keys.IsPush(0x2C));
    EXPECT_TRUE(keys.IsPress(0x2C));
    EXPECT_FALSE(keys.IsPress(0x2D));
    EXPECT_EQ(keys.Update(), 0);
    EXPECT_FALSE(keys.IsPush(0x2C));
    EXPECT_TRUE(keys.IsPress(0x2C));
    g_script.state[0x2C] = 0;
    EXPECT_EQ(keys.Update(), 0);
    EXPECT_TRUE(keys.IsPull(0x2C));
    EXPECT_FALSE(keys.IsPress(0x2C));
    // Codes beyond the 256-entry table answer false.
    EXPECT_FALSE(keys.IsPress(300));
}

TEST_F(KeyInputTest, BackgroundSelectsTheBackgroundLevel) {
    CKeyInput keys(true);
    EXPECT_EQ(g_script.levelFlags, DISCL_NONEXCLUSIVE | DISCL_BACKGROUND);
}

TEST_F(KeyInputTest, LostInputIsReacquiredOrReadsAsNothingPressed) {
    CKeyInput keys;
    g_script.state[0x01] = 0x80;
    ASSERT_EQ(keys.Update(), 0);
    ASSERT_TRUE(keys.IsPress(0x01));
    // Lost, regained at once: the state is read again.
    g_script.reads = {DIERR_INPUTLOST};
    EXPECT_EQ(keys.Update(), 0);
    EXPECT_TRUE(keys.IsPress(0x01));
    // Lost and not regained: nothing pressed, and the next update acquires again.
    g_script.reads = {DIERR_INPUTLOST};
    g_script.acquire = {DIERR_GENERIC};
    // A lost read followed by a failed reacquire answers -1 and clears the keys.
    EXPECT_EQ(keys.Update(), -1);
    EXPECT_FALSE(keys.IsPress(0x01));
    EXPECT_FALSE(keys.IsAcquired());
    g_script.acquire = {DIERR_GENERIC};
    // The next update acquires again and fails, answering 1.
    EXPECT_EQ(keys.Update(), 1);
    EXPECT_FALSE(keys.IsPress(0x01));
    EXPECT_EQ(keys.Update(), 0);
    // Once the acquire succeeds the key reads as pushed anew, because the earlier state was
    // cleared.
    EXPECT_TRUE(keys.IsPush(0x01));
    // Any other read failure: nothing pressed, not acquired.
    g_script.reads = {DIERR_GENERIC};
    EXPECT_EQ(keys.Update(), 1);
    EXPECT_FALSE(keys.IsPress(0x01));
    EXPECT_FALSE(keys.IsAcquired());
}

TEST_F(KeyInputTest, SetUpFailuresReportAndReadNothing) {
    struct Case {
        void (*setup)();
        int status;
        const char* message;
    } cases[] = {
        // Without the object, the library in the program's folder is loaded and called.
        {[] { g_script.noObject = true; }, 3,
         "CDirectInput::CDirectInputでDirectInputCreateに失敗"},
        {[] { g_script.init5 = g_script.init3 = DIERR_GENERIC; }, 5,
         "CDirectInput::CKeyInputでDirectInputの初期化に失敗"},
        {[] { g_script.create = DIERR_GENERIC; }, 6,
         "CKeyInput::CKeyInputでDirectInputの初期化CreateDeviceに失敗"},
        {[] { g_script.format = DIERR_GENERIC; }, 7,
         "CKeyInput::CKeyInputでDirectInputの初期化SetDataFormatに失敗"},
        {[] { g_script.level = DIERR_GENERIC; }, 8,
         "CKeyInput::CKeyInputでDirectInputの初期化SetCooperativeLevelに失敗"},
    };
    for (const Case& c : cases) {
        // The cases run inside one test, so SetUp is called by hand to reset the script and the
        // factory before each case.
        SetUp();
        c.setup();
        // The capture exists before the keyboard is built, so it catches the one message the
        // constructor logs.
        TestSupport::CLogCapture log;
        CKeyInput keys;
        EXPECT_EQ(keys.GetStatus(), c.status);
        ASSERT_EQ(log.Messages().size(), 1u) << c.status;
        EXPECT_EQ(log.Messages()[0], c.message);
        g_script.state[0x2C] = 0x80;
        // After any set-up failure Update answers 1 even with a key down in the script.
        EXPECT_EQ(keys.Update(), 1);
        EXPECT_FALSE(keys.IsPress(0x2C));
    }
}

TEST_F(KeyInputTest, OlderInterfaceVersion) {
    g_script.init5 = DIERR_GENERIC;
    CDirectInput input;
    EXPECT_EQ(input.GetStatus(), CDirectInput::STATUS_READY_COM_3);
}

// Under a private X server: a key pressed with xdotool reaches the virtual keys.
TEST(KeyInputDisplay, XdotoolKeyReachesTheVirtualKeys) {
    if (!TestSupport::HasProgram("xdotool")) GTEST_SKIP() << "xdotool is missing";
    TestSupport::CXvfb x;
    ASSERT_TRUE(x.IsRunning());
    TestSupport::CDisplayEnvironment display(x);
    {
        Tamberlo::CWindow window;
        Tamberlo::CWindowSettings settings;
        settings.className = "KEY_TEST";
        ASSERT_EQ(window.Create(settings, nullptr), 0);
        Tamberlo::CKeyMapper mapper;
        mapper.AddDevice(Tamberlo::DTL::CRefPtr<Tamberlo::CInputBase>(new CKeyInput));
        const int kAttack = 4, kUp = 0;
        mapper.AddKey(kAttack, 0, 0x2C); // Z
        mapper.AddKey(kUp, 0, 0xC8);     // Up arrow
        // Messages are drained before each mapper update so that events sent by the X server are
        // seen in that frame.
        auto frame = [&] {
            MSG msg;
            while (PeekMessageA(&msg, nullptr, PM_REMOVE)) DispatchMessageA(&msg);
            mapper.Update();
        };
        // Bounded but generous: a loaded machine may take a while to deliver the events.
        auto waitFor = [&](auto test) {
            // 12000 polls with 10 ms sleeps put the bound near two minutes.
            for (int i = 0; i < 12000; ++i) {
                frame();
                if (test()) return true;
                TestSupport::SleepMs(10);
            }
            return false;
        };
        // The keyboard uses the foreground level, so input is only expected once the window has
        // focus.
        ASSERT_TRUE(waitFor([&] { return IsWindowFocused(window.GetHWnd()); }));
        auto env = x.Environment();
        int code = -1;
        TestSupport::RunCommand({"xdotool", "keydown", "z"}, env, &code);
        ASSERT_EQ(code, 0);
        EXPECT_TRUE(waitFor([&] { return mapper.IsPush(kAttack); }));
        EXPECT_FALSE(mapper.IsPress(kUp));
        TestSupport::RunCommand({"xdotool", "keydown", "Up"}, env, &code);
        EXPECT_TRUE(waitFor([&] { return mapper.IsPush(kUp); }));
        TestSupport::RunCommand({"xdotool", "keyup", "z", "Up"}, env, &code);
        // Both keys are released in one command, and the wait ends only when neither logical key
        // is pressed.
        EXPECT_TRUE(waitFor([&] { return !mapper.IsPress(kAttack) && !mapper.IsPress(kUp); }));
    }
}

} // namespace
