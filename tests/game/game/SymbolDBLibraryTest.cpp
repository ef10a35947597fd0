// The game world on the movie framework's own symbol store and clips.
#include "game/game/SymbolDBLibrary.h"

#include "framework/movie/MovieClip.h"
#include "support/GameWorldFakes.h"

#include "../../framework/definition/DefinitionFixture.h"

#include <gtest/gtest.h>

using namespace ArcBolt;
using Action::CAction;

namespace {

// A clip whose one layer holds keyframes of the given lengths.
std::string Clip(const std::string& name, const std::vector<int>& lengths) {
    // Builds one "body" layer with one keyframe for each entry of lengths, each written as that
    // keyframe's change value, and wraps the layer in a named movieclip; for example, Clip("JUMP",
    // {3, 6}) gives two keyframes.
    std::string layer = "<layer name=\"body\">";
    for (int n : lengths)
        layer += "<keyframe><symbol name=\"*\"/><change value=\"" + std::to_string(n) +
                 "\"/></keyframe>";
    return "<movieclip name=\"" + name + "\">" + layer + "</layer></movieclip>\r\n";
}

class SymbolDBLibraryTest : public DefinitionFixture {
protected:
    void SetUp() override {
        DefinitionFixture::SetUp();
        // The fixture declares Shift_JIS with CRLF line ends. It holds RUN with three keyframes of
        // 4, and JUMP with keyframes of 3 and then 6.
        Put("sym.xml", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\r\n<symbol>\r\n" +
                           Clip("RUN", {4, 4, 4}) + Clip("JUMP", {3, 6}) + "</symbol>\r\n");
        // The context takes ownership of the library. m_library is a non-owning pointer kept for
        // name lookups, and it is valid while m_world lives.
        auto library = std::make_unique<Game::CSymbolDBLibrary>();
        m_library = library.get();
        m_world.ctx.SetSymbolLibraries(std::move(library), nullptr);
    }

    GameWorldFakes::SWorld m_world;
    Game::CSymbolDBLibrary* m_library = nullptr;
};

TEST_F(SymbolDBLibraryTest, ActionsHoldTheirOwnClipsAndCarryTheKeyframeOver) {
    Game::CGameContext& ctx = m_world.ctx;
    CAction* action = ctx.createAction(1, Action::KIND_PLAYER, "a");
    action->OnInit("a.xtal", ctx);
    action->initSymbolDB("sym.xml", ctx);
    const int run = m_library->GetIdByName("RUN");
    const int jump = m_library->GetIdByName("JUMP");
    ASSERT_GE(run, 0);
    ASSERT_GE(jump, 0);
    EXPECT_EQ(AllMessages(), "");
    ASSERT_NE(dynamic_cast<Brim::Movie::CMovieClip*>(action->FindMovie(run)), nullptr);
    ASSERT_NE(dynamic_cast<Brim::Movie::CMovieClip*>(action->FindMovie(jump)), nullptr);

    // RUN becomes the current animation. The queued add is applied at once, so the action is in
    // the list when its movie loads and the nine frames run.
    action->getCurActionState().setAnimeID(0, run);
    ctx.addActionToActionList(1, 0, 0);
    ctx.ApplyPendingListOps();
    action->loadCurActionStateMovie(ctx);
    for (int i = 0; i < 9; ++i) m_world.Frame();
    auto* shown = dynamic_cast<Brim::Movie::CMovieClip*>(action->GetMovieHolder().getMovie());
    ASSERT_NE(shown, nullptr);
    // With keyframes of 4, frames 0 to 3 are keyframe 0 and frames 4 to 7 are keyframe 1, so the
    // ninth frame stands in keyframe 2.
    EXPECT_EQ(shown->getLayerKeyFrame(0), 2);

    // The fake script reports a past state copied from the current one, which is RUN. This gives
    // changeState a previous animation to carry the keyframe position from when keyFrameKeep is
    // on.
    GameWorldFakes::CFakeScript* script = m_world.loader.last;
    script->hasPast = true;
    script->past.CopyFrom(action->getCurActionState(), 0);
    script->pastMuki = 0;
    action->getCurActionState().setAnimeID(0, jump);
    action->keyFrameKeep(true);
    action->changeState(true);
    m_world.Frame();
    auto* next = dynamic_cast<Brim::Movie::CMovieClip*>(action->GetMovieHolder().getMovie());
    ASSERT_NE(next, nullptr);
    EXPECT_NE(next, shown);
    // RUN stood in its third keyframe (from frame 8): JUMP was run 8 frames, into its second.
    EXPECT_EQ(next->getLayerKeyFrame(0), 1);
}

// A land shows an instance of the symbol it names. An unknown name clears its movie and adds no
// name to the library, which still lists only RUN and JUMP.
TEST_F(SymbolDBLibraryTest, LandsShowAnInstanceOfTheirSymbol) {
    Game::CGameContext& ctx = m_world.ctx;
    ctx.initSymbolDB("sym.xml");
    Land::CLand* land = ctx.createLand(1, "l");
    land->loadMovieClip("JUMP", ctx);
    EXPECT_EQ(land->getCurLandActionPtr().getSymbolId(), m_library->GetIdByName("JUMP"));
    EXPECT_NE(dynamic_cast<Brim::Movie::CMovieClip*>(land->GetMovieHolder().getMovie()), nullptr);
    land->loadMovieClip("NONE", ctx);
    EXPECT_EQ(land->GetMovieHolder().getMovie(), nullptr);
    EXPECT_EQ(m_library->GetNames().size(), 2u);
}

} // namespace
