#pragma once

#include <cstdint>

namespace kelbrin::platform {

// A lock held for as long as the file is open: a later run that can take it
// knows that no process writes the file any more, whatever its number says
// (the writer may live in another process namespace). False when another
// open file holds it.
bool lockWhole(int handle);

// The process of this computer with that number has ended.
bool hasEnded(std::uint64_t process);

}  // namespace kelbrin::platform
