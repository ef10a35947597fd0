/*
 * Tests CJoystickDevice and the CJoystick wrapper against a fake joystick API that installs itself
 * on the Platform layer for as long as it lives. Each test builds the fake first and sets its
 * capabilities, stick position, buttons and failure flags. It then selects device 0 and calls
 * Update. The checks cover direction thresholds, which keys light up (0 to 3 for directions, 4 and
 * up for buttons), which read call the device uses, and the status codes returned on failure.
 */
#include "engine/base/Joystick.h"
#include "platform/Joystick.h"

#include <gtest/gtest.h>

using Tamberlo::CJoystick;
using Tamberlo::CJoystickDevice;

namespace {

// A joystick API with chosen capabilities and positions; installed while it lives.
class CFakeJoystickApi : public Platform::IJoystickApi {
public:
    // Only one fake may live at a time, because the destructor clears the API pointer whatever was
    // installed after it.
    CFakeJoystickApi() { Platform::SetJoystickApi(this); }
    ~CFakeJoystickApi() override { Platform::SetJoystickApi(nullptr); }

    UINT GetNumDevs() override { return devices; }
    UINT GetDevCaps(UINT, JOYCAPSA* c) override {
        // With capsFail set, SelectDevice is expected to answer 3.
        if (capsFail) return JOYERR_PARMS;
        *c = caps;
        return JOYERR_NOERROR;
    }
    UINT GetPos(UINT, JOYINFO* info) override {
        ++basicReads;
        if (readFail) return JOYERR_UNPLUGGED;
        *info = JOYINFO{x, y, 0, buttons & 0xF};
        return JOYERR_NOERROR;
    }
    UINT GetPosEx(UINT, JOYINFOEX* info) override {
        ++extendedReads;
        // The size and flags given to the extended read are kept so a test can check them after
        // Update.
        lastSize = info->dwSize;
        lastFlags = info->dwFlags;
        if (readFail) return JOYERR_UNPLUGGED;
        info->dwXpos = x;
        info->dwYpos = y;
        info->dwButtons = buttons;
        return JOYERR_NOERROR;
    }

    UINT devices = 1;
    // The default range of 0 to 65535 on both axes gives thresholds at one third and two thirds:
    // 65535 / 3 = 21845 and 2 * 65535 / 3 = 43690.
    JOYCAPSA caps{0, 65535, 0, 65535, 8};
    bool capsFail = false, readFail = false;
    UINT x = 32767, y = 32767, buttons = 0;
    int basicReads = 0, extendedReads = 0;
    DWORD lastSize = 0, lastFlags = 0;
};

TEST(Joystick, ThresholdsFromCapabilitiesAndCentredStick) {
    CFakeJoystickApi api;
    CJoystickDevice pad;
    ASSERT_EQ(pad.SelectDevice(0), 0);
    EXPECT_EQ(pad.GetXLower(), 21845u);
    EXPECT_EQ(pad.GetXUpper(), 43690u);
    EXPECT_EQ(pad.GetYLower(), 21845u);
    EXPECT_EQ(pad.GetYUpper(), 43690u);
    EXPECT_EQ(pad.Update(), 0);
    for (int k = 0; k < 4; ++k) EXPECT_FALSE(pad.IsPress(k)) << k;
}

TEST(Joystick, ThresholdsOfAnOffsetRange) {
    CFakeJoystickApi api;
    // Thresholds are taken from the minimum plus thirds of the span. X spans 100 to 400, so 100 +
    // 100 = 200 and 100 + 200 = 300. Y spans 10 to 40, giving 20 and 30.
    api.caps = JOYCAPSA{100, 400, 10, 40, 4};
    CJoystickDevice pad;
    ASSERT_EQ(pad.SelectDevice(0), 0);
    EXPECT_EQ(pad.GetXLower(), 200u);
    EXPECT_EQ(pad.GetXUpper(), 300u);
    EXPECT_EQ(pad.GetYLower(), 20u);
    EXPECT_EQ(pad.GetYUpper(), 30u);
}

TEST(Joystick, DirectionsAndButtons) {
    CFakeJoystickApi api;
    CJoystickDevice pad;
    pad.SetButtonCount(8);
    ASSERT_EQ(pad.SelectDevice(0), 0);
    struct Case {
        UINT x, y;
        int key;
    } cases[] = {{32767, 0, 0}, {32767, 65535, 1}, {0, 32767, 2}, {65535, 32767, 3}};
    for (const Case& c : cases) {
        api.x = c.x;
        api.y = c.y;
        pad.Update();
        for (int k = 0; k < 4; ++k) EXPECT_EQ(pad.IsPress(k), k == c.key) << c.key << " " << k;
    }
    api.x = api.y = 32767;
    // Button bit 7 is expected on key 4 + 7 = 11, reached through the extended read since eight
    // buttons are set.
    api.buttons = 1u << 7;
    pad.Update();
    EXPECT_TRUE(pad.IsPress(11));
    EXPECT_TRUE(pad.IsPush(11));
    EXPECT_EQ(api.lastSize, 52u);
    EXPECT_EQ(api.lastFlags, 0xFFu);
    EXPECT_GT(api.extendedReads, 0);
}

TEST(Joystick, FourButtonsUseTheBasicRead) {
    CFakeJoystickApi api;
    CJoystickDevice pad;
    pad.SetButtonCount(4);
    ASSERT_EQ(pad.SelectDevice(0), 0);
    // Bits 0 and 2 give keys 4 and 6. With four buttons only GetPos is called.
    api.buttons = 0x5;
    int before = api.basicReads;
    pad.Update();
    EXPECT_EQ(api.basicReads, before + 1);
    EXPECT_EQ(api.extendedReads, 0);
    EXPECT_TRUE(pad.IsPress(4));
    EXPECT_FALSE(pad.IsPress(5));
    EXPECT_TRUE(pad.IsPress(6));
}

TEST(Joystick, ButtonsBeyondTheMaskNeverPress) {
    CFakeJoystickApi api;
    CJoystickDevice pad;
    pad.SetButtonCount(300);
    ASSERT_EQ(pad.SelectDevice(0), 0);
    api.buttons = 0xFFFFFFFFu;
    EXPECT_EQ(pad.Update(), 0);
    // The button mask holds 32 bits, so key 35 (button 31) is the last one that can press, even
    // with 300 buttons set.
    EXPECT_TRUE(pad.IsPress(4 + 31));
    EXPECT_FALSE(pad.IsPress(4 + 32));
}

TEST(Joystick, SelectFailures) {
    CFakeJoystickApi api;
    CJoystickDevice pad;
    // Both -1 and 1 are out of range while the fake reports a single device.
    EXPECT_EQ(pad.SelectDevice(-1), 1);
    EXPECT_EQ(pad.SelectDevice(1), 1);
    api.capsFail = true;
    EXPECT_EQ(pad.SelectDevice(0), 3);
    api.capsFail = false;
    api.readFail = true;
    // A failing first read after good capabilities answers 4 and leaves the device invalid, so
    // Update answers 1.
    EXPECT_EQ(pad.SelectDevice(0), 4);
    EXPECT_FALSE(pad.IsValid());
    EXPECT_EQ(pad.Update(), 1);
}

TEST(Joystick, FailedReadAnswers2AndClearsTheStates) {
    CFakeJoystickApi api;
    CJoystickDevice pad;
    ASSERT_EQ(pad.SelectDevice(0), 0);
    api.buttons = 1;
    pad.Update();
    ASSERT_TRUE(pad.IsPress(4));
    api.readFail = true;
    // A read failure answers 2 and clears the states, so no key stays pressed.
    EXPECT_EQ(pad.Update(), 2);
    EXPECT_FALSE(pad.IsPress(4));
}

TEST(Joystick, WrapperSelectsNullOrSystemDevice) {
    CFakeJoystickApi api;
    CJoystick joy;
    EXPECT_EQ(joy.Update(), 0);
    EXPECT_TRUE(joy.IsValid());
    EXPECT_EQ(joy.GetButtonCount(), 0);
    // -1 selects the null device, which is valid, has no buttons and updates with 0.
    EXPECT_EQ(joy.SelectDevice(-1), 1);
    EXPECT_TRUE(joy.IsValid());

    EXPECT_EQ(joy.SelectDevice(5), 1);
    EXPECT_FALSE(joy.IsValid()) << "a system device that is not valid stays installed";
    EXPECT_EQ(joy.Update(), 1);

    ASSERT_EQ(joy.SelectDevice(0), 0);
    EXPECT_TRUE(joy.IsValid());
    EXPECT_EQ(joy.GetButtonCount(), 6);
    api.y = 0;
    EXPECT_EQ(joy.Update(), 0);
    EXPECT_TRUE(joy.IsPush(0));
    // The key buffer holds 1 for a key pushed on this update.
    EXPECT_EQ(joy.GetKeyBuffer()[0], 1);
}

} // namespace
