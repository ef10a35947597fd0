/*
 * Keeps one plane factory per thread in a function-local static holder, and makes a thread's
 * screen together with a factory bound to it.
 */
#include "engine/graphics/PlaneFactory.h"

#include "engine/graphics/FastDraw.h"
#include "engine/graphics/FastPlane.h"

namespace Tamberlo {

IPlane* CFastPlaneFactory::CreatePlane() {
    return new CFastPlane(m_screen);
}

CThreadLocalRefPtr<IPlaneFactory>& GetPlaneFactoryHolder() {
    static CThreadLocalRefPtr<IPlaneFactory> holder;
    return holder;
}

DTL::CRefPtr<IPlaneFactory> GetPlaneFactory() {
    return GetPlaneFactoryHolder().Get();
}

DTL::CRefPtr<CFastDraw> CreateFastDrawForThread() {
    DTL::CRefPtr<CFastDraw> screen(new CFastDraw);
    // The factory keeps only the raw screen pointer, so the screen's lifetime rests on the
    // returned holder.
    GetPlaneFactoryHolder().Store(
        DTL::CRefPtr<IPlaneFactory>(new CFastPlaneFactory(screen.Get())));
    return screen;
}

} // namespace Tamberlo
