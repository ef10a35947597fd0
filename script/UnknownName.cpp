#include "script/UnknownName.h"

#include "engine/base/UnusableFile.h"
#include "framework/movie/SoundControl.h"
#include "game/game/SymbolLibrary.h"
#include "platform/xtal/String.h"
#include "platform/xtal/VM.h"
#include "script/ScriptHost.h"

namespace ArcBolt::Script {

namespace {

// Whether the function running n frames out was handed what is named (given matches it) as an
// argument, by what its parameters hold now: then it was written further out. A step a
// parameter.
template <class Given> bool HandedIn(xtal::VM& vm, std::size_t outward, const Given& given) {
    xtal::Value held;
    for (std::size_t i = 0; vm.parameter(outward, i, held); ++i) {
        vm.charge(1);
        if (given(held)) return true;
    }
    return false;
}

// Where what is named was written, as the text in front of the message: "file:line: member: ",
// or, where that is not the line that called member, "file:line: member (at file:line): "
// (just "member: " with no script line); *file gets the place's file. The line of the literal
// that made the name (name: its String); for a literal on several lines of its function, the
// line where that function is on the way out below; else the line that called member, or,
// while the function there was handed it (a shared library's helper), the line that called
// that. The walk out never passes a fiber's own function (the frame beyond only resumed it).
// Steps for the literal's look-up, each frame walked and what it was handed, so that a script
// naming one in a loop, deep in a recursion, stops like any runaway.
template <class Given>
std::string PlaceOf(xtal::VM& vm, const char* member, const Given& given, const xtal::Value* name,
                    std::string* placeFile = nullptr) {
    vm.charge(1);
    const xtal::LiteralPlaces::Place* literal = name ? vm.env().literalPlace(*name) : nullptr;
    std::string file;
    int line = 0;
    std::string at;
    int atLine = 0;
    if (vm.where(file, line)) {
        at = file;
        atLine = line;
        bool reached = false; // the literal's own function, on the way out
        if (!literal || literal->several) {
            for (std::size_t out = 0;; ++out) {
                vm.charge(1);
                if (literal && vm.function(out) == literal->proto) {
                    reached = true;
                    break;
                }
                if (vm.fiberBase(out) || !HandedIn(vm, out, given) ||
                    !vm.where(at, atLine, out + 1))
                    break;
            }
        }
        if (literal && !reached) {
            at = literal->code->file();
            atLine = literal->line;
        }
    } else if (literal) {
        at = literal->code->file();
        atLine = literal->line;
    }
    if (placeFile) *placeFile = at;
    if (at.empty()) return std::string(member) + ": ";
    if (file.empty() || (at == file && atLine == line))
        return at + ":" + std::to_string(atLine) + ": " + member + ": ";
    return at + ":" + std::to_string(atLine) + ": " + member + " (at " + file + ":" +
           std::to_string(line) + "): ";
}

// Reported once for each text at its place, paid from the running call's budget first, as a
// message's price and its text.
template <class Given>
void Report(xtal::VM& vm, const char* member, const Given& given, const xtal::Value* name,
            const std::string& what) {
    vm.charge(CScriptHost::kOutputLineSteps + xtal::VM::textSteps(what.size()));
    std::string at;
    const std::string text = PlaceOf(vm, member, given, name, &at) + what;
    Tamberlo::ReportOnceForFile("script name", at, text, text);
}

// Whether a String held is the name (bytes) or the text it ends with: what a helper built the
// name from, a folder or a prefix in front (the bytes compared paid for).
bool NameOrItsEnd(xtal::VM& vm, const std::string& bytes, const xtal::Value& held) {
    if (!held.isString()) return false;
    const std::string& s = held.as<xtal::String>()->str();
    if (s.empty() || s.size() > bytes.size()) return false;
    vm.charge(xtal::VM::textSteps(s.size()));
    return bytes.compare(bytes.size() - s.size(), s.size(), s) == 0;
}

// Report for a name: a String of its text, or of the text it ends with, was handed in.
void ReportName(xtal::VM& vm, const char* member, const ScriptName& name, const std::string& what) {
    const std::string& bytes = name.text;
    Report(
        vm, member,
        [&vm, &bytes](const xtal::Value& held) { return NameOrItsEnd(vm, bytes, held); },
        &name.value, what);
}

// what: "effect"; id: the list's config id.
void CheckListName(xtal::VM& vm, const char* member, const Brim::Movie::CNameMap& list,
                   const char* what, const char* id, const ScriptName& name) {
    if (list.Find(name.text) >= 0) return;
    // The hint walks the list, a step a name, and folds the name (its end blanks cut, its
    // letters lowered: two walks a byte at a time).
    vm.charge(static_cast<std::size_t>(list.GetCount()) +
              2 * xtal::VM::scanSteps(name.text.size()));
    ReportName(vm, member, name,
               std::string("no ") + what + " is named \"" + name.text + "\" in the " + what +
                   " name list (" + id + ")" + list.MissHint(name.text));
}

} // namespace

std::string NamedAtPlace(xtal::VM& vm, const char* member, const std::string& text,
                         const xtal::Value* name) {
    if (!vm.running()) return std::string(member) + ": ";
    return PlaceOf(
        vm, member, [&vm, &text](const xtal::Value& held) { return NameOrItsEnd(vm, text, held); },
        name);
}

void CheckEffectName(xtal::VM& vm, const char* member, const ScriptName& name) {
    CheckListName(vm, member, Brim::Movie::GetSeNameMap(), "effect", "SE_ID", name);
}

void CheckMusicName(xtal::VM& vm, const char* member, const ScriptName& name) {
    CheckListName(vm, member, Brim::Movie::GetBgmNameMap(), "music", "BGM_ID", name);
}

void CheckNewId(xtal::VM& vm, const char* member, const char* what, bool taken, int id) {
    if (taken)
        Report(
            vm, member,
            [id](const xtal::Value& held) { return held.isInt() && held.asInt() == id; }, nullptr,
            "id " + std::to_string(id) + " is taken by " + what +
                " made before: this one never appears (ids are unique on a "
                "stage)");
}

void CheckSymbolName(xtal::VM& vm, const char* member, const Game::ISymbolLibrary* library,
                     const ScriptName& name) {
    if (library && library->GetIdByName(name.text) < 0)
        ReportName(vm, member, name,
                   "no symbol file read defines \"" + name.text + "\": nothing is shown for it");
}

} // namespace ArcBolt::Script
