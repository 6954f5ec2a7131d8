#include "files/copy.h"

#include "files/file.h"

#include <algorithm>
#include <limits>

namespace kelbrin {

namespace {

// Large enough that one call moves a whole file of any usual size, small
// enough that no system refuses the count.
constexpr std::int64_t KernelCopyChunk = std::int64_t{1} << 30;

}  // namespace

CopyResult copyAtMost(File& input, File& output, std::int64_t count, std::span<std::byte> buffer)
{
    // The system copies between files as fast as `cat` does; where it will
    // not, the buffer does the work, and reports any fault precisely.
    bool inKernel = true;
    while (count > 0 && inKernel) {
        const std::int64_t moved =
            output.copyFrom(input, static_cast<std::size_t>(std::min(count, KernelCopyChunk)));
        if (moved == 0)
            return CopyResult::Done;
        if (moved < 0)
            inKernel = false;
        else
            count -= moved;
    }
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
        count -= got;
    }
    return CopyResult::Done;
}

CopyResult copyToEnd(File& input, File& output, std::span<std::byte> buffer)
{
    return copyAtMost(input, output, std::numeric_limits<std::int64_t>::max(), buffer);
}

}  // namespace kelbrin
