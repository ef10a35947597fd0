// What compiling costs a running script, paid as the work is done: the parser pays for each
// token it reads and each node it makes, the compiler for each instruction and prototype it
// makes and each name it compares while looking one up.
#pragma once

#include <cstddef>
#include <functional>
#include <utility>

namespace xtal {

class CompileCost {
public:
    // Steps of each kind of work: reading a token, making a node (taking, clearing and freeing
    // its memory), making an instruction (and its line), a function's prototype, comparing a
    // name with one in scope.
    static constexpr std::size_t TokenSteps = 32;
    static constexpr std::size_t NodeSteps = 32;
    static constexpr std::size_t InstrSteps = 16;
    static constexpr std::size_t ProtoSteps = 256;
    static constexpr std::size_t NameSteps = 1;
    // A token's text (a string literal's) costs beside, as text a built-in makes does
    // (VM::textSteps).

    // pay takes the steps owed and may throw: the compile stops there. None: free.
    CompileCost() = default;
    explicit CompileCost(std::function<void(std::size_t)> pay) : pay_(std::move(pay)) {}

    // Owes steps, paid once a lump of them is owed: before the work they stand for goes much
    // further.
    void add(std::size_t steps) {
        owed_ += steps;
        if (owed_ >= Lump) settle();
    }
    void settle() {
        const std::size_t steps = owed_;
        owed_ = 0;
        if (pay_ && steps) pay_(steps);
    }

private:
    static constexpr std::size_t Lump = 1024;
    std::function<void(std::size_t)> pay_;
    std::size_t owed_ = 0;
};

} // namespace xtal
