#include "game/game/GameFrame.h"

#include "engine/base/AppManager.h"
#include "engine/base/AppStartup.h"
#include "engine/base/Application.h"
#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/base/FrameTimer.h"
#include "engine/base/MersenneTwister.h"
#include "engine/base/StringMap.h"
#include "engine/graphics/PlaneFactory.h"
#include "engine/sound/WaveOutputOption.h"
#include "engine/sound/WaveStreamFactory.h"
#include "framework/definition/ConfigTable.h"
#include "framework/fade/ScreenFade.h"
#include "framework/scenes/SceneManager.h"
#include "framework/tasks/TaskContext.h"
#include "game/game/BgmPlayer.h"
#include "game/game/FrameServices.h"
#include "game/game/GameInput.h"
#include "game/game/MusicControl.h"
#include "game/game/SceneFactory.h"
#include "game/game/Settings.h"
#include "game/game/SoundControl.h"
#include "game/game/SoundEffectControl.h"
#include "platform/EndRequest.h"
#include "platform/FontCache.h"
#include "platform/KeptFile.h"
#include "platform/MemoryShortage.h"
#include "platform/Time.h"

#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <utility>

namespace ArcBolt::Game {

using Tamberlo::DTL::CRefPtr;

namespace {

ScriptEnvironmentMaker& Maker() {
    static ScriptEnvironmentMaker maker;
    return maker;
}

std::atomic<void (*)()> g_endAfterSave{nullptr};

// The out-of-memory line was written in this process.
std::atomic<bool> g_saidOutOfMemory{false};

void SayOutOfMemoryLine(bool written) {
    const char* line =
        written ? CGameFrame::kOutOfMemoryMessage : CGameFrame::kOutOfMemoryNoSaveMessage;
    Tamberlo::CAppStartup::SetExitStatus(CGameFrame::kOutOfMemoryStatus);
    // The backstop of an end that did not finish in time says it in place of its own line.
    if (!Platform::BeginShortageLine()) return;
    struct SSaid {
        ~SSaid() { Platform::EndShortageLine(); }
    } said;
    try {
        Tamberlo::CDebugLog::Print("%s", line);
    } catch (const std::bad_alloc&) {
        // The log's own copy found no room: the line goes out as it stands.
        std::fprintf(stderr, "%s\n", line);
    }
}

} // namespace

void CGameFrame::SetScriptEnvironmentMaker(ScriptEnvironmentMaker maker) {
    Maker() = std::move(maker);
}

void CGameFrame::SetEndAfterSave(void (*end)()) {
    g_endAfterSave.store(end);
}

CGameFrame::CGameFrame() = default;
CGameFrame::~CGameFrame() = default;

CRefPtr<Brim::Task::CSceneFactory> CGameFrame::CreateSceneFactory() {
    return CRefPtr<Brim::Task::CSceneFactory>(new CSceneFactory(&m_scenario));
}

IGameServices* CGameFrame::GetServices() { return m_services.get(); }

void CGameFrame::InitScenario() { m_scenario.Init(m_script.get()); }

void CGameFrame::EndScenario() { m_scenario.End(); }

void CGameFrame::RegisterStreamClasses() {
    CRefPtr<Tamberlo::CWaveOutputOption> option = m_soundFactory.GetOption();
    if (option.IsNull()) return;
    CRefPtr<Tamberlo::CWaveStreamFactory> streams = option->GetStreamFactory();
    if (streams.IsNull()) return;
    CRefPtr<Tamberlo::CStringMap> classes = streams->GetClassMap();
    if (!classes.IsNull()) classes->Set(kOggExtension, kOggStreamClass);
}

void CGameFrame::LoadSaveData() {
    m_saveFile.Load(m_saveData);
}

void CGameFrame::ReadSaveFile() {
    m_saveFile.Read(m_saveData);
}

int CGameFrame::WriteSaveFile() {
    return m_saveFile.Write(m_saveData);
}

void CGameFrame::KeepSaveData() {
    if (m_saveLoaded) m_saveFile.Keep(m_saveData);
}

void CGameFrame::SetMusicVolume(int volume) {
    m_musicVolume = volume;
    if (m_bgmPlayer)
        m_bgmPlayer->SetVolume(volume);
    else
        ArcBolt::Game::SetMusicVolume(volume);
}

void CGameFrame::SetSoundEffectVolume(int volume) {
    m_soundEffectVolume = volume;
    SetSeVolume(volume);
}

void CGameFrame::LoadSoundLists() {
    ArcBolt::Game::LoadSoundLists(m_bgmList, m_soundEffects);
}

void CGameFrame::CreateGameObjects() {
    m_backPlane = CRefPtr<Tamberlo::IPlane>(m_screen->GetSecondary(), false);
    m_context = std::make_unique<Brim::Task::CTaskContext>();
    m_context->gameFrame = CRefPtr<CGameFrame>(this, false);
    m_context->drawTarget = &m_backPlane;
    m_input = std::make_unique<CGameInput>();
    m_context->input = m_input.get();
    m_bgmList.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>(&m_soundFactory, false));
    m_bgmPlayer = std::make_unique<CBgmPlayer>(&m_bgmList);
    m_context->musicPlayer = m_bgmPlayer.get();
    m_musicControl = std::make_unique<CMusicControl>(*m_bgmPlayer);
    m_context->musicControl = m_musicControl.get();
    m_soundEffects.SetSoundFactory(CRefPtr<Tamberlo::ISoundFactory>(&m_soundFactory, false));
    m_soundEffects.SetStartDelay(kSoundEffectDelay);
    m_soundEffects.SetSuspended(false);
    m_soundEffectControl = std::make_unique<CSoundEffectControl>(m_soundEffects);
    m_context->soundEffects = m_soundEffectControl.get();
    m_services = std::make_unique<CFrameServices>(*this);
    SetMusicVolume(kInitialMusicVolume);
    SetSoundEffectVolume(kInitialSoundEffectVolume);
    m_fade = std::make_unique<Brim::Movie::CScreenFade>();
    ApplySettings(*m_context, m_saveData);
    m_sceneManager = std::make_unique<Brim::Task::CSceneManager>(
        CRefPtr<Brim::Task::CSceneFactory>(
            new CEffectRetryingSceneFactory(CreateSceneFactory(), &m_soundEffects)));
    m_sceneManager->JumpScene(Brim::Task::SCENE_ID_LOGO);
    Brim::Movie::InitConfigTable();
    Brim::Movie::LoadConfig(kConfigFile);
    LoadSoundLists();
    m_input->guard = true;
    m_input->ResetKeys();
    InitScenario();
}

bool CGameFrame::WriteSaveAtEnd() {
    // Only data read from the save file (or its defaults, written first) is written back.
    if (!m_saveLoaded) return false;
    try {
        return WriteSaveFile() == 0;
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
    }
    // Memory still short: the scenes and their scripts let go of theirs first.
    try {
        m_sceneManager.reset();
        if (m_script) m_script->Collect();
        return WriteSaveFile() == 0;
    } catch (const std::bad_alloc&) {
    }
    // No room even so: the image kept as the data changed is written, allocating nothing.
    return Platform::WriteKeptFileNow();
}

void CGameFrame::DestroyGameObjects() {
    EndScenario();
    if (m_context) m_context->input = nullptr;
    m_input.reset();
    if (m_context) {
        m_context->musicPlayer = nullptr;
        m_context->musicControl = nullptr;
        m_context->soundEffects = nullptr;
    }
    m_musicControl.reset();
    m_soundEffectControl.reset();
    m_bgmPlayer.reset();
    m_fade.reset();
    m_sceneManager.reset();
    m_services.reset();
    m_context.reset();
    m_frameTimer.Release();
    m_timer.reset();
    m_backPlane.Release();
    m_script.reset();
}

void CGameFrame::StartUp() {
    if (Tamberlo::IApplication* app = GetApp()) {
        Tamberlo::CFile icon;
        if (icon.ReadWithSearchPath(kIconFile) == 0)
            SetWindowIconBmp(app->GetHWnd(), icon.GetMemory(), icon.GetSize());
    }
    // The font configuration is read, and the faces of the texts' names found, first, and only
    // with room for the start-up (the script stack alone reserves 64 MB): fontconfig crashes
    // where memory runs out as it reads or matches, so the shortage must be found before, as
    // the game's own.
    CFontCache::GetInstance().Prepare(std::size_t(64) << 20);
    m_screen = Tamberlo::CreateFastDrawForThread();
    RegisterStreamClasses();
    LoadSaveData();
    m_saveLoaded = true;
    KeepSaveData();
    m_screen->ChangeDisplay(false, kWidth, kHeight, 32);
    if (Tamberlo::IWindow* window = Tamberlo::CAppManager::GetCurrentWindow())
        window->ShowCursor(false);
    m_timer = std::make_unique<Tamberlo::CFrameTimer>();
    m_timer->SetFPS(kFramesPerSecond);
    SetMainApp(true);
    m_frameTimer = CRefPtr<Tamberlo::CFrameTimer>(m_timer.get(), false);
    if (Maker()) m_script = Maker()();
    Tamberlo::CMersenneTwister::GetGlobal().SetSeed(Platform::GetTickCount());
    CreateGameObjects();
}

void CGameFrame::ReportOutOfMemory() {
    m_outOfMemory = true;
    Tamberlo::CAppStartup::SetExitStatus(kOutOfMemoryStatus);
    // In the program the end is a shortage's from here on (the room set aside let go, the
    // failure log silent but for the line); its backstop makes sure the end completes.
    if (Platform::IsWatchingEndRequests()) Platform::NoteShortage();
}

void CGameFrame::SayOutOfMemory(bool written) {
    g_saidOutOfMemory.store(true);
    SayOutOfMemoryLine(written);
}

void CGameFrame::SayOutOfMemoryOnce(bool written) {
    if (!g_saidOutOfMemory.exchange(true)) SayOutOfMemoryLine(written);
}

int CGameFrame::Main() {
    // Memory running out anywhere in the start-up or a frame ends the game as a quit does
    // (the save file written once it was read), with the error's status.
    try {
        StartUp();
        auto* app = dynamic_cast<Tamberlo::CApplication*>(GetApp());
        m_backPlane->SetFillColor(0);
        while (Pump()) {
            if (!app || app->IsActive()) {
                UpdatePass();
                KeepSaveData();
            }
            DrawPass();
            if (m_bgmPlayer) m_bgmPlayer->OnFrame();
            m_soundEffects.OnFrame();
            m_timer->WaitFrame();
            if (m_script) m_script->Step();
        }
    } catch (const std::bad_alloc&) {
        ReportOutOfMemory();
    }
    // Memory ran out outside the routine (a thread that could not start, the display's
    // connection, a library's refusal): that end is this shortage's too.
    if (Platform::IsEndingForShortage() ||
        Platform::GetEndRequest() == Platform::kEndOutOfMemory)
        ReportOutOfMemory();

    const bool written = WriteSaveAtEnd();
    // Said once the write is done, as it went.
    if (m_outOfMemory) SayOutOfMemory(written);
    if (void (*end)() = g_endAfterSave.load()) end();
    DestroyGameObjects();
    m_soundEffects.ReleaseAll();
    m_screen.Release();
    return m_outOfMemory ? kOutOfMemoryStatus : 0;
}

void CGameFrame::UpdatePass() {
    m_context->passFlag = true;
    m_input->Run(*m_context);
    m_sceneManager->Run(*m_context);
    m_fade->Run(*m_context);
    m_clearClock.Tick();
}

void CGameFrame::DrawPass() {
    Tamberlo::CFastPlane* back = m_screen->GetSecondary();
    back->Clear(nullptr);
    DrawFrame(back);
    m_shots.OnFrameDrawn(*back);
    m_screen->OnDraw(nullptr, true);
}

void CGameFrame::DrawFrame(Tamberlo::CFastPlane*) {
    m_context->passFlag = false;
    m_sceneManager->Run(*m_context);
    m_fade->Run(*m_context);
}

void CGameFrame::ToggleFullScreen() {
    if (!m_screen) return;
    const bool windowed = !m_screen->IsFullScreen();
    m_saveData.fullScreen = windowed;
    // Kept before the display is asked to change: it may never answer.
    KeepSaveData();
    if (windowed)
        m_screen->ChangeDisplay(true, 0, 0, m_saveData.bitsPerPixel);
    else
        m_screen->ChangeDisplay(false, 0, 0, 0);
}

void CGameFrame::RequestClose() {
    if (Tamberlo::IApplication* app = GetApp()) SendMessageA(app->GetHWnd(), WM_CLOSE, 0, 0);
}

} // namespace ArcBolt::Game
