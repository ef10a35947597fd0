#include "engine/sound/WaveStreamFactory.h"

#include "engine/base/File.h"
#include "engine/base/ObjectCreater.h"
#include "engine/sound/NullWaveStream.h"

#include <mutex>

namespace Tamberlo {

namespace {

class CFileClassCreator : public IClassCreator {
public:
    void* Create() override { return static_cast<IFile*>(new CFile); }
};

} // namespace

CWaveStreamFactory::CWaveStreamFactory() {
    static std::once_flag once;
    std::call_once(once, [] {
        CObjectCreater::GetInstance().RegisterClass("CFile", new CFileClassCreator);
    });
}

DTL::CRefPtr<IWaveStream> CWaveStreamFactory::Create(const std::string& fileName) {
    const std::string full = CFile::MakeFullName(fileName);
    std::string ext = CFile::GetSuffix(full);
    CFile::ToLower(ext);
    if (ext == "wav") {
        DTL::CRefPtr<IWaveStream> wave(new CWaveStream);
        if (wave->Open(full.c_str()) == 0) return wave;
    }
    for (const auto& [key, className] : GetClassMap()->GetMap()) {
        std::string k = key;
        CFile::ToLower(k);
        if (k != ext) continue;
        auto* stream = static_cast<IWaveStream*>(CObjectCreater::GetInstance().CreateObject(className));
        if (!stream) continue;
        DTL::CRefPtr<IWaveStream> held(stream);
        if (stream->Open(full.c_str()) == 0) return held;
    }
    return DTL::CRefPtr<IWaveStream>(new CNullWaveStream);
}

} // namespace Tamberlo
