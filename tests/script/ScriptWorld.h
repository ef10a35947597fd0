// A script host over a headless stage: snippets run with the game and title names bound, the
// world's context as "ctx", and their printed output or error kept.
#pragma once

#include "platform/xtal/Class.h"
#include "script/ScriptClasses.h"
#include "script/ScriptHost.h"
#include "script/ScriptNames.h"
#include "support/GameWorldFakes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class ScriptWorld : public testing::Test {
protected:
    ArcBolt::Script::CScriptHost host;
    GameWorldFakes::SWorld world;
    std::string out;
    std::string error;     // the error code, or "XCE1001" when the snippet does not compile
    std::string errorText; // the whole text of the error

    ScriptWorld() {
        host.Env().setOutput([this](std::string_view s) { out += s; });
    }

    xtal::Environment& Env() { return host.Env(); }

    // The names of every bound member of a class (not the constants and global functions).
    std::vector<ArcBolt::Script::SScriptName> BoundMemberNames() {
        std::vector<ArcBolt::Script::SScriptName> members;
        for (auto& entry : ArcBolt::Script::ListScriptNames(host))
            if (entry.group.find("::") != std::string::npos || entry.group == "RECT")
                members.push_back(std::move(entry));
        return members;
    }

    // The native function of a listed member; null when its class or the member is missing.
    const xtal::Value* FindBoundMember(const ArcBolt::Script::SScriptName& entry) {
        const xtal::Value* cls = FindClass(entry.group);
        if (!cls) return nullptr;
        const xtal::Value* m = cls->as<xtal::Class>()->find(Env().intern(entry.name));
        return m && m->is(xtal::ObjType::NativeFunction) ? m : nullptr;
    }

    // The registered class of the name; null when there is none.
    const xtal::Value* FindClass(const std::string& name) {
        for (std::uint32_t i = 0; !Env().classAt(i).isNull(); ++i)
            if (Env().classAt(i).as<xtal::Class>()->name() == name) return &Env().classAt(i);
        return nullptr;
    }

    // Compiles src with the game and title names and "ctx" defined; extra names come from
    // define before the run. Answers the error code ("" when it ran to its end).
    template <class Define> std::string Run(std::string_view src, Define&& define) {
        out.clear();
        error.clear();
        errorText.clear();
        xtal::Value code = Env().compile(src, "test.xtal");
        if (code.isNull()) {
            errorText = Env().errors().front().text();
            return error = "XCE1001";
        }
        host.GameBind(code, false);
        host.TitleBind(code);
        Env().defineMember(code, "ctx", host.Ref(&world.ctx));
        define(code);
        if (!Env().run(code)) {
            error = Env().exceptionCode();
            errorText = Env().exceptionText();
        }
        return error;
    }
    std::string Run(std::string_view src) {
        return Run(src, [](const xtal::Value&) {});
    }
    // Runs src, which must succeed, and answers what it printed.
    std::string Print(std::string_view src) {
        Run(src);
        EXPECT_EQ(error, "") << src << "\n" << errorText;
        return out;
    }

    // Runs the function "go" of src (with "ctx") as a call from the game with budget steps, which
    // it must use up, each loop turn making one call on the game's services: expects some turns
    // and at most budget / leastSteps + 1, each turn paying at least leastSteps.
    void ExpectTurnsPaid(const std::string& src, std::uint64_t budget, std::uint64_t leastSteps) {
        SCOPED_TRACE(src);
        world.services.calls.clear();
        host.SetStepBudget(budget);
        xtal::Value code = Env().compile(src, "loop.xtal");
        ASSERT_FALSE(code.isNull());
        host.GameBind(code, false);
        Env().defineMember(code, "ctx", host.Ref(&world.ctx));
        ASSERT_TRUE(host.Run(code, "loop.xtal"));
        EXPECT_TRUE(host.Callback(code, "go").isUndefined());
        EXPECT_TRUE(host.RanOut());
        EXPECT_GT(world.services.calls.size(), 0u);
        EXPECT_LE(world.services.calls.size(), budget / leastSteps + 1);
    }

    template <class T> const xtal::Value& ClassOf() {
        return ArcBolt::Script::ClassValueOf<T>(Env());
    }
};
