/*
 * Drives CGameInput one update at a time against a scripted keyboard and a fake pad, which the
 * fixture installs in place of the platform's. It checks the per-key state reported for the seven
 * virtual keys: 0 while up, 1 on the update the key goes down, 2 while it is held and 3 on the
 * update it comes up. Keyboard and pad feed that same state. Further tests cover the guard,
 * ResetKeys, pad rebinding and how ApplySettings and LevelToVolume turn save data into pad codes
 * and volumes.
 */
#include "game/game/GameInput.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/GameFrame.h"
#include "game/game/SaveData.h"
#include "game/game/Settings.h"
#include "platform/Joystick.h"
#include "platform/ScriptedKeyboard.h"
#include "support/FakePad.h"

#include <gtest/gtest.h>

#include <climits>

using ArcBolt::Game::CGameFrame;
using ArcBolt::Game::CGameInput;
using ArcBolt::Game::CSaveData;

namespace {

constexpr int kZ = 0x2C, kUp = 0xC8;

using TestSupport::CFakePad;

class GameInput : public ::testing::Test {
protected:
    // The fakes go in before each test and the joystick hook is cleared after it, so one test's
    // pad or keyboard cannot leak into the next.
    void SetUp() override {
        m_keyboard.Install();
        Platform::SetJoystickApi(&m_pad);
    }
    void TearDown() override {
        Platform::SetJoystickApi(nullptr);
        Platform::CScriptedKeyboard::Uninstall();
    }
    // One update pass of the input alone (no game frame in the context).
    void Frame(CGameInput& input) { input.Run(m_context); }

    Platform::CScriptedKeyboard m_keyboard;
    CFakePad m_pad;
    Brim::Task::CTaskContext m_context;
};

TEST_F(GameInput, KeyStatesFollowPushHoldRelease) {
    CGameInput input;
    m_context.passFlag = true;
    m_keyboard.Press(1, 3, kZ);
    std::vector<int> states;
    for (int f = 0; f < 6; ++f) {
        Frame(input);
        states.push_back(input.GetKeyState(ArcBolt::Game::VKEY_ATTACK));
        EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_JUMP), 0);
    }
    // The key is down for frames 1 to 3, so it reads 0 before that, 1 on its first down frame, 2
    // while held, 3 on the frame it comes up, and then 0.
    EXPECT_EQ(states, (std::vector<int>{0, 1, 2, 2, 3, 0}));
}

TEST_F(GameInput, GuardAndKeysOutsideTheSevenReadNothing) {
    CGameInput input;
    m_context.passFlag = true;
    // Every code is held for 100 frames and all ten buttons are down, so after two updates each of
    // the seven keys reads held (2).
    for (int code = 1; code < 256; ++code) m_keyboard.Press(0, 100, code);
    m_pad.buttons = 0x3FF;
    Frame(input);
    Frame(input);
    for (int v = 0; v < 7; ++v) EXPECT_EQ(input.GetKeyState(v), 2) << v;
    for (int v : {-1, 7, 87, 88, 255, 256, INT_MAX, INT_MIN})
        EXPECT_EQ(input.GetKeyState(v), 0) << v;
    // The guard only masks reads: the held states survive and come back once it is cleared.
    input.guard = true;
    for (int v = 0; v < 7; ++v) EXPECT_EQ(input.GetKeyState(v), 0) << v;
    input.guard = false;
    EXPECT_EQ(input.GetKeyState(0), 2);
}

TEST_F(GameInput, ResetMakesAHeldKeyAPushAgain) {
    CGameInput input;
    m_context.passFlag = true;
    m_keyboard.Press(0, 10, kUp);
    Frame(input);
    Frame(input);
    EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_UP), 2);
    // ResetKeys zeroes the state, so a key that is still held reads as a push (1) again on the
    // next update.
    input.ResetKeys();
    EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_UP), 0);
    Frame(input);
    EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_UP), 1);
}

TEST_F(GameInput, KeyboardAndButtonOnOneKeyReadAsOne) {
    CGameInput input;
    m_context.passFlag = true;
    m_keyboard.Press(0, 2, kZ);
    m_pad.buttons = 1; // button 0: pad code 4, attack
    // Keyboard and pad are merged before the state steps, so two sources going down together give
    // one push.
    Frame(input);
    EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_ATTACK), 1);
    Frame(input);
    Frame(input);
    EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_ATTACK), 2);
    Frame(input); // Z up, the button still down
    EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_ATTACK), 2);
    m_pad.buttons = 0;
    Frame(input);
    // Release (3) comes only once neither source holds the key.
    EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_ATTACK), 3);
}

TEST_F(GameInput, PadCodesRebindButtonsAndIgnoreStickDirections) {
    CGameInput input;
    m_context.passFlag = true;
    // Pad codes from 4 up are buttons (code minus 4). Codes below 4 are stick directions and are
    // refused, so jump keeps its default of 5.
    input.SetPadCodes(9, 3, 4); // attack on button 5, jump unchanged, pause on button 0
    EXPECT_EQ(input.GetAttackPad(), 9);
    EXPECT_EQ(input.GetJumpPad(), 5);
    EXPECT_EQ(input.GetPausePad(), 4);
    struct SCase {
        UINT buttons;
        int attack, jump, pause;
    } cases[] = {
        {1u << 0, 0, 0, 1}, // pad code 4 now drives pause, no longer attack
        {1u << 5, 1, 0, 0}, // pad code 9: attack
        {1u << 1, 0, 1, 0}, // pad code 5: jump, as before
        {1u << 2, 0, 0, 0}, // pad code 6: pause's old button, unbound
    };
    for (const SCase& c : cases) {
        m_pad.buttons = c.buttons;
        Frame(input);
        EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_ATTACK), c.attack) << c.buttons;
        EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_JUMP), c.jump) << c.buttons;
        EXPECT_EQ(input.GetKeyState(ArcBolt::Game::VKEY_PAUSE), c.pause) << c.buttons;
        // Releasing between cases lets each case read as a fresh push.
        m_pad.buttons = 0;
        Frame(input);
    }
}

TEST_F(GameInput, ApplySettingsSetsPadCodesAndVolumes) {
    CGameFrame frame;
    CGameInput input;
    m_context.input = &input;
    m_context.gameFrame = Tamberlo::DTL::CRefPtr<CGameFrame>(&frame, false);
    CSaveData data;
    // A default CSaveData gives -1000 for both volumes, which is what LevelToVolume gives for 80,
    // and puts attack on pad code 4.
    ArcBolt::Game::ApplySettings(m_context, data);
    EXPECT_EQ(frame.GetMusicVolume(), -1000);
    EXPECT_EQ(frame.GetSoundEffectVolume(), -1000);
    EXPECT_EQ(input.GetAttackPad(), 4);

    data.attackPad = 12;
    data.jumpPad = 2;   // a stick direction: the default
    data.pausePad = 40; // past the ten buttons: the default
    data.musicLevel = 0;
    data.seLevel = 250;
    ArcBolt::Game::ApplySettings(m_context, data);
    EXPECT_EQ(input.GetAttackPad(), 12);
    EXPECT_EQ(input.GetJumpPad(), 5);
    EXPECT_EQ(input.GetPausePad(), 6);
    // Refused codes fall back to the defaults 5 and 6 and are written back into the save data.
    // seLevel is written back too, clamped from 250 to 100 (volume 0), while musicLevel 0 gives
    // -10000.
    EXPECT_EQ(data.jumpPad, 5) << "the save data holds what is applied";
    EXPECT_EQ(data.pausePad, 6);
    EXPECT_EQ(data.seLevel, 100);
    EXPECT_EQ(frame.GetMusicVolume(), -10000);
    EXPECT_EQ(frame.GetSoundEffectVolume(), 0);
}

TEST(LevelToVolume, MapsLevelsToHundredthsOfADecibel) {
    // Levels are clamped to 0 to 100, and 0 gives -10000. From 1 to 10 each level adds 450, so 1
    // gives -8550. From 10 to 100 each level adds 50, so 80 gives -4500 + 70 * 50 = -1000.
    const std::pair<int, int> cases[] = {
        {INT_MIN, -10000}, {-1, -10000}, {0, -10000}, {1, -8550}, {9, -4950}, {10, -4500},
        {11, -4450},       {80, -1000},  {99, -50},   {100, 0},   {101, 0},   {INT_MAX, 0}};
    for (auto [level, volume] : cases)
        EXPECT_EQ(ArcBolt::Game::LevelToVolume(level), volume) << level;
}

} // namespace
