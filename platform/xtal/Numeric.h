// Arithmetic on two numbers as the VM does it in place, shared with the compiler's folding of
// number literals so a folded result is the one the running code would give.
#pragma once

#include "platform/xtal/Code.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace xtal {

// x op y for an operand that is a Float, as numeric makes it; false where binary has to answer.
XTAL_HOT_INLINE bool floatOp(Op op, float x, float y, float& r) {
    switch (op) {
    case Op::Add:
        r = x + y;
        return true;
    case Op::Sub:
        r = x - y;
        return true;
    case Op::Mul:
        r = x * y;
        return true;
    case Op::Div:
        if (y == 0) return false;
        r = x / y;
        return true;
    case Op::Mod:
        if (y == 0) return false;
        r = std::fmod(x, y);
        return true;
    default:
        return false;
    }
}

// a op b in place of a, for two numbers, as VM::binary makes it; false, with nothing changed,
// where binary has to answer (not two numbers, an error to raise, an operator it alone knows).
XTAL_HOT_INLINE bool numeric(Op op, Value& a, const Value& b) {
    if (a.isInt() && b.isInt()) {
        std::int32_t x = a.asInt(), y = b.asInt();
        auto ux = static_cast<std::uint32_t>(x), uy = static_cast<std::uint32_t>(y);
        switch (op) {
        case Op::Add:
            a.initInt(static_cast<std::int32_t>(ux + uy));
            return true;
        case Op::Sub:
            a.initInt(static_cast<std::int32_t>(ux - uy));
            return true;
        case Op::Mul:
            a.initInt(static_cast<std::int32_t>(ux * uy));
            return true;
        case Op::Div:
        case Op::Mod:
            if (y == 0 || (x == INT_MIN && y == -1)) return false;
            a.initInt(op == Op::Div ? x / y : x % y);
            return true;
        case Op::BitAnd:
            a.initInt(x & y);
            return true;
        case Op::BitOr:
            a.initInt(x | y);
            return true;
        case Op::BitXor:
            a.initInt(x ^ y);
            return true;
        case Op::Shl:
            a.initInt(static_cast<std::int32_t>(ux << (uy & 31)));
            return true;
        case Op::Shr:
            a.initInt(x >> (uy & 31));
            return true;
        case Op::Ushr:
            a.initInt(static_cast<std::int32_t>(ux >> (uy & 31)));
            return true;
        default:
            return false;
        }
    }
    float r;
    if (!a.isNumber() || !b.isNumber() || !floatOp(op, a.toFloat(), b.toFloat(), r)) return false;
    a.initReal(r);
    return true;
}

} // namespace xtal
