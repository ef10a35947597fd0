#include "script/UnknownName.h"

#include "engine/base/UnusableFile.h"
#include "framework/movie/SoundControl.h"
#include "game/game/SymbolLibrary.h"
#include "platform/xtal/VM.h"

namespace ArcBolt::Script {

namespace {

void Report(xtal::VM& vm, const char* member, const std::string& what) {
    std::string file;
    int line = 0;
    std::string text;
    if (vm.where(file, line)) text = file + ":" + std::to_string(line) + ": ";
    text += std::string(member) + ": " + what;
    Tamberlo::ReportOnceForFile("script", file, text, text);
}

// What the list holds when it has the name with other blanks at its end, shown as it stands.
std::string EndBlanksHint(const Brim::Movie::CNameMap& list, const std::string& name) {
    const std::string stored = list.FindWithOtherEndBlanks(name);
    if (stored.empty()) return {};
    return "; it has \"" + stored + "\" (blanks at the end of a name are part of it)";
}

} // namespace

void CheckEffectName(xtal::VM& vm, const char* member, const std::string& name) {
    const Brim::Movie::CNameMap& list = Brim::Movie::GetSeNameMap();
    if (list.Find(name) < 0)
        Report(vm, member,
               "no effect is named \"" + name + "\" in the effect name list (SE_ID)" +
                   EndBlanksHint(list, name));
}

void CheckMusicName(xtal::VM& vm, const char* member, const std::string& name) {
    const Brim::Movie::CNameMap& list = Brim::Movie::GetBgmNameMap();
    if (list.Find(name) < 0)
        Report(vm, member,
               "no music is named \"" + name + "\" in the music name list (BGM_ID)" +
                   EndBlanksHint(list, name));
}

void CheckSymbolName(xtal::VM& vm, const char* member, const Game::ISymbolLibrary* library,
                     const std::string& name) {
    if (library && library->GetIdByName(name) < 0)
        Report(vm, member, "no symbol file read defines \"" + name + "\": nothing is shown for it");
}

} // namespace ArcBolt::Script
