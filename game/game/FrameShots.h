// Saves chosen frames of the game as bitmaps, for picture checks of whole runs.
// ARCBOLT_SHOT_FRAMES lists draw passes counted from 0 ("90,300"; commas or spaces) and
// ARCBOLT_SHOT_DIR names the folder; each listed frame becomes "<dir>/frame<N>.bmp" right
// after it is drawn. Without both variables nothing is saved.
#pragma once

#include <set>
#include <string>

namespace Tamberlo {
class IPlane;
}

namespace ArcBolt::Game {

class CFrameShots {
public:
    // Reads the two environment variables.
    CFrameShots();
    CFrameShots(std::string frames, std::string folder);

    bool IsActive() const { return !m_frames.empty() && !m_folder.empty(); }
    // Counts one drawn frame and saves it when listed. Failures go to the failure sink.
    void OnFrameDrawn(Tamberlo::IPlane& frame);
    static std::string FileName(const std::string& folder, int frame);

private:
    std::set<int> m_frames;
    std::string m_folder;
    int m_count = 0;
};

} // namespace ArcBolt::Game
