#include "ScriptWorld.h"

#include "framework/movie/Motion.h"
#include "framework/movie/MovieClip.h"
#include "game/game/StageHooks.h"
#include "platform/xtal/Class.h"
#include "platform/xtal/Function.h"
#include "platform/xtal/Native.h"
#include "script/ScriptClassSymbol.h"
#include "script/ScriptNames.h"

#include <memory>
#include <string>

namespace {

using ArcBolt::Action::CAction;
using ArcBolt::Action::CActionState;
using ArcBolt::Land::CLand;

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Every bound member refuses a wrong argument count and a `this` of another class before it
// runs, with the environment's codes and its name in the message.
TEST_F(ScriptWorld, EveryMemberChecksItsCountAndItsThis) {
    int checked = 0;
    for (const auto& entry : BoundMemberNames()) {
        const xtal::Value* m = FindBoundMember(entry);
        ASSERT_NE(m, nullptr) << entry.group << "::" << entry.name;
        auto* nf = m->as<xtal::NativeFunction>();
        ASSERT_TRUE(nf->declared);
        std::vector<xtal::Value> args(nf->params.size() + 1, xtal::Value::integer(0));
        const auto label = entry.group + "::" + entry.name;

        EXPECT_FALSE(Env().call(*m, args.data(), static_cast<int>(args.size()))) << label;
        EXPECT_EQ(Env().exceptionCode(), nf->params.empty() ? "XRE1007" : "XRE1006") << label;
        EXPECT_TRUE(Contains(Env().exceptionText(), entry.name)) << label;

        // Called without an object: `this` is null, refused as argument 0.
        EXPECT_FALSE(Env().call(*m, args.data(), nf->minArgs)) << label;
        EXPECT_EQ(Env().exceptionCode(), "XRE1001") << label;
        EXPECT_TRUE(Contains(Env().exceptionText(), "this")) << label << Env().exceptionText();
        ++checked;
    }
    EXPECT_EQ(checked, 251 + 1); // the design's members and the ranking view's "build"
}

// A reference that a script could hold and test as true, though no object is behind it.
bool IsReferenceToNoObject(const xtal::Value& v) {
    if (v.isNativeRef()) return v.nativePointer() == nullptr;
    if (v.is(xtal::ObjType::WeakRef)) return v.as<xtal::WeakNativeRef>()->object() == nullptr;
    if (v.is(xtal::ObjType::Native)) return v.as<xtal::NativeObject>()->object() == nullptr;
    return false;
}

// Every bound member, called on a new object of its class and on the stage's context with
// arguments that find nothing (ids, slots and indices 99, unknown names, new objects), answers
// null rather than a reference to no object, so `if` sees a failed look-up as false.
TEST_F(ScriptWorld, NoMemberAnswersAReferenceToNoObject) {
    int called = 0;
    for (const auto& entry : BoundMemberNames()) {
        const xtal::Value* m = FindBoundMember(entry);
        ASSERT_NE(m, nullptr) << entry.group << "::" << entry.name;
        const xtal::Value* cls = FindClass(entry.group);
        auto* nf = m->as<xtal::NativeFunction>();
        std::vector<xtal::Value> objects;
        xtal::Value made;
        // An object of the class, or of the one the member requires when that is derived from
        // it (IsStart of IMotion wants a CMotion).
        const xtal::Value& make =
            cls->as<xtal::Class>()->derivesFrom(nf->thisClass.as<xtal::Class>()) ? *cls
                                                                                 : nf->thisClass;
        ASSERT_TRUE(Env().call(make, nullptr, 0, &made)) << entry.name << Env().exceptionText();
        objects.push_back(made);
        if (cls->identical(ClassOf<ArcBolt::Game::CGameContext>()))
            objects.push_back(host.Ref(&world.ctx));
        for (const xtal::Value& self : objects) {
            std::string src = "fun f(o";
            std::string call = "){ return o." + entry.name + "(";
            std::vector<xtal::Value> args{self};
            for (std::size_t i = 0; i < nf->params.size(); ++i) {
                const xtal::Value& pc = nf->params[i].cls;
                xtal::Value a;
                if (pc.identical(Env().classInt))
                    a = xtal::Value::integer(99);
                else if (pc.identical(Env().classFloat))
                    a = xtal::Value::real(0.5f);
                else if (pc.identical(Env().classBool))
                    a = xtal::Value::boolean(false);
                else if (pc.identical(Env().classString))
                    a = Env().makeString("NONE");
                else
                    ASSERT_TRUE(Env().call(pc, nullptr, 0, &a)) << entry.name;
                src += ", a" + std::to_string(i);
                call += (i ? ", a" : "a") + std::to_string(i);
                args.push_back(a);
            }
            xtal::Value fn = Env().compile(src + call + "); }", "walk.xtal");
            ASSERT_FALSE(fn.isNull()) << src + call;
            ASSERT_TRUE(Env().run(fn));
            xtal::Value r;
            const auto label = entry.group + "::" + entry.name;
            // Indices outside their range may fail; what answers must not be a dead reference.
            if (Env().call(Env().member(fn, "f"), args.data(), static_cast<int>(args.size()), &r))
                EXPECT_FALSE(IsReferenceToNoObject(r)) << label;
            else
                EXPECT_EQ(Env().exceptionCode(), "XRE1016") << label << Env().exceptionText();
            ++called;
        }
    }
    EXPECT_EQ(called, 251 + 1 + 48);
}

// The members that can find nothing, each where it does: null, false in an `if`. Not a
// reference to no object: that would be true in an `if`, and a script would take a failed
// look-up or add for a success.
TEST_F(ScriptWorld, MembersThatFindNothingAnswerNull) {
    world.ctx.createAction(1, 0, "");
    const char* cases[] = {
        "ctx.getAction(99)",
        "ctx.getLand(99)",
        "ctx.addAdvSymbol(\"NONE\", 5)",
        "ctx.getMaku(5)",
        "CGameContext().getMaku(0)",
        "CGameContext().getReadyFight()",
        "CGameContext().getTextWindow()",
        "CGameContext().getAction(1)",
        "SHitActionXtal().pActor_",
        "CTitleContext().getTitleIntro()",
        "CTitleContext().getTitleEnd()",
        "CTitleContext().getBackWhite()",
        "CTitleContext().getKirune()",
        "CTitleContext().getLogo()",
        "CTitleContext().getBaseMenu()",
        "CTitleContext().getNanidoMenu()",
        "CTitleContext().getOptionMenu()",
        "CTitleContext().getRankingView()",
        "CRankingView().getWindow()",
        "CRankingView().getTable(0)",
        "CRankingView().getTable(7)",
        "CRankingView().getLeftArrow()",
        "CRankingView().getRightArrow()",
        "CRankingView().getKantan()",
        "CRankingView().getFutsu()",
        "CRankingView().getMuzui()",
    };
    for (const char* c : cases) {
        std::string src =
            std::string("r: ") + c + "; println(r === null); if(r){ println(\"found\"); }";
        EXPECT_EQ(Print(src), "true\n") << c;
    }
    EXPECT_EQ(Print("println(ctx.getAction(1) === null);"), "false\n");
    EXPECT_TRUE(world.ctx.GetActions().size() == 1u);
}

TEST_F(ScriptWorld, ArgumentsAreCheckedByClass) {
    world.ctx.createAction(1, 0, "");
    world.ctx.createLand(2, "");
    const struct {
        const char* src;
        const char* code;
    } cases[] = {
        {"ctx.getAction(1.5);", "XRE1001"},
        {"ctx.getAction(1).setCurVelX(2.5);", "XRE1001"},
        {"ctx.getAction(1).setCurVelXFloat(2);", ""},
        {"ctx.keyGuard(0);", "XRE1001"},
        {"ctx.keyGuard(null);", "XRE1001"},
        {"ctx.sePlay(1, true, true);", "XRE1001"},
        {"ctx.bgmPlay(\"a\");", "XRE1006"},
        {"ctx.keyReset(1);", "XRE1007"},
        {"h: SHitActionXtal(); h.set_pActor_(3);", "XRE1001"},
        {"h: SHitActionXtal(); h.set_pActor_(null);", "XRE1001"},
        {"h: SHitActionXtal(); h.set_pActor_(ctx.getLand(2));", "XRE1001"},
        {"h: SHitActionXtal(); h.set_pActor_(ctx.getAction(1));", ""},
        {"ITaskBase().OnReset(ctx);", "XRE1001"},
        {"ctx.getAction(1).OnReset(ctx);", ""},
        {"ctx.getAction(1).getDefHitRect(CAction());", "XRE1001"},
        {"ctx.getAction(1).IsHitKind(1, 0, 0);", "XRE1006"},
        {"ctx.getLand(2).getID(); ctx.getAction(1).getID();", ""},
        {"CMotion().IsStart(); CMotion().setStart(0, 0, 0, 0, 0);", "XRE1006"},
        {"RECT(1);", "XRE1007"},
        {"CAction(1);", "XRE1007"},
        {"CTextWindow(1);", "XRE1007"},
        {"ctx.getAction(99).getID();", "XRE1004"}, // null has no getID
        {"ctx.getAction(1).setCurActionState(ctx.getAction(1), 0);", "XRE1001"},
    };
    for (const auto& c : cases) EXPECT_EQ(Run(c.src), c.code) << c.src << "\n" << errorText;
}

TEST_F(ScriptWorld, ContextsThatAreNotTaskContextsAreRefusedByTaskReset) {
    Brim::Task::CTaskContext plain;
    auto define = [&](const xtal::Value& code) {
        Env().defineMember(code, "tctx", host.Ref(&plain));
        Env().defineMember(code, "IMotion", ClassOf<Brim::Movie::IMotion>());
    };
    EXPECT_EQ(Run("ITaskBase().OnReset(tctx); ctx.getAction(1);", define), "");
    EXPECT_EQ(Run("IMotion().getX();", define), "");
    // Declared on CMotion: a bare IMotion is refused.
    EXPECT_EQ(Run("IMotion().IsStart();", define), "XRE1001");
    EXPECT_EQ(Run("IMotion().IsEnd();", define), "XRE1001");
}

TEST_F(ScriptWorld, RecordFieldsAndRectangles) {
    EXPECT_EQ(Print("r: RECT(); println(r.left, r.top, r.right, r.bottom); println(r.set_left(5));"
                    " println(r.left);"),
              "0000\n5\n5\n");
    EXPECT_EQ(Print("h: SHitActionXtal(); println(h.kind_, h.toward_, h.hitKindSelf_, "
                    "h.hitKindTarget_); println(h.set_toward_(2)); println(h.pActor_ === null);"),
              "0433\n2\ntrue\n");
    // The script-made record holds a reference to no action; scripts read it as null.
    EXPECT_EQ(Run("SHitActionXtal().pActor_.getID();"), "XRE1004");
    // setBaseRect takes top, left, bottom, right.
    EXPECT_EQ(Print("h: CLandHit(); h.setBaseRect(1, 2, 3, 4); r: h.getBaseRect();"
                    " println(r.left, r.top, r.right, r.bottom);"),
              "2143\n");
}

TEST_F(ScriptWorld, ReferencesIntoAnActionStateWriteThroughAndRefuseBadIndices) {
    CAction* a = world.ctx.createAction(1, 0, "");
    EXPECT_EQ(Print("s: ctx.getAction(1).getCurActionState(); s.getHitRectStruct(1, 2).set_left(5);"
                    " println(s.getHitRectStructPtr(1, 2).left);"),
              "5\n");
    EXPECT_EQ(a->getCurActionState().getHitRectStruct(1, 2).left, 5);
    for (const char* src :
         {"CActionState().getHitRectStruct(2, 0);", "CActionState().getHitRectStruct(0, 3);",
          "CActionState().getHitRectStructPtr(-1, 0);"})
        EXPECT_EQ(Run(src), "XRE1016") << src;
    // Other out-of-range indices do nothing or answer their "none".
    EXPECT_EQ(Print("s: CActionState(); s.setAnimeID(2, 5); s.setHitRect(3, 0, 1, 1, 1, 1);"
                    " println(s.getAnimeID(2), s.getAnimeLayerNo(-1), s.getHitRectOverlap(9));"
                    " a: ctx.getAction(1); a.setMuki(7); println(a.getMuki(), a.IsHitKind(1, 5));"),
              "-1-10\n0false\n");
}

TEST_F(ScriptWorld, ActionMembersReachTheAction) {
    CAction* a = world.ctx.createAction(1, 0, "");
    EXPECT_EQ(Print("a: ctx.getAction(1); a.setInitX(10); b: a.getCurX(); a.setCurX(10);"
                    " println(b, a.getCurX());"
                    " a.setMuki(MUKI_LEFT); a.setCurVelX(3); println(a.getCurVelX());"
                    " a.setCurAccXFloat(1.5); println(a.getCurAccXFloat());"
                    " a.setDebugName(\"x\"); println(a.getDebugName() == \"\");"
                    " println(a.IsHitKind(1) == a.IsHitKind(1, 0));"),
              "1010\n-3\n-1.5\ntrue\ntrue\n");
    EXPECT_EQ(a->x, 10 * 1024);
}

TEST_F(ScriptWorld, HitArrayCopiesTheRecordsWithTheirParty) {
    CAction* a = world.ctx.createAction(1, 0, "");
    CAction* other = world.ctx.createAction(5, 2, "");
    CLand* land = world.ctx.createLand(9, "");
    ArcBolt::Hit::SHitActionXtal h;
    h.kind_ = 2;
    h.hitKindSelf_ = 0;
    h.pActor_ = other;
    a->AddHitRecord(h);
    h.kind_ = 4;
    h.pActor_ = land;
    a->AddHitRecord(h);
    EXPECT_EQ(Print("hits: ctx.getAction(1).getHitArray(2, 0); println(hits.size);"
                    " println(hits[0].kind_, hits[0].pActor_.getID());"
                    " println(ctx.getAction(1).getHitArray(4, 0)[0].pActor_.getID());"
                    " println(ctx.getAction(1).getHitArray(1, 0).size);"),
              "1\n25\n9\n0\n");
}

TEST_F(ScriptWorld, MotionSteps) {
    EXPECT_EQ(Print("m: CMotion(); println(m.IsStart(), m.IsEnd()); m.setStep(2);"
                    " println(m.inc(), m.inc(), m.inc()); m.reset(true); println(m.IsEnd());"),
              "truetrue\nfalsefalsetrue\ntrue\n");
}

TEST_F(ScriptWorld, MotionSettersConvertPercentAndDegrees) {
    xtal::Value code =
        Env().compile("fun make(){ m: CMotion(); m.setStart(0, 0, 100, 100, 100, 360);"
                      " m.setEnd(3, 4, 50, 50, 50, 90); return m; }",
                      "motion.xtal");
    host.GameBind(code, false);
    ASSERT_TRUE(Env().run(code));
    xtal::Value m;
    ASSERT_TRUE(Env().call(Env().member(code, "make"), nullptr, 0, &m)) << Env().exceptionText();
    auto* motion = static_cast<Brim::Movie::CMotion*>(Env().nativeObject(m));
    EXPECT_EQ(motion->getStart().alpha, 255);
    EXPECT_EQ(motion->getStart().scaleX, 256);
    EXPECT_EQ(motion->getStart().angle, 511);
    EXPECT_EQ(motion->getEnd().alpha, 127);
    EXPECT_EQ(motion->getEnd().angle, 127);
    EXPECT_EQ(motion->getEnd().x, 3);
}

TEST_F(ScriptWorld, ReferencesToDestroyedObjectsGoStale) {
    auto other = std::make_unique<ArcBolt::Game::CGameContext>();
    other->createAction(3, 0, "");
    xtal::Value code = Env().compile(
        "a: null; s: null; fun keep(c){ a = c.getAction(3); s = a.getCurActionState(); }"
        " fun use(){ return a.getID(); } fun useState(){ return s.getActionID(); }",
        "stale.xtal");
    ASSERT_TRUE(Env().run(code));
    xtal::Value ctxRef = host.Ref(other.get());
    ASSERT_TRUE(Env().call(Env().member(code, "keep"), &ctxRef, 1)) << Env().exceptionText();
    xtal::Value r;
    ASSERT_TRUE(Env().call(Env().member(code, "use"), nullptr, 0, &r));
    EXPECT_EQ(r.asInt(), 3);
    other.reset();
    EXPECT_FALSE(Env().call(Env().member(code, "use"), nullptr, 0));
    EXPECT_EQ(Env().exceptionCode(), "XRE1015");
    EXPECT_FALSE(Env().call(Env().member(code, "useState"), nullptr, 0));
    EXPECT_EQ(Env().exceptionCode(), "XRE1015");
    // The context itself is gone too: refused as an argument.
    EXPECT_FALSE(Env().call(Env().member(code, "keep"), &ctxRef, 1));
    EXPECT_EQ(Env().exceptionCode(), "XRE1015");
}

TEST_F(ScriptWorld, ScriptMadeObjectsAreEndedByTheCollection) {
    xtal::Value code =
        Env().compile("fun make(){ return CAction(); }"
                      " fun rect(){ s: CActionState(); return s.getHitRectStruct(0, 1); }",
                      "made.xtal");
    host.GameBind(code, false);
    ASSERT_TRUE(Env().run(code));
    xtal::Value a;
    ASSERT_TRUE(Env().call(Env().member(code, "make"), nullptr, 0, &a));
    EXPECT_EQ(Env().kindClass(a), ClassOf<CAction>().as<xtal::Class>());
    auto alive = static_cast<CAction*>(Env().nativeObject(a))->GetAliveToken().Get();
    EXPECT_TRUE(world.ctx.GetActions().empty());
    a = xtal::Value();
    EXPECT_TRUE(*alive);
    host.Collect();
    EXPECT_FALSE(*alive);
    // A rectangle of a script-made state keeps the state alive.
    xtal::Value r;
    ASSERT_TRUE(Env().call(Env().member(code, "rect"), nullptr, 0, &r));
    host.Collect();
    auto* rect = static_cast<RECT*>(Env().nativeObject(r));
    rect->left = 4;
    EXPECT_EQ(rect->left, 4);
}

// A context made by a script has no stage, keys or sound: its members answer null or false or
// do nothing; curtains other than 0 and 1 do not exist.
TEST_F(ScriptWorld, ScriptMadeContextsAndMissingPartsAnswerNothing) {
    EXPECT_EQ(
        Print("c: CGameContext(); c.addMaku(0); c.addReadyFight(); c.sePlay(\"OK\", false, true);"
              " c.bgmPlay(\"B\", 10); c.setFps(30); c.keyGuard(false);"
              " println(c.IsKeyPush(INPUT_ATK), c.IsSePlay(\"OK\"), c.getNanido());"
              " a: c.createAction(4, KIND_ENEMY, \"e\"); a.initSymbolDB(\"x\", c);"
              " a.getCurActionState().setAnimeIDStr(0, \"NONE\", c);"
              " println(a.getCurActionState().getAnimeID(0));"),
        "falsefalse0\n-1\n");
    for (const char* src :
         {"CGameContext().getAction(4).getID();", "CGameContext().getMaku(0).IsEnd();",
          "ctx.getMaku(5).IsEnd();", "ctx.getReadyFight().IsEnd();"})
        EXPECT_EQ(Run(src), "XRE1004") << src;
    EXPECT_EQ(Run("ctx.addMaku(7); ctx.removeMaku(7);"), "");
}

// A stage that shows a real clip as its "ready, fight" symbol.
struct ClipStage : ArcBolt::Game::IStageHooks {
    Brim::Movie::CMovieClip clip;
    void AddToActionLayer(Brim::Task::ITaskBase*, int) override {}
    void ReleaseFromActionLayer(Brim::Task::ITaskBase*) override {}
    void AddToDrawList(Brim::Task::ITaskBase*, int, bool) override {}
    void ReleaseFromDrawList(Brim::Task::ITaskBase*) override {}
    void RemoveOwnedFromDrawList(int, bool) override {}
    Brim::Task::ITaskBase* GetReadyFight() override { return &clip; }
};

TEST_F(ScriptWorld, ClipsAnswerTheirOwnAndTheTaskMembersWithoutBeingNamed) {
    ClipStage stage;
    world.ctx.SetStageHooks(&stage);
    EXPECT_EQ(Print("f: ctx.getReadyFight(); println(f.IsLoop()); f.loop(false); f.valid(false);"
                    " f.IsEnd(); println(f.IsLoop(), f.IsValid(), f.getTaskPriority());"),
              "true\nfalsefalse0\n");
    EXPECT_FALSE(stage.clip.IsLoop());
    EXPECT_FALSE(stage.clip.IsValid());
    EXPECT_EQ(Run("CMovieClip();"), "XRE1003");
    world.ctx.SetStageHooks(&world.layers);
}

TEST_F(ScriptWorld, ClassesAndBasesInScripts) {
    EXPECT_EQ(Print("println(CAction().getID(), CLand().getID());"
                    " println(CMotion().getX(), CMotion().getAlpha());"),
              "00\n0255\n");
    auto derives = [&](const xtal::Value& a, const xtal::Value& b) {
        return a.as<xtal::Class>()->derivesFrom(b.as<xtal::Class>());
    };
    EXPECT_TRUE(derives(ClassOf<CAction>(), ClassOf<ArcBolt::Game::CGameActor>()));
    EXPECT_TRUE(derives(ClassOf<CLand>(), ClassOf<ArcBolt::Game::CGameActor>()));
    EXPECT_TRUE(derives(ClassOf<Brim::Movie::CMovieClip>(), ClassOf<Brim::Task::ITaskBase>()));
    EXPECT_TRUE(derives(ClassOf<Brim::Movie::CMotion>(), ClassOf<Brim::Movie::IMotion>()));
    EXPECT_FALSE(
        derives(ClassOf<ArcBolt::Game::CGameContext>(), ClassOf<Brim::Task::CTaskContext>()));
    EXPECT_FALSE(derives(ClassOf<ArcBolt::Game::CGameActor>(), ClassOf<Brim::Task::ITaskBase>()));
}

// Every registered class makes a default object when called with no arguments; the object
// belongs to the class and to its bases.
TEST_F(ScriptWorld, EveryClassIsMadeWithoutArguments) {
    int made = 0;
    for (auto* sym = ArcBolt::Script::GetScriptSymbolListHead(); sym; sym = sym->next) {
        const xtal::Value& cls = ArcBolt::Script::GetScriptClass(Env(), *sym);
        xtal::Value object;
        ASSERT_TRUE(Env().call(cls, nullptr, 0, &object)) << sym->Name() << Env().exceptionText();
        ASSERT_TRUE(object.is(xtal::ObjType::Native)) << sym->Name();
        EXPECT_NE(object.as<xtal::NativeObject>()->object(), nullptr) << sym->Name();
        EXPECT_EQ(Env().kindClass(object), cls.as<xtal::Class>()) << sym->Name();
        ++made;
    }
    EXPECT_EQ(made, ArcBolt::Script::kScriptClassCount);
    // A menu element made by a script: its own constructor, the task members of its base.
    EXPECT_EQ(Print("e: CMenuElement(); println(e.getID(), e.IsValid(), e.IsVisible(),"
                    " e.getTaskPriority()); e.setX(3); e.OnReset(CTitleContext());"),
              "0truetrue0\n");
    host.Collect();
}

// IsHitKind's area is the one parameter with a declared name: it is matched by that name,
// other names are dropped, and the kind cannot be left out.
TEST_F(ScriptWorld, NamedArgumentsOfMembersGoByTheDeclaredName) {
    CAction* a = world.ctx.createAction(1, 0, "");
    ArcBolt::Hit::SHitActionXtal h;
    h.kind_ = 1; // HIT_KIND_ATK, met in area 1 only
    h.hitKindSelf_ = 1;
    a->AddHitRecord(h);
    const struct {
        const char* args;
        const char* answer; // or the error code
    } cases[] = {
        {"1", "false"},
        {"1, 1", "true"},
        {"1, nArea: 1", "true"},
        {"1, nArea: 0", "false"},
        {"1, foo: 1", "false"},           // unknown: dropped, the area is its default 0
        {"1, 0, nArea: 1", "true"},       // the named value takes over, as for script functions
        {"nArea: 1", "XRE1006"},          // the kind has no default
        {"kind: 1, nArea: 1", "XRE1006"}, // the kind has no declared name
        {"1, 1, 1", "XRE1006"},
        {"1, nArea: true", "XRE1001"},
    };
    for (const auto& c : cases) {
        std::string src = std::string("println(ctx.getAction(1).IsHitKind(") + c.args + "));";
        if (c.answer[0] == 'X') {
            EXPECT_EQ(Run(src), c.answer) << src << "\n" << errorText;
        } else {
            EXPECT_EQ(Print(src), std::string(c.answer) + "\n") << src;
        }
    }
    // Members whose parameters have no declared names take no named arguments in their place.
    EXPECT_EQ(Run("ctx.getAction(id: 1);"), "XRE1006");
    EXPECT_EQ(Print("println(ctx.getAction(1, id: 7).getID());"), "1\n");
    // Every bound member declares a class for each parameter; IsHitKind alone declares a name.
    int named = 0;
    for (const auto& entry : BoundMemberNames()) {
        const xtal::Value* m = FindBoundMember(entry);
        ASSERT_NE(m, nullptr) << entry.group << "::" << entry.name;
        auto* nf = m->as<xtal::NativeFunction>();
        ASSERT_TRUE(nf->declared) << entry.name;
        for (const xtal::NativeParam& p : nf->params) {
            EXPECT_TRUE(p.cls.is(xtal::ObjType::Class)) << entry.name;
            if (Env().symbolName(p.name).empty()) continue;
            ++named;
            EXPECT_EQ(entry.name, "IsHitKind");
            EXPECT_EQ(Env().symbolName(p.name), "nArea");
            EXPECT_TRUE(p.hasDefault && p.defaultValue.isInt() && p.defaultValue.asInt() == 0);
        }
    }
    EXPECT_EQ(named, 1);
}

} // namespace
