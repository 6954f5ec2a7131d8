#include "files/failurereason.h"

namespace kelbrin {

std::string openFailureReason(const std::filesystem::path& path)
{
    std::string reason = systemFailureReason();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return std::string(reasons::NotAFile);
    return reason;
}

}  // namespace kelbrin
