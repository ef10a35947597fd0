// A temporary data tree as the file layer's launch directory, with the failure messages
// recorded.
#pragma once

#include "engine/base/File.h"
#include "support/LogCapture.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DefinitionFixture : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.IsValid());
        m_oldLaunch = Tamberlo::CFile::GetLaunchDir();
        Tamberlo::CFile::SetLaunchDir(m_dir.Root() + "/");
    }
    void TearDown() override { Tamberlo::CFile::SetLaunchDir(m_oldLaunch); }

    void Put(const std::string& name, const std::string& bytes) { m_dir.Write(name, bytes); }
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
