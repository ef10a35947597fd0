#include "engine/base/File.h"
#include "framework/definition/DefinitionParser.h"
#include "framework/movie/MovieClip.h"
#include "framework/movie/SymbolDB.h"
#include "framework/tasks/TaskContext.h"
#include "support/LogCapture.h"
#include "support/ScreenFixture.h"

#include "../widgets/RecordingPlane.h"

#include <memory>

namespace {

class DemoSymbolTest : public TestSupport::CScreenFixture {
protected:
    void SetUp() override {
        MakeScreen(Tamberlo::SURFACE_XRGB8888, 64, 48);
        m_oldLaunch = Tamberlo::CFile::GetLaunchDir();
        Tamberlo::CFile::SetLaunchDir(ARCBOLT_SOURCE_DIR "/data/");
    }
    void TearDown() override {
        Tamberlo::CFile::SetLaunchDir(m_oldLaunch);
        CScreenFixture::TearDown();
    }
    std::string m_oldLaunch;
};

TEST_F(DemoSymbolTest, TheHeroinesClipsLoadAndPlay) {
    TestSupport::CLogCapture log;
    Brim::Movie::CSymbolDB db;
    EXPECT_EQ(db.Load("data1/symbol/kirune.xml"), Brim::Movie::kLoadRead);
    auto* target = new WidgetTest::CRecordingPlane;
    ASSERT_EQ(target->CreateMemorySurface(200, 100, Tamberlo::SURFACE_XRGB8888), 0);
    Tamberlo::DTL::CRefPtr<Tamberlo::IPlane> holder(target);
    Brim::Task::CTaskContext context;
    context.drawTarget = &holder;
    struct {
        const char* name;
        int frames;
        bool ends;
    } clips[] = {{"kirune_stand", 59, false}, {"kirune_walk", 31, false}, {"kirune_attack", 16, true}};
    for (const auto& c : clips) {
        std::unique_ptr<Brim::Task::ITaskBase> made(db.CreateSymbolByName(c.name));
        auto* clip = dynamic_cast<Brim::Movie::CMovieClip*>(made.get());
        ASSERT_NE(clip, nullptr) << c.name;
        clip->loop(false);
        clip->setMotionParam(Brim::Movie::SMotionParam{100, 80, 255, 256, 256, 0});
        target->blits.clear();
        for (int i = 0; i < c.frames; ++i) {
            context.passFlag = true;
            clip->Run(context);
            context.passFlag = false;
            clip->Run(context);
        }
        EXPECT_EQ(clip->IsEnd(), c.ends) << c.name;
        EXPECT_GE(static_cast<int>(target->blits.size()), c.frames - 2) << c.name;
        for (const auto& b : target->blits) {
            EXPECT_EQ(b.kind, Tamberlo::BLT_COPY_KEY) << c.name;
            EXPECT_GT(b.src.right - b.src.left, 0) << c.name;
        }
    }
    EXPECT_TRUE(log.Messages().empty()) << log.Messages().front();
}

} // namespace
