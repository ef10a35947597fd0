// The demo data tree copied into a temporary folder and made the launch directory for the
// object's life (the game writes its save file there); the launch directory before it is put
// back at the end. A save file left in the source tree by playing is not copied.
#pragma once

#include "engine/base/File.h"
#include "support/BuildPaths.h"
#include "support/TempDir.h"
#include "support/Xvfb.h"

#include <filesystem>
#include <string>
#include <system_error>

namespace TestSupport {

// Copies the demo data tree into the folder (made when missing), less any save file left in
// the source tree by playing: where a test starts the program.
inline bool CopyDemoTree(const std::string& folder) {
    int code = -1;
    RunCommand({"mkdir", "-p", folder}, {}, &code);
    if (code != 0) return false;
    RunCommand({"cp", "-r", TestSupport::SourceDir() + "/data/.", folder}, {}, &code);
    if (code != 0) return false;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().filename().string().rfind("arcbolt.sav", 0) == 0)
            std::filesystem::remove(entry.path(), error);
    return !error;
}

class CDemoTreeCopy {
public:
    CDemoTreeCopy() {
        if (!m_dir.IsValid() || !CopyDemoTree(m_dir.Root())) return;
        m_oldLaunch = Tamberlo::CFile::GetLaunchDir();
        Tamberlo::CFile::SetLaunchDir(m_dir.Root() + "/");
        m_valid = true;
    }
    ~CDemoTreeCopy() {
        if (m_valid) Tamberlo::CFile::SetLaunchDir(m_oldLaunch);
    }
    CDemoTreeCopy(const CDemoTreeCopy&) = delete;
    CDemoTreeCopy& operator=(const CDemoTreeCopy&) = delete;

    bool IsValid() const { return m_valid; }
    std::string Path(const std::string& name) const { return m_dir.Path(name); }

private:
    CTempDir m_dir;
    std::string m_oldLaunch;
    bool m_valid = false;
};

} // namespace TestSupport
