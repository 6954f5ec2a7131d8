// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "commands/editor/filepair.h"

#include <algorithm>

#include "commands/editor/lengthtext.h"
#include "files/filesystem.h"
#include "files/pathpieces.h"

#include <utility>

namespace kelbrin {

namespace {
// Holds one or two open streams and answers questions about them by row. load() fills the rows,
// invert() swaps them and close() empties them; names, lengths and the proposed output name are
// read from the rows on each call, so they follow the order now shown.
constexpr const char* BaseNameJoiner = " + ";
}  // namespace

PairLoadResult FilePair::load(const std::filesystem::path& folder, const std::string& first,
                        const std::string& second)
{
    // Closing first means a failed load leaves no earlier pair behind.
    close();
    folder_ = folder;
    inverted_ = false;
    // With no first file there is nothing to edit; whoever emptied the
    // selection has already said why.
    if (first.empty())
        return {};
    const std::array<const std::string*, Rows> names = {&first, &second};
    for (std::size_t row = 0; row < names.size(); ++row) {
        if (names[row]->empty())
            continue;
        StreamLoadResult loaded = loadStream(folder_, *names[row]);
        if (!loaded.file) {
            // Releases row 0 when the second file is refused, so isLoaded() is false after any
            // failure.
            close();
            return {false, std::move(loaded.error)};
        }
        rows_[row] = std::move(loaded.file);
    }
    return {true, {}};
}

void FilePair::close()
{
    for (auto& row : rows_)
        row.reset();
}

bool FilePair::isStandardOnly() const
{
    // An empty row counts as standard, so a lone standard file gives true, and so does a pair with
    // nothing loaded.
    return std::all_of(rows_.begin(), rows_.end(), [](const auto& row) { return !row || row->isStandard(); });
}

void FilePair::invert()
{
    std::swap(rows_[0], rows_[1]);
    inverted_ = !inverted_;
}

LoadedStream* FilePair::file(int row)
{
    // at() throws for a row other than 0 or 1; a negative one becomes a huge index. The pointer
    // leads into the row itself: it must not be used after close() or load(), and after invert()
    // of two files it shows the other one.
    auto& slot = rows_.at(static_cast<std::size_t>(row));
    return slot ? &*slot : nullptr;
}

const LoadedStream* FilePair::file(int row) const
{
    const auto& slot = rows_.at(static_cast<std::size_t>(row));
    return slot ? &*slot : nullptr;
}

std::string FilePair::nameText(int row) const
{
    const LoadedStream* shown = file(row);
    return shown ? utf8FromPath(shown->path.filename()) : std::string();
}

std::string FilePair::lengthText(int row, LengthKind kind) const
{
    const LoadedStream* shown = file(row);
    // The qualifier is needed because the member of the same name hides the free function.
    return shown ? kelbrin::lengthText(shown->milliseconds(kind)) : std::string();
}

std::string FilePair::outputBaseName() const
{
    if (!holdsTwo())
        return SingleFileBaseName;
    // Files a.mp3 and b.mp3 give "a + b", and "b + a" after invert().
    return splitName(file(0)->path).base + BaseNameJoiner + splitName(file(1)->path).base;
}

bool FilePair::isLoadedFile(const std::filesystem::path& output) const
{
    // Identities are compared, not paths, so another spelling of a loaded file's path still
    // matches.
    const std::optional<FileIdentity> there = identityOf(output);
    if (!there)
        return false;
    const std::vector<FileIdentity> loaded = loadedFiles();
    return std::find(loaded.begin(), loaded.end(), *there) != loaded.end();
}

std::vector<FileIdentity> FilePair::loadedFiles() const
{
    // The open files, not their names: another program may have renamed
    // one since it was loaded.
    std::vector<FileIdentity> loaded;
    // A file whose identity cannot be obtained is left out, so the list may be shorter than the
    // number of loaded rows.
    for (const auto& row : rows_)
        if (row)
            if (const std::optional<FileIdentity> identity = row->file.identity())
                loaded.push_back(*identity);
    return loaded;
}

}  // namespace kelbrin
