// The plane cache: planes by id, made through the calling thread's plane factory; every
// plane handed out is keyed with pure green.
#pragma once

#include "engine/base/ResourceCache.h"
#include "engine/graphics/Plane.h"
#include "engine/graphics/PlaneFactory.h"

namespace Tamberlo {

class CPlaneCache : public CResourceCache {
public:
    static constexpr DWORD kKeyColor = 0x00FF00;

    // Takes the calling thread's plane factory.
    CPlaneCache();
    ~CPlaneCache() override;

    // The id's plane (made when needed) with the key colour set again; a null plane for an
    // unknown id.
    CPlane Get(int id);
    DWORD GetKeyColor() const { return m_keyColor; }

protected:
    int CreateObject(ResourceEntryPtr& entry) override;

private:
    DWORD m_keyColor = kKeyColor;
    DTL::CRefPtr<IPlaneFactory> m_factory;
};

} // namespace Tamberlo
