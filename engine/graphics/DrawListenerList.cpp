#include "engine/graphics/DrawListenerList.h"

#include <algorithm>

namespace Tamberlo {

void CDrawListenerList::Remove(IDrawListener* listener) {
    m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), listener),
                      m_listeners.end());
}

void CDrawListenerList::Notify(CFastPlane* plane) {
    // Index loop: a listener may add to the list while it is notified.
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i]->IsEnabled()) m_listeners[i]->OnDraw(plane);
}

void CDrawListenerList::Notify(HDC dc) {
    for (std::size_t i = 0; i < m_listeners.size(); ++i)
        if (m_listeners[i]->IsEnabled()) m_listeners[i]->OnDraw(dc);
}

} // namespace Tamberlo
