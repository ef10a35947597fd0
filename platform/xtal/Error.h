// Script errors: their codes, the exception object scripts catch, and the native carriers.
#pragma once

#include "platform/xtal/Class.h"
#include "platform/xtal/Value.h"

#include <string>
#include <utility>

namespace xtal {

// Run-time error codes.
namespace err {
constexpr const char* ArgumentType = "XRE1001";     // an argument of the wrong class
constexpr const char* ZeroDivision = "XRE1002";     // division or modulo by zero
constexpr const char* UndefinedName = "XRE1003";    // a name defined nowhere
constexpr const char* NoMember = "XRE1004";         // a member the value does not have
constexpr const char* NotCallable = "XRE1005";      // calling a value that is no function
constexpr const char* ArgumentCount = "XRE1006";    // a count outside the accepted range
constexpr const char* NoArguments = "XRE1007";      // arguments to a call that takes none
constexpr const char* StackOverflow = "XRE1008";    // calls nested too deep
constexpr const char* Operand = "XRE1009";          // an operator the values do not support
constexpr const char* Index = "XRE1010";            // an index outside an array
constexpr const char* Overflow = "XRE1011";         // an integer result that does not fit
constexpr const char* InstanceVariable = "XRE1012"; // an instance variable outside an instance
constexpr const char* Yield = "XRE1013";            // yield outside a fiber
constexpr const char* StepLimit = "XRE1014";        // the host's step budget ran out
constexpr const char* NativeGone = "XRE1015";       // a native reference to no object, or stale
constexpr const char* NativeFailed = "XRE1016";     // a native member threw
constexpr const char* User = "XRE1000";             // made by a script with Exception(message)
// Compile error code.
constexpr const char* Syntax = "XCE1001";
} // namespace err

// An exception object: an instance of Exception or of a script class derived from it.
class Exception : public Instance {
public:
    Exception(Value cls, std::string code, std::string message)
        : Instance(ObjType::Exception, std::move(cls)), code(std::move(code)),
          message(std::move(message)) {}

    std::string code;
    std::string message;
    std::string file;
    int line = 0;

    // "file:line: code: message" (the place when known).
    std::string text() const;
    // Its texts count against the heap as a String's do: recount() after changing them.
    std::size_t heldBytes() const override {
        return Instance::heldBytes() + textBytes(code) + textBytes(message) + textBytes(file);
    }
    static std::size_t textBytes(const std::string& s) {
        return s.capacity() > 15 ? s.capacity() + 1 : 0; // short texts live in the object
    }
};

// Thrown by natives to raise a script error; the VM turns it into an Exception.
struct ScriptError {
    std::string code;
    std::string message;
};

[[noreturn]] inline void raise(const char* code, std::string message) {
    throw ScriptError{code, std::move(message)};
}

// Carries a value a script threw back through native code.
struct ScriptThrow {
    Value value;
};

} // namespace xtal
