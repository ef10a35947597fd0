// Directory search object; only the existence test is used.
#pragma once

#include <memory>
#include <string>

namespace Tamberlo {

class CFileFinder {
public:
    CFileFinder() = default;
    ~CFileFinder() = default;

    // Can the named file, as given (not made full), be opened for reading?
    static bool IsExist(const std::string& name);

private:
    std::string m_pattern = "*.*";
    std::string m_dir;
    std::unique_ptr<CFileFinder> m_child;
};

} // namespace Tamberlo
