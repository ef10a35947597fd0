/*
 * Runs CGameKeyMapper over a fake DirectInput keyboard, whose state comes from g_keys, and a fake
 * joystick API. That API has three devices, only id 2 reports caps, and the stick and buttons come
 * from g_y and g_buttons. Each Update reads both sources. The tests check that every virtual key
 * has a scan-code binding and a pad-code binding, that a button and a stick deflection reach their
 * keys through the answering joystick, and that ResetKey clears the mapper and its keyboard so
 * held keys push again.
 */
#include "game/game/GameKeyMapper.h"
#include "platform/DirectInput.h"
#include "platform/Joystick.h"

#include <gtest/gtest.h>

#include <cstring>

using ArcBolt::Game::CGameKeyMapper;

namespace {

// These are shared by the fakes and the tests; SetUp clears them so each test starts with nothing
// down and the stick centred.
BYTE g_keys[256];
UINT g_buttons = 0, g_y = 32767;

class CFakeKeyboard : public IDirectInputDeviceA {
public:
    HRESULT SetDataFormatKeyboard() override { return DI_OK; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DI_OK; }
    HRESULT Acquire() override { return DI_OK; }
    HRESULT Unacquire() override { return DI_OK; }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        // The key table is copied as the device state; a byte of 0x80 marks its key down.
        std::memcpy(data, g_keys, size);
        return DI_OK;
    }
};

class CFakeInput : public IDirectInputA {
public:
    HRESULT Initialize(void*, DWORD) override { return DI_OK; }
    HRESULT CreateKeyboardDevice(std::unique_ptr<IDirectInputDeviceA>* device) override {
        *device = std::make_unique<CFakeKeyboard>();
        return DI_OK;
    }
};

// Three joysticks, of which only id 2 answers.
class CFakePads : public Platform::IJoystickApi {
public:
    UINT GetNumDevs() override { return 3; }
    UINT GetDevCaps(UINT id, JOYCAPSA* caps) override {
        if (id != 2) return JOYERR_UNPLUGGED;
        *caps = JOYCAPSA{0, 65535, 0, 65535, 12};
        return JOYERR_NOERROR;
    }
    UINT GetPos(UINT, JOYINFO* info) override {
        *info = JOYINFO{32767, g_y, 0, g_buttons & 0xF};
        return JOYERR_NOERROR;
    }
    UINT GetPosEx(UINT id, JOYINFOEX* info) override {
        // Records which device was polled, so the test can check that the answering joystick was
        // the one read.
        lastId = id;
        info->dwXpos = 32767;
        info->dwYpos = g_y;
        info->dwButtons = g_buttons;
        return JOYERR_NOERROR;
    }
    UINT lastId = 99;
};

class GameKeyMapper : public ::testing::Test {
protected:
    void SetUp() override {
        std::memset(g_keys, 0, sizeof g_keys);
        g_buttons = 0;
        g_y = 32767;
        Platform::SetDirectInputFactory([] { return std::make_unique<CFakeInput>(); });
        Platform::SetJoystickApi(&m_pads);
    }
    void TearDown() override {
        Platform::SetJoystickApi(nullptr);
        Platform::SetDirectInputFactory(nullptr);
    }
    CFakePads m_pads;
};

TEST_F(GameKeyMapper, KeyboardAndJoystickBindings) {
    CGameKeyMapper mapper;
    EXPECT_EQ(mapper.GetDeviceCount(), 2);
    EXPECT_TRUE(mapper.GetJoystick().IsValid()) << "the first joystick that opens";
    EXPECT_EQ(mapper.GetJoystick().GetButtonCount(), 10);
    struct Case {
        int vkey, scan, pad;
    } cases[] = {{0, 0xC8, 0}, {1, 0xD0, 1}, {2, 0xCB, 2}, {3, 0xCD, 3},
                 {4, 0x2C, 4}, {5, 0x2D, 5}, {6, 0x2E, 6}};
    for (const Case& c : cases) {
        // Each case presses one scan code alone, checks that only its key reads pressed, and then
        // checks that the key is released.
        EXPECT_EQ(mapper.GetBindingCount(c.vkey), 2) << c.vkey;
        g_keys[c.scan] = 0x80;
        mapper.Update();
        for (int v = 0; v < 7; ++v) EXPECT_EQ(mapper.IsPress(v), v == c.vkey) << c.vkey << " " << v;
        g_keys[c.scan] = 0;
        mapper.Update();
        EXPECT_FALSE(mapper.IsPress(c.vkey));
    }
    g_buttons = 1u << 2; // button 2 is pad code 6: pause
    mapper.Update();
    EXPECT_TRUE(mapper.IsPush(6));
    // The buttons were read from device 2, the only one whose caps answer.
    EXPECT_EQ(m_pads.lastId, 2u);
    g_buttons = 0;
    g_y = 0; // stick up
    // 32767 is the middle of the 0 to 65535 range, so the stick starts centred; 0 deflects it up,
    // which is pad code 0 and drives key 0.
    mapper.Update();
    EXPECT_TRUE(mapper.IsPush(0));
}

TEST_F(GameKeyMapper, ResetClearsTheMapperAndItsKeyboard) {
    CGameKeyMapper mapper;
    g_keys[0x2C] = 0x80;
    g_keys[CGameKeyMapper::kScanEscape] = 0x80;
    mapper.Update();
    // On the second update both keys are already held, so neither reads as a push.
    mapper.Update();
    EXPECT_FALSE(mapper.IsPush(4));
    // ResetKey also clears the keyboard's own state, escape included.
    mapper.ResetKey();
    EXPECT_FALSE(mapper.IsPress(4));
    EXPECT_FALSE(mapper.GetKeyboard().IsPress(CGameKeyMapper::kScanEscape));
    mapper.Update();
    EXPECT_TRUE(mapper.IsPush(4)) << "a key still held reads as pushed again";
    EXPECT_TRUE(mapper.GetKeyboard().IsPush(CGameKeyMapper::kScanEscape));
}

} // namespace
