// defdump [DATA_DIR]: prints what the definition readers make of a data tree (default: the
// current directory): the ids of "data1/config.xml", then every other .xml file below the
// tree read by the reader of its dialect (planedef, spritedef, symbol, interface), with plane
// indexes and image files, sprite indexes and records, symbol numbers and what each symbol
// holds, interface definitions with their children and the widget tree each one builds.
// Problems go to stderr as "file:line:column: ...", among them clip entries and interface
// widgets naming a symbol that no file defines or that their file defines only further down,
// sprites naming a plane and graphics or numbers naming a sprite that no definition has, and
// sprite rectangles reaching outside their pictures, and clip sound commands naming an effect
// or music that the tree's name lists ("SE_ID", "BGM_ID") do not name; a sound list the index
// names ("BGM", "BGM_ID", "SE", "SE_ID") that cannot be read is named as the game names it.
// Exit status: 0 clean, 1 when something was reported, 2 usage.
#include "engine/base/DebugLog.h"
#include "engine/base/File.h"
#include "engine/base/ListFile.h"
#include "engine/graphics/FastDraw.h"
#include "engine/graphics/PlaneFactory.h"
#include "framework/definition/ConfigTable.h"
#include "framework/definition/DefinitionParser.h"
#include "framework/definition/DefinitionText.h"
#include "framework/definition/SpriteDB.h"
#include "framework/interface/InterfaceDB.h"
#include "framework/movie/SymbolDB.h"
#include "framework/widgets/Gauge.h"
#include "framework/widgets/Graphic.h"
#include "framework/widgets/Menu.h"
#include "framework/widgets/Number.h"
#include "framework/widgets/Panel.h"
#include "framework/widgets/PopupPanel.h"
#include "framework/widgets/Remain.h"
#include "framework/widgets/StateNumber.h"
#include "framework/widgets/Text.h"
#include "game/game/SoundControl.h"
#include "platform/DebugOutput.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Brim::Movie;
namespace fs = std::filesystem;

namespace {

const char* const kConfig = "data1/config.xml";
// The ids of the sound lists: read by the list reader, which reads no file saved as UTF-16.
const char* const kSoundLists[] = {"BGM", "BGM_ID", "SE", "SE_ID"};

// Writes failure messages to stderr and counts them.
class CCountingSink : public Tamberlo::ILogSink {
public:
    void Printf(const char* format, ...) override __attribute__((format(printf, 2, 3))) {
        char text[2048];
        va_list args;
        va_start(args, format);
        std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        OutputDebugStringA(text);
        ++m_count;
    }
    // Notes of the picture loaders are no problems.
    void Trace(const char*) override {}
    int GetCount() const { return m_count; }

private:
    int m_count = 0;
};

void Print(const std::string& text) {
    std::fputs(ConvertCp932ToUtf8(text).c_str(), stdout);
    std::fputc('\n', stdout);
}

enum class EDialect { kUnknown, kConfig, kPlaneDef, kSpriteDef, kSymbol, kInterface };

// The dialect of a file by the first root element that stands in it.
EDialect Sniff(const std::string& text) {
    const std::pair<const char*, EDialect> roots[] = {{"<config>", EDialect::kConfig},
                                                      {"<planedef>", EDialect::kPlaneDef},
                                                      {"<spritedef>", EDialect::kSpriteDef},
                                                      {"<symbol>", EDialect::kSymbol},
                                                      {"<interface>", EDialect::kInterface}};
    EDialect found = EDialect::kUnknown;
    std::size_t first = std::string::npos;
    for (const auto& [root, dialect] : roots) {
        const std::size_t at = text.find(root);
        if (at < first) {
            first = at;
            found = dialect;
        }
    }
    return found;
}

void DumpConfig(const std::string& file) {
    CConfigTable table;
    if (table.Load(file) == kLoadUnreadable) {
        Tamberlo::CDebugLog::Print("%s: cannot read the config index", file.c_str());
        return;
    }
    Print("config " + file);
    for (const auto& [id, path] : table.GetEntries()) {
        // Files the config names may come later in a tree's life: marked, not reported. One
        // that is there but cannot be read is marked with why, a sound list as the list
        // reader reads it.
        std::string line = "  " + id + " = " + (path.empty() ? "(no path)" : path);
        const bool list = std::any_of(std::begin(kSoundLists), std::end(kSoundLists),
                                      [&](const char* listId) { return id == listId; });
        Tamberlo::CFile probe;
        const int r = path.empty() ? 0
                      : list       ? Tamberlo::CListFile::Open(probe, path, true)
                                   : probe.ReadWithSearchPath(path);
        if (r != 0) {
            const std::string why = Tamberlo::CListFile::DescribeReadFailure(path, r);
            line += " (" + (why == "not found" ? std::string("missing") : why) + ")";
        }
        Print(line);
    }
}

void DumpPlanes(CPlaneDB& db) {
    std::vector<std::pair<int, std::string>> planes;
    for (const auto& [name, index] : db.GetPlaneNames().GetMap()) planes.emplace_back(index, name);
    std::sort(planes.begin(), planes.end());
    for (const auto& [index, name] : planes) {
        Tamberlo::ResourceEntryPtr entry;
        std::string image = db.FindEntry(index, entry) == 0 ? entry->fileName : "";
        Tamberlo::CFile probe;
        if (probe.ReadWithSearchPath(image) != 0)
            Tamberlo::CDebugLog::Print("plane \"%s\": cannot read its image \"%s\"", name.c_str(),
                                       image.c_str());
        Print("  plane " + std::to_string(index) + " " + name + " <- " + image);
    }
}

// Prints the sprites; making each one holds its rectangle against its picture (the store
// reports one reaching outside). A picture that cannot be read was named with its plane.
void DumpSprites(CSpriteDB& db) {
    std::vector<std::pair<int, std::string>> sprites;
    for (const auto& [name, index] : db.GetSpriteNames().GetMap())
        sprites.emplace_back(index, name);
    std::sort(sprites.begin(), sprites.end());
    for (const auto& [index, name] : sprites) {
        SSpriteDef d;
        db.FindSpriteDef(index, d);
        char line[160];
        std::snprintf(line, sizeof line, " plane %d rect (%d, %d)-(%d, %d) offset (%d, %d)",
                      d.plane, d.left, d.top, d.right, d.bottom, d.offsetX, d.offsetY);
        Print("  sprite " + std::to_string(index) + " " + name + line);
        Tamberlo::ResourceEntryPtr entry;
        Tamberlo::CFile probe;
        if (db.FindEntry(d.plane, entry) == 0 && probe.ReadWithSearchPath(entry->fileName) == 0)
            db.MakeSprite(index);
    }
}

// One line per symbol: number, name, kind and its sprites or layers and entries.
void DumpSymbols(const CSymbolDB& db) {
    std::vector<std::pair<int, std::string>> symbols;
    for (const auto& [name, index] : db.GetNames().GetMap()) symbols.emplace_back(index, name);
    std::sort(symbols.begin(), symbols.end());
    for (const auto& [index, name] : symbols) {
        const SSymbolDef* def = db.FindSymbol(index);
        std::string line = "  symbol " + std::to_string(index) + " " + name;
        if (auto* list = dynamic_cast<const SSpriteListDef*>(def)) {
            line += (list->kind == kSymbolNumber ? " number type " : " graphic type ") +
                    std::to_string(list->type) + " sprites";
            for (int sprite : list->spriteIndexes) line += " " + std::to_string(sprite);
        } else if (auto* clip = dynamic_cast<const SMovieClipDef*>(def)) {
            line += std::string(" movieclip ") + (clip->mode == kBornBorn ? "BORN" : "NORMAL");
            for (const auto& layer : clip->layers) {
                line += " [";
                for (const auto& entry : layer->entries) {
                    const char* kind = entry->kind == kEntryTween         ? "tween "
                                       : entry->kind == kEntryCircleTween ? "circle "
                                       : entry->commandFlag != 0          ? "command "
                                                                          : "";
                    line += " " + std::string(kind) + std::to_string(entry->number) + "x" +
                            std::to_string(entry->duration);
                }
                line += " ]";
            }
        }
        Print(line);
    }
}

// The effect and music names, as the game loads them before any clip is read, so that clip
// sound commands are checked against them. A list the index names that cannot be read is
// named as the game names it.
void LoadSoundNames() {
    Brim::Movie::InitConfigTable();
    if (Brim::Movie::LoadConfig(kConfig) != 0) return;
    for (const char* id : kSoundLists) {
        const std::string file = GetConfigSrc(id);
        if (file.empty()) continue;
        int readFailure = 0;
        Tamberlo::CFile probe;
        if (std::string(id) == "SE_ID")
            ArcBolt::Game::LoadNameList(file, ArcBolt::Game::GetSeNameMap(), &readFailure);
        else if (std::string(id) == "BGM_ID")
            ArcBolt::Game::LoadNameList(file, ArcBolt::Game::GetBgmNameMap(), &readFailure);
        else
            readFailure = Tamberlo::CListFile::Open(probe, file, true);
        ArcBolt::Game::ReportUnreadableList(id, file, readFailure);
    }
}

// Symbol names across every file read, to find names that nothing defines.
struct SSymbolCheck {
    struct SName {
        std::string name;
        bool laterInItsFile = false; // its own reading registered the name further down
    };
    std::set<std::string> defined;
    std::map<std::string, SName> unresolved; // by "file:line:column": an entry read twice is one
};
SSymbolCheck g_symbolCheck;

void CollectSymbols(const CSymbolDB& db) {
    for (const auto& [name, index] : db.GetNames().GetMap()) g_symbolCheck.defined.insert(name);
    for (const auto& u : db.GetUnresolved())
        g_symbolCheck.unresolved.emplace(
            u.where, SSymbolCheck::SName{u.name, db.GetSymbolIndex(u.name) >= 0});
}

// A clip entry or widget shows nothing when its symbol was not defined before it.
void ReportUnresolvedSymbols() {
    for (const auto& [where, ref] : g_symbolCheck.unresolved) {
        if (!g_symbolCheck.defined.count(ref.name))
            Tamberlo::CDebugLog::Print("%s: names symbol \"%s\", which no file defines",
                                       where.c_str(), ref.name.c_str());
        else if (ref.laterInItsFile)
            Tamberlo::CDebugLog::Print(
                "%s: names symbol \"%s\" before its definition, so it shows nothing",
                where.c_str(), ref.name.c_str());
    }
}

std::string Placement(const SMotionParam& p) {
    char text[96];
    std::snprintf(text, sizeof text, " at (%d, %d) alpha %d scale %d/%d angle %d", p.x, p.y,
                  p.alpha, p.scaleX, p.scaleY, p.angle);
    return text;
}

// One line per child record of a panel, menu or menu element.
void DumpChildren(const ArcBolt::GUI::SContainerDef& def) {
    using namespace ArcBolt::GUI;
    static const char* const kKinds[] = {"symbol", "graphic", "text",  "num", "remain",
                                         "gage",   "panel",   "obj",   "item"};
    for (const auto& child : def.children) {
        std::string line = "    ";
        line += child->kind >= 0 && child->kind <= kChildMenuItem ? kKinds[child->kind] : "?";
        if (auto* item = dynamic_cast<const SMenuItemDef*>(child.get()))
            line += " " + item->itemName + " <- " + item->elementName;
        else
            line += " \"" + child->name + "\"";
        if (auto* sym = dynamic_cast<const SSymbolChildDef*>(child.get()))
            line += " symbol " + std::to_string(sym->symbol);
        else if (auto* ref = dynamic_cast<const SRefChildDef*>(child.get()))
            line += " -> " + ref->refName;
        else if (auto* num = dynamic_cast<const SNumberChildDef*>(child.get()))
            for (int n : num->symbols) line += " " + std::to_string(n);
        else if (auto* text = dynamic_cast<const STextChildDef*>(child.get()))
            line += (text->attrs.type == kTextNamed ? " -> " : " body ") + text->body;
        Print(line + Placement(child->placement));
    }
}

// The widget tree: class, own position, and what a container holds.
void DumpWidget(Brim::Task::ITaskBase* widget, int depth, const std::string& label) {
    using namespace ArcBolt::GUI;
    const std::string indent(static_cast<std::size_t>(depth) * 2 + 4, ' ');
    if (!widget) {
        Print(indent + label + "(nothing)");
        return;
    }
    const char* name = dynamic_cast<CPopupPanel*>(widget)    ? "CPopupPanel"
                       : dynamic_cast<CSizePanel*>(widget)   ? "CSizePanel"
                       : dynamic_cast<CPanel*>(widget)       ? "CPanel"
                       : dynamic_cast<CMenu*>(widget)        ? "CMenu"
                       : dynamic_cast<CMenuElement*>(widget) ? "CMenuElement"
                       : dynamic_cast<CGauge*>(widget)       ? "CGauge"
                       : dynamic_cast<CRemain*>(widget)      ? "CRemain"
                       : dynamic_cast<CStateNumber*>(widget) ? "CStateNumber"
                       : dynamic_cast<CNumber*>(widget)      ? "CNumber"
                       : dynamic_cast<CTextSize*>(widget)    ? "CTextSize"
                       : dynamic_cast<CText*>(widget)        ? "CText"
                       : dynamic_cast<CGraphic*>(widget)     ? "CGraphic"
                                                             : "task";
    SMotionParam p;
    widget->getMotionParam(p, false);
    Print(indent + label + name + " key " + std::to_string(widget->getTaskPriority()) +
          Placement(p));
    if (auto* panel = dynamic_cast<CPanel*>(widget)) {
        for (auto* child : panel->getChildren().getChildren()) DumpWidget(child, depth + 1, "");
    } else if (auto* popup = dynamic_cast<CPopupPanel*>(widget)) {
        for (const auto& [key, page] : popup->getPages().getPages())
            DumpWidget(page, depth + 1, "page ");
    } else if (auto* menu = dynamic_cast<CMenu*>(widget)) {
        for (auto* element : menu->getChildren()) DumpWidget(element, depth + 1, "");
    } else if (auto* element = dynamic_cast<CMenuElement*>(widget)) {
        for (int n = 0; n < CMenuElement::kImages; ++n)
            DumpWidget(element->getImage(n), depth + 1, "image " + std::to_string(n) + " ");
    } else if (auto* gauge = dynamic_cast<CGauge*>(widget)) {
        DumpWidget(gauge->getInner(), depth + 1, "inner ");
    }
}

void DumpInterface(ArcBolt::GUI::CInterfaceDB& db) {
    using namespace ArcBolt::GUI;
    static const char* const kKinds[] = {"gage", "panel", "remain", "text",
                                         "graphic", "menu", "menu_element"};
    for (const auto& [name, def] : db.GetDefinitions()) {
        std::string line = "  ";
        line += def->kind >= 0 && def->kind <= kWidgetMenuElement ? kKinds[def->kind] : "?";
        line += " " + name;
        auto* container = dynamic_cast<const SContainerDef*>(def.get());
        if (container)
            line += " type " + std::to_string(container->subType) + Placement(container->placement);
        Print(line);
        if (container) DumpChildren(*container);
        std::unique_ptr<Brim::Task::ITaskBase> widget(db.Create(name));
        if (def->kind != kWidgetMenuElement) DumpWidget(widget.get(), 0, "builds ");
    }
}

// The dialect of a file read as text. One saved as UTF-16 holds its root element's ASCII
// between NUL bytes: found without them, so that the reader of its dialect names it as the
// game does, in the same one line an include of it gives.
EDialect SniffFile(const std::string& file, const CDefinitionText& text) {
    if (!text.ReadsAsUtf16()) return Sniff(text.GetText());
    Tamberlo::CFile bytes;
    if (bytes.ReadWithSearchPath(file) != 0 || !bytes.GetMemory()) return EDialect::kUnknown;
    std::string ascii(reinterpret_cast<const char*>(bytes.GetMemory()), bytes.GetSize());
    std::erase(ascii, '\0');
    return Sniff(ascii);
}

// Files saved as UTF-16 in which no root element of a dialect stands: named once every file
// has been read, unless a reader named them first (another file includes one, the config
// index is one), so that each has the one line the game gives it.
std::vector<CDefinitionText> g_unsniffed;

void DumpFile(const std::string& file) {
    CDefinitionText text;
    if (text.Read(file) != 0) {
        Tamberlo::CDebugLog::Print("%s: cannot read", file.c_str());
        return;
    }
    switch (SniffFile(file, text)) {
    case EDialect::kConfig:
        if (file != kConfig) DumpConfig(file);
        break;
    case EDialect::kPlaneDef: {
        CPlaneDB db;
        db.LoadPlaneDef(file, "", true);
        Print("planedef " + file);
        DumpPlanes(db);
        break;
    }
    case EDialect::kSpriteDef: {
        CSpriteDB db;
        db.LoadSpriteDef(file, "");
        Print("spritedef " + file);
        DumpPlanes(db);
        DumpSprites(db);
        break;
    }
    case EDialect::kSymbol: {
        CSymbolDB db;
        db.SetKeepUnresolved(true);
        db.Load(file);
        CollectSymbols(db);
        Print("symbol " + file);
        DumpSprites(db.GetSpriteDB());
        DumpSymbols(db);
        break;
    }
    case EDialect::kInterface: {
        ArcBolt::GUI::CInterfaceDB db;
        db.GetSymbolDB().SetKeepUnresolved(true);
        db.Load(file);
        CollectSymbols(db.GetSymbolDB());
        Print("interface " + file);
        DumpSymbols(db.GetSymbolDB());
        DumpInterface(db);
        break;
    }
    case EDialect::kUnknown:
        Print("(not read) " + file);
        if (text.ReadsAsUtf16()) g_unsniffed.push_back(text);
        break;
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
        std::fputs("usage: defdump [DATA_DIR]\n", stderr);
        return 2;
    }
    std::error_code ec;
    const fs::path root = fs::absolute(argc == 2 ? argv[1] : ".", ec);
    if (ec || !fs::is_directory(root, ec)) {
        std::fprintf(stderr, "defdump: %s is not a folder\n", argc == 2 ? argv[1] : ".");
        return 2;
    }
    Tamberlo::CFile::SetLaunchDir(root.string() + "/");
    // A screen in memory for this thread, so that planes load their pictures.
    Tamberlo::DTL::CRefPtr<Tamberlo::CFastDraw> screen = Tamberlo::CreateFastDrawForThread();
    screen->ChangeDisplay(false, 32, 24, 32);
    Tamberlo::DTL::CRefPtr<CCountingSink> sink(new CCountingSink);
    const auto previous = Tamberlo::CDebugLog::GetInstance().GetSink();
    Tamberlo::CDebugLog::GetInstance().SetSink(Tamberlo::DTL::CRefPtr<Tamberlo::ILogSink>(sink));

    DumpConfig(kConfig);
    LoadSoundNames();
    std::vector<std::string> files;
    for (auto it = fs::recursive_directory_iterator(root, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        if (it->is_regular_file(ec) && it->path().extension() == ".xml")
            files.push_back(it->path().lexically_relative(root).generic_string());
    }
    std::sort(files.begin(), files.end());
    for (const auto& file : files) DumpFile(file);
    for (const CDefinitionText& text : g_unsniffed)
        ReportUtf16File(text, text.GetName() + ": not read" + std::string(Platform::kUtf16Hint));
    ReportUnresolvedSymbols();

    std::fflush(stdout);
    screen.Release();
    const int problems = sink->GetCount();
    Tamberlo::CDebugLog::GetInstance().SetSink(previous);
    return problems == 0 ? 0 : 1;
}
