// A flag shared with whoever keeps a weak reference to the object holding the token: true
// while the object lives, false from its destruction on. Made on the first request only.
#pragma once

#include <memory>

namespace Tamberlo {

class CAliveToken {
public:
    CAliveToken() = default;
    // A copied object is a new object with a token of its own.
    CAliveToken(const CAliveToken&) {}
    CAliveToken& operator=(const CAliveToken&) { return *this; }
    ~CAliveToken() {
        if (m_alive) *m_alive = false;
    }

    std::shared_ptr<const bool> Get() const {
        if (!m_alive) m_alive = std::make_shared<bool>(true);
        return m_alive;
    }

private:
    mutable std::shared_ptr<bool> m_alive;
};

} // namespace Tamberlo
