// The sound that accepts every call and plays nothing: the stand-in for a sound that could
// not be made or loaded.
#pragma once

#include "engine/sound/Sound.h"

namespace Tamberlo {

class CNullSound : public ISound {
public:
    int Load(const std::string&) override { return 0; }
    int Release() override { return 0; }
    int Play() override { return 0; }
    int Pause() override { return 0; }
    int Replay() override { return 0; }
    int Stop() override { return 0; }
    bool IsPlay() override { return false; }
    int SetLoopPlay(bool loop) override {
        m_loop = loop;
        return 0;
    }
    bool IsLoopPlay() override { return m_loop; }
    int SetCurrentPos(int) override { return -1; }
    int GetCurrentPos() override { return -1; }
    int GetLength() override { return -1; }
    int SetVolume(int) override { return -1; }
    int GetVolume() override { return -10000; }
    int GetType() override { return 0; }
    std::string GetFileName() override { return {}; }

private:
    bool m_loop = false;
};

} // namespace Tamberlo
