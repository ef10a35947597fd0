// The store of interface definitions: top-level records by name, and the symbol DB their
// symbols come from. Builds live widgets from the records on demand.
#pragma once

#include "framework/definition/IncludeStack.h"
#include "framework/interface/WidgetDef.h"
#include "framework/movie/SymbolDB.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Brim::Task {
class ITaskBase;
}

namespace ArcBolt::GUI {

class CGauge;
class CMenu;
class CPanelBase;
class CRemain;
class CText;
class CGraphic;

class CInterfaceDB {
public:
    CInterfaceDB();
    CInterfaceDB(const CInterfaceDB&) = delete;
    CInterfaceDB& operator=(const CInterfaceDB&) = delete;
    virtual ~CInterfaceDB();

    // Reads one interface file (includes and symbol files at once). Answers an ELoadResult:
    // 0 read, 1 unreadable, 2 syntax error (what was registered before it stays), 3 the file
    // is being read already, 4 nested too deep.
    int Load(const std::string& path);
    // Load for the file the game's config index names for id. An id without a path (the
    // index cut, missing or unreadable) is named by its id, and nothing is read (1).
    int LoadConfigFile(const std::string& id);
    int ReadInterfaceText(const Brim::Movie::CDefinitionText& text);

    // Takes the record (leaving the holder empty) unless the name is registered already;
    // false then, with the record still in the holder.
    bool Register(const std::string& name, std::unique_ptr<SWidgetDef>& record);
    const SWidgetDef* Find(const std::string& name) const;

    // Definitions built inside one another (a panel holding a panel ...) nest at most this
    // deep; a deeper one is reported once per build and left out, what lies above it is built.
    static constexpr std::size_t kMaxBuildDepth = 256;
    // A build (Create or CreateChild with what it builds inside, clips included) makes at most
    // Brim::Movie::CBuildBudget::kMaxObjects objects; the rest is left out, reported once.

    // A new widget of the name's definition, owned by the caller; null for an unknown name, a
    // menu element, a definition that refers back to itself or lies too deep, or a kind
    // without a builder.
    virtual Brim::Task::ITaskBase* Create(const std::string& name);
    // A new widget of a child record; null when it builds nothing.
    virtual Brim::Task::ITaskBase* CreateChild(const SPlacedDef& record);

    // Deletes every record, then empties the symbol DB.
    void Clear();

    Brim::Movie::CSymbolDB& GetSymbolDB() { return *m_symbols; }
    const std::map<std::string, std::unique_ptr<SWidgetDef>>& GetDefinitions() const {
        return m_definitions;
    }

protected:
    virtual CGauge* CreateGauge(const SGaugeDef& def);
    virtual CPanelBase* CreatePanel(const SContainerDef& def);
    virtual CRemain* CreateRemain(const SRemainDef& def);
    virtual CText* CreateText(const STextDef& def);
    virtual CGraphic* CreateGraphic(const SGraphicDef& def);
    virtual CMenu* CreateMenu(const SContainerDef& def);

private:
    Brim::Task::ITaskBase* CreateTextChild(const STextChildDef& def);
    Brim::Task::ITaskBase* CreateNumberChild(const SNumberChildDef& def);
    // Takes one object of the build for record; false (reported once per build) when the
    // build has made all it may.
    bool TakeObject(const SWidgetDef& record);

    std::map<std::string, std::unique_ptr<SWidgetDef>> m_definitions;
    std::unique_ptr<Brim::Movie::CSymbolDB> m_symbols;
    Brim::Movie::CIncludeStack m_reading;
    // The definitions being built, outermost first: a reference back to one is refused.
    std::vector<const SWidgetDef*> m_building;
    // The build that has reported a definition too deep.
    std::uint64_t m_tooDeepBuild = 0;
};

} // namespace ArcBolt::GUI
