/*
 * Keeps number pages in an owned state switch that is seeded with a null number under key -1.
 * Reads go to the page under the state number's own state, while writes go to every page. Both
 * reach a page only through OnNumber, which accepts CNumber and CNullNumber pages and skips any
 * other kind.
 */
#include "framework/widgets/StateNumber.h"

#include "framework/widgets/Number.h"

namespace ArcBolt::GUI {

namespace {

// Calls f with the page cast to whichever of the two number types matches; a null page or a page
// of any other type leaves f uncalled, so callers keep their defaults.
template <class F> void OnNumber(Brim::Task::ITaskBase* page, F&& f) {
    if (auto* number = dynamic_cast<CNumber*>(page))
        f(*number);
    else if (auto* null = dynamic_cast<CNullNumber*>(page))
        f(*null);
}

} // namespace

CStateNumber::CStateNumber() {
    m_pages.setParent(SelfLink());
    m_pages.addPage(new CNullNumber, -1);
}

CStateNumber::~CStateNumber() {
    m_pages.clearPages();
    m_pages.setParent({});
}

void CStateNumber::Run(Brim::Task::CTaskContext& context) {
    m_pages.Run(context);
}

int CStateNumber::getNumber() const {
    int n = 0;
    OnNumber(m_pages.getPage(getState()), [&n](auto& page) { n = page.getNumber(); });
    return n;
}

bool CStateNumber::IsPlusSign() const {
    bool plus = false;
    OnNumber(m_pages.getPage(getState()), [&plus](auto& page) { plus = page.IsPlusSign(); });
    return plus;
}

void CStateNumber::setNumber(int number) {
    for (auto& [key, page] : m_pages.getPages())
        OnNumber(page, [number](auto& p) { p.setNumber(number); });
}

void CStateNumber::setPlusSign(bool flag) {
    for (auto& [key, page] : m_pages.getPages())
        OnNumber(page, [flag](auto& p) { p.setPlusSign(flag); });
}

} // namespace ArcBolt::GUI
