// The store of sprite definitions, read from "spritedef" files on top of the plane store
// whose planes the sprites cut their rectangles from.
#pragma once

#include "framework/definition/PlaneDB.h"
#include "framework/definition/SpriteImage.h"

#include <cstdint>
#include <map>
#include <string>

namespace Brim::Movie {

struct SSpriteDef {
    std::int32_t plane = -1; // plane index, -1 for none
    std::int32_t left = 0, top = 0, right = 0, bottom = 0;
    std::int32_t offsetX = 0, offsetY = 0;
};

class CSpriteDB : public CPlaneDB {
public:
    CSpriteDB() = default;
    ~CSpriteDB() override;

    // Reads one spritedef file under a name prefix, every time it is asked. Answers an
    // ELoadResult as CPlaneDB::LoadPlaneDef does.
    int LoadSpriteDef(const std::string& file, const std::string& prefix);
    // Parses a text already read.
    int ReadSpriteDefText(const CDefinitionText& text, const std::string& prefix);

    // The index of a name exactly as registered (prefix included), -1 when absent.
    int GetSpriteIndex(const std::string& name) const { return m_spriteNames.Find(name); }
    // Fills sprite from the index's definition: its plane (image loaded on first use, a null
    // plane for none), rectangle and offset; an index without definition gives a null plane
    // and an empty rectangle.
    void GetSprite(CSpriteImage& sprite, int index);
    CSpriteImage MakeSprite(int index);
    // Registers a name; a name registered before keeps its index and first definition. The
    // first sprite image made of it on a loaded picture holds its rectangle against the
    // picture: one reaching outside is reported once, at where ("line:column" of its
    // rectangle) in file.
    void AddSprite(const SSpriteDef& def, const std::string& name, const std::string& file = "",
                   const std::string& where = "");
    // False when the index has no definition.
    bool FindSpriteDef(int index, SSpriteDef& def) const;
    // Empties the store, planes included.
    void Clear();

    const CNameMap& GetSpriteNames() const { return m_spriteNames; }

private:
    struct SSpriteRecord {
        SSpriteDef def;
        std::string name, file, where;
        bool checked = false; // its rectangle was held against its picture
    };
    void CheckRect(SSpriteRecord& record, Tamberlo::CPlane& plane);

    std::map<int, SSpriteRecord> m_sprites;
    CNameMap m_spriteNames;
    CIncludeStack m_reading;
};

} // namespace Brim::Movie
