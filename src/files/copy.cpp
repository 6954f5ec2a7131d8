/*
 * Copies bytes between two open files through a buffer the caller lends, starting at their current
 * positions. Input that ends early still counts as Done, so a caller that needs an exact count
 * must check it separately.
 */
#include "files/copy.h"

#include "files/file.h"

#include <algorithm>
#include <limits>

namespace kelbrin {

CopyResult copyAtMost(File& input, File& output, std::int64_t count, std::span<std::byte> buffer)
{
    while (count > 0) {
        const auto wanted = static_cast<std::size_t>(
            std::min<std::int64_t>(count, static_cast<std::int64_t>(buffer.size())));
        const std::int64_t got = input.read(buffer.data(), wanted);
        if (got < 0)
            return CopyResult::ReadFailed;
        if (got == 0)
            break;
        if (!output.write(buffer.data(), static_cast<std::size_t>(got)))
            return CopyResult::WriteFailed;
        // A read may bring less than wanted, so only what arrived is counted.
        count -= got;
    }
    return CopyResult::Done;
}

CopyResult copyToEnd(File& input, File& output, std::span<std::byte> buffer)
{
    return copyAtMost(input, output, std::numeric_limits<std::int64_t>::max(), buffer);
}

}  // namespace kelbrin
