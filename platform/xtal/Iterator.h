// What a block statement walks: an Array's values, a Map's keys and values, or the values a
// fiber yields until it ends.
#pragma once

#include "platform/xtal/Map.h"
#include "platform/xtal/Value.h"

#include <cstddef>

namespace xtal {

class Iterator : public Object {
public:
    explicit Iterator(Value source) : Object(ObjType::Other), source(std::move(source)) {
        if (this->source.is(ObjType::Map)) walk.open(this->source.as<Map>());
    }

    void trace(Tracer& t) override { t(source); }
    void clearRefs() override {
        walk.close();
        source = Value();
    }

    Value source;
    std::size_t pos = 0; // an Array's next index
    Map::Walk walk;      // a Map's next entry, kept in place when the map packs
};

} // namespace xtal
