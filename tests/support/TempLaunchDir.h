// A fresh launch folder for one test: the game's save and other launch-folder files go there,
// not into the folder the test program runs from; the old launch folder comes back afterwards.
#pragma once

#include "engine/base/File.h"
#include "support/TempDir.h"

#include <string>

class CTempLaunchDir {
public:
    CTempLaunchDir() : m_previous(Tamberlo::CFile::GetLaunchDir()) {
        if (m_dir.IsValid()) Tamberlo::CFile::SetLaunchDir(m_dir.Root());
    }
    ~CTempLaunchDir() { Tamberlo::CFile::SetLaunchDir(m_previous); }
    CTempLaunchDir(const CTempLaunchDir&) = delete;
    CTempLaunchDir& operator=(const CTempLaunchDir&) = delete;

    bool IsValid() const { return m_dir.IsValid(); }
    const CTempDir& Dir() const { return m_dir; }

private:
    std::string m_previous;
    CTempDir m_dir;
};
