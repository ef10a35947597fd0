// The stream factory: opens a sound file with the stream its extension calls for. WAV files go
// to CWaveStream, MIDI files to CMidiStream; extensions in the class map go to plug-in stream
// classes made by name through the class registry; a file neither opens goes to CACMStream
// (compressed WAVE, MPEG audio), and a file nothing opens gets a CNullWaveStream. A file
// nothing opens, or that opens with damage it plays around, is named in the failure log
// (CSoundFailureLog) with the stream's reason.
#pragma once

#include "engine/base/RefPtr.h"
#include "engine/base/StringMap.h"
#include "engine/sound/WaveStream.h"

#include <string>

namespace Tamberlo {

class IWaveStreamFactory {
public:
    IWaveStreamFactory() : m_classMap(new CStringMap) {}
    virtual ~IWaveStreamFactory() = default;
    // Never empty.
    virtual DTL::CRefPtr<IWaveStream> Create(const std::string& fileName) = 0;
    // Extension (lower case) → stream class name.
    DTL::CRefPtr<CStringMap> GetClassMap() { return m_classMap; }

private:
    DTL::CRefPtr<CStringMap> m_classMap;
};

class CWaveStreamFactory : public IWaveStreamFactory {
public:
    // Also offers the engine's file layer to stream plug-ins (class "CFile", made as IFile).
    CWaveStreamFactory();
    DTL::CRefPtr<IWaveStream> Create(const std::string& fileName) override;
};

} // namespace Tamberlo
