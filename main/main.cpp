// Program entry: checks for a display, keeps one copy running, starts the game's application
// thread and waits until every thread has ended.
#include "engine/base/AppStartup.h"
#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/base/Mutex.h"
#include "engine/base/ObjectCreater.h"
#include "engine/base/ThreadManager.h"
#include "game/game/GameApp.h"
#include "game/game/GameFrame.h"
#include "game/game/GameLogSink.h"
#include "platform/DebugOutput.h"
#include "platform/EndRequest.h"
#include "platform/FatalSignal.h"
#include "platform/KeptFile.h"
#include "platform/MemoryShortage.h"
#include "platform/ScriptedKeyboard.h"
#include "platform/SdlSupport.h"
#include "script/ScriptEnvironment.h"

#include <cstdio>
#include <new>
#include <string>

namespace {

// The game reads its data from the folder it is started in: a folder without the config
// index gets one line and nothing written (no save file, no lock).
bool HasDataTree() {
    const char* index = ArcBolt::Game::CGameFrame::kConfigFile;
    Tamberlo::CFile file;
    const int code = file.Read(index);
    if (code == 0) return true;
    Tamberlo::CDebugLog::Print(
        "ArcBolt found no data tree in \"%s\": \"%s\" %s; start it in its data folder "
        "(cd data && ../build/arcbolt)",
        Platform::AsIs(Tamberlo::CFile::GetLaunchDir()).c_str(), index,
        Tamberlo::CFile::DescribeReadFailure(index, code).c_str());
    return false;
}

int Run(int argc, char** argv) {
    // Headless runs take their keys from a script instead of the keyboard; a script that
    // cannot be used ends the run at once (it would run on without keys for ever).
    std::string scriptError;
    const auto scriptedKeyboard = Platform::CScriptedKeyboard::InstallFromEnvironment(&scriptError);
    if (!scriptError.empty()) {
        Tamberlo::CDebugLog::Print("%s", scriptError.c_str());
        return 1;
    }
    // Without a display the game would run unseen and hold the single-instance lock.
    std::string reason;
    if (!Platform::HasDisplay(&reason)) {
        Tamberlo::CDebugLog::Print(
            "ArcBolt needs a display (%s): run it from its data folder in a desktop session or "
            "under Xvfb (xvfb-run -s \"-screen 0 1024x768x24\" %s); SDL_VIDEODRIVER=dummy runs "
            "it without a window.",
            reason.c_str(), Platform::AsIs(Tamberlo::CAppStartup::GetModulePath()).c_str());
        return 1;
    }
    if (!HasDataTree()) return 1;
    Tamberlo::CMutex mutex;
    std::string commandLine;
    for (int i = 1; i < argc; ++i) commandLine += (i > 1 ? " " : "") + std::string(argv[i]);
    Tamberlo::CAppStartup startup;
    startup.Init(nullptr, nullptr, commandLine.c_str(), 1);
    // Whatever started is waited for below, however the steps before the game's thread end.
    try {
        Tamberlo::CObjectCreater::GetInstance().LoadPlugIn("ogg.dll");
        ArcBolt::Game::CGameFrame::SetScriptEnvironmentMaker(
            &ArcBolt::Script::CScriptEnvironment::Make);
        // Once the game's save is written, the game ends there: nothing after it is waited for.
        ArcBolt::Game::CGameFrame::SetEndAfterSave(
            [] { Platform::EndProcess(Tamberlo::CAppStartup::GetExitStatus()); });
        // A thread that cannot be made means memory ran out.
        if (mutex.IsFirstInstance("") &&
            Tamberlo::CThreadManager::StartThread(new ArcBolt::Game::CGameApp) != 0)
            Tamberlo::CAppStartup::OnOutOfMemory();
    } catch (const std::bad_alloc&) {
        Tamberlo::CAppStartup::OnOutOfMemory();
    }
    startup.End();
    Tamberlo::CObjectCreater::GetInstance().ReleasePlugIn("ogg.dll");
    return Tamberlo::CAppStartup::GetExitStatus();
}

} // namespace

#if defined(__SANITIZE_ADDRESS__)
// The leak check runs as the program ends, with the font configuration still held: its load is
// left out of the check where it is made (FontCache.cpp), and nothing else of fontconfig's.
// Blocks a suppression (LSAN_OPTIONS) passes over are not listed: a clean end prints nothing.
extern "C" const char* __lsan_default_options() {
    return "print_suppressions=0";
}
#endif

int main(int argc, char** argv) {
    // Room for the end a shortage makes, set aside before anything else can take it; and a
    // fault (a library's abort where memory ran out) still keeps the session's save.
    Platform::SetAsideEndRoom();
    Platform::SetShortageLines(ArcBolt::Game::CGameFrame::kOutOfMemoryMessage,
                               ArcBolt::Game::CGameFrame::kOutOfMemoryNoSaveMessage);
    Platform::HandleFatalSignals();
    // SIGHUP, SIGINT, SIGTERM and the display's loss end the game as a quit does (the save
    // written, the lock let go); a signal then ends the process as it does by default. Every
    // end skips the exit handlers and static destructors (EndProcess).
    // Memory running out in any step of the start (no game thread yet, or none made) ends it
    // with the out-of-memory line and status, as it does in the game.
    using ArcBolt::Game::CGameFrame;
    int status = CGameFrame::kOutOfMemoryStatus;
    bool logged = false;
    bool shortage = false;
    try {
        ArcBolt::Game::CGameLogSink::Install();
        logged = true;
        Platform::WatchEndRequests();
        status = Run(argc, argv);
    } catch (const std::bad_alloc&) {
        shortage = true;
    }
    if (shortage || Platform::IsEndingForShortage() ||
        Platform::GetEndRequest() == Platform::kEndOutOfMemory) {
        Platform::NoteShortage();
        // A game that kept its save and did not reach its own end: the kept image, written
        // before the line says how it went.
        const bool written = Platform::WriteKeptFileNow();
        if (logged) {
            CGameFrame::SayOutOfMemoryOnce(written);
        } else if (Platform::BeginShortageLine()) {
            std::fprintf(stderr, "%s\n", CGameFrame::kOutOfMemoryNoSaveMessage);
            Platform::EndShortageLine();
        }
        status = CGameFrame::kOutOfMemoryStatus;
    }
    Platform::EndProcess(status);
}
