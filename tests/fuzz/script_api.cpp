// Runs arbitrary scripts against the bound game API with a live game context (actions, lands,
// keys, sound and a symbol library): every call must end in a result or a script error, never
// a crash, and references left in the script after the world is gone must stay harmless.
#include "platform/xtal/Environment.h"
#include "script/ScriptHost.h"
#include "tests/support/GameWorldFakes.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ArcBolt::Script::CScriptHost host;
    xtal::Environment& env = host.Env();
    xtal::Value code = env.compile(
        std::string_view(reinterpret_cast<const char*>(data), size), "fuzz.xtal");
    if (code.isNull()) return 0;
    host.SetStepBudget(20000);
    {
        GameWorldFakes::SWorld world;
        world.library->names["CLIP"] = {1, 0, {2, 3}};
        for (int id = 0; id < 3; ++id) world.ctx.createAction(id, id, "");
        world.ctx.createLand(10, "");
        world.ctx.addActionToActionList(0, 0, 0);
        host.GameBind(code, false);
        env.defineMember(code, "ctx", host.Ref(&world.ctx));
        host.Run(code, "fuzz.xtal");
        xtal::Value arg = host.Ref(&world.ctx);
        host.Callback(code, "OnStage", &arg, 1);
        world.Frame();
        host.Callback(code, "OnStage", &arg, 1);
    }
    // The world is gone: whatever the script kept of it is stale now.
    xtal::Value none;
    host.Callback(code, "OnStage", &none, 1);
    code = xtal::Value();
    host.Collect();
    return 0;
}
