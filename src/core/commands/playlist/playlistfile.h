#pragma once

#include "files/outputfile.h"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace kelbrin {

// One playlist being written. It appears, complete, only when committed; a
// playlist already there is replaced whole or, on any failure, kept as it was.
class PlaylistFile {
public:
    // An empty `path` is a playlist that cannot be named, which fails at
    // once; `refusal` says why.
    PlaylistFile(std::filesystem::path path, std::string name, std::string refusal = {});

    // Starts the new file. A read-only playlist already there is not replaced.
    void create();
    // Adds one line of bytes, as the file system stores names.
    void addLine(std::string_view line);
    // Puts the playlist in place; false when it could not be written whole.
    bool commit();

    const std::string& name() const { return name_; }
    // Why it could not be written, in a few words; empty when unknown.
    const std::string& failureReason() const { return reason_; }

private:
    std::filesystem::path path_;
    std::string name_;
    std::optional<OutputFile> output_;
    bool failed_ = false;
    std::string reason_;
    void fail(std::string reason);
};

}  // namespace kelbrin
