#include "engine/sound/SoundFactory.h"

namespace Tamberlo {

CThreadLocalRefPtr<ISoundFactory>& GetSoundFactoryHolder() {
    static CThreadLocalRefPtr<ISoundFactory> holder;
    return holder;
}

} // namespace Tamberlo
