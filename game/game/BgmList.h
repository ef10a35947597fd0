// The music list: track sounds by id, made as streaming sounds on first use, and the map from
// track names to ids.
#pragma once

#include "engine/base/ResourceCache.h"
#include "engine/sound/SoundFactory.h"
#include "framework/definition/NameMap.h"

namespace ArcBolt::Game {

class CBgmList : public Tamberlo::CResourceCache {
public:
    CBgmList() = default;
    ~CBgmList() override;

    void SetSoundFactory(const Tamberlo::DTL::CRefPtr<Tamberlo::ISoundFactory>& factory) {
        m_factory = factory;
    }
    // The track's sound, made and loaded when first asked for; a CNullSound for an id
    // without entry or a sound that could not be loaded.
    Tamberlo::DTL::CRefPtr<Tamberlo::ISound> GetSound(int id);
    Brim::Movie::CNameMap& GetNameMap() { return m_names; }

protected:
    int CreateObject(Tamberlo::ResourceEntryPtr& entry) override;

private:
    Tamberlo::DTL::CRefPtr<Tamberlo::ISoundFactory> m_factory;
    Brim::Movie::CNameMap m_names;
};

} // namespace ArcBolt::Game
