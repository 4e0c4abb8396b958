#pragma once

#include <utility>

namespace platform {

// Sets a window's busy flag ("checking", "filling", "syncing") for the scope and puts back what it
// was on every way out, also when the work in between throws (a dropped connection), so the flag
// never stays set and the window keeps answering.
//
//   if (m_checking)
//       return;
//   const FlagGuard checking(m_checking);
class FlagGuard {
public:
    explicit FlagGuard(bool& flag) : m_flag(flag), m_previous(std::exchange(flag, true)) {}
    ~FlagGuard() { m_flag = m_previous; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

} // namespace platform
