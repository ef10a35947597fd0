/*
 * Puts the DirectInput keyboard interface over the program's keyboard reader, made through a
 * factory that can be replaced. CreateDirectInput uses the installed factory when there is one and
 * the built-in object otherwise. A device answers its state only between Acquire and Unacquire.
 */
#include "platform/DirectInput.h"

#include "platform/Keyboard.h"

#include <cstring>
#include <mutex>

namespace Platform {
namespace {

class CKeyboardDevice : public IDirectInputDeviceA {
public:
    HRESULT SetDataFormatKeyboard() override { return DI_OK; }
    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DI_OK; }
    HRESULT Acquire() override {
        // Presses made while nobody read the keyboard are not for this reader.
        if (!acquired_) reader_.Clear();
        acquired_ = true;
        return DI_OK;
    }
    HRESULT Unacquire() override {
        acquired_ = false;
        return DI_OK;
    }
    HRESULT GetDeviceState(DWORD size, void* data) override {
        if (!acquired_) return DIERR_NOTACQUIRED;
        // Only a 256-byte buffer, one byte per scan code, is filled; any other size fails.
        if (size != 256 || !data) return DIERR_GENERIC;
        reader_.Read(static_cast<BYTE*>(data));
        return DI_OK;
    }

private:
    CKeyboardReader reader_;
    bool acquired_ = false;
};

class CDirectInputObject : public IDirectInputA {
public:
    HRESULT Initialize(void*, DWORD version) override {
        // Only the version values 0x0300 and 0x0500 succeed; any other fails.
        return version == 0x0500 || version == 0x0300 ? DI_OK : DIERR_GENERIC;
    }
    HRESULT CreateKeyboardDevice(std::unique_ptr<IDirectInputDeviceA>* device) override {
        *device = std::make_unique<CKeyboardDevice>();
        return DI_OK;
    }
};

std::mutex g_lock;
DirectInputFactory g_factory;

} // namespace

std::unique_ptr<IDirectInputA> CreateDirectInput() {
    DirectInputFactory factory;
    {
        // The factory is copied under the lock and called outside it. A factory may then call
        // SetDirectInputFactory without blocking on this lock, and a factory replaced meanwhile
        // stays alive for this call.
        std::lock_guard guard(g_lock);
        factory = g_factory;
    }
    if (factory) return factory();
    return std::make_unique<CDirectInputObject>();
}

void SetDirectInputFactory(DirectInputFactory factory) {
    std::lock_guard guard(g_lock);
    g_factory = std::move(factory);
}

} // namespace Platform
