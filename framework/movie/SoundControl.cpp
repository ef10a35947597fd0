/*
 * Holds the shared sound-name maps and plays an effect by name.
 */
#include "framework/movie/SoundControl.h"

namespace Brim::Movie {

CNameMap& GetSeNameMap() {
    static CNameMap names;
    return names;
}

CNameMap& GetBgmNameMap() {
    static CNameMap names;
    return names;
}

void PlaySeByNameIfStopped(ISoundEffectControl& effects, const std::string& name) {
    const int number = GetSeNameMap().Find(name);
    // A false result from the volume call also skips the play.
    if (effects.ApplySeVolume(number)) effects.PlayIfStopped(number);
}

} // namespace Brim::Movie
