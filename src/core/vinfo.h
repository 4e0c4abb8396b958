#pragma once

#include <array>
#include <cstdint>

// The program's own version, as the build set it (CMake's project version).
class TVersionInfo {
public:
    // The module argument of the old version resource reader has no meaning here: the version is
    // compiled into the program.
    void LoadVersionResource();
    // Major, minor, revision, build.
    const std::array<std::uint16_t, 4>& FileVersion() const { return m_version; }

private:
    std::array<std::uint16_t, 4> m_version{};
};
