// Listeners the screen notifies while it presents a frame.
#pragma once

#include "engine/graphics/FastPlane.h"

#include <vector>

namespace Tamberlo {

class IDrawListener {
public:
    virtual ~IDrawListener() = default;
    virtual void OnDraw(HDC dc) = 0;
    virtual void OnDraw(CFastPlane* plane) = 0;
    bool IsEnabled() const { return m_enabled; }
    void SetEnabled(bool on) { m_enabled = on; }

private:
    bool m_enabled = true;
};

// Listeners in order, not owned.
class CDrawListenerList {
public:
    void Add(IDrawListener* listener) { m_listeners.push_back(listener); }
    // Removes every occurrence.
    void Remove(IDrawListener* listener);
    void Clear() { m_listeners.clear(); }
    bool IsEmpty() const { return m_listeners.empty(); }
    int GetCount() const { return static_cast<int>(m_listeners.size()); }
    // Calls the enabled listeners in order.
    void Notify(CFastPlane* plane);
    void Notify(HDC dc);

private:
    std::vector<IDrawListener*> m_listeners;
};

} // namespace Tamberlo
