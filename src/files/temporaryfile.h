#pragma once

#include "files/file.h"

#include <filesystem>

namespace kelbrin {

// Creates a new, uniquely named, hidden file for reading and writing in
// `folder`, so that a later rename into place stays on one file system.
class TemporaryFile {
public:
    static File create(const std::filesystem::path& folder, std::filesystem::path& createdPath);
};

}  // namespace kelbrin
