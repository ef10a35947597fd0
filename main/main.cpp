// Program entry: checks for a display, keeps one copy running, starts the game's application
// thread and waits until every thread has ended.
#include "engine/base/AppStartup.h"
#include "engine/base/DebugLog.h"
#include "engine/base/Mutex.h"
#include "engine/base/ObjectCreater.h"
#include "engine/base/ThreadManager.h"
#include "game/game/GameApp.h"
#include "game/game/GameFrame.h"
#include "game/game/GameLogSink.h"
#include "platform/ScriptedKeyboard.h"
#include "script/ScriptEnvironment.h"
#include "platform/SdlSupport.h"

#include <string>

int main(int argc, char** argv) {
    // Headless runs take their keys from a script instead of the keyboard.
    const auto scriptedKeyboard = Platform::CScriptedKeyboard::InstallFromEnvironment();
    ArcBolt::Game::CGameLogSink::Install();
    // Without a display the game would run unseen and hold the single-instance lock.
    std::string reason;
    if (!Platform::HasDisplay(&reason)) {
        Tamberlo::CDebugLog::Print(
            "ArcBolt needs a display (%s): run it in a desktop session or under Xvfb "
            "(xvfb-run ./arcbolt); SDL_VIDEODRIVER=dummy runs it without a window.",
            reason.c_str());
        return 1;
    }
    Tamberlo::CMutex mutex;
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    Tamberlo::CAppStartup startup;
    startup.Init(nullptr, nullptr, commandLine.c_str(), 1);
    Tamberlo::CObjectCreater::GetInstance().LoadPlugIn("ogg.dll");
    ArcBolt::Game::CGameFrame::SetScriptEnvironmentMaker(&ArcBolt::Script::CScriptEnvironment::Make);
    if (mutex.IsFirstInstance(""))
        Tamberlo::CThreadManager::StartThread(new ArcBolt::Game::CGameApp);
    startup.End();
    Tamberlo::CObjectCreater::GetInstance().ReleasePlugIn("ogg.dll");
    return Tamberlo::CAppStartup::GetExitStatus();
}
