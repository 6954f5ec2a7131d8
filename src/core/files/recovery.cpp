// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/recovery.h"

#include "files/filesystem.h"
#include "files/intentrecord.h"
#include "files/overwriterecord.h"
#include "files/pathpieces.h"
#include "files/temporaryname.h"

namespace kelbrin {

RecoveryReport recoverFolder(const std::filesystem::path& folder)
{
    RecoveryReport report;
    std::vector<std::string> hidden;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        std::string name = utf8FromPath(it->path().filename());
        if (name.starts_with(TemporaryNamePrefix))
            hidden.push_back(std::move(name));
    }
    for (const std::string& name : hidden)
        recoverOverwriteRecord(folder, name, report.leftAsTheyAre);
    for (const std::string& name : hidden)
        recoverIntentRecord(folder, name, report.leftAsTheyAre);
    for (const std::string& name : hidden)
        if (!isOverwriteRecordName(name) && removeIfStaleTemporary(folder, name))
            ++report.removed;
    return report;
}

}  // namespace kelbrin
