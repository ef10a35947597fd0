/*
 * Places a land and its clip together. The init setters write the fixed-point position and the
 * movie holder's pixel position at the same moment. The clip loader swaps the shown movie and
 * records its symbol id. WorldBaseRect moves the hit shape's base rectangle by the rounded pixel
 * position.
 */
#include "game/land/Land.h"

#include "game/game/FixedPoint.h"
#include "game/game/GameContext.h"
#include "game/game/SymbolLibrary.h"

namespace ArcBolt::Land {

using Game::PixelToFixed;
using Game::SaturateToInt;
using Game::ToPixel;

void CLand::setInitX(int pixels) {
    x = PixelToFixed(pixels);
    m_holder.setX(pixels);
}

void CLand::setInitY(int pixels) {
    y = PixelToFixed(pixels);
    m_holder.setY(pixels);
}

void CLand::loadMovieClip(const std::string& name, Game::CGameContext& context) {
    Game::ISymbolLibrary* library = context.GetSymbolLibrary();
    m_landAction.setSymbolId(Game::GetSymbolIdByName(context, name));
    Brim::Task::ITaskBase* movie = library ? library->CreateByName(name) : nullptr;
    Brim::Task::ITaskBase* old = m_holder.getMovie();
    // The new movie is set before the old one is deleted, so the holder never points at a freed
    // clip; without a library the holder is left with a null movie.
    m_holder.setMovie(movie);
    delete old;
}

RECT CLand::WorldBaseRect() const {
    const RECT& b = m_landAction.getHitRectPtr().getBaseRect();
    const std::int64_t px = ToPixel(x);
    const std::int64_t py = ToPixel(y);
    // Each edge is summed in 64 bits and then narrowed through SaturateToInt, so a large position
    // cannot wrap during the addition.
    return RECT{SaturateToInt(b.left + px), SaturateToInt(b.top + py), SaturateToInt(b.right + px),
                SaturateToInt(b.bottom + py)};
}

} // namespace ArcBolt::Land
