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

// At the script line where what is named was written: the line of the literal that made the
// name (given: its String); for a literal on several lines of its function, the line where
// that function is on the way out below; else the line that called member, or, while the
// function there was handed it (a shared library's helper), the line that called that. The
// walk out never passes a fiber's own function (the frame beyond only resumed it). Where the
// place is not the call's line, the call's line is beside it. Paid from the running call's
// budget first, as a message's price, its text, and steps for the literal's look-up, each
// frame walked and what it was handed: a script calling with a wrong name in a loop, deep in
// a recursion, stops like any runaway.
template <class Given>
void Report(xtal::VM& vm, const char* member, const Given& given, const xtal::Value* name,
            const std::string& what) {
    vm.charge(CScriptHost::kOutputLineSteps + xtal::VM::textSteps(what.size()) + 1);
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
    std::string text;
    if (at.empty())
        text = std::string(member) + ": ";
    else if (file.empty() || (at == file && atLine == line))
        text = at + ":" + std::to_string(atLine) + ": " + member + ": ";
    else
        text = at + ":" + std::to_string(atLine) + ": " + member + " (at " + file + ":" +
               std::to_string(line) + "): ";
    text += what;
    Tamberlo::ReportOnceForFile("script name", at, text, text);
}

// Report for a name: a String of its text was handed in (the bytes compared paid for).
void ReportName(xtal::VM& vm, const char* member, const ScriptName& name, const std::string& what) {
    const std::string& bytes = name.text;
    Report(
        vm, member,
        [&vm, &bytes](const xtal::Value& held) {
            if (!held.isString() || held.as<xtal::String>()->str().size() != bytes.size())
                return false;
            vm.charge(xtal::VM::textSteps(bytes.size()));
            return held.as<xtal::String>()->str() == bytes;
        },
        &name.value, what);
}

// what: "effect"; id: the list's config id.
void CheckListName(xtal::VM& vm, const char* member, const Brim::Movie::CNameMap& list,
                   const char* what, const char* id, const ScriptName& name) {
    if (list.Find(name.text) >= 0) return;
    // The hint walks the list: a step a name.
    vm.charge(static_cast<std::size_t>(list.GetCount()));
    ReportName(vm, member, name,
               std::string("no ") + what + " is named \"" + name.text + "\" in the " + what +
                   " name list (" + id + ")" + list.MissHint(name.text));
}

} // namespace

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
