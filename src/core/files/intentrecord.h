// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/digest.h"
#include "files/file.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin {

// What a group of changes in one folder is about to do, written to a short
// hidden file of that folder and flushed before the first change, and
// removed once every change is on the disk. A program killed, or a power cut,
// in between leaves the record; the next run that lists the folder finds
// every file of it either as before or as the group leaves it, and brings it
// to one of the two (see recoverIntentRecord). Names are those of the
// record's folder.
struct IntentRecord {
    // A file grows from `oldSize` to `newSize` bytes by an appended piece,
    // known by the digest of each block of the file it reaches (see
    // blockDigestsOf; records of earlier versions hold one digest of the
    // whole piece). A file whose new length reached the disk before its new
    // bytes did holds zeros there: it is cut back.
    struct Growth {
        std::string name;
        std::int64_t oldSize = 0;
        std::int64_t newSize = 0;
        std::vector<std::uint64_t> blockDigests;
    };
    // A file is renamed to a name that nothing had. Where the file system
    // takes the name by creating an empty file first, that empty file may
    // stay behind.
    struct Rename {
        std::string from;
        std::string to;
    };
    // Two new files take the names `first` and `second`, one after the
    // other; what stood at `first` waits under `kept` (empty when nothing
    // stood there) until both are in place. Each new file is known by its
    // fingerprint (see fingerprintOf).
    struct Pair {
        std::string first;
        std::string kept;
        std::string second;
        std::uint64_t firstFingerprint = 0;
        std::uint64_t secondFingerprint = 0;
    };

    std::vector<Growth> growths;
    std::vector<Rename> renames;
    std::vector<Pair> pairs;

    bool empty() const { return growths.empty() && renames.empty() && pairs.empty(); }
};

std::string renderIntentRecord(const IntentRecord& record);
// Nullopt for a record that is not whole: its writer stopped before it was
// on the disk, and so before any change it announces.
std::optional<IntentRecord> parseIntentRecord(std::string_view text);

// A file's fingerprint: its length with the digest of its first and last
// few KiB. Enough to tell a new output from whatever had its name before.
std::optional<std::uint64_t> fingerprintOf(File& file);

// An intent record on the disk for as long as this object holds it.
class WrittenIntent {
public:
    WrittenIntent() = default;
    ~WrittenIntent() { finish(); }
    WrittenIntent(WrittenIntent&& other) noexcept;
    WrittenIntent& operator=(WrittenIntent&& other) noexcept;
    WrittenIntent(const WrittenIntent&) = delete;
    WrittenIntent& operator=(const WrittenIntent&) = delete;

    // Writes `record` into `folder` and waits until it and its name are on
    // the disk. False when that failed; nothing is left then.
    bool write(const std::filesystem::path& folder, const IntentRecord& record);
    bool isWritten() const { return !path_.empty(); }
    // The changes are on the disk: the record goes.
    void finish();
    // The changes could not be undone: the record stays for the run that
    // lists the folder after this process has ended.
    void leave();

private:
    File file_;
    std::filesystem::path path_;
};

// Called for each hidden name met while listing `folder`: when `name` is a
// record that a process of this computer left behind when it ended, every
// file it names is brought to as it was or as the group leaves it, and the
// record goes. A file that something else has changed since is left as it
// is, its name added to `changedSince`. A record of another computer's
// process is left alone, and so is one whose writer still runs. True when
// `name` was handled so.
bool recoverIntentRecord(const std::filesystem::path& folder, const std::string& name,
                         std::vector<std::string>& changedSince);

}  // namespace kelbrin
