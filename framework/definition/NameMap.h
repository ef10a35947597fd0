// Names (byte strings, compared exactly) to numbers: the index of the definition stores.
#pragma once

#include <map>
#include <string>

namespace Brim::Movie {

class CNameMap {
public:
    virtual ~CNameMap() = default;

    // The name's number, giving a new name the count of names already registered.
    int Register(const std::string& name);
    // Stores number under name unless the name is there already; true when stored.
    bool Insert(const std::string& name, int number);
    // The name's number, -1 when absent.
    int Find(const std::string& name) const;
    // A stored name that differs from name only in the blanks at the end of either (spaces,
    // tabs, Shift-JIS full-width spaces), as a list line "ROLL " holds one, or in the case of
    // their ASCII letters ("roll" for "ROLL"). The first in name order; empty when there is
    // none.
    std::string FindAlike(const std::string& name) const;
    // What to add to the message when Find fails: "; the list has \"ROLL \" (why they
    // differ)" for the name FindAlike gives; empty when there is none.
    std::string MissHint(const std::string& name) const;
    int GetCount() const { return static_cast<int>(m_names.size()); }
    void Clear() { m_names.clear(); }
    const std::map<std::string, int>& GetMap() const { return m_names; }

private:
    std::map<std::string, int> m_names;
};

} // namespace Brim::Movie
