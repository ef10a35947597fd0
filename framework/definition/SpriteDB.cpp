/*
 * Holds sprite definitions on top of the plane store and makes sprite images from them.
 * LoadSpriteDef reads a file through the include stack; its grammar calls AddSprite, which numbers
 * the name and keeps its first record. MakeSprite looks up the record and gets its plane from the
 * cache. The first time the picture is loaded, it checks the rectangle against the picture's size
 * once and reports an overrun with the file and place recorded at reading.
 */
#include "framework/definition/SpriteDB.h"

#include "engine/base/UnusableFile.h"
#include "engine/graphics/NullPlane.h"
#include "framework/definition/SpriteDefGrammar.h"

namespace Brim::Movie {

CSpriteDB::~CSpriteDB() = default;

int CSpriteDB::LoadSpriteDef(const std::string& file, const std::string& prefix) {
    return m_reading.Read(
        file, [&](const CDefinitionText& text) { return ReadSpriteDefText(text, prefix); });
}

int CSpriteDB::ReadSpriteDefText(const CDefinitionText& text, const std::string& prefix) {
    CDefinitionReader reader(text);
    return reader.Run(CSpriteDefGrammar(*this, reader, prefix)) ? kLoadRead : kLoadSyntaxError;
}

void CSpriteDB::GetSprite(CSpriteImage& sprite, int index) {
    sprite = MakeSprite(index);
}

CSpriteImage CSpriteDB::MakeSprite(int index) {
    auto it = m_sprites.find(index);
    // A missing index uses a default definition: plane -1 and an all-zero rectangle and offset.
    const SSpriteDef def = it == m_sprites.end() ? SSpriteDef() : it->second.def;
    Tamberlo::CPlane plane = Get(def.plane);
    // Only a stored record not yet checked is held against its picture.
    if (it != m_sprites.end() && !it->second.checked) CheckRect(it->second, plane);
    return CSpriteImage(plane, RECT{def.left, def.top, def.right, def.bottom}, def.offsetX,
                        def.offsetY);
}

void CSpriteDB::CheckRect(SSpriteRecord& record, Tamberlo::CPlane& plane) {
    // A picture that did not load was named already; the check waits for one that does.
    if (dynamic_cast<Tamberlo::CNullPlane*>(plane.Get())) return;
    record.checked = true;
    LONG width = 0, height = 0;
    // checked is already set, so a picture whose size cannot be read is not asked again.
    if (plane->GetSize(width, height) != 0) return;
    const SSpriteDef& d = record.def;
    // right and bottom may equal the size: on a 64 x 32 picture, (0, 0)-(64, 32) passes and (0,
    // 0)-(65, 32) is reported.
    if (d.left >= 0 && d.top >= 0 && d.right <= width && d.bottom <= height) return;
    Tamberlo::ResourceEntryPtr entry;
    // The file name stays empty when the plane has no entry.
    const std::string file = FindEntry(d.plane, entry) == 0 ? entry->fileName : std::string();
    const std::string text =
        (record.file.empty() ? std::string() : record.file + ":" + record.where + ": ") +
        "sprite \"" + record.name + "\": its rectangle (" + std::to_string(d.left) + ", " +
        std::to_string(d.top) + ")-(" + std::to_string(d.right) + ", " + std::to_string(d.bottom) +
        ") reaches outside \"" + file + "\", a picture of " + std::to_string(width) + " x " +
        std::to_string(height);
    Tamberlo::ReportOnceForFile("definition", record.file, text, text);
}

void CSpriteDB::AddSprite(const SSpriteDef& def, const std::string& name, const std::string& file,
                          const std::string& where) {
    // Register gives an existing name its old index and try_emplace then keeps the first record,
    // so a later definition is dropped.
    m_sprites.try_emplace(m_spriteNames.Register(name), SSpriteRecord{def, name, file, where});
}

bool CSpriteDB::FindSpriteDef(int index, SSpriteDef& def) const {
    auto it = m_sprites.find(index);
    if (it == m_sprites.end()) return false;
    def = it->second.def;
    return true;
}

void CSpriteDB::Clear() {
    m_sprites.clear();
    // ReleaseAll also forgets the plane names and sets the planedef reload flag.
    ReleaseAll();
    m_spriteNames.Clear();
}

} // namespace Brim::Movie
