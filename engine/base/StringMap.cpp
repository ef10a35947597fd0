/*
 * Wraps a std::map of strings. Integers are stored as decimal text and parsed back on read. Load
 * fills the map from "#key value" lines, Save writes them back in key order, and Serialize stores
 * a count followed by key and value strings. Load and Serialize check or build before replacing
 * the map, so a failed file read or a damaged stream keeps the previous entries.
 */
#include "engine/base/StringMap.h"

#include "engine/base/File.h"
#include "engine/base/TextScanner.h"

namespace Tamberlo {

void CStringMap::SetInt(const std::string& key, std::int64_t value) {
    Set(key, CTextScanner::Int64ToString(value));
}

void CStringMap::Set(const std::string& key, const std::string& value) {
    m_map[key] = value;
}

void CStringMap::SetInt(const std::string& key, int value) {
    SetInt(key, static_cast<std::int64_t>(value));
}

void CStringMap::Append(const std::string& key, const std::string& text) {
    m_map[key] += text;
}

int CStringMap::GetInt64(const std::string& key, std::int64_t& out) const {
    auto it = m_map.find(key);
    if (it == m_map.end()) {
        out = 0;
        return -1;
    }
    return CTextScanner::StringToInt64(it->second, out);
}

int CStringMap::GetString(const std::string& key, std::string& out) const {
    auto it = m_map.find(key);
    if (it == m_map.end()) {
        out.clear();
        return -1;
    }
    out = it->second;
    return 0;
}

std::string CStringMap::GetStringOr(const std::string& key, const std::string& def) const {
    auto it = m_map.find(key);
    // An empty value counts as missing here, unlike in GetString.
    if (it == m_map.end() || it->second.empty()) return def;
    return it->second;
}

int CStringMap::GetIntOr(const std::string& key, int def) const {
    std::int64_t v = 0;
    // A value that is not a number yields the default, just as a missing key does.
    if (GetInt64(key, v) != 0) return def;
    // Keeps the low 32 bits, so a stored 4294967295 comes back as -1.
    return static_cast<int>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(v)));
}

std::int64_t CStringMap::GetInt64Or(const std::string& key, std::int64_t def) const {
    std::int64_t v = 0;
    if (GetInt64(key, v) != 0) return def;
    return v;
}

bool CStringMap::Erase(const std::string& key) {
    return m_map.erase(key) != 0;
}

void CStringMap::Clear() {
    m_map.clear();
}

void CStringMap::Expand(std::string& text, bool exact) const {
    // Each replacement works on the text left by the previous key, so a value that contains a key
    // sorting later is replaced again.
    for (const auto& [key, value] : m_map) CTextScanner::ReplaceAll(text, key, value, exact);
}

void CStringMap::ParseLine(const char* line) {
    // Only lines that start with '#' hold an entry. The key and value are the first two
    // blank-separated tokens, and the rest is ignored; "#width 640 px" sets width to 640. A key
    // without a value is skipped.
    if (line[0] != '#') return;
    const char* p = line + 1;
    if (CTextScanner::SkipSpaces(p)) return;
    std::string key;
    CTextScanner::ReadToken(p, key);
    if (CTextScanner::SkipSpaces(p)) return;
    std::string value;
    CTextScanner::ReadToken(p, value);
    Set(key, value);
}

int CStringMap::Load(const std::string& fileName) {
    CFile file;
    const int r = file.ReadWithSearchPath(fileName);
    if (r != 0) return r;
    Clear();
    std::string line;
    while (file.ReadLine(line) == 0) ParseLine(line.c_str());
    return 0;
}

int CStringMap::Save(const std::string& fileName) const {
    // Written exactly (CR LF line ends) and replacing the whole file at once: an interrupted
    // save leaves the old settings.
    std::string text;
    for (const auto& [key, value] : m_map) text += "#" + key + " " + value + "\r\n";
    CFile file;
    int r = file.Write(fileName, text.data(), static_cast<DWORD>(text.size()));
    // Every file-layer code other than 0 and 1 is reported as 2.
    return r == 0 ? 0 : r == 1 ? 1 : 2;
}

void CStringMap::Serialize(CSerialStream& stream) {
    if (stream.IsStoring()) {
        std::uint32_t count = static_cast<std::uint32_t>(m_map.size());
        stream.SerializeInt32(count);
        for (const auto& [key, value] : m_map) {
            // Copied because SerializeString takes a non-const reference and map keys are const.
            std::string k = key;
            std::string v = value;
            stream.SerializeString(k).SerializeString(v);
        }
        return;
    }
    std::uint32_t count = 0;
    stream.SerializeInt32(count);
    // Every pair takes at least its two zero bytes.
    if (stream.IsFailed()) return;
    // Example: with 10 bytes left at most 5 pairs can fit, so a count of 6 fails the stream before
    // any string is read.
    if (count > stream.GetRemaining() / 2) {
        stream.Fail();
        return;
    }
    Map loaded;
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string k, v;
        stream.SerializeString(k).SerializeString(v);
        // Returns with m_map unchanged and the stream left failed.
        if (stream.IsFailed()) return;
        loaded.emplace(std::move(k), std::move(v));
    }
    m_map.swap(loaded);
}

} // namespace Tamberlo
