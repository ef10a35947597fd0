// The movie library: symbol definitions read from symbol files, with the sprite and plane
// definitions they use, and the factory that turns a definition into a display object.
#pragma once

#include "framework/definition/IncludeStack.h"
#include "framework/definition/NameMap.h"
#include "framework/definition/SpriteDB.h"
#include "framework/movie/BuildBudget.h"
#include "framework/movie/SymbolDef.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Brim::Task {
class ITaskBase;
}
namespace ArcBolt::GUI {
class CGraphic;
class CNumber;
} // namespace ArcBolt::GUI

namespace Brim::Movie {

class CDefinitionText;
class CMovieClip;
class CSymbolInstance;
class CTween;

class CSymbolDB {
public:
    CSymbolDB();
    CSymbolDB(const CSymbolDB&) = delete;
    CSymbolDB& operator=(const CSymbolDB&) = delete;
    virtual ~CSymbolDB();

    // The object of a symbol number: null when the number is unknown, when expectedKind is 0
    // or more and differs from the definition's kind, or when the clip would contain itself.
    virtual Task::ITaskBase* CreateSymbol(int number, int expectedKind);
    virtual Task::ITaskBase* CreateSymbolByName(const std::string& name);
    // What a command keyframe shows; the object that shows nothing for unknown kinds.
    virtual Task::ITaskBase* CreateCommand(int kind, const SKeyFrameDef& def);
    virtual CMovieClip* CreateMovieClip(const SMovieClipDef& def, int number);
    virtual ArcBolt::GUI::CGraphic* CreateSprite(const SSpriteListDef& def);
    virtual ArcBolt::GUI::CNumber* CreateNumber(const SSpriteListDef& def);
    virtual CSymbolInstance* CreateSymbolInstance(bool born);
    virtual CTween* CreateTween(int motionKind, bool born);

    // Points a widget at a symbol, then moves it to x and y where they are non-zero. False
    // (nothing changed) when the number has no definition of the right kind.
    bool SetSymbolSprite(int number, ArcBolt::GUI::CGraphic& graphic, int x, int y);
    bool SetSymbolGlyphs(int number, ArcBolt::GUI::CNumber& widget, int x, int y);

    // Reads a symbol file without prefix.
    int Load(const std::string& file) { return LoadSymbolDef(file, std::string()); }
    // Reads a symbol file, registering its graphics and clips under prefix + name. Answers an
    // ELoadResult; an include cycle or too deep a nesting reads nothing.
    int LoadSymbolDef(const std::string& file, const std::string& prefix);
    int ReadSymbolDefText(const CDefinitionText& text, const std::string& prefix);
    // Registers a definition under the next number; a name already registered keeps its
    // definition and record is deleted (false).
    bool AddSymbol(const std::string& name, SSymbolDef* record);
    int GetSymbolIndex(const std::string& name) const { return m_names.Find(name); }
    // The definition of a number, or null.
    const SSymbolDef* FindSymbol(int number) const;
    void Clear();

    // A symbol name that a clip entry or an interface widget named before any symbol of that
    // name was registered (its number is -1), with the name's "file:line:column".
    struct SUnresolvedName {
        std::string name;
        std::string where;
    };
    // Off at first: while on, the readers add the names they could not resolve.
    void SetKeepUnresolved(bool keep) { m_keepUnresolved = keep; }
    bool IsKeepingUnresolved() const { return m_keepUnresolved; }
    void AddUnresolved(const std::string& name, const std::string& where);
    const std::vector<SUnresolvedName>& GetUnresolved() const { return m_unresolved; }

    CSpriteDB& GetSpriteDB() { return m_sprites; }
    // The objects one build makes, shared with the builders that call this one (an interface
    // build counts the clips it places).
    CBuildBudget& GetBuildBudget() { return m_budget; }
    const CNameMap& GetNames() const { return m_names; }

private:
    void SetUpEntry(CSymbolInstance& entry, const SKeyFrameDef& def);
    void SetUpTween(CTween& tween, const STweenDef& def);
    Task::ITaskBase* CreateShown(std::int32_t number);
    // Takes one object of the build for def; false (reported once per build) when the build
    // has made all it may.
    bool TakeObject(const SSymbolDef& def);

    std::map<int, std::unique_ptr<SSymbolDef>> m_defs;
    CNameMap m_names;
    CSpriteDB m_sprites;
    CIncludeStack m_reading;
    bool m_keepUnresolved = false;
    std::vector<SUnresolvedName> m_unresolved;
    // The clips being built, to refuse one that contains itself.
    std::vector<const SMovieClipDef*> m_building;
    CBuildBudget m_budget;
    // The build that has reported a clip too deep.
    std::uint64_t m_tooDeepBuild = 0;
};

} // namespace Brim::Movie
