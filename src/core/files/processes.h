#pragma once

#include <cstdint>

namespace kelbrin {

// The process of this number has ended: nothing of it runs on this computer.
// False when the system cannot tell, so that nothing is taken from a
// process that may still be working.
bool processHasEnded(std::uint64_t process);

}  // namespace kelbrin
