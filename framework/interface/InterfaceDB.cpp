/*
 * Owns parsed interface definition records and the symbol DB, and builds widget objects from those
 * records. Load runs the interface grammar through the include stack, and the grammar registers
 * each top-level record by name. Create finds a record and dispatches on its kind to a per-kind
 * builder, and builders recurse through Create and CreateChild for nested parts. Every build step
 * holds a build-budget scope and takes one object from that budget. m_building lists the
 * definitions in progress, so it refuses a definition reached from its own build and caps the
 * nesting depth.
 */
#include "framework/interface/InterfaceDB.h"

#include "engine/base/DebugLog.h"
#include "engine/base/TextScanner.h"
#include "engine/graphics/GdiText.h"
#include "framework/definition/ConfigTable.h"
#include "framework/interface/InterfaceGrammar.h"
#include "framework/widgets/Gauge.h"
#include "framework/widgets/Graphic.h"
#include "framework/widgets/Menu.h"
#include "framework/widgets/Number.h"
#include "framework/widgets/Panel.h"
#include "framework/widgets/PopupPanel.h"
#include "framework/widgets/Remain.h"
#include "framework/widgets/StateNumber.h"
#include "framework/widgets/Text.h"

#include <algorithm>

namespace ArcBolt::GUI {

using Brim::Movie::CDefinitionReader;
using Brim::Movie::CDefinitionText;
using Brim::Task::ITaskBase;

namespace {

// Sets the text (its backslash-n pairs turned into line breaks in place) and the attributes.
void SetUpText(CText& widget, std::string& body, const STextAttrs& attrs, bool render) {
    widget.setFontKind(attrs.font);
    widget.getGdiText()->SetSize(attrs.size);
    widget.setSide(attrs.side);
    widget.getGdiText()->SetColor(static_cast<COLORREF>(attrs.color));
    // Attributes are applied in every case; with render false (a child with an empty body) the
    // text itself stays unset.
    if (!render) return;
    // Unescaping shortens the buffer in place and ends it with a terminator. For example, the 4
    // bytes a, backslash, n, b become the 3 bytes a, newline, b. The resize then cuts the string
    // to that new C length.
    Tamberlo::CTextScanner::UnescapeNewline(body.data());
    body.resize(std::char_traits<char>::length(body.c_str()));
    widget.getGdiText()->SetText(body);
    widget.updateTextAA4();
}

CText* MakeText(int type) {
    // kTextSize gets the CTextSize variant, and every other type gets a plain CText.
    return type == kTextSize ? new CTextSize : new CText;
}

const char* FileOf(const SWidgetDef& def) {
    // Used only in log messages, so a record read from no file still prints something.
    return def.file.empty() ? "no file" : def.file.c_str();
}

void Place(ITaskBase* widget, const SPlacedDef& record) {
    if (!widget) return;
    widget->setX(record.placement.x);
    widget->setY(record.placement.y);
}

} // namespace

CInterfaceDB::CInterfaceDB() : m_symbols(std::make_unique<Brim::Movie::CSymbolDB>()) {}

CInterfaceDB::~CInterfaceDB() {
    Clear();
}

int CInterfaceDB::Load(const std::string& path) {
    // The include stack is in charge of each file being read, and it calls back into this DB's
    // grammar with the file's text.
    return m_reading.Read(path,
                          [this](const CDefinitionText& text) { return ReadInterfaceText(text); });
}

int CInterfaceDB::LoadConfigFile(const std::string& id) {
    const std::string path = Brim::Movie::GetConfigSrcToRead(id, "CInterfaceDB::Load");
    // An empty path means the config index gave no file, so nothing is read and the result is 1
    // (unreadable).
    return path.empty() ? Brim::Movie::kLoadUnreadable : Load(path);
}

int CInterfaceDB::ReadInterfaceText(const CDefinitionText& text) {
    CDefinitionReader reader(text);
    // A failed run leaves every record registered before the failure in place.
    return reader.Run(CInterfaceGrammar(*this, reader)) ? Brim::Movie::kLoadRead
                                                        : Brim::Movie::kLoadSyntaxError;
}

bool CInterfaceDB::Register(const std::string& name, std::unique_ptr<SWidgetDef>& record) {
    // On refusal the holder keeps the record, so the grammar can go on filling it and then drop
    // it.
    if (!record || m_definitions.count(name)) return false;
    m_definitions.emplace(name, std::move(record));
    return true;
}

const SWidgetDef* CInterfaceDB::Find(const std::string& name) const {
    auto it = m_definitions.find(name);
    return it == m_definitions.end() ? nullptr : it->second.get();
}

void CInterfaceDB::Clear() {
    m_definitions.clear();
    m_symbols->Clear();
}

ITaskBase* CInterfaceDB::Create(const std::string& name) {
    const SWidgetDef* def = Find(name);
    if (!def) return nullptr;
    // A definition already on the build stack means this name was reached from its own build,
    // directly or through other definitions. Building it would recurse without end.
    if (std::find(m_building.begin(), m_building.end(), def) != m_building.end()) {
        Tamberlo::CDebugLog::Print("CInterfaceDB::Create: \"%s\" refers back to itself; not built",
                                   name.c_str());
        return nullptr;
    }
    // Held until this function returns, so every object built inside this definition counts
    // against the same build's budget.
    Brim::Movie::CBuildBudget::CScope build(m_symbols->GetBuildBudget());
    // The depth counts definitions already being built: with 256 on the stack, a 257th is refused.
    if (m_building.size() >= kMaxBuildDepth) {
        // The build's identifier is remembered, so only the first too-deep name in a build is
        // logged and later ones stay silent.
        if (m_tooDeepBuild != m_symbols->GetBuildBudget().GetBuild()) {
            m_tooDeepBuild = m_symbols->GetBuildBudget().GetBuild();
            const SWidgetDef* outer = m_building.front();
            Tamberlo::CDebugLog::Print(
                "CInterfaceDB::Create: \"%s\" of %s lies more than %zu levels deep in \"%s\" "
                "of %s; built without it",
                name.c_str(), FileOf(*def), kMaxBuildDepth, outer->name.c_str(), FileOf(*outer));
        }
        return nullptr;
    }
    // The definition itself costs one object before any of its parts are built.
    if (!TakeObject(*def)) return nullptr;
    // It is pushed only after every check passes and popped after the switch, so the stack always
    // matches the nested Create calls.
    m_building.push_back(def);
    ITaskBase* widget = nullptr;
    switch (def->kind) {
    case kWidgetGauge:
        widget = CreateGauge(static_cast<const SGaugeDef&>(*def));
        break;
    case kWidgetPanel:
        widget = CreatePanel(static_cast<const SContainerDef&>(*def));
        break;
    case kWidgetRemain:
        widget = CreateRemain(static_cast<const SRemainDef&>(*def));
        break;
    case kWidgetText:
        widget = CreateText(static_cast<const STextDef&>(*def));
        break;
    case kWidgetGraphic:
        widget = CreateGraphic(static_cast<const SGraphicDef&>(*def));
        break;
    case kWidgetMenu:
        widget = CreateMenu(static_cast<const SContainerDef&>(*def));
        break;
    // Menu elements and unknown kinds have no builder here and yield null; menu elements are built
    // only inside CreateMenu.
    default:
        break;
    }
    m_building.pop_back();
    return widget;
}

CGauge* CInterfaceDB::CreateGauge(const SGaugeDef& def) {
    auto* gauge = new CGauge;
    // The bar sprite comes from the symbol at offset 0,0. The inner remain is built by name and
    // placed at the record's offset, relative to the gauge.
    m_symbols->SetSymbolSprite(def.barSymbol, gauge->getBar(), 0, 0);
    if (ITaskBase* inner = Create(def.remainName)) {
        gauge->setInner(inner);
        inner->setX(def.remainX);
        inner->setY(def.remainY);
    }
    gauge->setLeft(def.left);
    return gauge;
}

CPanelBase* CInterfaceDB::CreatePanel(const SContainerDef& def) {
    // CTRL gives a popup panel, BORN gives a size panel, and any other subtype gives a plain
    // panel.
    CPanelBase* panel = def.subType == kPanelCtrl   ? static_cast<CPanelBase*>(new CPopupPanel)
                        : def.subType == kPanelBorn ? new CSizePanel
                                                    : new CPanel;
    for (const auto& child : def.children) {
        // A child that builds nothing is skipped; each other child is added under its record's
        // name.
        if (ITaskBase* widget = CreateChild(*child)) panel->addChild(widget, child->name);
    }
    panel->setX(def.placement.x);
    panel->setY(def.placement.y);
    return panel;
}

CRemain* CInterfaceDB::CreateRemain(const SRemainDef& def) {
    auto* remain = new CRemain;
    // Two pages, with keys 0 and 1, from the two current-number symbols (the current_num_n and
    // current_num_e elements).
    for (int key = 0; key < 2; ++key) {
        auto* number = new CNumber;
        m_symbols->SetSymbolGlyphs(def.currentSymbol[key], *number, 0, 0);
        remain->getCurrent().getPages().addPage(number, key);
    }
    // Symbol 0 is a symbol like any other; only a missing one (-1) hides its part.
    if (def.max[0] < 0) {
        remain->getMax().valid(false);
        remain->getMax().visible(false);
    } else {
        // max and slash are triples: the symbol, then the x and y offsets passed along with it.
        m_symbols->SetSymbolGlyphs(def.max[0], remain->getMax(), def.max[1], def.max[2]);
    }
    if (def.slash[0] < 0) {
        remain->getSlash().valid(false);
        remain->getSlash().visible(false);
    } else {
        m_symbols->SetSymbolSprite(def.slash[0], remain->getSlash(), def.slash[1], def.slash[2]);
    }
    remain->setTurn(def.turn);
    return remain;
}

CText* CInterfaceDB::CreateText(const STextDef& def) {
    CText* text = MakeText(def.attrs.type);
    // The record's body keeps its line breaks once turned, as every later build sees it.
    SetUpText(*text, const_cast<STextDef&>(def).body, def.attrs, true);
    return text;
}

CGraphic* CInterfaceDB::CreateGraphic(const SGraphicDef& def) {
    auto* graphic = new CGraphic;
    m_symbols->SetSymbolSprite(def.symbol, *graphic, 0, 0);
    return graphic;
}

CMenu* CInterfaceDB::CreateMenu(const SContainerDef& def) {
    auto* menu = new CMenu;
    menu->setX(def.placement.x);
    menu->setY(def.placement.y);
    // A horizontal menu moves its cursor with left and right; other menus keep CMenu's own keys.
    if (def.subType == kMenuHor) menu->setCursorKeys(INPUT_LEFT, INPUT_RIGHT);
    for (const auto& child : def.children) {
        // An item is skipped without costing any budget when it names no menu element definition
        // of the element type.
        if (child->kind != kChildMenuItem) continue;
        const auto& item = static_cast<const SMenuItemDef&>(*child);
        const SWidgetDef* found = Find(item.elementName);
        const auto* elementDef = dynamic_cast<const SContainerDef*>(found);
        if (!elementDef || elementDef->kind != kWidgetMenuElement ||
            elementDef->subType != kMenuElementType)
            continue;
        // Once the budget refuses an item, every later take in this build would be refused as
        // well, so the loop stops.
        if (!TakeObject(item)) break;
        auto* element = new CMenuElement;
        element->setMotionParam(item.placement);
        menu->addElement(item.itemName, element);
        // n is the image slot. It advances for every child of the element, so a child that builds
        // nothing leaves its slot empty and does not shift the later images down.
        int n = 0;
        for (const auto& imageDef : elementDef->children) {
            if (ITaskBase* image = CreateChild(*imageDef)) {
                image->setMotionParam(imageDef->placement);
                element->setImage(image, n);
            }
            ++n;
        }
    }
    return menu;
}

bool CInterfaceDB::TakeObject(const SWidgetDef& record) {
    Brim::Movie::CBuildBudget& budget = m_symbols->GetBuildBudget();
    if (budget.Take()) return true;
    // Only the first refusal in a build is logged. The message names the outermost definition
    // being built, or the record itself when nothing is on the stack.
    if (budget.FirstRefusal()) {
        const SWidgetDef& outer = m_building.empty() ? record : *m_building.front();
        Tamberlo::CDebugLog::Print("CInterfaceDB::Create: \"%s\" of %s is left out: the build of "
                                   "\"%s\" of %s has made %zu objects already",
                                   record.name.c_str(), FileOf(record), outer.name.c_str(),
                                   FileOf(outer), Brim::Movie::CBuildBudget::kMaxObjects);
    }
    return false;
}

ITaskBase* CInterfaceDB::CreateChild(const SPlacedDef& record) {
    // The scope covers a child built on its own, outside any Create, as well as one built inside a
    // Create's build.
    Brim::Movie::CBuildBudget::CScope build(m_symbols->GetBuildBudget());
    // Every child placed counts, whatever it builds: a list of children naming nothing costs
    // work too.
    if (!TakeObject(record)) return nullptr;
    ITaskBase* widget = nullptr;
    switch (record.kind) {
    case kChildSymbol:
        widget = m_symbols->CreateSymbol(static_cast<const SSymbolChildDef&>(record).symbol, -1);
        break;
    case kChildGraphic:
    case kChildPanel:
        widget = Create(static_cast<const SRefChildDef&>(record).refName);
        break;
    case kChildText:
        // A text child is placed inside CreateTextChild, so it returns before the shared Place
        // call.
        return CreateTextChild(static_cast<const STextChildDef&>(record));
    case kChildNumber:
        widget = CreateNumberChild(static_cast<const SNumberChildDef&>(record));
        break;
    case kChildRemain: {
        const auto& ref = static_cast<const SRefChildDef&>(record);
        widget = Create(ref.refName);
        // A turn of 0 keeps the remain definition's own turn.
        if (auto* remain = dynamic_cast<CRemain*>(widget); remain && ref.value != 0)
            remain->setTurn(ref.value);
        break;
    }
    case kChildGauge: {
        const auto& ref = static_cast<const SRefChildDef&>(record);
        widget = Create(ref.refName);
        // A negative value keeps the gauge definition's own left setting. Any other value
        // overrides it, with 0 meaning false and anything else true.
        if (auto* gauge = dynamic_cast<CGauge*>(widget); gauge && ref.value >= 0)
            gauge->setLeft(ref.value != 0);
        break;
    }
    case kChildMenuItem:
        // Menu items become elements only inside CreateMenu.
        return nullptr;
    default: {
        // An obj child of type GRAPHIC becomes an empty graphic; every other child kind not
        // handled above becomes a bare draw task.
        const auto* obj = dynamic_cast<const SObjChildDef*>(&record);
        if (obj && obj->childKind == kObjGraphic)
            widget = new CGraphic;
        else
            widget = new Brim::Movie::CDrawTask;
        break;
    }
    }
    // Place ignores a null widget, so a child whose reference built nothing passes through as
    // null.
    Place(widget, record);
    return widget;
}

ITaskBase* CInterfaceDB::CreateTextChild(const STextChildDef& def) {
    // A named text child stands for a top-level definition whose name is stored in body. The built
    // widget is returned without this child's placement.
    if (def.attrs.type == kTextNamed) return Create(def.body);
    CText* text = MakeText(def.attrs.type);
    // An empty body leaves the text unset, but its attributes are still applied.
    SetUpText(*text, const_cast<STextChildDef&>(def).body, def.attrs, !def.body.empty());
    Place(text, def);
    return text;
}

ITaskBase* CInterfaceDB::CreateNumberChild(const SNumberChildDef& def) {
    // Exactly one symbol gives a plain number. Any other count gives a state number with one page
    // per symbol, keyed 0, 1, 2 and so on in the listed order.
    if (def.symbols.size() == 1) {
        auto* number = new CNumber;
        m_symbols->SetSymbolGlyphs(def.symbols[0], *number, 0, 0);
        return number;
    }
    auto* number = new CStateNumber;
    int key = 0;
    for (std::int32_t symbol : def.symbols) {
        auto* page = new CNumber;
        m_symbols->SetSymbolGlyphs(symbol, *page, 0, 0);
        number->getPages().addPage(page, key++);
    }
    return number;
}

} // namespace ArcBolt::GUI
