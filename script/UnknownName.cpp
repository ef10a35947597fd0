#include "script/UnknownName.h"

#include "engine/base/UnusableFile.h"
#include "framework/movie/SoundControl.h"
#include "game/game/SymbolLibrary.h"
#include "platform/xtal/VM.h"
#include "script/ScriptHost.h"

namespace ArcBolt::Script {

namespace {

// At the script line that called member; when that line is in a function of another file (a
// shared library's), at the nearest call from outside that file, where the name was written.
// Paid from the running call's budget first, as a message's price, its text and a step per
// frame walked: a script calling with a wrong name in a loop, deep in a recursion, stops like
// any runaway.
void Report(xtal::VM& vm, const char* member, const std::string& what) {
    vm.charge(CScriptHost::kOutputLineSteps + xtal::VM::textSteps(what.size()));
    std::string file;
    int line = 0;
    std::string text;
    if (vm.where(file, line)) {
        std::string outer;
        int outerLine = 0;
        std::size_t out = 1;
        for (; vm.where(outer, outerLine, out) && outer == file; ++out) vm.charge(1);
        if (!outer.empty() && outer != file) {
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
    Tamberlo::ReportOnceForFile("script", file, text, text);
}

// what: "effect"; id: the list's config id.
void CheckListName(xtal::VM& vm, const char* member, const Brim::Movie::CNameMap& list,
                   const char* what, const char* id, const std::string& name) {
    if (list.Find(name) >= 0) return;
    // The hint walks the list: a step a name.
    vm.charge(static_cast<std::size_t>(list.GetCount()));
    Report(vm, member,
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
        Report(vm, member,
               "id " + std::to_string(id) + " is taken by " + what +
                   " made before: this one never appears (ids are unique on a "
                   "stage)");
}

void CheckSymbolName(xtal::VM& vm, const char* member, const Game::ISymbolLibrary* library,
                     const std::string& name) {
    if (library && library->GetIdByName(name) < 0)
        Report(vm, member, "no symbol file read defines \"" + name + "\": nothing is shown for it");
}

} // namespace ArcBolt::Script
