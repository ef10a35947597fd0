// A temporary data tree as the file layer's launch directory, with the failure messages
// recorded.
#pragma once

#include "engine/base/File.h"
#include "engine/graphics/FastDraw.h"
#include "engine/graphics/FastPlane.h"
#include "engine/graphics/PlaneFactory.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The calling thread's screen for the life of the object, so that planes can load pictures.
// Declared before the stores, it goes after them.
class CTestScreen {
public:
    CTestScreen() : m_screen(Tamberlo::CreateFastDrawForThread()) {
        m_screen->ChangeDisplay(false, 32, 24, 32);
    }
    ~CTestScreen() { m_screen.Release(); }
    CTestScreen(const CTestScreen&) = delete;
    CTestScreen& operator=(const CTestScreen&) = delete;

private:
    Tamberlo::DTL::CRefPtr<Tamberlo::CFastDraw> m_screen;
};

class DefinitionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        m_oldLaunch = Tamberlo::CFile::GetLaunchDir();
        Tamberlo::CFile::SetLaunchDir(m_dir.Root() + "/");
    }
    void TearDown() override { Tamberlo::CFile::SetLaunchDir(m_oldLaunch); }

    void Put(const std::string& name, const std::string& bytes) { m_dir.Write(name, bytes); }
    // Writes a picture of w x h pixels as the named bitmap file.
    void PutPicture(const std::string& name, LONG w, LONG h) {
        Put(name, "");
        Tamberlo::CFastPlane picture;
        ASSERT_EQ(picture.CreateMemorySurface(w, h, Tamberlo::SURFACE_XRGB8888), 0);
        ASSERT_EQ(picture.SaveBitmap(m_dir.Path(name)), 0);
    }
    std::vector<std::string> Messages() const { return m_log.Messages(); }
    std::string AllMessages() const {
        std::string all;
        for (const auto& m : m_log.Messages()) all += m + "\n";
        return all;
    }

    CTempDir m_dir;
    TestSupport::CLogCapture m_log;
    std::string m_oldLaunch;
};
