// What one build of display objects may make: a build runs from the outermost scope opened on
// the budget to its end, however the builders (interface and symbol DBs) call one another.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Brim::Movie {

class CBuildBudget {
public:
    // Objects one build makes at most: far above any real screen or clip, low enough that a
    // definition placing the next one twice, thirty times over, ends in a moment.
    static constexpr std::size_t kMaxObjects = 100000;

    // Open while a builder runs; the outermost one starts a new build with a fresh count.
    class CScope {
    public:
        explicit CScope(CBuildBudget& budget);
        ~CScope();
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;

    private:
        CBuildBudget& m_budget;
    };

    // Takes one object for the running build; false once it has made kMaxObjects.
    bool Take();
    // True the first time it is asked after Take refused in this build: report then.
    bool FirstRefusal();
    // The running build's serial number: a builder reports something once per build by
    // keeping the number it reported under.
    std::uint64_t GetBuild() const { return m_build; }

private:
    std::size_t m_nesting = 0;
    std::size_t m_made = 0;
    bool m_refusalReported = false;
    std::uint64_t m_build = 0;
};

} // namespace Brim::Movie
