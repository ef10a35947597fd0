// Names a script's use of a clip, music or effect name that no definition or list has, and an
// actor or land id made twice: once for each script line and name, at the line where the
// name (or id) was written ("file:line: member: ..."; where that is not the line of the call,
// with the call's line beside it: "file:line: member (at file:line): ..."). A name a literal
// made is named at that literal, however it travelled (kept in a field, a map, a closure);
// any other at the line that called the functions it, or the text it ends with, was handed
// to as an argument (a library's helper that puts a folder in front of a file name).
// The use itself goes on as before (nothing shows or plays).
#pragma once

#include "script/ScriptBinding.h"

#include <string>

namespace xtal {
class VM;
}
namespace ArcBolt::Game {
class ISymbolLibrary;
}

namespace ArcBolt::Script {

// The effect name list (config id "SE_ID") lacks name.
void CheckEffectName(xtal::VM& vm, const char* member, const ScriptName& name);
// The music name list (config id "BGM_ID") lacks name.
void CheckMusicName(xtal::VM& vm, const char* member, const ScriptName& name);
// The symbol files read into library define no symbol of that name; nothing without a library.
void CheckSymbolName(xtal::VM& vm, const char* member, const Game::ISymbolLibrary* library,
                     const ScriptName& name);

// The script line where a running script wrote a name it handed to member (name: its String,
// when known), as the wrong names above are placed: "file:line: member: ", or "file:line:
// member (at file:line): " with the call's line beside it; "member: " when no script runs.
// Paid from the running call's budget as their walk is.
std::string NamedAtPlace(xtal::VM& vm, const char* member, const std::string& text,
                         const xtal::Value* name = nullptr);

// A new actor or land (what: "an actor") takes an id one made before has (taken): the stage
// finds the earlier one by that id, so the new one never appears.
void CheckNewId(xtal::VM& vm, const char* member, const char* what, bool taken, int id);

// A context's sound requests (the game's or the title's), their names checked first.
template <class Context>
void CheckedSePlay(xtal::VM& vm, Context& c, const ScriptName& name, bool loop,
                   bool evenIfPlaying) {
    CheckEffectName(vm, "sePlay", name);
    c.sePlay(name.text, loop, evenIfPlaying);
}
template <class Context> bool CheckedIsSePlay(xtal::VM& vm, Context& c, const ScriptName& name) {
    CheckEffectName(vm, "IsSePlay", name);
    return c.IsSePlay(name.text);
}
template <class Context> void CheckedSeStop(xtal::VM& vm, Context& c, const ScriptName& name) {
    CheckEffectName(vm, "seStop", name);
    c.seStop(name.text);
}
template <class Context>
void CheckedBgmPlay(xtal::VM& vm, Context& c, const ScriptName& name, int frames) {
    CheckMusicName(vm, "bgmPlay", name);
    c.bgmPlay(name.text, frames);
}

} // namespace ArcBolt::Script
