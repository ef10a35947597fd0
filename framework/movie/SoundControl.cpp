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

} // namespace Brim::Movie
