// Stand-ins for what the game world talks to: a symbol library of counting clips, an action
// script that records its calls, keys and game services.
#pragma once

#include "framework/tasks/DrawTask.h"
#include "framework/tasks/TaskContext.h"
#include "game/action/Action.h"
#include "game/action/ActionScript.h"
#include "game/game/GameContext.h"
#include "game/game/GameKeys.h"
#include "game/game/GameServices.h"
#include "game/game/StageLayers.h"
#include "game/game/SymbolLibrary.h"
#include "game/hit/HitCheckTask.h"
#include "game/land/Land.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace GameWorldFakes {

// A clip whose one layer (priority 0) runs keyframes of the given durations; frame counts the
// update passes since the last reset.
class CFakeClip : public Brim::Movie::CDrawTask {
public:
    // Each clip raises live here and lowers it on destruction, so a test can check that every clip
    // handed out by CFakeLibrary::Create was also destroyed.
    explicit CFakeClip(int id, std::vector<int> durations = {})
        : id(id), durations(std::move(durations)) {
        ++live;
    }
    ~CFakeClip() override { --live; }
    void OnMove(Brim::Task::CTaskContext&) override { ++frame; }
    void OnReset(Brim::Task::CTaskContext&) override {
        frame = 0;
        ++resets;
    }
    // Finds the keyframe that holds frame from the running sum of durations; for durations {2, 3},
    // frames 0–1 give 0, frames 2–4 give 1, and frame 5 or later stays on the last keyframe, 1;
    // with no durations it is always 0.
    int KeyFrame() const {
        int start = 0;
        for (std::size_t k = 0; k < durations.size(); ++k) {
            start += durations[k];
            if (frame < start) return static_cast<int>(k);
        }
        return durations.empty() ? 0 : static_cast<int>(durations.size()) - 1;
    }
    // The start frame of keyframe k is the sum of the durations before it; for {2, 3}, k = 0 gives
    // 0 and k = 1 gives 2; a k outside the table gives -1.
    int KeyFrameTime(int k) const {
        if (k < 0 || k >= static_cast<int>(durations.size())) return -1;
        int t = 0;
        for (int i = 0; i < k; ++i) t += durations[i];
        return t;
    }
    // Reads the alpha that the base draw task reports through getMotionParam.
    int Alpha() {
        Brim::Movie::SMotionParam p;
        return getMotionParam(p, false).alpha;
    }

    int id;
    std::vector<int> durations;
    int frame = 0;
    int resets = 0;
    // Shared by every CFakeClip in the process, so it counts clips across all libraries and
    // worlds.
    static inline int live = 0;
};

// kind is checked against the kind a caller asks for in Create, and durations becomes the new
// clip's keyframe table.
struct SFakeSymbol {
    int id;
    int kind;
    std::vector<int> durations;
};

// Symbol files are tables given up front; loading one adds its names.
class CFakeLibrary : public ArcBolt::Game::ISymbolLibrary {
public:
    // Symbol tables by file name; a file only takes effect once Load names it.
    std::map<std::string, std::map<std::string, SFakeSymbol>> files;
    // Names from every file loaded so far; std::map::insert keeps an existing entry, so a name
    // loaded twice keeps its first symbol.
    std::map<std::string, SFakeSymbol> names;
    // Every Load call in order, including repeats and files with no table.
    std::vector<std::string> loads;

    void Load(const std::string& file) override {
        loads.push_back(file);
        auto it = files.find(file);
        if (it != files.end()) names.insert(it->second.begin(), it->second.end());
    }
    // -1 marks a name that no loaded file supplied.
    int GetIdByName(const std::string& name) const override {
        auto it = names.find(name);
        return it == names.end() ? -1 : it->second.id;
    }
    // Pairs come out in std::map order, which sorts them by name.
    std::vector<std::pair<std::string, int>> GetNames() const override {
        std::vector<std::pair<std::string, int>> out;
        for (const auto& [name, s] : names) out.emplace_back(name, s.id);
        return out;
    }
    // Scans names in name order for the first symbol with this id; a wrong kind returns null at
    // once without looking further, and a negative expectedKind accepts any kind; a match returns
    // a newly allocated clip that counts in live.
    Brim::Task::ITaskBase* Create(int id, int expectedKind) override {
        for (const auto& [name, s] : names) {
            if (s.id != id) continue;
            if (expectedKind >= 0 && s.kind != expectedKind) return nullptr;
            return new CFakeClip(id, s.durations);
        }
        return nullptr;
    }
    // A clip that is not a CFakeClip, or any layer but 0, reports keyframe 0.
    int GetLayerKeyFrame(Brim::Task::ITaskBase* clip, int layer) override {
        auto* c = dynamic_cast<CFakeClip*>(clip);
        return c && layer == 0 ? c->KeyFrame() : 0;
    }
    // Same rules as GetLayerKeyFrame, except that a layer-0 fake clip with an out-of-range k gives
    // -1.
    int GetLayerKeyFrameTime(Brim::Task::ITaskBase* clip, int layer, int k) override {
        auto* c = dynamic_cast<CFakeClip*>(clip);
        return c && layer == 0 ? c->KeyFrameTime(k) : 0;
    }
};

// Records what the engine calls; OnAction runs a test's step when given one.
class CFakeScript : public ArcBolt::Action::IActionScript {
public:
    // Each engine call is recorded by name, in call order.
    std::vector<std::string> calls;
    // Runs after "OnAction" has been recorded; when empty, OnAction only records.
    std::function<void(ArcBolt::Game::CGameContext&)> onAction;
    // While false, GetPastAction leaves its argument untouched and reports false.
    bool hasPast = false;
    ArcBolt::Action::CActionState past;
    // Returned as it stands by GetPastMuki.
    int pastMuki = -1;

    void OnInit(ArcBolt::Action::CAction&, ArcBolt::Game::CGameContext&) override {
        calls.push_back("OnInit");
    }
    void OnReset(ArcBolt::Game::CGameContext&) override { calls.push_back("OnReset"); }
    void OnAction(ArcBolt::Game::CGameContext& ctx) override {
        calls.push_back("OnAction");
        if (onAction) onAction(ctx);
    }
    void OnArcBolt(bool b, ArcBolt::Game::CGameContext&) override {
        calls.push_back(b ? "OnArcBolt(true)" : "OnArcBolt(false)");
    }
    void ChangeActionState(int a, int b) override {
        calls.push_back("changeActionState(" + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    bool GetPastAction(ArcBolt::Action::CActionState& out) override {
        if (hasPast) out.CopyFrom(past, 0);
        return hasPast;
    }
    int GetPastMuki() override { return pastMuki; }
};

// Hands out a recording script for every file but "missing.xtal"; the last one stays
// reachable.
class CFakeLoader : public ArcBolt::Action::IActionScriptLoader {
public:
    // Points into the script that Load returned, so it is valid only while the caller keeps that
    // unique_ptr alive; a load of "missing.xtal" leaves it unchanged.
    CFakeScript* last = nullptr;
    std::unique_ptr<ArcBolt::Action::IActionScript> Load(const std::string& file,
                                                         ArcBolt::Action::CAction&) override {
        if (file == "missing.xtal") return nullptr;
        auto script = std::make_unique<CFakeScript>();
        last = script.get();
        return script;
    }
};

class CFakeKeys : public ArcBolt::Game::IGameKeys {
public:
    // Indexed by key number 0 to 6.
    int states[7] = {};
    bool guard = false;
    int resets = 0;
    // While guard is set, every key reads 0, and so does any key outside 0..6.
    int GetKeyState(int key) const override {
        return guard || key < 0 || key >= 7 ? 0 : states[key];
    }
    // Clears the key states and counts the call; guard keeps its value.
    void ResetKeys() override {
        ++resets;
        for (int& s : states) s = 0;
    }
    bool IsGuard() const override { return guard; }
    void SetGuard(bool g) override { guard = g; }
};

class CFakeServices : public ArcBolt::Game::IGameServices {
public:
    std::vector<std::string> calls;
    int bgmState = 0;
    // Returned by GetNanido; a test sets it before the code under test reads it.
    int nanido = 2;
    // Flags are appended as words, so PlaySe("jump", true, false) records "PlaySe jump loop".
    void PlaySe(const std::string& name, bool loop, bool even) override {
        calls.push_back("PlaySe " + name + (loop ? " loop" : "") + (even ? " even" : ""));
    }
    // Only the name "PLAYING" reports as playing, and nothing is recorded for the query.
    bool IsSePlay(const std::string& name) override { return name == "PLAYING"; }
    void StopSe(const std::string& name) override { calls.push_back("StopSe " + name); }
    void StopAllSe() override { calls.push_back("StopAllSe"); }
    void BgmOpen(const std::string& name) override { calls.push_back("BgmOpen " + name); }
    void BgmPlay() override { calls.push_back("BgmPlay"); }
    void BgmFadeIn(int f) override { calls.push_back("BgmFadeIn " + std::to_string(f)); }
    void BgmFadeOut(int f) override { calls.push_back("BgmFadeOut " + std::to_string(f)); }
    void BgmStop() override { calls.push_back("BgmStop"); }
    int BgmState() const override { return bgmState; }
    int GetNanido() const override { return nanido; }
    void SetFps(int fps) override { calls.push_back("SetFps " + std::to_string(fps)); }
};

// A headless stage: layers, a context wired to them and to the fakes, and the frame order of
// the stage's update (queued list operations, hit check, clips, actors).
struct SWorld {
    ArcBolt::Game::CGameContext ctx;
    ArcBolt::Game::CStageLayers layers;
    ArcBolt::Hit::CHitCheckTask hitCheck;
    CFakeLoader loader;
    CFakeKeys keys;
    CFakeServices services;
    // Borrowed views of the two libraries that ctx owns after the constructor hands them over.
    CFakeLibrary* library = nullptr;
    CFakeLibrary* advLibrary = nullptr;

    SWorld() {
        auto lib = std::make_unique<CFakeLibrary>();
        auto adv = std::make_unique<CFakeLibrary>();
        library = lib.get();
        advLibrary = adv.get();
        // The raw pointers are taken before the move, because the unique_ptrs are empty
        // afterwards.
        ctx.SetSymbolLibraries(std::move(lib), std::move(adv));
        ctx.SetStageHooks(&layers);
        ctx.SetKeys(&keys);
        ctx.SetServices(&services);
        ctx.SetScriptLoader(&loader);
        hitCheck.SetContext(&ctx);
        ctx.passFlag = true;
    }

    // One update pass in the stage's order.
    void Frame() {
        // Pending list operations are applied first, so what was queued during the previous pass
        // is in the lists before the hit check, the clips and the actors run.
        ctx.passFlag = true;
        ctx.ApplyPendingListOps();
        hitCheck.Run(ctx);
        layers.GetDrawList().Run(ctx);
        layers.GetActionLayer().Run(ctx);
    }
};

} // namespace GameWorldFakes
