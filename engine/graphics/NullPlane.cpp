/*
 * Each NewInstance call returns a fresh null plane of its own.
 */
#include "engine/graphics/NullPlane.h"

namespace Tamberlo {

DTL::CRefPtr<IPlane> CNullPlane::NewInstance() {
    return DTL::CRefPtr<IPlane>(new CNullPlane);
}

} // namespace Tamberlo
