/*
 * Builds cached planes from files through the factory taken at construction, and stores a null
 * plane whenever there is no factory or loading fails. Handles it gives out share one plane per
 * id, so Get sets the key colour again on every call.
 */
#include "engine/graphics/PlaneCache.h"

#include "engine/graphics/NullPlane.h"

namespace Tamberlo {

namespace {
using PlaneObject = CResourceObject<IPlane>;
}

CPlaneCache::CPlaneCache() : m_factory(GetPlaneFactory()) {}

CPlaneCache::~CPlaneCache() {
    m_factory.Release();
    ReleaseAll();
}

// r stays 1 without a factory, so the entry gets a null plane. Every entry gets an object, and the
// load's answer is returned.
int CPlaneCache::CreateObject(ResourceEntryPtr& entry) {
    DTL::CRefPtr<IPlane> plane;
    int r = 1;
    if (!m_factory.IsNull()) {
        plane.Reset(m_factory->CreatePlane());
        r = plane->Load(entry->fileName);
    }
    if (r != 0) plane = DTL::CRefPtr<IPlane>(new CNullPlane);
    entry->object = DTL::CRefPtr<IResourceObject>(new PlaneObject(plane));
    return r;
}

CPlane CPlaneCache::Get(int id) {
    Load(id);
    ResourceEntryPtr entry;
    if (FindEntry(id, entry) != 0) return CPlane(new CNullPlane);
    auto* object = dynamic_cast<PlaneObject*>(entry->object.GetPointer());
    if (!object || object->Get().IsNull()) return CPlane(new CNullPlane);
    // A holder of an earlier handle may have changed the shared plane's key, so the cache's colour
    // is set again on each Get.
    object->Get()->SetColorKey(m_keyColor);
    return CPlane(object->Get());
}

} // namespace Tamberlo
