/*
 * Parses the frame list once at construction and counts draw passes in OnFrameDrawn, saving a
 * bitmap when the pass number is in the list.
 */
#include "game/game/FrameShots.h"

#include "engine/base/DebugLog.h"
#include "engine/graphics/Plane.h"
#include "platform/DebugOutput.h"

#include <cstdio>
#include <cstdlib>

namespace ArcBolt::Game {

namespace {

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    // An unset variable reads as empty, which keeps the shots inactive.
    return v ? v : "";
}

} // namespace

CFrameShots::CFrameShots() : CFrameShots(Env("ARCBOLT_SHOT_FRAMES"), Env("ARCBOLT_SHOT_DIR")) {}

CFrameShots::CFrameShots(std::string frames, std::string folder) : m_folder(std::move(folder)) {
    for (std::size_t at = 0; at < frames.size();) {
        // Commas and spaces both split the list, so "90, 300" gives "90", an empty item, then
        // "300"; empty items are skipped without a message.
        const std::size_t end = frames.find_first_of(", ", at);
        const std::string item = frames.substr(at, end == std::string::npos ? end : end - at);
        char* rest = nullptr;
        const long n = std::strtol(item.c_str(), &rest, 10);
        // The whole item must parse: "90x" leaves rest at "x" and is reported, and so is a
        // negative value or one of 2^30 or more.
        if (!item.empty() && *rest == '\0' && n >= 0 && n < (1L << 30))
            m_frames.insert(static_cast<int>(n));
        else if (!item.empty())
            Tamberlo::CDebugLog::Print("ARCBOLT_SHOT_FRAMES: \"%s\" is no frame number",
                                       item.c_str());
        if (end == std::string::npos) break;
        at = end + 1;
    }
}

std::string CFrameShots::FileName(const std::string& folder, int frame) {
    return folder + "/frame" + std::to_string(frame) + ".bmp";
}

void CFrameShots::OnFrameDrawn(Tamberlo::IPlane& frame) {
    // The counter advances on every drawn frame, active or not, so numbering starts at the first
    // draw.
    const int n = m_count++;
    if (!IsActive() || !m_frames.count(n)) return;
    const std::string name = FileName(m_folder, n);
    // A nonzero result from SaveBitmap counts as failure; the run carries on.
    if (frame.SaveBitmap(name) != 0)
        Tamberlo::CDebugLog::Print("frame %d could not be saved as %s", n,
                                   Platform::AsIs(name).c_str());
}

} // namespace ArcBolt::Game
