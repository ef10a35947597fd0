// The game's main routine: start-up, the frame loop and the teardown on the application
// thread, and the game-wide objects they own.
#pragma once

#include "engine/base/AppRoutine.h"
#include "engine/base/RefPtr.h"
#include "engine/graphics/FastDraw.h"
#include "engine/sound/SoundCache.h"
#include "engine/sound/SoundFactory.h"
#include "game/game/BgmList.h"
#include "game/game/ClearClock.h"
#include "game/game/FrameShots.h"
#include "game/game/SaveData.h"
#include "game/game/SaveFile.h"
#include "game/game/Scenario.h"
#include "game/game/ScriptEnvironment.h"

#include <memory>

namespace Tamberlo {
class CFrameTimer;
class IPlane;
} // namespace Tamberlo
namespace Brim::Task {
class CTaskContext;
class CSceneManager;
class CSceneFactory;
} // namespace Brim::Task
namespace Brim::Movie {
class CScreenFade;
}

namespace ArcBolt::Game {

class CBgmPlayer;
class CFrameServices;
class CGameInput;
class IGameServices;
class CMusicControl;
class CSoundEffectControl;

class CGameFrame : public Tamberlo::CAppRoutine {
public:
    static constexpr int kFramesPerSecond = 60;
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;
    // The window icon, looked up through the file layer.
    static constexpr const char* kIconFile = "IDI_ICON1.bmp";
    // The config index, read once at start-up.
    static constexpr const char* kConfigFile = "data1/config.xml";
    static constexpr const char* kOggExtension = "ogg";
    static constexpr const char* kOggStreamClass = "CVorbisStream";
    // Volumes before the settings are applied, in hundredths of a decibel.
    static constexpr int kInitialMusicVolume = -1500;
    static constexpr int kInitialSoundEffectVolume = -1000;
    // Frames between two starts of one sound effect.
    static constexpr int kSoundEffectDelay = 1;
    // Memory running out anywhere in the game's run ends the game: the save file is written
    // (once it was read), then this is reported once, and the process exits with this status.
    static constexpr const char* kOutOfMemoryMessage =
        "ArcBolt ran out of memory: the game ends after writing the save file";
    // The line instead when no save file was written (none read, or its write failed).
    static constexpr const char* kOutOfMemoryNoSaveMessage =
        "ArcBolt ran out of memory: the game ends without writing the save file";
    static constexpr int kOutOfMemoryStatus = 1;
    // The out-of-memory line and status (the line written even when the log finds no room):
    // the line of the save written when written says so.
    static void SayOutOfMemory(bool written);
    // The same, unless it was said already in this process: for a shortage met outside a
    // frame (the program's start, a thread that could not start).
    static void SayOutOfMemoryOnce(bool written = false);

    CGameFrame();
    ~CGameFrame() override;

    // Start-up (the save file, the screen, the frame timer, the task context, the input, the
    // screen fade, the settings, the scene manager asked to jump to the logo scene, the config
    // index, the input guarded), then the frame loop until the application is asked to stop: the
    // update pass while the window is active, the draw pass and the present every frame, the sound
    // steps, the frame wait. Then the save file is written (then the out-of-memory line, when
    // memory ran out), the end after it is called
    // (SetEndAfterSave), and everything is torn down. 0, or
    // kOutOfMemoryStatus when memory ran out.
    int Main() override;
    // Sends the window a close request, which asks the quit question.
    virtual void RequestClose();
    // F4: keeps the new mode in the save data, then switches to full screen at the saved
    // bits per pixel, or back to windowed.
    void ToggleFullScreen();
    // Once the save file was read, the save data's image is kept where an end that the game
    // cannot finish still writes it (CSaveFile::Keep); unchanged data is not kept again.
    void KeepSaveData();

    // The save file: written with the data when missing, then read.
    void LoadSaveData();
    void ReadSaveFile();
    // The file layer's result (0 written).
    int WriteSaveFile();
    CSaveData& GetSaveData() { return m_saveData; }
    CSaveFile& GetSaveFile() { return m_saveFile; }

    // The maker of the script environment each frame's Main creates at start-up (the program
    // sets it); without one the game runs with no script environment.
    static void SetScriptEnvironmentMaker(ScriptEnvironmentMaker maker);
    // What ends the game once Main has written the save file at its end (the program ends the
    // process there: the teardown that follows only frees memory). Without one (or when it
    // returns), Main tears everything down and returns.
    static void SetEndAfterSave(void (*end)());
    // Null outside Main.
    IScriptEnvironment* GetScriptEnvironment() { return m_script.get(); }
    CGameInput* GetInput() { return m_input.get(); }
    Tamberlo::CFastDraw* GetScreen() { return m_screen.GetPointer(); }
    Brim::Movie::CScreenFade* GetScreenFade() { return m_fade.get(); }
    Brim::Task::CSceneManager* GetSceneManager() { return m_sceneManager.get(); }
    Brim::Task::CTaskContext* GetTaskContext() { return m_context.get(); }
    // The frame pacing (60 frames per second unless changed); null outside Main.
    Tamberlo::CFrameTimer* GetFrameTimer() { return m_frameTimer.GetPointer(); }
    // The scenario: loaded at the end of the start-up, its script let go after the save file
    // is written at teardown. The object itself lives as long as the frame.
    CScenario& GetScenario() { return m_scenario; }
    // The play time of the current game; it counts the update passes.
    CClearClock& GetClearClock() { return m_clearClock; }
    // The sound, music, difficulty and frame rate the stage world uses; null outside Main.
    IGameServices* GetServices();
    // The sound effects, stepped once a frame after the present.
    Tamberlo::CSoundCache& GetSoundEffects() { return m_soundEffects; }
    // The factory of the game's sounds; "ogg" files stream through the plug-in's class.
    Tamberlo::CSoundFactory& GetSoundFactory() { return m_soundFactory; }

    // The music tracks, their names read from the config's "BGM" and "BGM_ID" lists.
    CBgmList& GetBgmList() { return m_bgmList; }
    // Null outside Main; stepped once a frame after the present.
    CBgmPlayer* GetBgmPlayer() { return m_bgmPlayer.get(); }

    // The master volumes, in hundredths of a decibel: the music volume goes to the music
    // player (or the master music volume while there is none), the effect volume to the
    // effects played from now on.
    void SetMusicVolume(int volume);
    int GetMusicVolume() const { return m_musicVolume; }
    void SetSoundEffectVolume(int volume);
    int GetSoundEffectVolume() const { return m_soundEffectVolume; }

protected:
    // The scene factory handed to the scene manager: the game's own.
    virtual Tamberlo::DTL::CRefPtr<Brim::Task::CSceneFactory> CreateSceneFactory();
    // One frame's update pass: the input task, the scene manager and the screen fade move.
    virtual void UpdatePass();
    // One frame's draw pass: the back plane is cleared, drawn (DrawFrame) and presented.
    virtual void DrawPass();
    // Draws the frame into the back plane: the scene manager, then the screen fade.
    virtual void DrawFrame(Tamberlo::CFastPlane* back);

private:
    // Files named "*.ogg" stream through the plug-in class "CVorbisStream".
    void RegisterStreamClasses();
    // Everything before the frame loop: the save file read, the screen, the timer, the script
    // environment and the game objects.
    void StartUp();
    void CreateGameObjects();
    // The save file written at the end (when it was read): by the game, again once the scenes
    // let go of their memory, then from the image kept (KeepSaveData) without allocating.
    // True when written.
    bool WriteSaveAtEnd();
    // Everything let go.
    void DestroyGameObjects();
    // Memory ran out: the out-of-memory status, and the line after the save's write.
    void ReportOutOfMemory();
    // The music and effect lists and their names, from the config index.
    void LoadSoundLists();

    // The scenario script of config id "SCENARIO_STAGE" and its "OnScenarioInit"; its end.
    void InitScenario();
    void EndScenario();

    std::unique_ptr<IScriptEnvironment> m_script;
    CSaveData m_saveData;
    CSaveFile m_saveFile;
    Tamberlo::DTL::CRefPtr<Tamberlo::CFastDraw> m_screen;
    std::unique_ptr<Tamberlo::CFrameTimer> m_timer;
    // A holder of the timer that does not own it.
    Tamberlo::DTL::CRefPtr<Tamberlo::CFrameTimer> m_frameTimer;
    // Outlives every sound it made: declared before their holders.
    Tamberlo::CSoundFactory m_soundFactory;
    CBgmList m_bgmList;
    Tamberlo::CSoundCache m_soundEffects;
    // A holder of the screen's back plane that does not own it: the draw target.
    Tamberlo::DTL::CRefPtr<Tamberlo::IPlane> m_backPlane;
    std::unique_ptr<Brim::Task::CTaskContext> m_context;
    std::unique_ptr<CGameInput> m_input;
    std::unique_ptr<CBgmPlayer> m_bgmPlayer;
    std::unique_ptr<CMusicControl> m_musicControl;
    std::unique_ptr<CSoundEffectControl> m_soundEffectControl;
    std::unique_ptr<CFrameServices> m_services;
    std::unique_ptr<Brim::Movie::CScreenFade> m_fade;
    std::unique_ptr<Brim::Task::CSceneManager> m_sceneManager;
    CScenario m_scenario;
    CClearClock m_clearClock;
    int m_musicVolume = kInitialMusicVolume;
    int m_soundEffectVolume = kInitialSoundEffectVolume;
    CFrameShots m_shots;
    // The save data holds what the save file gave (so it may be written back).
    bool m_saveLoaded = false;
    bool m_outOfMemory = false;
};

} // namespace ArcBolt::Game
