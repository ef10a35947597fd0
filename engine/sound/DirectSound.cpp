/*
 * Builds the software mixer and, outside pull mode, opens the device on it. If that fails, the
 * mixer is dropped and the status stays STATUS_CREATE_FAILED, so SetCooperativeLevel refuses every
 * level. IsDirectSoundAvailable answers the same question without keeping a mixer.
 */
#include "engine/sound/DirectSound.h"

#include "engine/base/DebugLog.h"
#include "engine/base/UnusableFile.h"
#include "platform/DebugOutput.h"

namespace Tamberlo {

CDirectSound::CDirectSound() : m_mixer(std::make_shared<Platform::CAudioMixer>()) {
    // In pull mode no device is opened, so the mixer survives even where OpenDevice would fail.
    if (!Platform::CAudioMixer::IsPullMode() && !m_mixer->OpenDevice()) {
        m_mixer.reset();
        m_status = STATUS_CREATE_FAILED;
        CDebugLog::Print("CDirectSound::CDirectSound() objectの作成に失敗");
        return;
    }
    SetCooperativeLevel(1);
}

CDirectSound::~CDirectSound() {
    // Only a ready device is put back to level 1 before the mixer closes.
    if (m_status == STATUS_READY) SetCooperativeLevel(1);
    if (m_mixer) m_mixer->CloseDevice();
}

int CDirectSound::SetCooperativeLevel(int level) {
    if (m_status != STATUS_READY) {
        CDebugLog::Print("CDirectSound::SetCooperativeLevel(%d) DirectSoundの初期化に失敗している",
                         level);
        return 1;
    }
    // Any level other than 1 or 2 is refused, and the stored level keeps its old value.
    if (level != 1 && level != 2) {
        CDebugLog::Print("CDirectSound::SetCooperativeLevel(%d) SetCooperativeLevelの失敗", level);
        return 2;
    }
    m_level = level;
    return 0;
}

bool IsDirectSoundAvailable() {
    if (Platform::CAudioMixer::IsPullMode()) return true;
    std::string why;
    if (Platform::CAudioMixer::IsDeviceAvailable(&why)) return true;
    // Every sound asks; the player hears once why there is none.
    ReportOnce("sound device", "none",
               "サウンドデバイスを開けないため音を出さずに続けます: " + Platform::AsIs(why));
    return false;
}

} // namespace Tamberlo
