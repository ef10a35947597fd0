// Floors, platforms and walls: an actor with a hit shape and a clip of its own.
#pragma once

#include "game/game/GameActor.h"
#include "platform/WinTypes.h"

#include <string>

namespace ArcBolt::Land {

// The land's body and the zones around it in which an action's land rectangle is met, in
// whole pixels relative to the land.
class CLandHit {
public:
    RECT& getBaseRect() { return m_base; }
    const RECT& getBaseRect() const { return m_base; }
    // The arguments come as top, left, bottom, right.
    void setBaseRect(int top, int left, int bottom, int right) {
        m_base = RECT{left, top, right, bottom};
    }
    int getUp() const { return m_up; }
    void setUp(int v) { m_up = v; }
    int getDown() const { return m_down; }
    void setDown(int v) { m_down = v; }
    int getLeftWidth() const { return m_leftWidth; }
    void setLeftWidth(int v) { m_leftWidth = v; }
    int getLeftHeight() const { return m_leftHeight; }
    void setLeftHeight(int v) { m_leftHeight = v; }
    int getRightWidth() const { return m_rightWidth; }
    void setRightWidth(int v) { m_rightWidth = v; }
    int getRightHeight() const { return m_rightHeight; }
    void setRightHeight(int v) { m_rightHeight = v; }
    int getOverlap() const { return m_overlap; }
    void setOverlap(int v) { m_overlap = v; }

private:
    RECT m_base = {};
    int m_up = 0;
    int m_down = 0;
    int m_leftWidth = 0;
    int m_leftHeight = 0;
    int m_rightWidth = 0;
    int m_rightHeight = 0;
    int m_overlap = 0;
};

class CLandAction {
public:
    int getSymbolId() const { return m_symbolId; }
    void setSymbolId(int id) { m_symbolId = id; }
    CLandHit& getHitRectPtr() { return m_hit; }
    const CLandHit& getHitRectPtr() const { return m_hit; }

private:
    int m_symbolId = -1;
    CLandHit m_hit;
};

class CLand : public Game::CGameActor {
public:
    CLand() : CGameActor(kClassLand) {}

    CLandAction& getCurLandActionPtr() { return m_landAction; }
    const CLandAction& getCurLandActionPtr() const { return m_landAction; }
    bool IsHitIgnore() const { return m_hitIgnore; }
    void hitIgnore(bool flag) { m_hitIgnore = flag; }

    // Position and the movie's place at once.
    void setInitX(int pixels);
    void setInitY(int pixels);

    // Shows a new instance of the named symbol of the context's library, of whatever kind;
    // the clip shown before is freed. An unknown name leaves symbol id -1 and no movie.
    void loadMovieClip(const std::string& name, Game::CGameContext& context);

    // The base rectangle placed at the land's rounded position.
    RECT WorldBaseRect() const;

private:
    CLandAction m_landAction;
    bool m_hitIgnore = false;
};

} // namespace ArcBolt::Land
