#include "platform/SdlSupport.h"

#include "support/ScopedEnv.h"
#include "support/Xvfb.h"

#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>

namespace {

bool HasDefaultAction(int sig) {
    struct sigaction now {};
    return sigaction(sig, nullptr, &now) == 0 && !(now.sa_flags & SA_SIGINFO) &&
           now.sa_handler == SIG_DFL;
}

// The signal's default action for the object's life (SDL installs its handler only over the
// default; other tests of this program may have handled the signal), then what it was.
class CDefaultAction {
public:
    explicit CDefaultAction(int sig) : m_sig(sig) {
        struct sigaction act {};
        act.sa_handler = SIG_DFL;
        sigemptyset(&act.sa_mask);
        sigaction(sig, &act, &m_old);
    }
    ~CDefaultAction() { sigaction(m_sig, &m_old, nullptr); }
    CDefaultAction(const CDefaultAction&) = delete;
    CDefaultAction& operator=(const CDefaultAction&) = delete;

private:
    int m_sig;
    struct sigaction m_old {};
};

// The display probe ends SDL (SDL_Quit forgets every hint); the window's start afterwards must
// still leave SIGINT and SIGTERM alone, or SDL would turn them into a quit event nobody ends
// the process for.
TEST(SdlSupport, NoSignalHandlersAfterTheDisplayProbe) {
    TestSupport::CXvfb x;
    ASSERT_TRUE(x.IsRunning());
    TestSupport::CScopedEnv display("DISPLAY", x.Display().c_str());
    TestSupport::CScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    CDefaultAction interrupt(SIGINT), terminate(SIGTERM);
    std::string reason;
    ASSERT_TRUE(Platform::HasDisplay(&reason)) << reason;
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u) << "the probe left SDL running";

    Platform::PrepareSdl();
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    EXPECT_TRUE(HasDefaultAction(SIGINT));
    EXPECT_TRUE(HasDefaultAction(SIGTERM));
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    SDL_Quit();
}

TEST(SdlSupport, WithoutADisplayTheProbeSaysWhy) {
    TestSupport::CScopedEnv display("DISPLAY", nullptr);
    TestSupport::CScopedEnv wayland("WAYLAND_DISPLAY", nullptr);
    TestSupport::CScopedEnv driver("SDL_VIDEODRIVER", nullptr);
    std::string reason;
    EXPECT_FALSE(Platform::HasDisplay(&reason));
    EXPECT_FALSE(reason.empty());
    EXPECT_EQ(SDL_WasInit(SDL_INIT_EVERYTHING), 0u);
}

} // namespace
