#include "engine/sound/SoundCache.h"

#include "engine/sound/NullSound.h"

namespace Tamberlo {

namespace {

SSoundEntry* SoundEntryOf(const ResourceEntryPtr& entry) {
    if (entry.IsNull()) return nullptr;
    return dynamic_cast<SSoundEntry*>(entry->object.GetPointer());
}

} // namespace

CSoundCache::~CSoundCache() {
    m_factory.Release();
    ReleaseAll();
}

void CSoundCache::PrepareEntry(ResourceEntryPtr& entry, int id) {
    auto* sound = new SSoundEntry;
    sound->fileName = entry->fileName;
    sound->id = id;
    entry->object = DTL::CRefPtr<IResourceObject>(sound);
}

int CSoundCache::CreateObject(ResourceEntryPtr& entry) {
    SSoundEntry* s = SoundEntryOf(entry);
    if (!s) {
        // An entry set from outside: give it a sound entry of its own first.
        PrepareEntry(entry, 0);
        s = SoundEntryOf(entry);
    }
    if (m_factory.IsNull()) {
        s->sound = DTL::CRefPtr<ISound>(new CNullSound);
        return -1;
    }
    s->sound = m_factory->CreateSound(s->fileName);
    if (s->sound.IsNull()) {
        s->sound = DTL::CRefPtr<ISound>(new CNullSound);
        return -1;
    }
    // The factory hands out loaded sounds: a sound that already holds this file answers as
    // its second load would, without decoding the file again.
    if (s->sound->GetType() != SOUND_TYPE_NULL && !s->fileName.empty() &&
        s->sound->GetFileName() == s->fileName)
        return 0;
    int r = s->sound->Load(s->fileName);
    if (r != 0) s->sound = DTL::CRefPtr<ISound>(new CNullSound);
    return r;
}

SSoundEntry* CSoundCache::FindSoundEntry(int id) {
    ResourceEntryPtr entry;
    if (FindEntry(id, entry) != 0) return nullptr;
    return SoundEntryOf(entry);
}

void CSoundCache::ForgetUnusable() {
    ForgetFailures([](const SResourceEntry& entry) {
        const SSoundEntry* s = dynamic_cast<const SSoundEntry*>(entry.object.GetPointer());
        // A sound that holds no file plays nothing (the factory's null sound, or a wave sound
        // whose file no stream opened).
        return s && !s->sound.IsNull() &&
               (s->sound->GetType() == SOUND_TYPE_NULL || s->sound->GetFileName().empty());
    });
}

DTL::CRefPtr<ISound> CSoundCache::Get(int id) {
    Load(id);
    ResourceEntryPtr entry;
    if (FindEntry(id, entry) != 0) return DTL::CRefPtr<ISound>(new CNullSound);
    SSoundEntry* s = SoundEntryOf(entry);
    if (!s || s->sound.IsNull()) return DTL::CRefPtr<ISound>(new CNullSound);
    return s->sound;
}

void CSoundCache::Request(int id, bool loop, bool ifStopped) {
    if (m_suspended) return;
    ResourceEntryPtr entry;
    if (FindEntry(id, entry) != 0) return;
    SSoundEntry* s = SoundEntryOf(entry);
    if (!s) return;
    DTL::CRefPtr<ISound> sound = Get(id);
    if (s->startCounter == 0 && !(ifStopped && sound->IsPlay())) {
        s->startCounter = m_startDelay;
        m_counting.insert(id);
    }
    sound->SetLoopPlay(loop);
}

void CSoundCache::Play(int id) {
    Request(id, false, false);
}

void CSoundCache::PlayIfStopped(int id) {
    Request(id, false, true);
}

void CSoundCache::PlayLoop(int id) {
    Request(id, true, false);
}

void CSoundCache::PlayLoopIfStopped(int id) {
    Request(id, true, true);
}

void CSoundCache::Stop(int id) {
    if (!IsLoaded(id)) return;
    Get(id)->Stop();
}

bool CSoundCache::IsPlay(int id) {
    if (!IsLoaded(id)) return false;
    return Get(id)->IsPlay();
}

void CSoundCache::OnFrame() {
    if (m_suspended) return;
    if (m_stopAll) {
        ForEachEntry([](int, ResourceEntryPtr& entry) {
            SSoundEntry* s = SoundEntryOf(entry);
            if (!s) return;
            if (!s->sound.IsNull() && s->sound->IsPlay()) {
                s->sound->Stop();
                s->startCounter = 0;
            }
        });
        m_stopAll = false;
        return;
    }
    // A copy of the few counting ids: making a sound may evict entries from the map.
    const std::vector<int> counting(m_counting.begin(), m_counting.end());
    for (int id : counting) {
        ResourceEntryPtr entry;
        SSoundEntry* s = FindEntry(id, entry) == 0 ? SoundEntryOf(entry) : nullptr;
        if (!s || s->startCounter <= 0) {
            m_counting.erase(id);
            continue;
        }
        if (s->startCounter == m_startDelay) Get(id)->Play();
        if (--s->startCounter == 0) m_counting.erase(id);
    }
}

} // namespace Tamberlo
