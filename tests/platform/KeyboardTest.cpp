#include "platform/Keyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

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

} // namespace
