// One layer of a movie clip: its entries run one after another, each for its duration.
#pragma once

#include "framework/movie/LayerFrame.h"

#include <vector>

namespace Brim::Movie {

// The task state is the index of the entry to run next, -1 once the layer has ended. The
// parent link is the clip, which the layer asks to count its end (requestDelete on the
// container being run).
class CLayer : public Task::ITaskBase {
public:
    CLayer() = default;
    // Deletes the entries.
    ~CLayer() override;

    void Run(Task::CTaskContext& context) override;
    // Counts frames in the current entry and moves on when its duration is spent.
    void OnMove(Task::CTaskContext& context) override;
    void OnReset(Task::CTaskContext& context) override;
    void getSize(int& width, int& height) override;

    // Appends an entry (owned).
    void AddEntry(CLayerFrame* entry) { m_entries.push_back(entry); }
    int GetEntryCount() const { return static_cast<int>(m_entries.size()); }
    CLayerFrame* GetEntry(int index) const;
    int GetFrameCounter() const { return m_frameCounter; }
    int GetCurrentIndex() const { return m_current; }

private:
    std::vector<CLayerFrame*> m_entries;
    int m_frameCounter = 1;
    int m_current = 0;
};

} // namespace Brim::Movie
