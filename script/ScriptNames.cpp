/*
 * Builds the list of every name the bindings give scripts, group by group in a fixed order. The
 * first group holds the global library's members that a freshly made environment's library does
 * not already have. The next two hold the names GameBind and TitleBind define in an empty compiled
 * unit. Then comes each registered class, followed by its members, after any binders it has not
 * yet run. AddNames sorts each group by name before appending it, so names are alphabetical within
 * a group while the groups keep this order. Running the binders sets bits in each class's
 * bindsRun.
 */
#include "script/ScriptNames.h"

#include "platform/xtal/Class.h"
#include "platform/xtal/Code.h"
#include "platform/xtal/Environment.h"
#include "script/ScriptClassSymbol.h"
#include "script/ScriptHost.h"

#include <algorithm>

namespace ArcBolt::Script {

namespace {

// Each entry's key is a symbol, turned into text through env. Sorting a separate vector keeps the
// groups already in out untouched.
template <class Map>
void AddNames(const xtal::Environment& env, const Map& names, const std::string& group,
              std::vector<SScriptName>& out) {
    std::vector<SScriptName> part;
    for (const auto& entry : names) part.push_back({group, env.symbolName(entry.first)});
    std::sort(part.begin(), part.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    out.insert(out.end(), part.begin(), part.end());
}

} // namespace

std::vector<SScriptName> ListScriptNames(CScriptHost& host) {
    xtal::Environment& env = host.Env();
    std::vector<SScriptName> out;
    // Names the environment puts on its library itself are not the bindings'.
    xtal::Environment bare;
    // The bare environment's library holds only the members an environment makes for itself.
    // Symbols are compared as text, each one resolved in its own environment.
    const auto& own = bare.library().as<xtal::Class>()->members();
    std::vector<SScriptName> globals;
    for (const auto& [symbol, value] : env.library().as<xtal::Class>()->members()) {
        const std::string& name = env.symbolName(symbol);
        // Each global is checked against every member of the bare library and kept only when none
        // has the same name.
        bool builtin = std::any_of(own.begin(), own.end(), [&](const auto& m) {
            return bare.symbolName(m.first) == name;
        });
        if (!builtin) globals.push_back({"global", name});
    }
    std::sort(globals.begin(), globals.end(),
              [](const auto& a, const auto& b) { return a.name < b.name; });
    out.insert(out.end(), globals.begin(), globals.end());

    // An empty source compiles to a unit with no names of its own, so after binding, its names are
    // exactly what GameBind added.
    xtal::Value game = env.compile("", "names");
    host.GameBind(game, false);
    AddNames(env, game.as<xtal::Code>()->names(), "gameBind", out);
    xtal::Value title = env.compile("", "names");
    host.TitleBind(title);
    AddNames(env, title.as<xtal::Code>()->names(), "titleBind", out);

    // Class indices run from 0 to GetScriptSymbolCount() - 1.
    for (std::int32_t i = 0; i < GetScriptSymbolCount(); ++i) {
        const xtal::Value& cls = env.classAt(static_cast<std::uint32_t>(i));
        auto* c = cls.as<xtal::Class>();
        out.push_back({"class", c->name()});
        for (int slot = 0; slot < xtal::Class::BindSlots; ++slot) {
            // One bit per slot marks a binder that has already run. For example, bindsRun 0b01
            // with a binder in slot 1 runs only slot 1 and leaves 0b11.
            if (!c->binders[slot] || (c->bindsRun & (1u << slot))) continue;
            // The bit is set before the call, so while the binder runs, this slot already counts
            // as done.
            c->bindsRun = static_cast<std::uint8_t>(c->bindsRun | (1u << slot));
            c->binders[slot](env, cls, c->binderData[slot]);
        }
        // Members are listed after the binders run, so the names those binders define are included
        // under the class's own name.
        AddNames(env, c->members(), c->name(), out);
    }
    return out;
}

} // namespace ArcBolt::Script
