/*
 * Checks the script class registry and the names bound into the script host against fixed counts.
 * The first test registers the classes and walks the symbol list from its head, checking that a
 * class's getter answers the same record on every call, that each record has a prebind and a first
 * bind function, and that the indices are dense. The second checks that a native reference's tag
 * carries its class index, and which values IsScriptTrue accepts. The third tallies
 * ListScriptNames by group and by class against a table.
 */
#include "ScriptWorld.h"

#include "script/ScriptClassSymbol.h"
#include "script/ScriptNames.h"

#include <map>
#include <set>
#include <string>

namespace {

using namespace ArcBolt::Script;

TEST(ScriptClassSymbol, GettersAnswerOneRecordWithADenseIndex) {
    // The classes are registered before any getter is read; a second getter call must add no
    // record, so the count read here stays fixed.
    RegisterScriptClasses();
    ScriptClassSymbol& first = CActionClassSymbol();
    std::int32_t count = GetScriptSymbolCount();
    EXPECT_EQ(&CActionClassSymbol(), &first);
    EXPECT_EQ(GetScriptSymbolCount(), count);
    EXPECT_EQ(g_CActionClassSymbolCell, &first);
    EXPECT_EQ(first.Name(), "ArcBolt::Action::CAction");
    std::set<std::int32_t> indices;
    int listed = 0;
    // listed is bumped in the loop's step, so it counts each record walked.
    for (ScriptClassSymbol* s = GetScriptSymbolListHead(); s; s = s->next, ++listed) {
        indices.insert(s->index);
        EXPECT_NE(s->prebind, nullptr) << s->Name();
        EXPECT_NE(s->bind[0], nullptr) << s->Name();
        EXPECT_EQ(s->bind[1], nullptr) << s->Name();
    }
    EXPECT_EQ(listed, kScriptClassCount);
    EXPECT_EQ(count, kScriptClassCount);
    // 18 distinct indices whose smallest is 0 and largest is 17 can only be 0 through 17 with no
    // gap.
    ASSERT_EQ(indices.size(), 18u);
    EXPECT_EQ(*indices.begin(), 0);
    EXPECT_EQ(*indices.rbegin(), 17);
}

TEST_F(ScriptWorld, ANativeReferenceCarriesItsClassIndexInTheTag) {
    auto* a = world.ctx.createAction(1, 0, "");
    xtal::Value raw = Env().nativeRef(a, ClassOf<ArcBolt::Action::CAction>());
    EXPECT_EQ(raw.tag(), NativeRefTag(CActionClassSymbol().index));
    // Integer 0 counts as true for a script, unlike undefined and false.
    EXPECT_TRUE(IsScriptTrue(xtal::Value::integer(0)));
    EXPECT_FALSE(IsScriptTrue(xtal::Value::undefined()));
    EXPECT_FALSE(IsScriptTrue(xtal::Value::boolean(false)));
}

// The bound names against the counts of the design: 16 globals, 22 game constants and 12
// classes, 2 title constants and 5 classes, 18 classes and 251 members, and one more: the
// ranking view's "build". The class whose native side is still missing has no members yet
// (listed as such).
TEST_F(ScriptWorld, BoundNamesMatchTheDesignCounts) {
    std::map<std::string, int> count;
    // A group or class missing from the list reads as 0, since the map's operator[] inserts a
    // zero.
    for (const SScriptName& n : ListScriptNames(host)) ++count[n.group];
    EXPECT_EQ(count["global"], 16);
    EXPECT_EQ(count["gameBind"], 22 + 12);
    EXPECT_EQ(count["titleBind"], 2 + 5);
    EXPECT_EQ(count["class"], 18);
    const struct {
        const char* cls;
        int designed;
        bool built;
    } rows[] = {
        {"RECT", 8, true},
        {"Brim::Movie::CMovieClip", 3, true},
        {"ArcBolt::Game::CGameContext", 48, true},
        {"ArcBolt::Hit::SHitActionXtal", 10, true},
        {"ArcBolt::Game::CGameActor", 32, true},
        {"ArcBolt::Action::CAction", 43, true},
        {"ArcBolt::Action::CActionState", 26, true},
        {"ArcBolt::Land::CLandHit", 16, true},
        {"ArcBolt::Land::CLandAction", 1, true},
        {"ArcBolt::Land::CLand", 6, true},
        {"ArcBolt::GUI::CTextWindow", 7, true},
        {"Brim::Task::CTaskContext", 0, true},
        {"ArcBolt::Title::CTitleContext", 22, true},
        {"Brim::Movie::IMotion", 5, true},
        {"Brim::Movie::CMotion", 7, true},
        {"Brim::Task::ITaskBase", 9, true},
        {"ArcBolt::GUI::CMenuElement", 1, true},
        {"ArcBolt::Title::CRankingView", 7 + 1, true},
    };
    int designed = 0, bound = 0;
    for (const auto& r : rows) {
        designed += r.designed;
        bound += count[r.cls];
        // A row with built false must bind nothing; every row here is built, so each class must
        // bind exactly its designed count.
        EXPECT_EQ(count[r.cls], r.built ? r.designed : 0) << r.cls;
    }
    // 8+3+48+10+32+43+26+16+1+6+7+0+22+5+7+9+1+8 = 252.
    EXPECT_EQ(designed, 251 + 1);
    EXPECT_EQ(bound, 251 + 1);
}

} // namespace
