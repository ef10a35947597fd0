// The stream of a file no stream can open: no format, nothing to read.
#pragma once

#include "engine/sound/WaveStream.h"

namespace Tamberlo {

class CNullWaveStream : public IWaveStream {
public:
    int Open(const char*) override { return -1; }
    int Close() override { return -1; }
    int GetLength() override { return -1; }
    int SetCurrentPos(int) override { return -1; }
    int GetCurrentPos() override { return -1; }
    DWORD Read(void*, DWORD) override { return 0; }
    const WAVEFORMATEX* GetFormat() override { return nullptr; }
};

} // namespace Tamberlo
