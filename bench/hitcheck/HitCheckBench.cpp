// One hit-check pass over a stage of 200 actions and 100 lands, as a share of the 60 fps frame
// budget (16.67 ms). Peers in the same run: the land tests alone (battle over), and a crowd in
// which every action overlaps every other.
#include "game/action/Action.h"
#include "game/game/GameContext.h"
#include "game/hit/HitCheckTask.h"
#include "game/land/Land.h"

#include <benchmark/benchmark.h>

#include <random>

using namespace ArcBolt;

namespace {

constexpr int kActions = 200;
constexpr int kLands = 100;
// Percent of the frame budget, from the time per iteration.
constexpr double kBudgetPercentUnit = (1.0 / 60.0) / 100.0;

void BuildStage(Game::CGameContext& ctx, bool crowd) {
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> stageX(0, 3200), stageY(0, 600);
    // Platforms spread along a stage four screens wide.
    for (int i = 0; i < kLands; ++i) {
        Land::CLand* land = ctx.createLand(1000 + i, "land");
        Land::CLandHit& hit = land->getCurLandActionPtr().getHitRectPtr();
        hit.setBaseRect(0, 0, 16, 96);
        hit.setUp(4);
        hit.setLeftWidth(4);
        hit.setLeftHeight(12);
        hit.setRightWidth(4);
        hit.setRightHeight(12);
        land->setInitX(stageX(random));
        land->setInitY(stageY(random));
        ctx.addLandToActionList(1000 + i, i, -1);
    }
    const int kinds[] = {Action::KIND_PLAYER,    Action::KIND_PLAYER_ATK, Action::KIND_ENEMY,
                         Action::KIND_ENEMY_ATK, Action::KIND_ENEMY_ATK,  Action::KIND_EFFECT};
    for (int i = 0; i < kActions; ++i) {
        Action::CAction* a = ctx.createAction(i, kinds[i % 6], "a");
        for (int set = 0; set < 2; ++set) {
            a->getCurActionState().setHitRect(set, 0, 0, 0, 24, 40);
            a->getCurActionState().setHitRect(set, 2, 2, 0, 22, 40);
        }
        if (i % 4 == 0) a->getCurActionState().setHitRect(0, 1, -8, 8, 0, 24);
        a->setCurX(crowd ? 100 + i % 7 : stageX(random));
        a->setCurY(crowd ? 100 + i % 5 : stageY(random));
        ctx.addActionToActionList(i, kLands + i, -1);
    }
    ctx.ApplyPendingListOps();
    ctx.passFlag = true;
}

void RunPasses(benchmark::State& state, bool crowd, bool battleEnd) {
    Game::CGameContext ctx;
    BuildStage(ctx, crowd);
    ctx.battleEnd(battleEnd);
    Hit::CHitCheckTask task;
    task.SetContext(&ctx);
    std::size_t records = 0;
    for (auto _ : state) {
        // The movement step of the frame empties the lists again.
        for (const auto& action : ctx.GetActions()) action->ClearHits();
        task.Run(ctx);
        records = 0;
        for (const auto& action : ctx.GetActions()) records += action->GetHitList().size();
        benchmark::DoNotOptimize(records);
    }
    state.counters["budget_%"] =
        benchmark::Counter(kBudgetPercentUnit, benchmark::Counter::kIsIterationInvariantRate |
                                                   benchmark::Counter::kInvert);
    state.counters["records"] = static_cast<double>(records);
}

void BM_HitCheckSpreadStage(benchmark::State& state) {
    RunPasses(state, false, false);
}
void BM_HitCheckLandsOnly(benchmark::State& state) {
    RunPasses(state, false, true);
}
void BM_HitCheckCrowd(benchmark::State& state) {
    RunPasses(state, true, false);
}

BENCHMARK(BM_HitCheckSpreadStage);
BENCHMARK(BM_HitCheckLandsOnly);
BENCHMARK(BM_HitCheckCrowd);

} // namespace
BENCHMARK_MAIN();
