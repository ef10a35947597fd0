#include "framework/definition/SpriteDB.h"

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
    SSpriteDef def;
    FindSpriteDef(index, def);
    return CSpriteImage(Get(def.plane), RECT{def.left, def.top, def.right, def.bottom}, def.offsetX,
                        def.offsetY);
}

void CSpriteDB::AddSprite(const SSpriteDef& def, const std::string& name) {
    m_sprites.try_emplace(m_spriteNames.Register(name), def);
}

bool CSpriteDB::FindSpriteDef(int index, SSpriteDef& def) const {
    auto it = m_sprites.find(index);
    if (it == m_sprites.end()) return false;
    def = it->second;
    return true;
}

void CSpriteDB::Clear() {
    m_sprites.clear();
    ReleaseAll();
    m_spriteNames.Clear();
}

} // namespace Brim::Movie
