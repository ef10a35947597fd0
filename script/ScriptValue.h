// Values as they cross between scripts and the game: the environment's handle (a payload word
// and a tag word whose low five bits are the kind), read and made by the rules the bound
// members share.
#pragma once

#include "platform/xtal/Value.h"

#include <cstdint>

namespace ArcBolt::Script {

using ScriptValue = xtal::Value;

enum EScriptKind : std::uint32_t {
    SCRIPT_KIND_NULL = 0,
    SCRIPT_KIND_UNDEFINED = 1,
    SCRIPT_KIND_FALSE = 2,
    SCRIPT_KIND_TRUE = 3,
    SCRIPT_KIND_INT = 4,
    SCRIPT_KIND_FLOAT = 5,
    SCRIPT_KIND_NATIVE_REF = 10,
    SCRIPT_KIND_OBJECT = 12,
};

// The tag word of a native reference of the class at a class-table index.
constexpr std::uint32_t NativeRefTag(std::int32_t classIndex) {
    return static_cast<std::uint32_t>(classIndex) * 64 + SCRIPT_KIND_NATIVE_REF;
}

// True unless null, undefined or false: the whole tag word is above 2.
inline bool IsScriptTrue(const ScriptValue& v) { return v.tag() > SCRIPT_KIND_FALSE; }

} // namespace ArcBolt::Script
