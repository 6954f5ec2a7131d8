// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "batch/batchframe.h"
#include "batch/fileoutcome.h"
#include "files/copy.h"

#include <filesystem>
#include <string>

namespace kelbrin {

class OutputGroup;

// What Convert and "to Mp3" take, by name, and the file each writes for it:
// an .mp3 file becomes a .wav file of the same base name, and back.
bool isMp3Name(const std::filesystem::path& path);
bool isWavName(const std::filesystem::path& path);
std::filesystem::path wrappedName(const std::filesystem::path& mp3);
std::filesystem::path extractedName(const std::filesystem::path& wav);


// Wraps the MP3 file `name` of `folder` into a .wav file of the same base name.
// `progress`, when given, hears of the copy and may stop it. The output is
// committed at once, or, given a `group`, handed to it; the group then
// reports whether it took its place. A file a walk `listed` is opened as
// listed (see Listed).
FileOutcome wrapMp3(const std::filesystem::path& folder, const std::string& name, CopyBuffer& buffer,
                    Progress* progress = nullptr, OutputGroup* group = nullptr, const Listed& listed = {});

// Strips the header of the wrapped file `name` of `folder` into an .mp3 file,
// committed as by wrapMp3.
FileOutcome extractMp3(const std::filesystem::path& folder, const std::string& name, CopyBuffer& buffer,
                       Progress* progress = nullptr, OutputGroup* group = nullptr, const Listed& listed = {});

// What Convert (`wraps`) or "to Mp3" would do with the file `name` of
// `folder`, found by the same checks as before they write: done with the
// `output` it would write, or the outcome that says why not.
FileOutcome planConversion(const std::filesystem::path& folder, const std::string& name, bool wraps,
                           std::filesystem::path& output, const Listed& listed = {});

// The Convert and "to Mp3" commands over the file list's selection.
BatchResult runConvert(BatchContext& context);
BatchResult runToMp3(BatchContext& context);

}  // namespace kelbrin
