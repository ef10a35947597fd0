/*
 * Keeps symbol definitions by number and builds task trees from them. The grammar reader calls
 * AddSymbol to store definitions; CreateSymbol then dispatches on the kind to make a graphic, a
 * number widget or a movie clip. Clips are built recursively, with each entry's shown symbol going
 * back through CreateSymbol while m_building holds the chain of clips being made. Every object
 * made draws on m_budget through TakeObject, and a refused object leaves the tree shorter rather
 * than failing the build.
 */
#include "framework/movie/SymbolDB.h"

#include "engine/base/DebugLog.h"

#include "framework/definition/DefinitionText.h"
#include "framework/movie/Command.h"
#include "framework/movie/Layer.h"
#include "framework/movie/MovieClip.h"
#include "framework/movie/SymbolDefGrammar.h"
#include "framework/widgets/Graphic.h"
#include "framework/widgets/Number.h"

#include <algorithm>

namespace Brim::Movie {

using Tamberlo::DTL::CRefPtr;

CSymbolDB::CSymbolDB() = default;

CSymbolDB::~CSymbolDB() {
    Clear();
}

void CSymbolDB::Clear() {
    m_defs.clear();
    m_sprites.Clear();
    m_names.Clear();
    m_unresolved.clear();
}

void CSymbolDB::AddUnresolved(const std::string& name, const std::string& where) {
    m_unresolved.push_back({name, where});
}

// The record is owned before the duplicate check, so it is deleted when the name is already taken
// and false is returned.
bool CSymbolDB::AddSymbol(const std::string& name, SSymbolDef* record) {
    std::unique_ptr<SSymbolDef> owned(record);
    if (m_names.Find(name) >= 0) return false;
    const int number = m_names.Register(name);
    m_defs[number] = std::move(owned);
    return true;
}

const SSymbolDef* CSymbolDB::FindSymbol(int number) const {
    auto it = m_defs.find(number);
    return it == m_defs.end() ? nullptr : it->second.get();
}

int CSymbolDB::LoadSymbolDef(const std::string& file, const std::string& prefix) {
    return m_reading.Read(
        file, [&](const CDefinitionText& text) { return ReadSymbolDefText(text, prefix); });
}

int CSymbolDB::ReadSymbolDefText(const CDefinitionText& text, const std::string& prefix) {
    CDefinitionReader reader(text);
    CSymbolDefGrammar grammar(*this, reader, prefix);
    const bool read = reader.Run(grammar);
    return read ? kLoadRead : kLoadSyntaxError;
}

// A negative expectedKind accepts any kind; a definition whose concrete type does not match its
// kind gives null.
Task::ITaskBase* CSymbolDB::CreateSymbol(int number, int expectedKind) {
    const SSymbolDef* def = FindSymbol(number);
    if (!def) return nullptr;
    if (expectedKind >= 0 && def->kind != expectedKind) return nullptr;
    CBuildBudget::CScope build(m_budget);
    switch (def->kind) {
    case kSymbolGraphic:
        if (auto* graphic = dynamic_cast<const SSpriteListDef*>(def))
            return TakeObject(*def) ? CreateSprite(*graphic) : nullptr;
        return nullptr;
    case kSymbolNumber:
        if (auto* glyphs = dynamic_cast<const SSpriteListDef*>(def))
            return TakeObject(*def) ? CreateNumber(*glyphs) : nullptr;
        return nullptr;
    case kSymbolMovieClip:
        if (auto* clip = dynamic_cast<const SMovieClipDef*>(def)) return CreateMovieClip(*clip, -1);
        return nullptr;
    default:
        return nullptr;
    }
}

Task::ITaskBase* CSymbolDB::CreateSymbolByName(const std::string& name) {
    return CreateSymbol(GetSymbolIndex(name), -1);
}

// Each sound command becomes a CKeyFrame running a freshly filled CCommandList. The lambdas
// capture nothing, so they convert to the function pointer that keyFrame takes. Kinds without a
// case give a plain ITaskBase.
Task::ITaskBase* CSymbolDB::CreateCommand(int kind, const SKeyFrameDef& def) {
    auto keyFrame = [](void (*fill)(CCommandList&, int, int), int a, int b) {
        auto* frame = new CKeyFrame;
        auto* list = new CCommandList;
        fill(*list, a, b);
        frame->setCommandList(list);
        return frame;
    };
    switch (kind) {
    case kCommandSe:
        return keyFrame([](CCommandList& l, int c, int n) { BuildSeCommands(c, n, l); },
                        def.param.x, def.param.y);
    case kCommandSeWait:
        return keyFrame([](CCommandList& l, int n, int) { BuildSeWaitCommands(l, n); }, def.param.x,
                        0);
    case kCommandStop:
        return new CStopCommand;
    case kCommandEnd:
        return new CEndCommand;
    case kCommandBgm:
        return keyFrame([](CCommandList& l, int c, int t) { BuildBgmCommands(c, t, l); },
                        def.param.x, def.param.y);
    default:
        return new Task::ITaskBase;
    }
}

CSymbolInstance* CSymbolDB::CreateSymbolInstance(bool born) {
    return new CSymbolInstance(born);
}

CTween* CSymbolDB::CreateTween(int motionKind, bool born) {
    // Kind 1 matches CCircleMotion::getType; any other kind gets the linear motion.
    IMotion* motion = motionKind == 1 ? static_cast<IMotion*>(new CCircleMotion) : new CMotion;
    return new CTween(motion, born);
}

Task::ITaskBase* CSymbolDB::CreateShown(std::int32_t number) {
    return number == kNoSymbol ? nullptr : CreateSymbol(number, -1);
}

// For a command entry, def.number is the command kind and the draw values are not applied. A null
// object marks the entry borrowed, so CLayer::OnMove hands it the previous entry's object.
void CSymbolDB::SetUpEntry(CSymbolInstance& entry, const SKeyFrameDef& def) {
    Task::ITaskBase* shown = nullptr;
    if (def.commandFlag != 0) {
        shown = CreateCommand(def.number, def);
    } else {
        shown = CreateShown(def.number);
        entry.setMotionParam(def.param);
    }
    entry.setShown(shown, shown == nullptr);
    entry.setState(def.duration);
}

// The duration sets both how many update passes the entry lasts and the motion's step count, so
// the motion reaches its end in the entry's last pass.
void CSymbolDB::SetUpTween(CTween& tween, const STweenDef& def) {
    tween.setState(def.duration);
    Task::ITaskBase* shown = CreateShown(def.number);
    tween.setShown(shown, shown == nullptr);
    tween.setMotionParam(def.param);
    if (def.kind == kEntryCircleTween) {
        auto* circle = new CCircleMotion;
        circle->setStep(def.duration);
        circle->setEdging(def.edging);
        // The circle's values come from the end fields: x and y give the centre, alpha the radius,
        // and scaleX and scaleY the start and end angles.
        circle->setCircle(def.end.x, def.end.y, def.end.alpha, def.end.scaleX, def.end.scaleY);
        // Replacing deletes the motion that CreateTween made.
        tween.setMotion(circle);
    } else {
        auto* motion = new CMotion;
        motion->setStartParam(def.param);
        motion->setCurrent(def.param);
        motion->setEndParam(def.end);
        motion->setStep(def.duration);
        motion->setEdging(def.edging);
        tween.setMotion(motion);
    }
}

namespace {

// Clips built inside one another nest at most this deep; a deeper one shows nothing.
constexpr std::size_t kMaxClipDepth = 256;

const char* FileOf(const SSymbolDef& def) {
    return def.file.empty() ? "no file" : def.file.c_str();
}

} // namespace

// The message names the outermost clip of the build (the front of m_building), or def when nothing
// is being built. It is printed only when FirstRefusal says so.
bool CSymbolDB::TakeObject(const SSymbolDef& def) {
    if (m_budget.Take()) return true;
    if (m_budget.FirstRefusal()) {
        const SSymbolDef& outer = m_building.empty() ? def : *m_building.front();
        Tamberlo::CDebugLog::Print("CSymbolDB: \"%s\" of %s is left out: the build of \"%s\" of "
                                   "%s has made %zu objects already",
                                   def.name.c_str(), FileOf(def), outer.name.c_str(), FileOf(outer),
                                   CBuildBudget::kMaxObjects);
    }
    return false;
}

CMovieClip* CSymbolDB::CreateMovieClip(const SMovieClipDef& def, int) {
    // A clip already in the chain being built contains itself, so it gives null instead of
    // recursing without end.
    if (std::find(m_building.begin(), m_building.end(), &def) != m_building.end()) return nullptr;
    CBuildBudget::CScope build(m_budget);
    if (m_building.size() >= kMaxClipDepth) {
        // Logs once per build: m_tooDeepBuild remembers the build that was last reported.
        if (m_tooDeepBuild != m_budget.GetBuild()) {
            m_tooDeepBuild = m_budget.GetBuild();
            const SMovieClipDef& outer = *m_building.front();
            Tamberlo::CDebugLog::Print("CSymbolDB: clip \"%s\" of %s lies more than %zu clips "
                                       "deep in \"%s\" of %s; built without it",
                                       def.name.c_str(), FileOf(def), kMaxClipDepth,
                                       outer.name.c_str(), FileOf(outer));
        }
        return nullptr;
    }
    if (!TakeObject(def)) return nullptr;
    // Pushed before the layers so that nested clips built through SetUpEntry and SetUpTween see
    // this one in the chain; it is popped again before the return.
    m_building.push_back(&def);
    const bool born = def.mode == kBornBorn;
    auto* clip = new CMovieClip(born);
    // Entries point at the clip, not at their layer, so composed values come from the clip's
    // values.
    const CRefPtr<Task::ITaskList> clipLink(clip, false);
    int n = 0;
    bool full = false;
    for (const auto& layerDef : def.layers) {
        // The clip, each layer and each entry take one object each. Once an entry is refused, full
        // stops the remaining layers too, and the partly built clip is still returned.
        if (full || !TakeObject(def)) break;
        auto* layer = new CLayer;
        Task::AddTask(clip, layer, n++, true);
        int i = 0;
        for (const auto& entryDef : layerDef->entries) {
            if (!TakeObject(def)) {
                full = true;
                break;
            }
            CLayerFrame* entry = nullptr;
            if (entryDef->kind == kEntryTween || entryDef->kind == kEntryCircleTween) {
                CTween* tween = CreateTween(entryDef->kind == kEntryCircleTween ? 1 : 0, born);
                // A tween whose record is not an STweenDef keeps the default motion and duration
                // 1.
                if (auto* tweenDef = dynamic_cast<const STweenDef*>(entryDef.get())) {
                    SetUpTween(*tween, *tweenDef);
                }
                entry = tween;
            } else {
                CSymbolInstance* instance = CreateSymbolInstance(born);
                SetUpEntry(*instance, *entryDef);
                entry = instance;
            }
            entry->setParent(clipLink);
            // Entries get their index within the layer as priority, and layers get their index
            // within the clip.
            entry->setTaskPriority(i++);
            layer->AddEntry(entry);
        }
    }
    m_building.pop_back();
    return clip;
}

ArcBolt::GUI::CGraphic* CSymbolDB::CreateSprite(const SSpriteListDef& def) {
    ArcBolt::GUI::CGraphic* graphic = ArcBolt::GUI::CreateGraphic(def.type);
    // Only the first sprite index is used; with none, the graphic keeps its sprite.
    if (!def.spriteIndexes.empty()) m_sprites.GetSprite(graphic->getSprite(), def.spriteIndexes[0]);
    return graphic;
}

ArcBolt::GUI::CNumber* CSymbolDB::CreateNumber(const SSpriteListDef& def) {
    auto* number = new ArcBolt::GUI::CNumber;
    // Fewer indexes than kGlyphs fill only the leading glyphs.
    for (int i = 0;
         i < ArcBolt::GUI::CNumber::kGlyphs && i < static_cast<int>(def.spriteIndexes.size()); ++i)
        m_sprites.GetSprite(number->getGlyph(i), def.spriteIndexes[static_cast<std::size_t>(i)]);
    return number;
}

bool CSymbolDB::SetSymbolSprite(int number, ArcBolt::GUI::CGraphic& graphic, int x, int y) {
    auto* def = dynamic_cast<const SSpriteListDef*>(FindSymbol(number));
    if (!def || def->spriteIndexes.empty()) return false;
    m_sprites.GetSprite(graphic.getSprite(), def->spriteIndexes[0]);
    // Zero means keep the current coordinate, so a position of 0 cannot be set here.
    if (x != 0) graphic.setX(x);
    if (y != 0) graphic.setY(y);
    return true;
}

bool CSymbolDB::SetSymbolGlyphs(int number, ArcBolt::GUI::CNumber& widget, int x, int y) {
    auto* def = dynamic_cast<const SSpriteListDef*>(FindSymbol(number));
    // Unlike CreateNumber, a definition with fewer than kGlyphs indexes is refused and the widget
    // is left untouched.
    if (!def ||
        def->spriteIndexes.size() < static_cast<std::size_t>(ArcBolt::GUI::CNumber::kGlyphs))
        return false;
    for (int i = 0; i < ArcBolt::GUI::CNumber::kGlyphs; ++i)
        m_sprites.GetSprite(widget.getGlyph(i), def->spriteIndexes[static_cast<std::size_t>(i)]);
    if (x != 0) widget.setX(x);
    if (y != 0) widget.setY(y);
    return true;
}

} // namespace Brim::Movie
