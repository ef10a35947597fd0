/*
 * Holds a fade task as a member and links it into this list as child 0 when needed. Each fade call
 * restarts the task's counter first and then attaches the task, and attaching skips a task that is
 * already linked. The destructor unlinks the task before the member itself is destroyed.
 */
#include "framework/fade/ScreenFade.h"

#include "engine/graphics/FastPlane.h"

namespace Brim::Movie {

CScreenFade::CScreenFade() = default;

CScreenFade::CScreenFade(const Tamberlo::DTL::CRefPtr<Tamberlo::IPlane>& plane) : m_fade(plane) {}

CScreenFade::~CScreenFade() {
    clear(false);
}

void CScreenFade::SetColor(std::uint32_t color) {
    const auto& plane = m_fade.GetPlane();
    if (plane.IsNull()) return;
    // Filling the plane recolours the whole fade at once, including one already showing.
    plane->SetFillColor(color);
    plane->Clear(nullptr);
}

void CScreenFade::Attach() {
    if (!findTask(0)) Task::AddTask(this, &m_fade, 0, true);
}

void CScreenFade::FadeOut(int n) {
    m_fade.FadeOut(n);
    Attach();
}

void CScreenFade::FadeIn(int n) {
    m_fade.FadeIn(n);
    Attach();
}

} // namespace Brim::Movie
