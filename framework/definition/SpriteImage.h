// A drawable sprite: a shared plane, the source rectangle on it (right and bottom exclusive)
// and the offset of the point a display object puts at its position.
#pragma once

#include "engine/graphics/Plane.h"
#include "platform/WinTypes.h"

namespace Brim::Movie {

class CSpriteImage {
public:
    CSpriteImage() = default;
    CSpriteImage(const Tamberlo::CPlane& plane, const RECT& rect, int offsetX, int offsetY)
        : m_plane(plane), m_rect(rect), m_offsetX(offsetX), m_offsetY(offsetY) {}
    virtual ~CSpriteImage() = default;

    Tamberlo::CPlane& GetPlane() { return m_plane; }
    const Tamberlo::CPlane& GetPlane() const { return m_plane; }
    const RECT& GetRect() const { return m_rect; }
    int GetOffsetX() const { return m_offsetX; }
    int GetOffsetY() const { return m_offsetY; }

private:
    Tamberlo::CPlane m_plane{static_cast<Tamberlo::IPlane*>(nullptr)};
    RECT m_rect{0, 0, 0, 0};
    int m_offsetX = 0;
    int m_offsetY = 0;
};

} // namespace Brim::Movie
