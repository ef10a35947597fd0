// The symbol store of the movie framework as the game world's symbol library.
#pragma once

#include "framework/movie/SymbolDB.h"
#include "game/game/SymbolLibrary.h"

namespace ArcBolt::Game {

class CSymbolDBLibrary : public ISymbolLibrary {
public:
    void Load(const std::string& file) override { m_db.Load(file); }
    int GetIdByName(const std::string& name) const override { return m_db.GetSymbolIndex(name); }
    std::vector<std::pair<std::string, int>> GetNames() const override;
    Brim::Task::ITaskBase* Create(int id, int expectedKind) override {
        return m_db.CreateSymbol(id, expectedKind);
    }
    // Clips of the store are movie clips; anything else has no layers.
    int GetLayerKeyFrame(Brim::Task::ITaskBase* clip, int layer) override;
    int GetLayerKeyFrameTime(Brim::Task::ITaskBase* clip, int layer, int k) override;

    Brim::Movie::CSymbolDB& GetDB() { return m_db; }

private:
    Brim::Movie::CSymbolDB m_db;
};

} // namespace ArcBolt::Game
