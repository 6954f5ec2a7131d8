#include "tagging/updatetag.h"

#include "frontend/messages.h"
#include "files/failurereason.h"
#include "files/file.h"
#include "files/filesystem.h"
#include "tagging/nametext.h"
#include "tagging/tagrecord.h"
#include "tagging/utf8text.h"

#include <optional>

namespace kelbrin {

namespace {

constexpr auto TagSize = static_cast<std::int64_t>(id3v1::TagSize);

// The file's tag, when its last bytes hold one; false when they cannot be read.
bool readExistingTag(File& file, std::int64_t length, std::optional<TagRecord>& tag)
{
    if (length < TagSize)
        return true;
    TagRecord record{};
    if (!file.seek(length - TagSize) || file.readFully(record.data(), record.size()) != TagSize)
        return false;
    if (startsWithTagIdentifier(record))
        tag = record;
    return true;
}

bool writeRecordAt(File& file, std::int64_t offset, const TagRecord& record)
{
    return file.seek(offset) && file.write(record.data(), record.size());
}

// A write that failed half-way must not leave the file with a broken tag or a
// stray piece of one.
void undoFailedWrite(File& file, std::int64_t length, const std::optional<TagRecord>& oldTag)
{
    if (oldTag)
        writeRecordAt(file, length - TagSize, *oldTag);
    else
        file.resize(length);
}

// A name stored decomposed gives the same title as one stored composed. A
// name that is not UTF-8 has nothing to compose: its bytes stay as they are.
std::string titleBaseName(const std::string& name, const TagInputs& inputs)
{
    std::string base = splitNameText(name).base;
    if (inputs.compose && isWellFormedUtf8(base))
        base = inputs.compose(base);
    return base;
}

}  // namespace

FileOutcome UpdateTag(const std::filesystem::path& path, const TagInputs& inputs)
{
    const std::string name = fileNameText(path);
    const auto cannotTag = [&name](std::string_view reason) {
        return FileOutcome::failed(messages::withReason(messages::cannotTag(name), reason));
    };

    // Root may write anything; the owner's write bit says what the user meant.
    if (isReadOnly(path))
        return cannotTag(reasons::ReadOnly);
    File file = File::open(path, File::Mode::ReadWrite);
    if (!file.isOpen())
        return cannotTag(openFailureReason(path));
    const std::int64_t length = file.size();
    std::optional<TagRecord> existingTag;
    if (length < 0 || !readExistingTag(file, length, existingTag))
        return cannotTag(systemFailureReason());

    const TagRecord record = renderTagRecord(existingTag, titleBaseName(name, inputs), inputs);
    const std::int64_t offset = existingTag ? length - TagSize : length;
    if (!writeRecordAt(file, offset, record)) {
        const std::string reason = systemFailureReason();
        undoFailedWrite(file, length, existingTag);
        return cannotTag(reason);
    }
    if (!file.close())
        return cannotTag(systemFailureReason());
    return {};
}

BatchResult runSetTag(BatchContext& context, const TagInputs& inputs)
{
    const BatchCommand command{
        .showsWaitingLine = false,
        .completionLine = std::string(messages::TagsInserted),
        .reReadsList = false,
    };
    EachFile work([&context, &inputs](const std::string& name, Progress&) {
        return UpdateTag(context.fileList.folder() / pathFromUtf8(name), inputs);
    });
    return runBatch(command, context, work);
}

}  // namespace kelbrin
