// Program entry: keeps one copy running, starts the game's application thread and waits
// until every thread has ended.
#include "engine/base/AppStartup.h"
#include "engine/base/Mutex.h"
#include "engine/base/ObjectCreater.h"
#include "engine/base/ThreadManager.h"
#include "game/game/GameApp.h"
#include "game/game/GameLogSink.h"
#include "platform/ScriptedKeyboard.h"

#include <string>

int main(int argc, char** argv) {
    Tamberlo::CMutex mutex;
    // Headless runs take their keys from a script instead of the keyboard.
    const auto scriptedKeyboard = Platform::CScriptedKeyboard::InstallFromEnvironment();
    ArcBolt::Game::CGameLogSink::Install();
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    Tamberlo::CAppStartup startup;
    startup.Init(nullptr, nullptr, commandLine.c_str(), 1);
    Tamberlo::CObjectCreater::GetInstance().LoadPlugIn("ogg.dll");
    if (mutex.IsFirstInstance(""))
        Tamberlo::CThreadManager::StartThread(new ArcBolt::Game::CGameApp);
    startup.End();
    Tamberlo::CObjectCreater::GetInstance().ReleasePlugIn("ogg.dll");
    return 0;
}
