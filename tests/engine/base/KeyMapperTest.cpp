/*
 * Checks how CKeyMapper folds the key buffers of its registered devices into virtual keys with
 * push, press and pull states, using fake devices whose pressed keys each test sets before calling
 * Update. Rig registers a keyboard and then a pad, and AddKey(vkey, device, key) binds a device's
 * key to a virtual key. The tests also cover removing bindings, resetting, rejecting out-of-range
 * indices, combining device results and binding to a device that was never registered.
 */
#include "engine/base/KeyMapper.h"
#include "engine/base/Exception.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

using Tamberlo::CInputBase;
using Tamberlo::CKeyMapper;
using Tamberlo::DTL::CRefPtr;

namespace {

// A device whose pressed keys the test sets before each Update.
class CFakeDevice : public CInputBase {
public:
    // SwitchBuffer runs before the clear, so each Update rebuilds the current buffer only from
    // `pressed` and reports `result` as the device's answer.
    int Update() override {
        SwitchBuffer();
        std::memset(Current(), 0, kKeyCount);
        // Pressed keys read 0x80 and every other key reads 0.
        for (int k : pressed) Current()[k] = 0x80;
        return result;
    }
    std::set<int> pressed;
    int result = 0;
};

struct Rig {
    CKeyMapper mapper;
    // Raw pointers are kept so tests can change `pressed` and `result` after the mapper holds the
    // devices.
    CFakeDevice* keyboard = new CFakeDevice;
    CFakeDevice* pad = new CFakeDevice;
    Rig() {
        // Registration order sets the device index AddKey takes: the keyboard is 0 and the pad is
        // 1.
        mapper.AddDevice(CRefPtr<CInputBase>(keyboard));
        mapper.AddDevice(CRefPtr<CInputBase>(pad));
    }
};

// Push holds only on the first Update with the key down, press on every such Update, and pull only
// on the first Update after release.
TEST(KeyMapper, PushHoldRelease) {
    Rig rig;
    rig.mapper.AddKey(4, 0, 0x2C);
    rig.keyboard->pressed = {0x2C};
    rig.mapper.Update();
    EXPECT_TRUE(rig.mapper.IsPush(4));
    EXPECT_TRUE(rig.mapper.IsPress(4));
    rig.mapper.Update();
    EXPECT_FALSE(rig.mapper.IsPush(4));
    EXPECT_TRUE(rig.mapper.IsPress(4));
    EXPECT_FALSE(rig.mapper.IsPull(4));
    rig.keyboard->pressed.clear();
    rig.mapper.Update();
    EXPECT_FALSE(rig.mapper.IsPress(4));
    EXPECT_TRUE(rig.mapper.IsPull(4));
    rig.mapper.Update();
    EXPECT_FALSE(rig.mapper.IsPull(4));
}

// With two bindings on one virtual key, the second device going down gives no new push, and pull
// comes only when the last device lets go.
TEST(KeyMapper, TwoDevicesOnOneVirtualKeyPushOnce) {
    Rig rig;
    rig.mapper.AddKey(0, 0, 0xC8); // Up arrow
    rig.mapper.AddKey(0, 1, 0);    // stick up
    rig.keyboard->pressed = {0xC8};
    rig.mapper.Update();
    EXPECT_TRUE(rig.mapper.IsPush(0));
    rig.pad->pressed = {0};
    rig.mapper.Update();
    EXPECT_FALSE(rig.mapper.IsPush(0));
    EXPECT_TRUE(rig.mapper.IsPress(0));
    rig.keyboard->pressed.clear();
    rig.mapper.Update();
    EXPECT_TRUE(rig.mapper.IsPress(0)) << "the stick alone still holds the key";
    EXPECT_FALSE(rig.mapper.IsPull(0));
    rig.pad->pressed.clear();
    rig.mapper.Update();
    EXPECT_TRUE(rig.mapper.IsPull(0));
}

// The same pair bound twice is removed in full by a single RemoveKey, so only the pad binding
// remains.
TEST(KeyMapper, RemoveKeyDropsEveryCopyOfThePair) {
    Rig rig;
    rig.mapper.AddKey(5, 0, 0x2D);
    rig.mapper.AddKey(5, 0, 0x2D);
    rig.mapper.AddKey(5, 1, 4);
    rig.mapper.RemoveKey(5, 0, 0x2D);
    EXPECT_EQ(rig.mapper.GetBindingCount(5), 1);
    rig.keyboard->pressed = {0x2D};
    rig.mapper.Update();
    EXPECT_FALSE(rig.mapper.IsPress(5));
    rig.pad->pressed = {4};
    rig.mapper.Update();
    EXPECT_TRUE(rig.mapper.IsPress(5));
}

// ResetKey clears all three states at once, and the next Update treats the still-held key as a new
// push.
TEST(KeyMapper, ResetClearsUntilNextUpdateThenHeldKeyPushesAgain) {
    Rig rig;
    rig.mapper.AddKey(6, 0, 0x2E);
    rig.keyboard->pressed = {0x2E};
    rig.mapper.Update();
    rig.mapper.Update();
    rig.mapper.ResetKey();
    EXPECT_FALSE(rig.mapper.IsPress(6));
    EXPECT_FALSE(rig.mapper.IsPush(6));
    EXPECT_FALSE(rig.mapper.IsPull(6));
    rig.mapper.Update();
    EXPECT_TRUE(rig.mapper.IsPush(6));
}

TEST(KeyMapper, UnboundKeysNeverPressAndNoDevicesClears) {
    Rig rig;
    rig.keyboard->pressed = {1, 2, 3};
    rig.mapper.Update();
    for (int v = 0; v < CKeyMapper::kVirtualKeyCount; ++v) EXPECT_FALSE(rig.mapper.IsPress(v));

    // A mapper with no devices returns 0 from Update and leaves all kKeyCount buffer entries at 0.
    CKeyMapper empty;
    EXPECT_EQ(empty.Update(), 0);
    for (int k = 0; k < CInputBase::kKeyCount; ++k) EXPECT_EQ(empty.GetKeyBuffer()[k], 0);
}

// The device results 1 and 2 are ORed into 3, and the pad's nonzero result does not stop its bound
// key from pressing.
TEST(KeyMapper, UpdateOrsDeviceResultsAndFailedDeviceStillCounts) {
    Rig rig;
    rig.mapper.AddKey(1, 1, 5);
    rig.keyboard->result = 1;
    rig.pad->result = 2;
    rig.pad->pressed = {5};
    EXPECT_EQ(rig.mapper.Update(), 3);
    EXPECT_TRUE(rig.mapper.IsPress(1));
}

// These cases put the virtual-key limit at 88 and the key limit at 256; 87 and 255 are the largest
// accepted values.
TEST(KeyMapper, OutOfRangeIndicesAreRefused) {
    struct Case {
        int vkey, key;
    } cases[] = {{-1, 0}, {88, 0}, {1000, 0}, {0, -1}, {0, 256}, {87, 1 << 20}};
    Rig rig;
    for (const Case& c : cases) {
        EXPECT_FALSE(rig.mapper.AddKey(c.vkey, 0, c.key)) << c.vkey << "," << c.key;
        // Removing an out-of-range pair must neither throw nor change any binding.
        rig.mapper.RemoveKey(c.vkey, 0, c.key); // harmless
    }
    for (int v = 0; v < CKeyMapper::kVirtualKeyCount; ++v)
        EXPECT_EQ(rig.mapper.GetBindingCount(v), 0);
    EXPECT_TRUE(rig.mapper.AddKey(87, 0, 255));
    rig.keyboard->pressed = {255};
    rig.mapper.Update();
    EXPECT_TRUE(rig.mapper.IsPress(87));
    EXPECT_EQ(rig.mapper.GetKeyBuffer()[87], 255);
    EXPECT_FALSE(rig.mapper.IsPress(-1));
    EXPECT_FALSE(rig.mapper.IsPress(256));
}

// AddKey does not check device 7 against the registered devices; the bad index only shows up, as
// an exception, when Update reaches it.
TEST(KeyMapper, BindingToUnregisteredDeviceThrowsOnUpdate) {
    Rig rig;
    rig.mapper.AddKey(2, 7, 1);
    EXPECT_THROW(rig.mapper.Update(), Tamberlo::DTL::CIndexOutOfBoundsException);
}

} // namespace
