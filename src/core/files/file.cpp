// The parts of the file layer that need nothing of the system.
#include "files/file.h"

namespace kelbrin {

File::~File() { close(); }

File::File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

File& File::operator=(File&& other) noexcept
{
    if (this != &other) {
        close();
        handle_ = other.handle_;
        other.handle_ = -1;
    }
    return *this;
}

std::int64_t File::readFully(std::byte* data, std::size_t size)
{
    std::size_t done = 0;
    while (done < size) {
        const std::int64_t count = read(data + done, size - done);
        if (count < 0)
            return -1;
        if (count == 0)
            break;
        done += static_cast<std::size_t>(count);
    }
    return static_cast<std::int64_t>(done);
}

}  // namespace kelbrin
