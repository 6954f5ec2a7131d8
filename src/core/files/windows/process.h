#pragma once

#include <cstdint>

namespace kelbrin::platform {

// The process of this computer with that number has ended.
bool hasEnded(std::uint64_t process);

}  // namespace kelbrin::platform
