/*
 * Adapts the movie framework's symbol store to the symbol-library interface. Names are copied out
 * of the store's name map, and keyframe queries reach the clip only when it is a movie clip;
 * otherwise they return 0.
 */
#include "game/game/SymbolDBLibrary.h"

#include "framework/movie/MovieClip.h"

namespace ArcBolt::Game {

static_assert(ISymbolLibrary::kMovieClipKind == Brim::Movie::kSymbolMovieClip);

std::vector<std::pair<std::string, int>> CSymbolDBLibrary::GetNames() const {
    const auto& names = m_db.GetNames().GetMap();
    return {names.begin(), names.end()};
}

int CSymbolDBLibrary::GetLayerKeyFrame(Brim::Task::ITaskBase* clip, int layer) {
    auto* movie = dynamic_cast<Brim::Movie::CMovieClip*>(clip);
    return movie ? movie->getLayerKeyFrame(layer) : 0;
}

int CSymbolDBLibrary::GetLayerKeyFrameTime(Brim::Task::ITaskBase* clip, int layer, int k) {
    auto* movie = dynamic_cast<Brim::Movie::CMovieClip*>(clip);
    return movie ? movie->getLayerKeyFrameTime(layer, k) : 0;
}

} // namespace ArcBolt::Game
