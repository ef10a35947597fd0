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

// At the script line where what is named was written: the line that called member, or, while
// the function there was handed it (a shared library's helper), the line that called that,
// with the member's line beside it. Paid from the running call's budget first, as a message's
// price, its text, and steps for each frame walked and what it was handed: a script calling
// with a wrong name in a loop, deep in a recursion, stops like any runaway.
template <class Given>
void Report(xtal::VM& vm, const char* member, const Given& given, const std::string& what) {
    vm.charge(CScriptHost::kOutputLineSteps + xtal::VM::textSteps(what.size()));
    std::string file;
    int line = 0;
    std::string text;
    if (vm.where(file, line)) {
        std::string outer;
        int outerLine = 0;
        std::size_t out = 0;
        while (HandedIn(vm, out, given) && vm.where(outer, outerLine, out + 1)) {
            vm.charge(1);
            ++out;
        }
        if (out > 0) {
            text = outer + ":" + std::to_string(outerLine) + ": " + member + " (at " + file + ":" +
                   std::to_string(line) + "): ";
            file = outer;
        } else {
            text = file + ":" + std::to_string(line) + ": " + member + ": ";
        }
    } else {
        text = std::string(member) + ": ";
    }
    text += what;
    Tamberlo::ReportOnceForFile("script name", file, text, text);
}

// Report for a name: a String of its text was handed in (the bytes compared paid for).
void ReportName(xtal::VM& vm, const char* member, const std::string& name,
                const std::string& what) {
    Report(
        vm, member,
        [&vm, &name](const xtal::Value& held) {
            if (!held.isString() || held.as<xtal::String>()->str().size() != name.size())
                return false;
            vm.charge(xtal::VM::textSteps(name.size()));
            return held.as<xtal::String>()->str() == name;
        },
        what);
}

// what: "effect"; id: the list's config id.
void CheckListName(xtal::VM& vm, const char* member, const Brim::Movie::CNameMap& list,
                   const char* what, const char* id, const std::string& name) {
    if (list.Find(name) >= 0) return;
    // The hint walks the list, a step a name, and folds the name (its end blanks cut, its
    // letters lowered: two walks a byte at a time).
    vm.charge(static_cast<std::size_t>(list.GetCount()) + 2 * xtal::VM::scanSteps(name.size()));
    ReportName(vm, member, name,
               std::string("no ") + what + " is named \"" + name + "\" in the " + what +
                   " name list (" + id + ")" + list.MissHint(name));
}

} // namespace

void CheckEffectName(xtal::VM& vm, const char* member, const std::string& name) {
    CheckListName(vm, member, Brim::Movie::GetSeNameMap(), "effect", "SE_ID", name);
}

void CheckMusicName(xtal::VM& vm, const char* member, const std::string& name) {
    CheckListName(vm, member, Brim::Movie::GetBgmNameMap(), "music", "BGM_ID", name);
}

void CheckNewId(xtal::VM& vm, const char* member, const char* what, bool taken, int id) {
    if (taken)
        Report(
            vm, member,
            [id](const xtal::Value& held) { return held.isInt() && held.asInt() == id; },
            "id " + std::to_string(id) + " is taken by " + what +
                " made before: this one never appears (ids are unique on a "
                "stage)");
}

void CheckSymbolName(xtal::VM& vm, const char* member, const Game::ISymbolLibrary* library,
                     const std::string& name) {
    if (library && library->GetIdByName(name) < 0)
        ReportName(vm, member, name,
                   "no symbol file read defines \"" + name + "\": nothing is shown for it");
}

} // namespace ArcBolt::Script
