// Plane factories: the calling thread's factory makes the planes of that thread's screen.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/base/ThreadLocalRefPtr.h"

namespace Tamberlo {

class IPlane;
class CFastDraw;

class IPlaneFactory {
public:
    virtual ~IPlaneFactory() = default;
    // A new plane; the caller owns it.
    virtual IPlane* CreatePlane() = 0;
};

// Makes CFastPlanes owned by one screen.
class CFastPlaneFactory : public IPlaneFactory {
public:
    explicit CFastPlaneFactory(CFastDraw* screen) : m_screen(screen) {}
    IPlane* CreatePlane() override;
    CFastDraw* GetFastDraw() const { return m_screen; }

private:
    CFastDraw* m_screen;
};

// The per-thread plane factories.
CThreadLocalRefPtr<IPlaneFactory>& GetPlaneFactoryHolder();

// A counted copy of the calling thread's factory (empty when it has none; an empty entry is
// made on first use).
DTL::CRefPtr<IPlaneFactory> GetPlaneFactory();

// Makes the calling thread's screen (which becomes its current screen), installs a factory
// bound to it as the thread's plane factory, and answers the owning screen holder.
DTL::CRefPtr<CFastDraw> CreateFastDrawForThread();

} // namespace Tamberlo
