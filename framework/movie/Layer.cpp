/*
 * Steps a clip layer through its entries. Run runs the current entry in either pass, and in the
 * update pass OnMove counts frames and advances the state. After the last entry the state becomes
 * -1 and the layer calls requestDelete on the context's container, which CMovieClip::moveTasks
 * points at the clip.
 */
#include "framework/movie/Layer.h"

#include "framework/tasks/TaskContext.h"

namespace Brim::Movie {

CLayer::~CLayer() {
    for (CLayerFrame* entry : m_entries) delete entry;
}

CLayerFrame* CLayer::GetEntry(int index) const {
    if (index < 0 || index >= GetEntryCount()) return nullptr;
    return m_entries[static_cast<std::size_t>(index)];
}

void CLayer::Run(Task::CTaskContext& context) {
    if (getState() < 0) return;
    if (getState() >= GetEntryCount()) {
        // A layer without entries ends in its first update pass.
        if (context.passFlag) {
            setState(-1);
            if (context.container) context.container->requestDelete();
        }
        return;
    }
    m_current = getState();
    if (CLayerFrame* entry = GetEntry(m_current)) entry->Run(context);
    if (context.passFlag) OnMove(context);
}

// The counter starts at 1, so an entry of duration 3 runs for three update passes (1 to 2, 2 to 3,
// then 3 advances). Duration 0 acts like 1, and a negative one holds the entry. A borrowing next
// entry takes the object that the finishing entry shows.
void CLayer::OnMove(Task::CTaskContext& context) {
    CLayerFrame* entry = GetEntry(m_current);
    const int duration = entry ? entry->getState() : 1;
    if (duration < 0) return;
    if (m_frameCounter < duration) {
        ++m_frameCounter;
        return;
    }
    const int next = getState() + 1;
    setState(next);
    m_frameCounter = 1;
    if (next < GetEntryCount()) {
        CLayerFrame* nextEntry = GetEntry(next);
        if (nextEntry && nextEntry->IsBorrowed())
            nextEntry->Borrow(entry ? entry->getShown() : nullptr);
    } else {
        setState(-1);
        if (context.container) context.container->requestDelete();
    }
}

void CLayer::OnReset(Task::CTaskContext& context) {
    for (CLayerFrame* entry : m_entries) {
        if (entry) entry->OnReset(context);
    }
    setState(0);
    m_current = 0;
    m_frameCounter = 1;
}

void CLayer::getSize(int& width, int& height) {
    width = height = 0;
    CLayerFrame* entry = GetEntry(getState() < 0 ? 0 : m_current);
    if (entry) entry->getSize(width, height);
}

} // namespace Brim::Movie
