// The base of everything on a stage: numbers the scripts and the hit check work with, a
// position in 1/1024 pixel, an optional parent it rides on, and the holder of its movie.
#pragma once

#include "framework/tasks/DrawTask.h"
#include "framework/tasks/MotionParamHolder.h"

#include <cstdint>
#include <string>

namespace ArcBolt::Game {

class CGameContext;

// Shows at most one movie at the actor's rounded global position; sits in the stage's draw
// list. Deletes its movie when it goes, unless the movie was cleared first.
class CMovieHolder : public Brim::Movie::CMotionParamHolder<Brim::Task::ITaskList> {
public:
    CMovieHolder() = default;
    ~CMovieHolder() override;

    void Run(Brim::Task::CTaskContext& context) override;
    void OnMove(Brim::Task::CTaskContext&) override {}
    void OnDraw(Brim::Task::CTaskContext&) override {}
    void OnReset(Brim::Task::CTaskContext& context) override;
    void setAlpha(int alpha) override;
    void setAngle(int angle) override;

    // Stores the movie and makes the holder its parent (not owning); the previous movie is
    // not touched.
    void setMovie(Brim::Task::ITaskBase* movie);
    Brim::Task::ITaskBase* getMovie() const { return m_movie; }

    int getDrawPriority() const { return m_drawPriority; }
    void setDrawPriority(int priority) { m_drawPriority = priority; }
    // Whether the holder was put into the stage's draw list.
    bool IsInDrawList() const { return m_inDrawList; }
    void SetInDrawList(bool flag) { m_inDrawList = flag; }

    int getDrawX() const { return m_motion.x; }
    int getDrawY() const { return m_motion.y; }

private:
    int m_drawPriority = -1;
    bool m_inDrawList = false;
    Brim::Task::ITaskBase* m_movie = nullptr;
};

class CGameActor : public Brim::Movie::CDrawTask {
public:
    static constexpr int kClassAction = 0;
    static constexpr int kClassLand = 1;
    static constexpr int kParentNone = 2;

    CGameActor() = default;
    ~CGameActor() override;

    // The parent link: a pending removal, then the parent resolved in the context and its
    // global position copied, snapped to whole pixels; a missing or inactive parent detaches.
    void OnMove(Brim::Task::CTaskContext& context) override;
    void OnDraw(Brim::Task::CTaskContext&) override {}
    void OnReset(Brim::Task::CTaskContext&) override {}
    // Also the movie holder's flag: an invalid actor neither moves nor animates.
    void valid(bool flag) override;

    int getClass() const { return m_class; }
    int getID() const { return m_id; }
    void setID(int id) { m_id = id; }
    int getHP() const { return m_hp; }
    void setHP(int hp) { m_hp = hp; }
    // HP - damage; may be negative.
    int getCurHP() const;
    int getDamage() const { return m_damage; }
    void setDamage(int damage) { m_damage = damage; }
    // A negative sum becomes 0.
    void addDamage(int n);
    int getAtk() const { return m_atk; }
    void setAtk(int atk) { m_atk = atk; }
    int getFrameDamage() const { return m_frameDamage; }
    void setFrameDamage(int damage) { m_frameDamage = damage; }

    bool IsActive() const { return m_active; }
    void SetActive(bool flag) { m_active = flag; }
    bool IsParentActive() const;
    int getParentID() const { return m_parentId; }
    int getParentKind() const { return m_parentKind; }
    void SetParentLink(int kind, int id);
    void removeParent() { m_removeParent = true; }

    // Whole pixels: local position, and global (local plus the copied parent position).
    int getCurX() const;
    int getCurY() const;
    int getCurXGlobal() const;
    int getCurYGlobal() const;
    // Local; the movie holder does not move.
    void setCurX(int pixels);
    void setCurY(int pixels);
    int getDrawX() const { return m_holder.getDrawX(); }
    int getDrawY() const { return m_holder.getDrawY(); }
    bool IsMovieVisible() const { return m_holder.IsVisible(); }
    void movieVisible(bool flag) { m_holder.visible(flag); }
    void setMovieAngle(int angle) { m_holder.setAngle(angle); }
    int getDrawPriority() const { return m_holder.getDrawPriority(); }
    std::string getDebugName() const { return {}; }
    void setDebugName(const std::string&) {}

    // Raw values in 1/1024 pixel.
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t parentX = 0;
    std::int32_t parentY = 0;

    // Global position in 1/1024 pixel, in 64 bits.
    std::int64_t GlobalX() const { return std::int64_t{x} + parentX; }
    std::int64_t GlobalY() const { return std::int64_t{y} + parentY; }

    CMovieHolder& GetMovieHolder() { return m_holder; }
    const CMovieHolder& GetMovieHolder() const { return m_holder; }
    // The holder moved to the rounded global position.
    void PlaceMovieHolder();

protected:
    explicit CGameActor(int actorClass) : m_class(actorClass) {}
    void Detach();

    CMovieHolder m_holder;

private:
    int m_class = 0;
    int m_id = 0;
    int m_hp = 0;
    int m_damage = 0;
    int m_atk = 0;
    int m_frameDamage = 0;
    CGameActor* m_parent = nullptr;
    bool m_active = false;
    int m_parentKind = kParentNone;
    int m_parentId = -1;
    bool m_removeParent = false;
};

} // namespace ArcBolt::Game
