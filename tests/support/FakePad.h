// One joystick, centred, whose buttons a test sets (bit b is button b + 1).
#pragma once

#include "platform/Joystick.h"

namespace TestSupport {

class CFakePad : public Platform::IJoystickApi {
public:
    UINT GetNumDevs() override { return 1; }
    UINT GetDevCaps(UINT, JOYCAPSA* caps) override {
        *caps = JOYCAPSA{0, 65535, 0, 65535, 10};
        return JOYERR_NOERROR;
    }
    UINT GetPos(UINT, JOYINFO* info) override {
        *info = JOYINFO{32767, 32767, 0, buttons & 0xF};
        return JOYERR_NOERROR;
    }
    UINT GetPosEx(UINT, JOYINFOEX* info) override {
        info->dwXpos = info->dwYpos = 32767;
        info->dwButtons = buttons;
        return JOYERR_NOERROR;
    }
    UINT buttons = 0;
};

} // namespace TestSupport
