// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "files/copy.h"
#include "files/outputfile.h"
#include "files/reason.h"

#include <cstdint>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace kelbrin {

class FilePair;

// What came of Cut or Join: empty when all went well, else the text of the
// box that tells what failed, or the user's Cancel. Nothing is left behind by
// either, but for outputs that took their names and whose folder the disk
// then failed to flush: they stay, and the box says so.
struct EditOutcome {
    // Refusals whose box names File 1 or File 2, told apart for a front end
    // that shows no such labels: the cut position outside File 1 (arguments:
    // File 1's length text), or a pair that cannot be joined frame by frame
    // (arguments: File 1's format, File 2's format).
    enum class PairRefusal { None, CutOutsideFirstFile, NotSameFormat };

    std::string error;
    bool cancelled = false;
    bool notConfirmed = false;
    PairRefusal pairRefusal = PairRefusal::None;
    std::vector<std::string> arguments{};
    bool succeeded() const { return error.empty() && !cancelled; }
    // Every output is in place, confirmed by the disk or not.
    bool wroteOutputs() const { return succeeded() || notConfirmed; }
};

inline EditOutcome failed(std::string error)
{
    EditOutcome outcome;
    outcome.error = std::move(error);
    return outcome;
}

// The box text for outputs whose folder the disk did not flush, one line each.
EditOutcome notConfirmed(std::initializer_list<std::string_view> names, const FailureReason& reason);

// How far Cut and Join go: all the way, or through every check they make
// before they write and no further, so that a dry run refuses what they refuse.
enum class EditReach { Write, ChecksOnly };

// How Cut and Join write. Gapless: on whole frames, each output with the
// delay and padding that make a gapless player play exactly its samples (any
// stream but the standard one is always cut and joined so). Gapless outputs,
// and with `plainMp3` any output, are MP3 files rather than wave files: a
// wave wrapper hides the header that tells delay and padding.
struct EditStyle {
    bool gapless = false;
    bool plainMp3 = false;
};

// The endings of wrapped and of plain outputs.
inline constexpr std::string_view WaveEnding = ".wav";
inline constexpr std::string_view Mp3Ending = ".mp3";

// A file that Cut or Join writes: the output base name as typed followed by
// a fixed ending, in the listed folder unless the name says otherwise.
struct EditOutput {
    std::string name;              // as the boxes show it
    std::filesystem::path path;
};

EditOutput editOutput(const FilePair& pair, const std::string& baseName, std::string_view ending);

// The box text when `output` must not be written: it would replace a loaded
// file (also through a link), or it is read-only. Empty when it may be written.
std::string refuseEditOutput(const EditOutput& output, const FilePair& pair);

// The box text for an output that could not be created or written, with the
// system's reason for the call that just failed.
std::string cannotWriteNow(std::string_view name);

// What a copy from the input named `inputName` into `output` came to: a
// success when it got through.
EditOutcome copyOutcome(CopyResult result, std::string_view inputName, const EditOutput& output);

// The text when a wrapped file of `length` bytes would not fit the header's
// 32-bit sizes; empty when it fits. A trailing tag could only make it smaller.
std::string refuseOversize(const EditOutput& output, std::int64_t length);

}  // namespace kelbrin
