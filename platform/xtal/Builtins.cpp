// Members of the built-in classes and the global functions.
#include "platform/xtal/Array.h"
#include "platform/xtal/Class.h"
#include "platform/xtal/Environment.h"
#include "platform/xtal/Error.h"
#include "platform/xtal/Fiber.h"
#include "platform/xtal/Map.h"
#include "platform/xtal/String.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace xtal {

namespace {

// Most elements Array(n) and resize make, and most pieces split and each make.
constexpr std::int32_t MaxArrayItems = 1 << 20;

// Counts one more piece of a split or each, no more than MaxArrayItems, and pays for its
// element and its string.
void madePiece(VM& vm, std::size_t made) {
    // The count is taken before the new piece is added, so a split or each makes at most
    // MaxArrayItems pieces: with 1048576 already made, the next call raises before it charges
    // anything.
    if (made >= static_cast<std::size_t>(MaxArrayItems))
        raise(err::Overflow, "配列が大きすぎる(" + std::to_string(MaxArrayItems) + "個まで)");
    // One step for the element plus ObjectSteps for the string object the piece becomes.
    vm.charge(1 + VM::ObjectSteps);
}

// Pays for the one array a built-in hands back, then makes it of items.
Value madeArray(VM& vm, std::vector<Value> items) {
    // Only the object is paid for here; callers pay for the items they copied before calling.
    vm.charge(VM::ObjectSteps);
    return Value::object(vm.env().heap().make<Array>(std::move(items)));
}
// Pays for the one string a built-in hands back (its text paid for by the caller).
Value madeString(VM& vm, std::string text) {
    vm.charge(VM::ObjectSteps);
    return vm.env().adoptString(std::move(text));
}

// Each self helper raises ArgumentType when the receiver is of the wrong kind, so the built-ins
// below can use the returned pointer without checking it again.
Array* selfArray(const Value& self) {
    if (!self.is(ObjType::Array)) raise(err::ArgumentType, "thisが配列ではない");
    return self.as<Array>();
}
Map* selfMap(const Value& self) {
    if (!self.is(ObjType::Map)) raise(err::ArgumentType, "thisが連想配列ではない");
    return self.as<Map>();
}
const std::string& selfString(const Value& self) {
    if (!self.isString()) raise(err::ArgumentType, "thisが文字列ではない");
    return self.as<String>()->str();
}
std::int32_t intArg(const Value* args, int i) {
    // The message gives the argument's position counted from 1, so index 0 is reported as argument
    // 1.
    if (!args[i].isInt())
        raise(err::ArgumentType, "引数" + std::to_string(i + 1) + "が整数ではない");
    return args[i].asInt();
}

// The text of the arguments one after another, held to the string cap.
std::string joinedText(VM& vm, const Value* args, int argc) {
    std::string s;
    for (int i = 0; i < argc; ++i) {
        // The cap is checked after each argument is appended, so joining stops at the first
        // argument that pushes the text past MaxStringLength.
        s += vm.toString(args[i]);
        if (s.size() > VM::MaxStringLength) raise(err::Overflow, "文字列が長すぎる");
    }
    return s;
}

Value printLine(VM& vm, const Value&, const Value* args, int argc, void*) {
    // The newline is added after the cap check, so a line may end one byte past MaxStringLength.
    vm.env().write(joinedText(vm, args, argc) + "\n");
    return Value();
}
Value print(VM& vm, const Value&, const Value* args, int argc, void*) {
    vm.env().write(joinedText(vm, args, argc));
    return Value();
}
Value objectToS(VM& vm, const Value& self, const Value*, int, void*) {
    return madeString(vm, vm.toString(self));
}
Value objectP(VM& vm, const Value& self, const Value*, int, void*) {
    vm.env().write(vm.toString(self) + "\n");
    // Returns the receiver unchanged, so p can sit in the middle of an expression.
    return self;
}
Value objectClassOf(VM& vm, const Value& self, const Value*, int, void*) {
    return Value::object(vm.env().kindClass(self));
}

Value numberToI(VM&, const Value& self, const Value*, int, void*) {
    // An Int is returned as it is; only a Float is converted.
    if (self.isInt()) return self;
    if (!self.isFloat()) raise(err::ArgumentType, "thisが数ではない");
    float f = self.asFloat();
    // NaN fails both comparisons, so it is refused along with values outside the Int range;
    // anything inside is truncated toward zero by the cast.
    if (!(f > -2147483649.0f && f < 2147483648.0f)) raise(err::Overflow, "整数の範囲を超えた");
    return Value::integer(static_cast<std::int32_t>(f));
}
Value numberToF(VM&, const Value& self, const Value*, int, void*) {
    if (!self.isNumber()) raise(err::ArgumentType, "thisが数ではない");
    return Value::real(self.toFloat());
}
Value numberAbs(VM&, const Value& self, const Value*, int, void*) {
    // The negation is done on the unsigned value so that no signed negation can overflow: -5
    // becomes 0u - 4294967291u = 5.
    if (self.isInt())
        return Value::integer(static_cast<std::int32_t>(
            self.asInt() < 0 ? 0u - static_cast<std::uint32_t>(self.asInt())
                             : static_cast<std::uint32_t>(self.asInt())));
    if (!self.isFloat()) raise(err::ArgumentType, "thisが数ではない");
    return Value::real(std::fabs(self.asFloat()));
}

// Counted once and kept: only the first call pays for the walk.
Value stringLength(VM& vm, const Value& self, const Value*, int, void*) {
    const std::string& s = selfString(self);
    // The scan is charged only while the length is still unknown; once length() has counted and
    // kept it, later calls are charged nothing.
    if (!self.as<String>()->lengthKnown()) vm.charge(VM::scanSteps(s.size()));
    return Value::integer(static_cast<std::int32_t>(self.as<String>()->length()));
}
Value stringToI(VM& vm, const Value& self, const Value*, int, void*) {
    const std::string& s = selfString(self);
    vm.charge(VM::scanSteps(s.size()));
    // strtol reads base-10 digits after optional spaces and a sign and stops at the first other
    // byte, so "12ab" gives 12 and a text with no digits gives 0.
    return Value::integer(static_cast<std::int32_t>(std::strtol(s.c_str(), nullptr, 10)));
}
Value stringToF(VM& vm, const Value& self, const Value*, int, void*) {
    const std::string& s = selfString(self);
    vm.charge(VM::scanSteps(s.size()));
    return Value::real(std::strtof(s.c_str(), nullptr));
}
Value stringCat(VM& vm, const Value& self, const Value* args, int, void*) {
    const std::string& head = selfString(self);
    std::string tail = vm.toString(args[0]);
    // Both lengths are checked before the joined text is built, so a text over the cap is never
    // made.
    if (head.size() + tail.size() > VM::MaxStringLength) raise(err::Overflow, "文字列が長すぎる");
    vm.charge(VM::textSteps(head.size() + tail.size()));
    return madeString(vm, head + tail);
}
Value stringEmpty(VM&, const Value& self, const Value*, int, void*) {
    return Value::boolean(selfString(self).empty());
}
// The pieces between the separators (a Shift-JIS pair is never split); empty pieces count.
Value stringSplit(VM& vm, const Value& self, const Value* args, int, void*) {
    const std::string& s = selfString(self);
    if (!args[0].isString()) raise(err::ArgumentType, "引数1が文字列ではない");
    const std::string& sep = args[0].as<String>()->str();
    // The whole text is paid for once as a scan; matches are paid for separately below.
    vm.charge(VM::scanSteps(s.size()));
    std::vector<Value> parts;
    std::size_t start = 0;
    // A place whose first byte matches pays for comparing the whole separator.
    std::size_t compareSteps = 1 + VM::textSteps(sep.size());
    for (std::size_t i = 0; i < s.size();) {
        // The charge sits inside the condition so that it is paid only when the first byte matches
        // and the full compare is about to run. An empty separator never matches, so the whole
        // text becomes one piece.
        if (!sep.empty() && s[i] == sep[0] && (vm.charge(compareSteps), true) &&
            s.compare(i, sep.size(), sep) == 0) {
            madePiece(vm, parts.size());
            parts.push_back(vm.env().makeString(std::string_view(s).substr(start, i - start)));
            // Scanning resumes just past the separator, so matches never overlap: "a,,b" split on
            // "," gives "a", "", "b".
            i += sep.size();
            start = i;
            continue;
        }
        // A lead byte carries its following byte with it, so the second byte of a pair is never
        // tested as the start of a separator; a lead byte in the last position steps by one.
        i += isLeadByte(static_cast<unsigned char>(s[i])) && i + 1 < s.size() ? 2 : 1;
    }
    madePiece(vm, parts.size());
    // The piece after the last separator is always added, so a text ending in a separator ends
    // with an empty piece and an empty text gives one empty piece.
    parts.push_back(vm.env().makeString(std::string_view(s).substr(start)));
    return Value::object(vm.env().heap().make<Array>(std::move(parts)));
}
// The characters, each a string (a Shift-JIS pair is one character). A one-byte character is
// the environment's string of that byte, and the list takes its room once: a long text's
// characters take little fresh memory, and none of it is freed and taken again piece by piece.
Value stringEach(VM& vm, const Value& self, const Value*, int, void*) {
    const std::string& s = selfString(self);
    std::vector<Value> chars;
    // The reservation is held to MaxArrayItems, since madePiece raises before the array could grow
    // past that count.
    chars.reserve(std::min(s.size(), static_cast<std::size_t>(MaxArrayItems)));
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = isLeadByte(b) && i + 1 < s.size() ? 2 : 1;
        madePiece(vm, chars.size());
        chars.push_back(n == 1 ? vm.env().byteString(b)
                               : vm.env().makeString(std::string_view(s).substr(i, n)));
        i += n;
    }
    return Value::object(vm.env().heap().make<Array>(std::move(chars)));
}
Value stringToS(VM&, const Value& self, const Value*, int, void*) {
    // Called only for its type check: a non-string receiver raises, and a string is returned as it
    // is.
    selfString(self);
    return self;
}

Value arraySize(VM&, const Value& self, const Value*, int, void*) {
    return Value::integer(static_cast<std::int32_t>(selfArray(self)->size()));
}
Value arrayEmpty(VM&, const Value& self, const Value*, int, void*) {
    return Value::boolean(selfArray(self)->size() == 0);
}
Value arrayPushBack(VM&, const Value& self, const Value* args, int, void*) {
    selfArray(self)->push(args[0]);
    return self;
}
Value arrayPushFront(VM& vm, const Value& self, const Value* args, int, void*) {
    // Charged by the current size, because inserting at index 0 shifts every element up by one.
    vm.charge(selfArray(self)->size());
    selfArray(self)->insert(0, args[0]);
    return self;
}
Value arrayPopBack(VM&, const Value& self, const Value*, int, void*) {
    auto& items = selfArray(self)->items();
    if (items.empty()) raise(err::Index, "空の配列から取り出した");
    Value v = std::move(items.back());
    items.pop_back();
    // trim runs after every removal in this file (pop_back, pop_front, erase, clear).
    selfArray(self)->trim();
    return v;
}
Value arrayPopFront(VM& vm, const Value& self, const Value*, int, void*) {
    auto& items = selfArray(self)->items();
    if (items.empty()) raise(err::Index, "空の配列から取り出した");
    // Charged by the size, since erasing the front shifts each remaining element down by one.
    vm.charge(items.size());
    Value v = std::move(items.front());
    items.erase(items.begin());
    selfArray(self)->trim();
    return v;
}
Value arrayFront(VM&, const Value& self, const Value*, int, void*) {
    auto& items = selfArray(self)->items();
    if (items.empty()) raise(err::Index, "空の配列");
    return items.front();
}
Value arrayBack(VM&, const Value& self, const Value*, int, void*) {
    auto& items = selfArray(self)->items();
    if (items.empty()) raise(err::Index, "空の配列");
    return items.back();
}
Value arrayInsert(VM& vm, const Value& self, const Value* args, int, void*) {
    Array* a = selfArray(self);
    std::int32_t i = intArg(args, 0);
    // i may equal size(), which appends at the end; negative indexes are refused here, not counted
    // from the end.
    if (i < 0 || static_cast<std::size_t>(i) > a->size())
        raise(err::Index, "配列の範囲外(" + std::to_string(i) + ")");
    // The charge is the count of elements shifted: with size 5 and i = 2, three elements move.
    vm.charge(a->size() - static_cast<std::size_t>(i));
    a->insert(static_cast<std::size_t>(i), args[1]);
    return self;
}
Value arrayErase(VM& vm, const Value& self, const Value* args, int, void*) {
    Array* a = selfArray(self);
    std::size_t i;
    // normalize turns the Int into an index and reports failure; the error message can read
    // args[0] directly because intArg has already checked it is an Int.
    if (!a->normalize(intArg(args, 0), i))
        raise(err::Index, "配列の範囲外(" + std::to_string(args[0].asInt()) + ")");
    vm.charge(a->size() - i);
    a->items().erase(a->items().begin() + static_cast<std::ptrdiff_t>(i));
    a->trim();
    return self;
}
Value arrayClear(VM& vm, const Value& self, const Value*, int, void*) {
    vm.charge(selfArray(self)->size());
    selfArray(self)->items().clear();
    selfArray(self)->trim();
    return self;
}
Value arrayClone(VM& vm, const Value& self, const Value*, int, void*) {
    vm.charge(selfArray(self)->size());
    // The items are copied into a new vector, so the clone shares elements with the original but
    // not its storage.
    return madeArray(vm, selfArray(self)->items());
}
Value arrayReverse(VM& vm, const Value& self, const Value*, int, void*) {
    vm.charge(selfArray(self)->size());
    std::vector<Value> items(selfArray(self)->items().rbegin(), selfArray(self)->items().rend());
    return madeArray(vm, std::move(items));
}
Value arrayJoin(VM& vm, const Value& self, const Value* args, int argc, void*) {
    // With no argument the separator is empty, so the elements are joined with nothing between
    // them.
    std::string sep = argc > 0 ? vm.toString(args[0]) : "";
    vm.charge(selfArray(self)->size());
    // The loop walks this copy, which is taken before any toString call runs.
    std::vector<Value> items = selfArray(self)->items();
    std::string s;
    for (std::size_t i = 0; i < items.size(); ++i) {
        if (i) s += sep;
        s += vm.toString(items[i]);
        // The cap is checked after each element, so the loop stops at the first element whose text
        // pushes the result past MaxStringLength.
        if (s.size() > VM::MaxStringLength) raise(err::Overflow, "文字列が長すぎる");
    }
    // The finished text is charged once by its length, in addition to the per-element charge
    // above.
    vm.charge(VM::textSteps(s.size()));
    return madeString(vm, std::move(s));
}
Value iterableSelf(VM&, const Value& self, const Value*, int, void*) {
    // each on arrays, maps and fibers returns the receiver itself.
    return self;
}
Value arraySlice(VM& vm, const Value& self, const Value* args, int argc, void*) {
    auto& items = selfArray(self)->items();
    // All of the arithmetic below is done in 64 bits, so from + count cannot overflow even when
    // both come from Int arguments near the limit.
    auto n = static_cast<std::int64_t>(items.size());
    std::int64_t from = intArg(args, 0);
    // A negative start counts from the end: with 5 items, from -2 becomes 3, and with no count
    // given the slice takes the remaining 2.
    if (from < 0) from += n;
    std::int64_t count = argc > 1 ? intArg(args, 1) : n - from;
    // Checked after the adjustment, so a start still negative (-7 on 5 items gives -2) or a range
    // running past the end raises.
    if (from < 0 || from > n || count < 0 || from + count > n)
        raise(err::Index,
              "配列の範囲外(" + std::to_string(from) + ", " + std::to_string(count) + ")");
    vm.charge(static_cast<std::size_t>(count));
    std::vector<Value> part(items.begin() + from, items.begin() + from + count);
    return madeArray(vm, std::move(part));
}
Value arrayResize(VM& vm, const Value& self, const Value* args, int, void*) {
    std::int32_t n = intArg(args, 0);
    // Sizes from 0 to MaxArrayItems inclusive are allowed, the same limit that Array(n) uses.
    if (n < 0 || n > MaxArrayItems) raise(err::ArgumentType, "配列の大きさが不正");
    vm.charge(static_cast<std::size_t>(n));
    selfArray(self)->resize(static_cast<std::size_t>(n));
    return self;
}
Value arrayIndexOf(VM& vm, const Value& self, const Value* args, int, void*) {
    auto& items = selfArray(self)->items();
    // The full size is charged up front, even when the value is found at index 0.
    vm.charge(items.size());
    for (std::size_t i = 0; i < items.size(); ++i)
        if (vm.equal(items[i], args[0])) return Value::integer(static_cast<std::int32_t>(i));
    // Returns -1 when no element compares equal.
    return Value::integer(-1);
}

Value arrayConstruct(VM& vm, const Value&, const Value* args, int argc, void*) {
    std::vector<Value> items;
    if (argc > 0) {
        std::int32_t n = intArg(args, 0);
        if (n < 0 || n > MaxArrayItems) raise(err::ArgumentType, "配列の大きさが不正");
        vm.charge(static_cast<std::size_t>(n));
        // Without an argument the array starts empty; with n, it holds n default Values.
        items.resize(static_cast<std::size_t>(n));
    }
    return Value::object(vm.env().heap().make<Array>(std::move(items)));
}

Value mapSize(VM&, const Value& self, const Value*, int, void*) {
    return Value::integer(static_cast<std::int32_t>(selfMap(self)->size()));
}
Value mapEmpty(VM&, const Value& self, const Value*, int, void*) {
    return Value::boolean(selfMap(self)->size() == 0);
}
Value mapAt(VM& vm, const Value& self, const Value* args, int, void*) {
    // Every key lookup below charges for the key before it touches the map.
    vm.chargeKey(args[0]);
    Value* v = selfMap(self)->find(args[0]);
    // A missing key gives undefined, not an error.
    return v ? *v : Value::undefined();
}
Value mapSetAt(VM& vm, const Value& self, const Value* args, int, void*) {
    vm.chargeKey(args[0]);
    selfMap(self)->set(args[0], args[1]);
    return self;
}
Value mapHas(VM& vm, const Value& self, const Value* args, int, void*) {
    vm.chargeKey(args[0]);
    return Value::boolean(selfMap(self)->find(args[0]) != nullptr);
}
Value mapErase(VM& vm, const Value& self, const Value* args, int, void*) {
    vm.chargeKey(args[0]);
    selfMap(self)->erase(args[0]);
    return self;
}
Value mapClear(VM& vm, const Value& self, const Value*, int, void*) {
    // Charged by entryCount, which counts every slot, including dead ones.
    vm.charge(selfMap(self)->entryCount());
    selfMap(self)->clear();
    return self;
}
Value mapKeys(VM& vm, const Value& self, const Value*, int, void*) {
    // The charge uses entryCount because the loop below visits dead slots too, skipping them.
    vm.charge(selfMap(self)->entryCount());
    std::vector<Value> items;
    const Map* m = selfMap(self);
    for (std::size_t i = 0; i < m->entryCount(); ++i)
        if (!m->entry(i).dead) items.push_back(m->entry(i).first);
    return madeArray(vm, std::move(items));
}
Value mapValues(VM& vm, const Value& self, const Value*, int, void*) {
    vm.charge(selfMap(self)->entryCount());
    std::vector<Value> items;
    const Map* m = selfMap(self);
    for (std::size_t i = 0; i < m->entryCount(); ++i)
        if (!m->entry(i).dead) items.push_back(m->entry(i).second);
    return madeArray(vm, std::move(items));
}
Value mapClone(VM& vm, const Value& self, const Value*, int, void*) {
    // The map itself is paid for here, so it is not made through madeArray or madeString.
    vm.charge(selfMap(self)->entryCount() + VM::ObjectSteps);
    Value copy = Value::object(vm.env().heap().make<Map>());
    const Map* m = selfMap(self);
    for (std::size_t i = 0; i < m->entryCount(); ++i)
        if (!m->entry(i).dead) copy.as<Map>()->set(m->entry(i).first, m->entry(i).second);
    return copy;
}

Value mapConstruct(VM& vm, const Value&, const Value*, int, void*) {
    return Value::object(vm.env().heap().make<Map>());
}

Fiber* selfFiber(const Value& self) {
    if (!self.is(ObjType::Fiber)) raise(err::ArgumentType, "thisがファイバーではない");
    return self.as<Fiber>();
}
Value fiberIsAlive(VM&, const Value& self, const Value*, int, void*) {
    return Value::boolean(selfFiber(self)->alive());
}
// Makes the fiber start over from its beginning at its next call.
Value fiberReset(VM&, const Value& self, const Value*, int, void*) {
    Fiber* fb = selfFiber(self);
    // A running fiber cannot be reset; any other state is accepted.
    if (fb->state == Fiber::State::Running) raise(err::Yield, "実行中のファイバーは戻せない");
    fb->reset();
    return self;
}

Exception* selfException(const Value& self) {
    if (!self.is(ObjType::Exception)) raise(err::ArgumentType, "thisが例外ではない");
    return self.as<Exception>();
}
// Each answer is a new copy of the text, paid for like any text a built-in makes; the string
// itself is not, so that a handler can still read what it caught once the budget ran out.
Value copiedText(VM& vm, const std::string& text) {
    vm.charge(VM::textSteps(text.size()));
    return vm.env().makeString(text);
}
Value exceptionCode(VM& vm, const Value& self, const Value*, int, void*) {
    return copiedText(vm, selfException(self)->code);
}
Value exceptionMessage(VM& vm, const Value& self, const Value*, int, void*) {
    return copiedText(vm, selfException(self)->message);
}
Value exceptionFile(VM& vm, const Value& self, const Value*, int, void*) {
    return copiedText(vm, selfException(self)->file);
}
Value exceptionLine(VM&, const Value& self, const Value*, int, void*) {
    return Value::integer(selfException(self)->line);
}
// Exception::initialize(message), for a subclass's own initialize: sets the message (the
// subclass's instance already took its first argument as one).
Value exceptionInitialize(VM& vm, const Value& self, const Value* args, int argc, void*) {
    Exception* e = selfException(self);
    std::string message = argc > 0 ? vm.toString(args[0]) : std::string();
    // admit is given the new text's size before the message is replaced, so if admit raises the
    // old message stays; recount runs after the text changes.
    e->admit(Exception::textBytes(message));
    e->message = std::move(message);
    e->recount();
    return Value();
}
// Exception(message) makes an exception a script can throw.
Value exceptionConstruct(VM& vm, const Value&, const Value* args, int argc, void*) {
    // With no argument the exception carries an empty message.
    std::string message = argc > 0 ? vm.toString(args[0]) : "";
    return vm.makeException(err::User, message);
}

// Appends one printf directive's output whole, NUL bytes (from %c) included. A number's (at
// most 999 wide and 999 digits) fits the small buffer and is made once; a longer text is
// measured first. printf pads and writes a byte at a time: paid as a scan.
// printf writes a directive's padding and digits about a byte at a time, slower than a walk
// of text: its bytes cost a step per two.
constexpr std::size_t PrintfBytesPerStep = 2;

template <class T> void appendFormatted(VM& vm, std::string& out, const char* directive, T v) {
    char small[4096];
    // snprintf returns the full length of the output even when it does not fit, so n measures the
    // text before anything is copied.
    int n = std::snprintf(small, sizeof small, directive, v);
    // A negative result (an encoding error) or empty output appends nothing and costs nothing.
    if (n <= 0) return;
    // With PrintfBytesPerStep 2, 5000 bytes of output cost 2500 steps.
    vm.charge(static_cast<std::size_t>(n) / PrintfBytesPerStep);
    // n == sizeof small means the output was cut to leave room for the NUL, so only a strictly
    // smaller n can be copied from the buffer.
    if (static_cast<std::size_t>(n) < sizeof small) {
        out.append(small, static_cast<std::size_t>(n));
        return;
    }
    std::size_t at = out.size();
    // One extra byte gives snprintf room for its NUL, which the next resize cuts off again.
    out.resize(at + static_cast<std::size_t>(n) + 1);
    std::snprintf(out.data() + at, static_cast<std::size_t>(n) + 1, directive, v);
    out.resize(at + static_cast<std::size_t>(n));
}

// Fills a format text: %s %d %i %x %X %o %c %f %e %g with printf's flags, width and precision,
// %% for a percent sign; %(n)s takes the n-th argument (from 0), %(name)s the named one.
Value applyFormat(VM& vm, const Value&, const Value* args, int argc, void* data) {
    // data is the NativeFunction itself (set in makeFormat), and its bound value holds the format
    // text.
    const std::string& fmt = static_cast<NativeFunction*>(data)->bound.as<String>()->str();
    // A Map in the last position is always taken as the named arguments and never as a positional
    // one.
    Map* named = argc > 0 && args[argc - 1].is(ObjType::Map) ? args[argc - 1].as<Map>() : nullptr;
    int positional = named ? argc - 1 : argc;
    int next = 0;
    std::string out;
    // The text is paid for first (a format that fails at its end has walked it all), then
    // each directive as it is filled.
    vm.charge(VM::scanSteps(fmt.size()));
    for (std::size_t i = 0; i < fmt.size(); ++i) {
        char c = fmt[i];
        if (c != '%') {
            // Plain text up to the next percent sign, copied at once (a Shift-JIS pair whole).
            std::size_t end = i;
            while (end < fmt.size() && fmt[end] != '%') {
                bool pair =
                    isLeadByte(static_cast<unsigned char>(fmt[end])) && end + 1 < fmt.size();
                end += pair ? 2 : 1;
            }
            out.append(fmt, i, end - i);
            // Set to the last byte copied, since the loop's ++i moves on to the percent sign.
            i = end - 1;
            continue;
        }
        // A doubled percent sign gives one percent sign and uses up no argument.
        if (i + 1 < fmt.size() && fmt[i + 1] == '%') {
            out += '%';
            ++i;
            continue;
        }
        // Each directive costs one step, before any output it makes.
        vm.charge(1);
        std::size_t j = i + 1;
        Value arg = Value::undefined();
        bool chosen = false;
        if (j < fmt.size() && fmt[j] == '(') {
            std::size_t close = fmt.find(')', j);
            if (close == std::string::npos) raise(err::ArgumentType, "書式の ( が閉じていない");
            std::string key = fmt.substr(j + 1, close - j - 1);
            j = close + 1;
            chosen = true;
            // A key of digits only selects a positional argument; more than six digits gives -1
            // and so no argument. An index outside the positional arguments leaves the value
            // undefined.
            if (!key.empty() && key.find_first_not_of("0123456789") == std::string::npos) {
                int n = key.size() > 6 ? -1 : std::atoi(key.c_str());
                if (n >= 0 && n < positional) arg = args[n];
            } else if (named) {
                // Any other key is looked up in the named Map; with no Map, or no such key, the
                // value stays undefined.
                if (Value* v = named->find(vm.env().makeString(key))) arg = *v;
            }
        }
        std::string directive = "%";
        while (j < fmt.size() && std::strchr("-+ #0", fmt[j])) directive += fmt[j++];
        for (int part = 0; part < 2; ++part) {
            if (part == 1) {
                if (j >= fmt.size() || fmt[j] != '.') break;
                directive += fmt[j++];
            }
            int digits = 0;
            // Width and precision each take at most three digits, so neither exceeds 999: "%1234d"
            // reads width 123, then '4' becomes the conversion and raises as unknown.
            while (j < fmt.size() && fmt[j] >= '0' && fmt[j] <= '9' && digits < 3) {
                directive += fmt[j++];
                ++digits;
            }
        }
        // A format that ends inside a directive, such as a text ending in "%5", raises here.
        if (j >= fmt.size()) raise(err::ArgumentType, "書式の指定が途中で終わっている");
        char conv = fmt[j];
        // Only unchosen directives take the next positional argument, so "%(1)s %s" takes argument
        // 1 and then argument 0; when none is left the value is undefined.
        if (!chosen && next < positional) arg = args[next++];
        switch (conv) {
        case 'd':
        case 'i':
        case 'x':
        case 'X':
        case 'o':
        case 'c': {
            std::int32_t v = 0;
            if (arg.isInt()) {
                v = arg.asInt();
            } else if (arg.isFloat()) {
                // Truncated toward zero and held to the Int range (NaN gives 0).
                float f = arg.asFloat();
                // For example, 3e9 gives INT32_MAX and -2.7 gives -2; a value that is neither an
                // Int nor a Float stays 0.
                v = f >= 2147483647.0f    ? INT32_MAX
                    : f <= -2147483648.0f ? INT32_MIN
                    : f == f              ? static_cast<std::int32_t>(f)
                                          : 0;
            }
            directive += conv;
            // %c prints the Int as one byte; since the output is appended by its length, a NUL
            // byte is kept.
            appendFormatted(vm, out, directive.c_str(), v);
            break;
        }
        case 'f':
        case 'e':
        case 'g': {
            directive += conv;
            appendFormatted(vm, out, directive.c_str(),
                            arg.isNumber() ? static_cast<double>(arg.toFloat()) : 0.0);
            break;
        }
        case 's': {
            directive += 's';
            std::string text = vm.toString(arg);
            // A plain %s appends the whole text with no printf call; only flags, a width or a
            // precision go through printf for padding or cutting.
            if (directive == "%s") {
                out += text;
            } else {
                appendFormatted(vm, out, directive.c_str(), text.c_str());
            }
            break;
        }
        default:
            raise(err::ArgumentType, std::string("不明な書式指定 %") + conv);
        }
        // The cap is checked after each directive is filled.
        if (out.size() > VM::MaxStringLength) raise(err::Overflow, "文字列が長すぎる");
        // Set to the conversion character, so the loop's ++i moves past it.
        i = j;
    }
    // The finished text is charged by its length, in addition to the scan and the per-directive
    // charges.
    vm.charge(VM::textSteps(out.size()));
    return madeString(vm, std::move(out));
}

} // namespace

Value Environment::makeFormat(const Value& text) {
    // Takes any number of arguments; the text to fill is not an argument but is bound to the
    // function.
    Value f = makeNative("format", applyFormat, 0, -1);
    auto* nf = f.as<NativeFunction>();
    // The function is its own data, so applyFormat reaches the bound text through the pointer it
    // is handed.
    nf->data = nf;
    nf->bound = text;
    nf->namedMap = true;
    return f;
}

void installBuiltins(Environment& env) {
    // Interns the name and defines a native of the same name on the class; -1 as maxArgs is used
    // for functions that read any number of arguments.
    auto def = [&](const Value& cls, const char* name, NativeFn fn, int minArgs, int maxArgs) {
        cls.as<Class>()->define(env.intern(name), env.makeNative(name, fn, minArgs, maxArgs));
    };
    env.defineGlobal("println", env.makeNative("println", printLine, 0, -1));
    env.defineGlobal("print", env.makeNative("print", print, 0, -1));

    def(env.classObject, "to_s", objectToS, 0, 0);
    def(env.classObject, "p", objectP, 0, 0);
    def(env.classObject, "class", objectClassOf, 0, 0);

    def(env.classFloat, "to_i", numberToI, 0, 0);
    def(env.classFloat, "to_f", numberToF, 0, 0);
    def(env.classFloat, "abs", numberAbs, 0, 0);

    def(env.classString, "length", stringLength, 0, 0);
    // length and size share one function, as they do for Array and Map below.
    def(env.classString, "size", stringLength, 0, 0);
    def(env.classString, "to_i", stringToI, 0, 0);
    def(env.classString, "to_f", stringToF, 0, 0);
    def(env.classString, "to_s", stringToS, 0, 0);
    def(env.classString, "cat", stringCat, 1, 1);
    def(env.classString, "empty", stringEmpty, 0, 0);
    def(env.classString, "split", stringSplit, 1, 1);
    def(env.classString, "each", stringEach, 0, 0);

    def(env.classArray, "size", arraySize, 0, 0);
    def(env.classArray, "length", arraySize, 0, 0);
    def(env.classArray, "empty", arrayEmpty, 0, 0);
    def(env.classArray, "push_back", arrayPushBack, 1, 1);
    def(env.classArray, "push_front", arrayPushFront, 1, 1);
    def(env.classArray, "pop_back", arrayPopBack, 0, 0);
    def(env.classArray, "pop_front", arrayPopFront, 0, 0);
    def(env.classArray, "front", arrayFront, 0, 0);
    def(env.classArray, "back", arrayBack, 0, 0);
    def(env.classArray, "insert", arrayInsert, 2, 2);
    def(env.classArray, "erase", arrayErase, 1, 1);
    def(env.classArray, "clear", arrayClear, 0, 0);
    def(env.classArray, "clone", arrayClone, 0, 0);
    def(env.classArray, "reverse", arrayReverse, 0, 0);
    def(env.classArray, "join", arrayJoin, 0, 1);
    def(env.classArray, "each", iterableSelf, 0, 0);
    def(env.classArray, "slice", arraySlice, 1, 2);
    def(env.classArray, "resize", arrayResize, 1, 1);
    def(env.classArray, "index_of", arrayIndexOf, 1, 1);
    env.classArray.as<Class>()->constructor = env.makeNative("Array", arrayConstruct, 0, 1);

    def(env.classMap, "size", mapSize, 0, 0);
    def(env.classMap, "length", mapSize, 0, 0);
    def(env.classMap, "empty", mapEmpty, 0, 0);
    def(env.classMap, "at", mapAt, 1, 1);
    def(env.classMap, "set_at", mapSetAt, 2, 2);
    def(env.classMap, "has", mapHas, 1, 1);
    def(env.classMap, "erase", mapErase, 1, 1);
    // Besides being methods, these functions are kept on the environment so that they can be
    // reached directly.
    env.mapEraseFn = mapErase;
    env.arraySizeFn = arraySize;
    env.arrayPushBackFn = arrayPushBack;
    env.arrayPopBackFn = arrayPopBack;
    def(env.classMap, "clear", mapClear, 0, 0);
    def(env.classMap, "keys", mapKeys, 0, 0);
    def(env.classMap, "values", mapValues, 0, 0);
    def(env.classMap, "each", iterableSelf, 0, 0);
    // each_key and each_value return new arrays of keys or values, as keys and values do.
    def(env.classMap, "each_key", mapKeys, 0, 0);
    def(env.classMap, "each_value", mapValues, 0, 0);
    // insert is the same function as set_at, so it replaces the value of a key already present.
    def(env.classMap, "insert", mapSetAt, 2, 2);
    def(env.classMap, "clone", mapClone, 0, 0);
    env.classMap.as<Class>()->constructor = env.makeNative("Map", mapConstruct, 0, 0);

    def(env.classFiber, "is_alive", fiberIsAlive, 0, 0);
    def(env.classFiber, "each", iterableSelf, 0, 0);
    def(env.classFiber, "reset", fiberReset, 0, 0);

    def(env.classException, "code", exceptionCode, 0, 0);
    def(env.classException, "message", exceptionMessage, 0, 0);
    def(env.classException, "file", exceptionFile, 0, 0);
    def(env.classException, "line", exceptionLine, 0, 0);
    def(env.classException, "initialize", exceptionInitialize, 0, -1);
    // Exception(message) takes at most one argument, while initialize accepts any number and reads
    // only the first.
    env.classException.as<Class>()->constructor =
        env.makeNative("Exception", exceptionConstruct, 0, 1);
}

} // namespace xtal
