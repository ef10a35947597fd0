/*
 * Picks a stream for a file by its lower-cased extension and returns the first whose Open
 * succeeds: the WAV stream, then for MIDI the MIDI stream alone, then each plug-in class mapped to
 * the extension, and last the compressed-data stream. The opened lambda logs the damage of a
 * stream that opens and keeps the first nonempty reason of one that does not. That reason is
 * logged when nothing opens, and a null stream is returned.
 */
#include "engine/sound/WaveStreamFactory.h"

#include "engine/base/File.h"
#include "engine/base/ObjectCreater.h"
#include "engine/base/UnusableFile.h"
#include "engine/sound/ACMStream.h"
#include "engine/sound/MidiStream.h"
#include "engine/sound/NullWaveStream.h"
#include "engine/sound/SoundFailureLog.h"

#include <mutex>

namespace Tamberlo {

namespace {

class CFileClassCreator : public IClassCreator {
public:
    void* Create() override { return static_cast<IFile*>(new CFile); }
};

} // namespace

// The registration runs once per process, however many factories are made.
CWaveStreamFactory::CWaveStreamFactory() {
    static std::once_flag once;
    std::call_once(
        once, [] { CObjectCreater::GetInstance().RegisterClass("CFile", new CFileClassCreator); });
}

DTL::CRefPtr<IWaveStream> CWaveStreamFactory::Create(const std::string& fileName) {
    const std::string full = CFile::MakeFullName(fileName);
    std::string ext = CFile::GetSuffix(full);
    CFile::ToLower(ext);
    // The reason of the first stream that knew the file's kind but could not open it (the
    // compressed-data stream, tried last, gives one for any file it cannot read).
    std::string why;
    auto opened = [&](const DTL::CRefPtr<IWaveStream>& stream) {
        const bool ok = stream->Open(full.c_str()) == 0;
        const char* failure = stream->GetFailure();
        if (ok && failure && *failure)
            CSoundFailureLog::Report(fileName, std::string("一部だけ鳴らす: ") + failure);
        else if (!ok && failure && *failure && why.empty())
            why = failure;
        return ok;
    };
    if (ext == "wav") {
        DTL::CRefPtr<IWaveStream> wave(new CWaveStream);
        // A .wav that fails to open falls through to the later streams.
        if (opened(wave)) return wave;
    }
    if (ext == "mid" || ext == "midi") {
        DTL::CRefPtr<IWaveStream> midi(new CMidiStream);
        if (opened(midi)) return midi;
        // MIDI files never reach the plug-ins or the compressed stream.
        if (!why.empty()) CSoundFailureLog::Report(fileName, why);
        return DTL::CRefPtr<IWaveStream>(new CNullWaveStream);
    }
    for (const auto& [key, className] : GetClassMap()->GetMap()) {
        std::string k = key;
        CFile::ToLower(k);
        // Keys are lowered here, so map keys of any case match.
        if (k != ext) continue;
        auto* stream =
            static_cast<IWaveStream*>(CObjectCreater::GetInstance().CreateObject(className));
        if (!stream) {
            // Its plug-in did not load: that is the reason, not the file (said once a kind).
            if (why.empty()) {
                // Keyed by the extension and class name joined with a NUL.
                ReportOnce("sound plug-in", ext + '\0' + className,
                           "CWaveStreamFactory 拡張子" + ext + "のクラス" + className +
                               "が無い(プラグインが読み込まれていない)");
                why = "拡張子" + ext + "のプラグインが読み込まれていないので鳴らせない";
            }
            continue;
        }
        DTL::CRefPtr<IWaveStream> held(stream);
        if (opened(held)) return held;
    }
    DTL::CRefPtr<IWaveStream> compressed(new CACMStream);
    if (opened(compressed)) return compressed;
    CSoundFailureLog::Report(fileName, why.empty() ? "鳴らせる形式でない" : why);
    return DTL::CRefPtr<IWaveStream>(new CNullWaveStream);
}

} // namespace Tamberlo
