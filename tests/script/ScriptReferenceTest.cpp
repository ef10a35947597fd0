// The game maker's reference (docs/game-maker.md) against the bound names: every global, every
// name gameBind and titleBind define, every class and each of its members is listed in its own
// section, and a class's member table lists no name the class does not bind.
#include "ScriptWorld.h"
#include "support/BuildPaths.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using ArcBolt::Script::SScriptName;

const std::string kReference = TestSupport::SourceDir() + "/docs/game-maker.md";

struct SSection {
    std::string heading;
    std::string body;
};

// The reference cut at its headings (lines starting with '#').
std::vector<SSection> ReadSections(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<SSection> sections(1);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty() && line[0] == '#')
            sections.push_back({line, ""});
        else
            sections.back().body += line + "\n";
    }
    return sections;
}

// The section whose heading holds key; null when none does.
const SSection* FindSection(const std::vector<SSection>& sections, const std::string& key) {
    for (const SSection& s : sections)
        if (s.heading.find(key) != std::string::npos) return &s;
    return nullptr;
}

// A name is listed as code: `name` or `name(...)`.
bool Lists(const std::string& text, const std::string& name) {
    return text.find("`" + name + "`") != std::string::npos ||
           text.find("`" + name + "(") != std::string::npos;
}

// The names in the first column of a section's table rows ("| `name(...)` | ...").
std::vector<std::string> TableNames(const std::string& body) {
    std::vector<std::string> names;
    std::istringstream in(body);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| `", 0) != 0) continue;
        const std::size_t end = line.find_first_of("(`", 3);
        if (end != std::string::npos) names.push_back(line.substr(3, end - 3));
    }
    return names;
}

// The section of each group of names that is not a class.
const std::map<std::string, std::string> kGroupHeadings = {
    {"global", "Global functions and constants"},
    {"gameBind", "Names `gameBind` defines"},
    {"titleBind", "Names the title script is given"},
};

TEST_F(ScriptWorld, TheGameMakersReferenceListsEveryBoundName) {
    const std::vector<SSection> sections = ReadSections(kReference);
    ASSERT_GT(sections.size(), 1u) << kReference << " cannot be read";
    const std::vector<SScriptName> names = ArcBolt::Script::ListScriptNames(host);
    std::map<std::string, std::set<std::string>> bound;
    for (const SScriptName& n : names) bound[n.group].insert(n.name);
    ASSERT_FALSE(bound["class"].empty());

    for (const SScriptName& n : names) {
        if (n.group == "class") {
            EXPECT_NE(FindSection(sections, "`" + n.name + "`"), nullptr)
                << "no section for the class " << n.name;
            continue;
        }
        const auto heading = kGroupHeadings.find(n.group);
        const std::string key =
            heading != kGroupHeadings.end() ? heading->second : "`" + n.group + "`";
        const SSection* section = FindSection(sections, key);
        ASSERT_NE(section, nullptr) << "no section \"" << key << "\"";
        EXPECT_TRUE(Lists(section->body, n.name))
            << n.group << ": " << n.name << " is not in the section \"" << section->heading << "\"";
    }

    // A member table lists only what its class binds.
    for (const std::string& cls : bound["class"]) {
        const SSection* section = FindSection(sections, "`" + cls + "`");
        if (!section) continue;
        for (const std::string& listed : TableNames(section->body))
            EXPECT_TRUE(bound[cls].count(listed)) << cls << " binds no member " << listed;
    }
}

} // namespace
