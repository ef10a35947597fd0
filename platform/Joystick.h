// The joystick functions the engine expects of the multimedia API, on SDL's joystick API.
// Axes are reported on 0..65535 (centre 32767/32768). The API can be replaced (tests
// install fakes with chosen capabilities).
#pragma once

#include "platform/WinTypes.h"

inline constexpr UINT JOYERR_NOERROR = 0;
inline constexpr UINT JOYERR_PARMS = 165;
inline constexpr UINT JOYERR_UNPLUGGED = 167;
inline constexpr DWORD JOY_RETURNALL = 0xFF;

struct JOYCAPSA {
    UINT wXmin, wXmax;
    UINT wYmin, wYmax;
    UINT wNumButtons;
};

struct JOYINFO {
    UINT wXpos, wYpos, wZpos;
    UINT wButtons;
};

struct JOYINFOEX {
    DWORD dwSize;
    DWORD dwFlags;
    DWORD dwXpos, dwYpos, dwZpos, dwRpos, dwUpos, dwVpos;
    DWORD dwButtons;
    DWORD dwButtonNumber;
    DWORD dwPOV;
    DWORD dwReserved1, dwReserved2;
};

namespace Platform {

class IJoystickApi {
public:
    virtual ~IJoystickApi() = default;
    virtual UINT GetNumDevs() = 0;
    virtual UINT GetDevCaps(UINT id, JOYCAPSA* caps) = 0;
    virtual UINT GetPos(UINT id, JOYINFO* info) = 0;
    virtual UINT GetPosEx(UINT id, JOYINFOEX* info) = 0;
};

// The API in use: SDL's unless replaced. SetJoystickApi(null) restores SDL's; not owned.
IJoystickApi& JoystickApi();
void SetJoystickApi(IJoystickApi* api);

} // namespace Platform
