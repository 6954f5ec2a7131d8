#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kelbrin {

class File;

// Every copy goes through one buffer of this size, allocated once per
// command: large enough to keep pace with the disk, small enough never to
// matter for memory.
inline constexpr std::size_t CopyBlockSize = 64 * 1024;

using CopyBuffer = std::vector<std::byte>;
inline CopyBuffer makeCopyBuffer() { return CopyBuffer(CopyBlockSize); }

enum class CopyResult { Done, ReadFailed, WriteFailed };

// Copies from the current positions until the input ends.
CopyResult copyToEnd(File& input, File& output, std::span<std::byte> buffer);

// Copies up to `count` bytes, fewer when the input ends first.
CopyResult copyAtMost(File& input, File& output, std::int64_t count, std::span<std::byte> buffer);

}  // namespace kelbrin
