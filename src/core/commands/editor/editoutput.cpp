// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/editoutput.h"

#include "texts/messages.h"
#include "formats/riff/waveheader.h"
#include "commands/editor/filepair.h"
#include "files/failurereason.h"
#include "files/filesystem.h"

namespace kelbrin {

namespace {
// Names the files that Cut and Join write, and turns refusals and failures into box text or an
// EditOutcome. An output is built from the pair's folder first, then checked against the loaded
// files, the read-only state and the size limit. Each check returns its text, and an empty string
// means no objection.
constexpr std::int64_t NoTag = 0;
}  // namespace

EditOutput editOutput(const FilePair& pair, const std::string& baseName, std::string_view ending)
{
    std::string name = baseName + std::string(ending);
    // An absolute name replaces the folder here, because operator/ then drops its left side.
    std::filesystem::path path = pair.folder() / pathFromUtf8(name);
    return {std::move(name), std::move(path)};
}

std::string refuseEditOutput(const EditOutput& output, const FilePair& pair)
{
    // The system would end the name at a zero character and write another
    // file than the one the box would name; both parts could even land on it.
    if (output.name.find('\0') != std::string::npos)
        return messages::cannotWrite(output.name);
    // Checked before the read-only state, so a loaded file that is also read-only gets the message
    // about overwriting.
    if (pair.isLoadedFile(output.path))
        return messages::wouldOverwriteLoadedFile(output.name);
    if (isReadOnly(output.path))
        return messages::withReason(messages::cannotWrite(output.name), Reason::ReadOnly);
    return {};
}

std::string cannotWriteNow(std::string_view name)
{
    // The reason is fetched here, not passed in, so call this directly after the call that failed.
    return messages::withReason(messages::cannotWrite(name), systemFailureReason());
}

EditOutcome notConfirmed(std::initializer_list<std::string_view> names, const FailureReason& reason)
{
    std::string text;
    for (std::string_view name : names)
        text += (text.empty() ? "" : "\n") + messages::withReason(messages::writtenNotConfirmed(name), reason);
    // With the error set, succeeded() is false, while notConfirmed keeps wroteOutputs() true.
    return {.error = std::move(text), .cancelled = false, .notConfirmed = true};
}

EditOutcome copyOutcome(CopyResult result, std::string_view inputName, const EditOutput& output)
{
    switch (result) {
    case CopyResult::ReadFailed:
        return failed(messages::cannotBeOpened(inputName));
    case CopyResult::WriteFailed:
        return failed(cannotWriteNow(output.name));
    case CopyResult::Cancelled:
        // The error stays empty, so only the flag tells this from success.
        return {.error = {}, .cancelled = true};
    case CopyResult::Done:
        break;
    }
    return {};
}

std::string refuseOversize(const EditOutput& output, std::int64_t length)
{
    return fitsWaveHeader(length, NoTag) ? std::string() : messages::tooLarge(output.name);
}

}  // namespace kelbrin
