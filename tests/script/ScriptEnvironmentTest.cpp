// The script host as the game frame's script environment.
#include "script/ScriptEnvironment.h"

#include <gtest/gtest.h>

#include <string>

using ArcBolt::Script::CScriptEnvironment;

namespace {

// Each run of the game frame makes a fresh environment and destroys it at teardown; a later
// one must work as the first did.
TEST(ScriptEnvironment, EachMadeEnvironmentRunsCodeAndCollects) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        std::unique_ptr<ArcBolt::Game::IScriptEnvironment> made = CScriptEnvironment::Make();
        auto* env = dynamic_cast<CScriptEnvironment*>(made.get());
        ASSERT_NE(env, nullptr);
        std::string out;
        env->Host().Env().setOutput([&out](std::string_view s) { out += s; });
        xtal::Value code = env->Host().Env().compile(
            "println(INPUT_JUMP, Rand(1));",
            "env.xtal");
        ASSERT_FALSE(code.isNull());
        ASSERT_TRUE(env->Host().Env().run(code));
        EXPECT_EQ(out, "50\n");
        code = xtal::Value();
        for (int i = 0; i < 60; ++i) made->Step();
    }
}

} // namespace
