// One stage frame of the real game frame on the demo tree, replayed many times: the update
// pass (input, actors, clips, hit check), the draw pass (clear, the stage's draw list and GUI,
// a text line, the screen fade), the present under SDL's dummy driver, and the script
// environment's step. Reports the share of the 60 fps budget (16.67 ms) and where it goes.
// Two stages: the demo's stage 1 made by the game's own scene factory and scenario, measured
// in its fight with the HP gauges and the dialogue's text window shown; and, as its peers, a
// stage of 1, 8 or 32 actors walking in a row.
// The hit check is timed once more on its own over the same world (it runs inside the
// update). ARCBOLT_BENCH_DATA names the data tree (default: data/ of the sources); it is
// copied to a temporary folder first, as the game writes its save file there.
// ARCBOLT_BENCH_SHOT=file.bmp saves the last frame drawn.
#include "engine/base/File.h"
#include "engine/base/FrameTimer.h"
#include "engine/base/ThreadManager.h"
#include "engine/graphics/FastPlane.h"
#include "engine/graphics/TextPlane.h"
#include "framework/fade/ScreenFade.h"
#include "framework/scenes/SceneFactory.h"
#include "framework/scenes/SceneManager.h"
#include "framework/tasks/TaskContext.h"
#include "game/action/Action.h"
#include "game/game/GameApp.h"
#include "game/game/GameFrame.h"
#include "game/game/GameInput.h"
#include "game/game/StageScene.h"
#include "game/game/SymbolDBLibrary.h"
#include "game/gui/TextWindow.h"
#include "game/hit/HitCheckTask.h"
#include "script/ScriptEnvironment.h"
#include "support/BuildPaths.h"

#include <benchmark/benchmark.h>

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

using namespace ArcBolt;
using Tamberlo::DTL::CRefPtr;

namespace {

constexpr double kBudgetMs = 1000.0 / 60.0;
// The stage the bench plays: its symbol file, the clip every actor shows, the pictures put
// straight on the stage. Point these at a real stage's files to measure it.
constexpr const char* kActorSymbols = "data1/symbol/kirune.xml";
constexpr const char* kActorClip = "kirune_walk";
constexpr const char* kStageSymbols = "data1/symbol/logo.xml";
constexpr const char* kStagePicture = "logo";

double NowMs() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Frames the demo stage may take to reach its fight (curtain, dialogue, "ready / fight").
constexpr int kFramesToTheFight = 5000;
constexpr const char* kBenchLine = "旗まであと少し。魔物たちを片付けて進もう！";

struct SRun {
    benchmark::State* state = nullptr;
    int actors = 0; // 0: the demo's stage 1
    int frames = 0;
    std::atomic<bool> done{false}, ended{false};
    double update = 0, clear = 0, scene = 0, text = 0, fade = 0, present = 0, script = 0,
           hitCheck = 0;
};

// The stage with the heroine and actors walking in a row, each with its own clip instance and
// hit rectangles, and a picture on the stage behind them.
class CBenchStage : public Game::CStageScene {
public:
    explicit CBenchStage(int actors) : m_actors(actors) {}
    void OnInit(Brim::Task::CTaskContext& context) override {
        CStageScene::OnInit(context);
        Game::CGameContext& ctx = getContext();
        ctx.SetSymbolLibraries(std::make_unique<Game::CSymbolDBLibrary>(),
                               std::make_unique<Game::CSymbolDBLibrary>());
        ctx.initSymbolAdvDB(kStageSymbols);
        for (int p = 0; p < 3; ++p)
            if (Brim::Task::ITaskBase* picture = ctx.addAdvSymbol(kStagePicture, p)) {
                picture->setX(160 + 240 * p);
                picture->setY(100 + 180 * p);
            }
        for (int i = 0; i < m_actors; ++i) {
            Action::CAction* a =
                ctx.createAction(i + 1, i == 0 ? Action::KIND_PLAYER : Action::KIND_ENEMY, "actor");
            a->initSymbolDB(kActorSymbols, ctx);
            a->getCurActionState().setAnimeIDStr(0, kActorClip, ctx);
            a->getCurActionState().setAnimeIDStr(1, kActorClip, ctx);
            for (int set = 0; set < 2; ++set) {
                a->getCurActionState().setHitRect(set, 0, 0, 0, 24, 32);
                a->getCurActionState().setHitRect(set, 2, 2, 0, 22, 32);
            }
            a->setInitX(40 + (i * 97) % 720);
            a->setInitY(200 + (i * 53) % 300);
            ctx.addActionToActionList(i + 1, i, 10 + i);
        }
        ctx.ApplyPendingListOps();
        for (const auto& a : ctx.GetActions()) a->loadCurActionStateMovie(ctx);
    }

private:
    int m_actors;
};

class CBenchFactory : public Brim::Task::CSceneFactory {
public:
    explicit CBenchFactory(int actors) : m_actors(actors) {}
    CRefPtr<Brim::Task::ITaskList> CreateScene(int id) override {
        if (id != Brim::Task::SCENE_ID_LOGO) return {};
        return CRefPtr<Brim::Task::ITaskList>(new CBenchStage(m_actors));
    }

private:
    int m_actors;
};

class CBenchFrame : public Game::CGameFrame {
public:
    explicit CBenchFrame(SRun* run) : m_run(run) {}

protected:
    CRefPtr<Brim::Task::CSceneFactory> CreateSceneFactory() override {
        if (m_run->actors == 0) return CGameFrame::CreateSceneFactory();
        return CRefPtr<Brim::Task::CSceneFactory>(new CBenchFactory(m_run->actors));
    }
    void UpdatePass() override {
        const bool first = m_run->frames++ == 0;
        if (m_run->actors == 0 && first) {
            GetFrameTimer()->SetFPS(0);
            GetSceneManager()->JumpScene(Brim::Task::SCENE_ID_STAGE);
        }
        CGameFrame::UpdatePass();
        if (m_run->done) return;
        if (m_run->frames > kFramesToTheFight) {
            Close();
            return;
        }
        auto scene = GetSceneManager()->getCurrentScene();
        auto* stage = scene.IsNull() ? nullptr : dynamic_cast<Game::CStageScene*>(scene.Get());
        if (!stage) return;
        if (stage->getState() != Game::CStageScene::kRunning) return;
        // Stage 1's fight: the input guarded for "ready / fight", then free again.
        if (m_run->actors == 0) {
            m_sawGuard = m_sawGuard || GetInput()->guard;
            Action::CAction* heroine = stage->getContext().getAction(1);
            if (!m_sawGuard || GetInput()->guard || !heroine || !heroine->IsValid()) return;
        }
        Measure(*stage);
        m_run->done = true;
    }

private:
    void Measure(Game::CStageScene& stage) {
        GetFrameTimer()->SetFPS(0);
        Brim::Task::CTaskContext& context = *GetTaskContext();
        Tamberlo::CFastPlane* back = GetScreen()->GetSecondary();
        Tamberlo::CTextPlane text(GetScreen());
        text.GetGdiText()->SetSize(20);
        // The stage is running: its fade ended, and the bench's fades notify nobody.
        GetScreenFade()->SetNotify(Brim::Task::CTaskHandle());
        Hit::CHitCheckTask hitCheck;
        hitCheck.SetContext(&stage.getContext());
        Game::IScriptEnvironment* script = GetScriptEnvironment();
        // The demo stage: the dialogue's window shown over the fight, and the heroine kept
        // on her feet whatever hits her.
        Action::CAction* heroine = m_run->actors == 0 ? stage.getContext().getAction(1) : nullptr;
        if (auto* window = dynamic_cast<GUI::CTextWindow*>(stage.GetTextWindow())) {
            window->changeNameAndText(0, kBenchLine);
            window->valid(true);
            window->visible(true);
        }
        int frame = 0;
        for (auto _ : *m_run->state) {
            if (heroine) heroine->setDamage(0);
            // Fades to black and back, half way on average: the blend covers the screen.
            if (frame % 128 == 0) {
                if (frame % 256 == 0)
                    GetScreenFade()->FadeOut(130);
                else
                    GetScreenFade()->FadeIn(130);
            }
            const double t0 = NowMs();
            CGameFrame::UpdatePass();
            const double t1 = NowMs();
            back->Clear(nullptr);
            const double t2 = NowMs();
            context.passFlag = false;
            GetSceneManager()->Run(context);
            const double t3 = NowMs();
            char line[64];
            std::snprintf(line, sizeof line, "スコア %08d  残り時間 %03d", frame * 10,
                          999 - frame % 1000);
            text.GetGdiText()->SetText(line);
            text.UpdateTextAA2();
            POINT at{16, 200};
            Tamberlo::BltInfo info;
            info.dstPos = &at;
            back->Blt(Tamberlo::BLT_ALPHA, text.GetSurfaceInfo(), &info, nullptr);
            const double t4 = NowMs();
            GetScreenFade()->Run(context);
            const double t5 = NowMs();
            GetScreen()->OnDraw(nullptr, true);
            const double t6 = NowMs();
            if (script) script->Step();
            const double t7 = NowMs();
            m_run->update += t1 - t0;
            m_run->clear += t2 - t1;
            m_run->scene += t3 - t2;
            m_run->text += t4 - t3;
            m_run->fade += t5 - t4;
            m_run->present += t6 - t5;
            m_run->script += t7 - t6;
            m_run->state->PauseTiming();
            Game::CGameContext& world = stage.getContext();
            for (const auto& a : world.GetActions()) a->ClearHits();
            const bool pass = world.passFlag;
            world.passFlag = true; // the hit check works in the update pass
            const double h0 = NowMs();
            hitCheck.Run(world);
            m_run->hitCheck += NowMs() - h0;
            world.passFlag = pass;
            m_run->state->ResumeTiming();
            ++frame;
        }
        if (const char* shot = std::getenv("ARCBOLT_BENCH_SHOT")) back->SaveBitmap(shot);
    }

    SRun* m_run;
    bool m_sawGuard = false;
};

class CBenchApp : public Game::CGameApp {
public:
    explicit CBenchApp(SRun* run) : m_run(run) {}
    void Run() override {
        CBenchFrame frame(m_run);
        frame.Start();
        m_run->ended = true;
    }

private:
    SRun* m_run;
};

// The data tree copied into a temporary folder for the whole process, removed at its end.
struct STreeCopy {
    std::string dir;
    STreeCopy() {
        char pattern[] = "/tmp/arcbolt-frame-XXXXXX";
        if (!mkdtemp(pattern)) return;
        const char* data = std::getenv("ARCBOLT_BENCH_DATA");
        const std::string from = data ? data : TestSupport::SourceDir() + "/data";
        const std::string command = "cp -r '" + from + "/.' '" + pattern + "'";
        if (std::system(command.c_str()) == 0) dir = std::string(pattern) + "/";
    }
    ~STreeCopy() {
        if (!dir.empty()) std::system(("rm -rf '" + dir + "'").c_str());
    }
};

const std::string& LaunchDir() {
    static const STreeCopy copy;
    return copy.dir;
}

void BM_StageFrame(benchmark::State& state) {
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    if (LaunchDir().empty()) {
        state.SkipWithError("the data tree could not be copied");
        return;
    }
    Tamberlo::CFile::SetLaunchDir(LaunchDir());
    Game::CGameFrame::SetScriptEnvironmentMaker(&Script::CScriptEnvironment::Make);
    SRun run;
    run.state = &state;
    run.actors = int(state.range(0));
    auto* app = new CBenchApp(&run);
    if (Tamberlo::CThreadManager::StartThread(app) != 0) {
        state.SkipWithError("the game thread did not start");
        return;
    }
    while (!run.done && !run.ended) usleep(1000);
    app->Close();
    Tamberlo::CThreadManager::EnsureInstance()->WaitAll();
    if (!run.done) {
        state.SkipWithError(run.actors == 0 ? "stage 1 never reached its fight"
                                            : "the stage never ran");
        return;
    }
    const double n = double(state.iterations());
    const double frame =
        (run.update + run.clear + run.scene + run.text + run.fade + run.present + run.script) / n;
    state.counters["frame_us"] = 1000 * frame;
    state.counters["budget_%"] = 100.0 * frame / kBudgetMs;
    state.counters["update_us"] = 1000 * run.update / n;
    state.counters["clear_us"] = 1000 * run.clear / n;
    state.counters["sprites_gui_us"] = 1000 * run.scene / n;
    state.counters["text_us"] = 1000 * run.text / n;
    state.counters["fade_us"] = 1000 * run.fade / n;
    state.counters["present_us"] = 1000 * run.present / n;
    state.counters["script_us"] = 1000 * run.script / n;
    state.counters["hitcheck_us"] = 1000 * run.hitCheck / n;
}

} // namespace

// The demo's stage 1; the heroine alone, with a handful of actors, with a crowd.
BENCHMARK(BM_StageFrame)
    ->Arg(0)
    ->Arg(1)
    ->Arg(8)
    ->Arg(32)
    ->Iterations(2000)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
