// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "testsupport.h"

#include "files/filesystem.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <unistd.h>

namespace kelbrin::test {

// Supplies tests with byte patterns, scratch folders and recording fakes for the window. Byte
// vectors are built from text or a pattern and joined with concat, then written by TempFolder or
// writeFile. TempFolder takes names as UTF-8 and turns them into paths in its operator/, and
// namesIn turns them back. The fakes collect what a command shows, and BatchRun::report puts it in
// one list.
Bytes bytesOf(std::string_view text)
{
    Bytes bytes(text.size());
    std::transform(text.begin(), text.end(), bytes.begin(), [](char c) { return std::byte(static_cast<unsigned char>(c)); });
    return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts)
{
    Bytes all;
    for (const Bytes& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

Bytes standardStream(std::size_t size)
{
    static const unsigned char frameStart[] = {0xFF, 0xFB, 0x90, 0x44, 0x00, 0x00};
    Bytes bytes(size);
    // The term i / 251 keeps the pattern from repeating every 256 bytes: byte 256 is 1 and byte
    // 512 is 2. A size below six just cuts the frame start short.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = i < sizeof frameStart ? std::byte{frameStart[i]} : std::byte(static_cast<unsigned char>(i * 7 + i / 251));
    return bytes;
}

Bytes streamWithModeByte(std::size_t size, unsigned char modeByte)
{
    constexpr std::size_t ModeByteOffset = 3;
    Bytes bytes = standardStream(size);
    // at() throws when `size` is below 4 and there is no such byte.
    bytes.at(ModeByteOffset) = std::byte{modeByte};
    return bytes;
}

Bytes id3v2Tag(std::size_t size, bool footer)
{
    constexpr std::size_t HeaderSize = 10;
    constexpr unsigned char FooterFlag = 0x10;
    // A tag of 300 bytes has a body of 290, or 280 with a footer. The subtraction is unsigned, so
    // `size` must cover header and footer.
    const std::size_t bodySize = size - HeaderSize - (footer ? HeaderSize : 0);
    Bytes body(bodySize, std::byte{0});
    using namespace std::string_view_literals;
    // The sv suffix keeps the zeros inside the text, where a plain C string would end at the
    // first. The frame's size, 6, is the encoding byte and "Title"; the four bytes behind it lie
    // outside the frame. Below 128 the plain and the sync-safe size look alike, so one text serves
    // both versions.
    const std::string_view frames = "TIT2\0\0\0\x06\0\0\x03Title\xFF\xFB\x90\x44"sv;
    // A small body takes only what fits: a tag of 20 bytes without a footer holds just the ten
    // bytes of the frame header.
    std::copy_n(frames.begin(), std::min(frames.size(), body.size()), reinterpret_cast<char*>(body.data()));

    // The footer repeats the header's fields under another identifier, and both give the size of
    // the body alone.
    auto headerOf = [&](std::string_view identifier) {
        Bytes header = bytesOf(identifier);
        header.push_back(std::byte{static_cast<unsigned char>(footer ? 4 : 3)});
        header.push_back(std::byte{0});
        header.push_back(std::byte{static_cast<unsigned char>(footer ? FooterFlag : 0)});
        // Seven bits a byte, highest first: 290 gives 00 00 02 22.
        for (int shift = 21; shift >= 0; shift -= 7)
            header.push_back(std::byte(static_cast<unsigned char>((bodySize >> shift) & 0x7F)));
        return header;
    };
    Bytes tag = concat({headerOf("ID3"), body});
    if (footer)
        tag = concat({tag, headerOf("3DI")});
    return tag;
}

Bytes tagRecord(std::string_view title)
{
    Bytes tag(128, std::byte{' '});
    std::memcpy(tag.data(), "TAG", 3);
    // The title field is 30 bytes behind "TAG": a longer title is cut, a shorter one stays filled
    // up with spaces. The last byte of the record is the genre.
    std::memcpy(tag.data() + 3, title.data(), std::min<std::size_t>(title.size(), 30));
    tag[127] = std::byte{255};
    return tag;
}

std::uint32_t littleEndian32At(const Bytes& bytes, std::size_t offset)
{
    std::uint32_t value = 0;
    // Goes from the highest byte down, so 2C 01 00 00 gives 300; at() throws if the four bytes run
    // past the end.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | std::to_integer<std::uint32_t>(bytes.at(offset + static_cast<std::size_t>(i)));
    return value;
}

TempFolder::TempFolder()
{
    static std::atomic<int> counter{0};
    // The process number keeps test programs running side by side apart, the counter the folders
    // within one.
    path_ = std::filesystem::temp_directory_path()
          / ("kelbrin-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    // A process that died may have left a folder of this name, since process numbers are used
    // again.
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
}

TempFolder::~TempFolder()
{
    std::error_code ignored;
    // Tests may have made things read-only; give the owner its rights back.
    for (auto& entry : std::filesystem::recursive_directory_iterator(path_, ignored))
        std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ignored);
    // Removing an entry needs write permission on the folder that holds it, so the top folder gets
    // its rights back too.
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::add, ignored);
    std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempFolder::operator/(const std::string& name) const { return path_ / pathFromUtf8(name); }

void TempFolder::write(const std::string& name, const Bytes& bytes) const
{
    // Replaces an old file whole, but makes no folders on the way, unlike writeFile.
    std::ofstream out(*this / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

Bytes TempFolder::read(const std::string& name) const
{
    std::ifstream in(*this / name, std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration. A missing file
    // gives empty bytes, the same as an empty one.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return bytesOf(text);
}

// Follows links: one whose target is gone counts as missing here, though names() lists it.
bool TempFolder::exists(const std::string& name) const { return std::filesystem::exists(*this / name); }

std::vector<std::string> TempFolder::names() const { return namesIn(path_); }

std::vector<std::string> namesIn(const std::filesystem::path& folder)
{
    std::vector<std::string> result;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        result.push_back(utf8FromPath(entry.path().filename()));
    // The directory iterator promises no order, so tests could not compare lists without this.
    std::sort(result.begin(), result.end());
    return result;
}

void writeFile(const std::filesystem::path& path, const Bytes& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A missing interpreter gives a non-zero status as well, and so also counts as not installed.
bool haveMutagen() { return std::system("/usr/bin/python3 -c 'import mutagen' >/dev/null 2>&1") == 0; }

void FakeFileList::reRead()
{
    // The folder is not read: the entries stay as they were given, only their marks go, and the
    // count shows how often a command asked.
    ++reReads;
    for (Entry& entry : entries_)
        entry.selected = false;
}

std::vector<FakeFileList::Entry> allSelected(const std::vector<std::string>& names)
{
    std::vector<FakeFileList::Entry> entries;
    for (const std::string& name : names)
        entries.push_back({name, true});
    return entries;
}

std::vector<std::string> BatchRun::report() const
{
    // Works on a copy, so log and prompts keep their own lists and report() can be called again.
    std::vector<std::string> lines = log.lines;
    lines.insert(lines.end(), prompts.boxes.begin(), prompts.boxes.end());
    return lines;
}

}  // namespace kelbrin::test
