// The sound factory interface and the per-thread sound factories.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/base/ThreadLocalRefPtr.h"
#include "engine/sound/Sound.h"

#include <string>

namespace Tamberlo {

class ISoundFactory {
public:
    virtual ~ISoundFactory() = default;
    // A sound for the file (its kind from the extension), already loaded; a sound that
    // could not be made or loaded is a CNullSound.
    virtual DTL::CRefPtr<ISound> CreateSound(const std::string& fileName) = 0;
};

// The per-thread sound factories (a factory stores itself for its thread).
CThreadLocalRefPtr<ISoundFactory>& GetSoundFactoryHolder();

} // namespace Tamberlo
