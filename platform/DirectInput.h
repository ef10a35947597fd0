// The keyboard device interface that the engine's keyboard expects of DirectInput, with
// our keyboard underneath. The factory can be replaced (tests install fakes).
#pragma once

#include "platform/Window.h"

#include <functional>
#include <memory>

using HRESULT = std::int32_t;

inline constexpr HRESULT DI_OK = 0;
inline constexpr HRESULT DIERR_INPUTLOST = static_cast<HRESULT>(0x8007001Eu);
inline constexpr HRESULT DIERR_NOTACQUIRED = static_cast<HRESULT>(0x8007000Cu);
inline constexpr HRESULT DIERR_GENERIC = static_cast<HRESULT>(0x80004005u);

inline constexpr DWORD DISCL_EXCLUSIVE = 0x1;
inline constexpr DWORD DISCL_NONEXCLUSIVE = 0x2;
inline constexpr DWORD DISCL_FOREGROUND = 0x4;
inline constexpr DWORD DISCL_BACKGROUND = 0x8;

class IDirectInputDeviceA {
public:
    virtual ~IDirectInputDeviceA() = default;
    // The standard keyboard format: 256 bytes, one per scan code.
    virtual HRESULT SetDataFormatKeyboard() = 0;
    virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) = 0;
    virtual HRESULT Acquire() = 0;
    virtual HRESULT Unacquire() = 0;
    virtual HRESULT GetDeviceState(DWORD size, void* data) = 0;
};

class IDirectInputA {
public:
    virtual ~IDirectInputA() = default;
    virtual HRESULT Initialize(void* instance, DWORD version) = 0;
    // The system keyboard device.
    virtual HRESULT CreateKeyboardDevice(std::unique_ptr<IDirectInputDeviceA>* device) = 0;
};

namespace Platform {

using DirectInputFactory = std::function<std::unique_ptr<IDirectInputA>()>;

// Creates the DirectInput object (the route through the object system); null on failure.
std::unique_ptr<IDirectInputA> CreateDirectInput();
// Replaces the factory; an empty function restores our own keyboard.
void SetDirectInputFactory(DirectInputFactory factory);

} // namespace Platform
