// An ordered map of strings to strings: settings and name tables read from and written to
// key-value text files ("#key value" lines), and serializable.
#pragma once

#include "engine/base/Serializer.h"

#include <cstdint>
#include <map>
#include <string>

namespace Tamberlo {

class CStringMap : public ISerializable {
public:
    using Map = std::map<std::string, std::string>;

    CStringMap() = default;
    ~CStringMap() override = default;

    virtual void SetInt(const std::string& key, std::int64_t value);
    // Replaces the value of an existing key or inserts the pair.
    virtual void Set(const std::string& key, const std::string& value);
    virtual void SetInt(const std::string& key, int value);
    // Appends to the value of an existing key, or inserts the pair.
    virtual void Append(const std::string& key, const std::string& text);
    // 0 with the number, 1 when the value is not a number, -1 when the key is missing (out 0).
    virtual int GetInt64(const std::string& key, std::int64_t& out) const;
    // 0 with the value; -1 when the key is missing (out emptied).
    virtual int GetString(const std::string& key, std::string& out) const;
    // The value when the key exists with a non-empty value, else the default.
    virtual std::string GetStringOr(const std::string& key, const std::string& def) const;
    virtual int GetIntOr(const std::string& key, int def) const;
    virtual std::int64_t GetInt64Or(const std::string& key, std::int64_t def) const;
    virtual bool Erase(const std::string& key);
    virtual void Clear();
    // Reads a key-value file: 0, or the file layer's code with the map unchanged.
    virtual int Load(const std::string& fileName);
    // Writes "#key value" CR LF lines in key order: 0, 1 when the file cannot be opened, 2 when
    // writing or closing it fails.
    virtual int Save(const std::string& fileName) const;
    // Replaces every key found in text by its value, for every entry in key order.
    virtual void Expand(std::string& text, bool exact) const;
    virtual Map& GetMap() { return m_map; }
    const Map& GetMap() const { return m_map; }

    // The entry count, then key and value of every entry as strings. Loading replaces the map;
    // a damaged stream leaves it unchanged.
    void Serialize(CSerialStream& stream) override;

    // Applies one key-value line; lines that hold no entry are ignored.
    void ParseLine(const char* line);

private:
    Map m_map;
};

} // namespace Tamberlo
