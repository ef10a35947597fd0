// A font configuration of its own for one test: FONTCONFIG_FILE names a file listing only the
// given font folders (none: no fonts at all). The font cache loads it, and the machine's own
// again afterwards.
#pragma once

#include "platform/FontCache.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <string>
#include <vector>

namespace TestSupport {

inline constexpr char kDejaVuFolder[] = "/usr/share/fonts/truetype/dejavu";

class CFontConfigOf {
public:
    explicit CFontConfigOf(const std::vector<std::string>& folders)
        : m_file(m_dir.Write("fonts.conf", Text(folders))),
          m_env("FONTCONFIG_FILE", m_file.c_str()) {
        CFontCache::GetInstance().Clear();
    }
    ~CFontConfigOf() { CFontCache::GetInstance().Clear(); }
    CFontConfigOf(const CFontConfigOf&) = delete;
    CFontConfigOf& operator=(const CFontConfigOf&) = delete;

    // The configuration file.
    const std::string& File() const { return m_file; }

private:
    std::string Text(const std::vector<std::string>& folders) const {
        std::string text = "<?xml version=\"1.0\"?>\n<fontconfig>\n";
        for (const auto& folder : folders) text += "  <dir>" + folder + "</dir>\n";
        return text + "  <cachedir>" + m_dir.Path("cache") + "</cachedir>\n</fontconfig>\n";
    }

    CTempDir m_dir;
    std::string m_file;
    CScopedEnv m_env;
};

} // namespace TestSupport
