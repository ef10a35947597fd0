// A fresh directory under /tmp for one test, removed with everything in it afterwards.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class CTempDir {
public:
    CTempDir() {
        char pattern[] = "/tmp/arcbolt-test-XXXXXX";
        if (::mkdtemp(pattern)) m_path = pattern;
    }
    ~CTempDir() {
        std::error_code ec;
        if (!m_path.empty()) std::filesystem::remove_all(m_path, ec);
    }
    CTempDir(const CTempDir&) = delete;
    CTempDir& operator=(const CTempDir&) = delete;

    bool IsValid() const { return !m_path.empty(); }
    // Absolute path of the directory itself, without a trailing '/'.
    const std::string& Root() const { return m_path; }
    // Absolute path of a name inside the directory.
    std::string Path(const std::string& name) const { return m_path + "/" + name; }

    // Writes bytes as the named file, making its folders; returns its absolute path.
    std::string Write(const std::string& name, const std::string& bytes) const {
        const std::string p = Path(name);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(p).parent_path(), ec);
        std::ofstream(p, std::ios::binary) << bytes;
        return p;
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Path(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

private:
    std::string m_path;
};
