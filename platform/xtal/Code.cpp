/*
 * Keeps a compiled code object's top-level scope as a vector of values indexed through a
 * symbol-to-slot map, and enters its String-literal constants into a shared LiteralPlaces table.
 * forgetLiterals takes them out again when the constants are dropped or the object is destroyed.
 * heldBytes estimates the memory of prototypes, scope and literal entries.
 */
#include "platform/xtal/Code.h"

#include "platform/xtal/Class.h"

namespace xtal {

const Value* Code::find(Symbol s) const {
    auto it = index_.find(s);
    // The pointer is into slots_, so a later define of a new name may move it.
    return it == index_.end() ? nullptr : &slots_[static_cast<std::size_t>(it->second)];
}

int Code::slotOf(Symbol s) const {
    auto it = index_.find(s);
    return it == index_.end() ? -1 : it->second;
}

void Code::define(Symbol s, Value v) {
    auto it = index_.find(s);
    if (it != index_.end()) {
        // Redefining keeps the slot, so slot numbers already stored in instructions still apply.
        slots_[static_cast<std::size_t>(it->second)] = std::move(v);
        return;
    }
    index_.emplace(s, static_cast<int>(slots_.size()));
    slots_.push_back(std::move(v));
    // A new name may hide a global that LoadName instructions keep.
    ++Class::epoch;
}

void Code::noteLiteral(const Proto& proto, std::int32_t k, int line) {
    const Value& v = proto.consts[static_cast<std::size_t>(k)];
    // literals_ counts only entries this call added; a String already noted elsewhere is not
    // counted.
    if (places_ && v.isString() && places_->note(v.asObject(), {this, &proto, line})) ++literals_;
}

void Code::forgetLiterals() {
    if (!places_) return;
    // forget removes only entries recorded for this code object.
    if (literals_ > 0)
        for (const auto& p : protos_)
            for (const Value& v : p->consts)
                if (v.isString()) places_->forget(v.asObject(), this);
    // Clearing places_ makes the later destructor call do nothing after clearRefs.
    places_ = nullptr;
    literals_ = 0;
}

void Code::trace(Tracer& t) {
    for (const Value& v : slots_) t(v);
    for (const auto& p : protos_)
        for (const Value& v : p->consts) t(v);
}

std::size_t Code::heldBytes() const {
    std::size_t n = protos_.capacity() * sizeof(protos_[0]) + slots_.capacity() * sizeof(Value);
    for (const auto& p : protos_) {
        n += sizeof(Proto) + p->code.capacity() * sizeof(Instr) +
             p->lines.capacity() * sizeof(int) + p->consts.capacity() * sizeof(Value) +
             p->paramNames.capacity() * sizeof(Symbol) + p->captures.capacity() * sizeof(Capture);
    }
    return n + literals_ * LiteralPlaces::EntryBytes;
}

void Code::clearRefs() {
    forgetLiterals();
    slots_.clear();
    index_.clear();
    // Constants are cleared only after forgetLiterals, which reads them.
    for (auto& p : protos_) p->consts.clear();
}

} // namespace xtal
