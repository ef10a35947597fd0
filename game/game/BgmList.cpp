/*
 * Builds music sounds for the resource cache on demand: CreateObject turns an entry's file into a
 * sound, and GetSound loads the entry and unwraps it. A CNullSound stands in for any missing
 * entry, factory or failed load, so GetSound never returns a null pointer.
 */
#include "game/game/BgmList.h"

#include "engine/base/File.h"
#include "engine/sound/NullSound.h"
#include "engine/sound/SoundFactory.h"

namespace ArcBolt::Game {

using Tamberlo::ISound;
using Tamberlo::DTL::CRefPtr;

CBgmList::~CBgmList() {
    // Entries are released first, while the factory is still held.
    ReleaseAll();
    m_factory.Release();
}

int CBgmList::CreateObject(Tamberlo::ResourceEntryPtr& entry) {
    CRefPtr<ISound> sound;
    std::string ext = Tamberlo::CFile::GetSuffix(entry->fileName);
    Tamberlo::CFile::ToLower(ext);
    // Only the concrete sound factory offers the streaming CreateSound overload; any other factory
    // takes the plain path.
    auto* factory = dynamic_cast<Tamberlo::CSoundFactory*>(m_factory.GetPointer());
    int r = -1;
    // The suffix is compared in lower case, so ".MID" also skips streaming.
    if (factory && ext != "mid") {
        // Music streams: a wave sound in streaming mode.
        sound = factory->CreateSound(entry->fileName, true);
        r = sound->Load(entry->fileName);
    } else if (!m_factory.IsNull()) {
        sound = m_factory->CreateSound(entry->fileName);
        // This path calls no Load, so success only means a non-null, non-null-type sound.
        r = sound.IsNull() || sound->GetType() == Tamberlo::SOUND_TYPE_NULL ? -1 : 0;
    }
    // A failure still stores a CNullSound, and r keeps -1 for the cache.
    if (r != 0 || sound.IsNull()) sound = CRefPtr<ISound>(new Tamberlo::CNullSound);
    entry->object =
        CRefPtr<Tamberlo::IResourceObject>(new Tamberlo::CResourceObject<ISound>(sound));
    return r;
}

CRefPtr<ISound> CBgmList::GetSound(int id) {
    Load(id);
    Tamberlo::ResourceEntryPtr entry;
    if (FindEntry(id, entry) != 0 || entry->object.IsNull())
        return CRefPtr<ISound>(new Tamberlo::CNullSound);
    auto* held = dynamic_cast<Tamberlo::CResourceObject<ISound>*>(entry->object.GetPointer());
    if (!held || held->Get().IsNull()) return CRefPtr<ISound>(new Tamberlo::CNullSound);
    return held->Get();
}

} // namespace ArcBolt::Game
