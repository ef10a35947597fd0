// The game's application running a test's own game frame, built on the application thread
// with one argument (usually what the frame reports to the test).
#pragma once

#include "game/game/GameApp.h"

namespace TestSupport {

template <class Frame, class Arg> class CFrameApp : public ArcBolt::Game::CGameApp {
public:
    explicit CFrameApp(Arg arg) : m_arg(arg) {}
    void Run() override {
        Frame frame(m_arg);
        frame.Start();
    }

private:
    Arg m_arg;
};

} // namespace TestSupport
