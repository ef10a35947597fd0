// The files a store is reading, outermost first: includes that lead back to one of them, or
// nest too deep, are refused instead of recursing without end.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace Brim::Movie {

class CDefinitionText;

class CIncludeStack {
public:
    static constexpr int kMaxDepth = 16;

    enum EEnter { kEntered = 0, kCycle, kTooDeep };

    // Pushes the file unless it is being read already or the stack is full.
    EEnter Enter(const std::string& file);
    void Leave();
    // Reads the file's text while the file is on the stack and hands it to parse. Answers an
    // ELoadResult: a cycle, too deep, unreadable, or what parse answers.
    int Read(const std::string& file, const std::function<int(const CDefinitionText&)>& parse);
    int GetDepth() const { return static_cast<int>(m_files.size()); }

    // Leaves on destruction when the entry succeeded.
    class CScope {
    public:
        CScope(CIncludeStack& stack, const std::string& file)
            : m_stack(stack), m_result(stack.Enter(file)) {}
        ~CScope() {
            if (m_result == kEntered) m_stack.Leave();
        }
        CScope(const CScope&) = delete;
        CScope& operator=(const CScope&) = delete;
        EEnter GetResult() const { return m_result; }

    private:
        CIncludeStack& m_stack;
        EEnter m_result;
    };

private:
    std::vector<std::string> m_files; // keys, see CDefinitionPath::MakeKey
};

} // namespace Brim::Movie
