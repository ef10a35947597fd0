// The game's application: its window settings, the quit confirmation, and a run operation
// that runs the game's main routine.
#pragma once

#include "engine/base/Application.h"

namespace ArcBolt::Game {

// The game's title: the window caption and the caption of its message boxes.
inline constexpr char kGameTitle[] = "ArcBolt";
// The quit confirmation.
inline constexpr char kQuitQuestion[] = "ゲームを終了しますか？";
inline constexpr char kWindowClassName[] = "ARCBOLT_BY_TOLM";

class CGameApp : public Tamberlo::CApplication {
public:
    // Builds the game's main routine on this thread's stack and starts it.
    void Run() override;
    // The title, "ARCBOLT_BY_TOLM", 800 x 600, caption + system menu + minimize box.
    int OnSetWindowSettings(Tamberlo::CWindowSettings& settings) override;
    // Asks the quit question; OK confirms the close. Always 1.
    int OnQueryClose() override;
};

} // namespace ArcBolt::Game
