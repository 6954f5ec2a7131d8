// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/failurereason.h"

namespace kelbrin {

// Explains a failed open, letting a name that exists but is no regular file outweigh whatever the
// system said.
FailureReason openFailureReason(const std::filesystem::path& path)
{
    // Taken first, since the status query below may change the system's last error.
    FailureReason reason = systemFailureReason();
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(path, error);
    if (!error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status))
        return Reason::NotAFile;
    return reason;
}

}  // namespace kelbrin
