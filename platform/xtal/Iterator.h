// What a block statement walks: an Array's values, a Map's keys and values, or the values a
// fiber yields until it ends.
#pragma once

#include "platform/xtal/Value.h"

#include <cstddef>

namespace xtal {

class Iterator : public Object {
public:
    explicit Iterator(Value source) : Object(ObjType::Other), source(std::move(source)) {}

    void trace(Tracer& t) override { t(source); }
    void clearRefs() override { source = Value(); }

    Value source;
    std::size_t pos = 0;
};

} // namespace xtal
