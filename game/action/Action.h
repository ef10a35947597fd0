// Every moving thing on a stage: an actor with a kind, a facing, a current state, speed
// limits, this frame's contacts, a blink, invulnerability, its own clips and its own script.
#pragma once

#include "game/action/ActionScript.h"
#include "game/action/ActionState.h"
#include "game/game/GameActor.h"
#include "game/hit/HitAction.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace ArcBolt::Action {

enum EActionKind {
    KIND_PLAYER = 0,
    KIND_PLAYER_ATK = 1,
    KIND_ENEMY = 2,
    KIND_ENEMY_ATK = 3,
    KIND_EFFECT = 4,
    KIND_ARCBOLT = 5,
    KIND_NOT_SET = 6,
};

enum EEffect { EFFECT_BLINK = 0, EFFECT_NONE = 1 };

class CAction : public Game::CGameActor {
public:
    static constexpr int kBlinkAlpha = 76;

    CAction();
    ~CAction() override;

    // One frame: parent link, hit intake, the script's OnAction, a requested state switch,
    // movement, blink and invulnerability.
    void OnMove(Brim::Task::CTaskContext& context) override;
    // The script's OnReset.
    void OnReset(Brim::Task::CTaskContext& context) override;

    // Loads the action's script through the context's loader and calls its OnInit.
    void OnInit(const std::string& file, Game::CGameContext& context);
    void OnReset(Game::CGameContext& context);
    void OnArcBolt(bool flag, Game::CGameContext& context);
    void changeActionState(int a, int b);
    bool HasScript() const { return m_script != nullptr; }

    int getActionKind() const { return m_kind; }
    void setActionKind(int kind) { m_kind = kind; }
    int getMuki() const { return m_muki; }
    // Only MUKI_RIGHT and MUKI_LEFT are taken; other values are refused.
    void setMuki(int muki);
    int getMutekiCount() const { return m_muteki; }
    // A positive count starts the blink.
    void setMutekiCount(int n);
    bool IsMuteki() const { return m_muteki > 0; }

    int getCurActionID() const { return m_state.getActionID(); }
    CActionState& getCurActionState() { return m_state; }
    const CActionState& getCurActionState() const { return m_state; }
    void setCurActionState(const CActionState& state, int flags) { m_state.CopyFrom(state, flags); }
    void changeState(bool flag) { m_stateRequest = flag; }
    bool IsStateRequest() const { return m_stateRequest; }
    int getEffectFlag() const { return m_effect; }
    void setEffectFlag(int effect);
    int getEffectCounter() const { return m_effectCounter; }
    void keyFrameKeep(bool flag) { m_keyFrameKeep = flag; }
    bool IsKeyFrameKeep() const { return m_keyFrameKeep; }
    void movieForceReset(bool flag) { m_movieReset = flag; }

    void setInitX(int pixels) { setCurX(pixels); }
    void setInitY(int pixels) { setCurY(pixels); }

    // Velocities and accelerations on screen: X negated when facing left.
    int getCurVelX() const;
    void setCurVelX(int pixels);
    void setCurVelXFloat(float v);
    int getCurVelY() const;
    void setCurVelY(int pixels);
    void setCurVelYFloat(float v);
    int getCurAccX() const;
    float getCurAccXFloat() const;
    void setCurAccX(int pixels);
    void setCurAccXFloat(float v);
    int getCurAccY() const;
    void setCurAccY(int pixels);
    void setCurAccYFloat(float v);
    // Whole pixels per frame; a negative value removes the limit, 0 is a limit.
    void setMaxVel(int x, int y);
    void setMinVel(int x, int y);

    // Rectangle 0 of the world hit set.
    void getDefHitRect(RECT& r) const;
    // Copies of this frame's records of that kind met on that own area.
    std::vector<Hit::SHitActionXtal> getHitArray(int kind, int area) const;
    // Kinds 1-3 by own area (0 or 1; any other area answers false), 4 land, 5 land top.
    bool IsHitKind(int type, int area = 0) const;
    bool IsHitLandIgnore() const { return m_landHitIgnore; }
    void hitLandIgnore(bool flag) { m_landHitIgnore = flag; }

    // Fills the movie map with an instance of every movie clip of the context's library.
    void initSymbolDB(const std::string& file, Game::CGameContext& context);
    // Shows the current state's clip from its start, at the action's place.
    void loadCurActionStateMovie(Game::CGameContext& context);
    // The clip id of the current state and facing; -1 for none.
    int CurrentClipId() const;
    Brim::Task::ITaskBase* FindMovie(int clipId) const;

    // The current state's hit set of the facing, placed at the rounded global position.
    Action::SHitRectSet WorldHitSet() const;
    const std::vector<Hit::SHitActionXtal>& GetHitList() const { return m_hits; }
    // Appends a record unless one about the same actor is there; raises the flags either way.
    void AddHitRecord(const Hit::SHitActionXtal& record);
    void ClearHits();

private:
    static constexpr int kFlagCount = 8;
    static constexpr int kFlagLand = 6;
    static constexpr int kFlagLandUp = 7;

    void TakeHits();
    void PushOutOfLands();
    void SwitchState(Game::CGameContext* context, Brim::Task::CTaskContext& taskContext);
    void Move();
    void Blink();
    void CountDownMuteki();

    int m_kind = KIND_NOT_SET;
    int m_muteki = 0;
    int m_muki = MUKI_RIGHT;
    std::unique_ptr<IActionScript> m_script;
    CActionState m_state;
    bool m_stateRequest = false;
    std::int32_t m_maxVelX = -1024;
    std::int32_t m_maxVelY = -1024;
    std::int32_t m_minVelX = -1024;
    std::int32_t m_minVelY = -1024;
    std::vector<Hit::SHitActionXtal> m_hits;
    bool m_hitFlags[kFlagCount] = {};
    bool m_landHitIgnore = false;
    int m_effect = EFFECT_NONE;
    int m_effectCounter = 0;
    bool m_keyFrameKeep = false;
    bool m_movieReset = false;
    std::map<int, std::unique_ptr<Brim::Task::ITaskBase>> m_movies;
};

// The hit group of an action kind: bodies HIT_KIND_ENEMY, attacks HIT_KIND_ATK, the special
// attack HIT_KIND_ARCBOLT, everything else HIT_KIND_NONE.
int HitGroupOf(int kind);

} // namespace ArcBolt::Action
