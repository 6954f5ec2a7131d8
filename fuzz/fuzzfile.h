// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// What every fuzz target needs: the input as a file, since the program reads
// files, and a way to say that an invariant broke.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzz {

// Where the files of the inputs go: KELBRIN_FUZZ_DIR, else memory (/dev/shm)
// where there is such a folder, since every run writes, flushes and renames
// files, and a disk would set the pace.
inline std::filesystem::path fuzzRoot()
{
    if (const char* chosen = std::getenv("KELBRIN_FUZZ_DIR"); chosen != nullptr && *chosen != '\0')
        return chosen;
    std::error_code error;
    if (std::filesystem::is_directory("/dev/shm", error) && ::access("/dev/shm", W_OK) == 0)
        return "/dev/shm";
    return std::filesystem::temp_directory_path();
}

// A folder of this process for the files of one input.
inline const std::filesystem::path& workFolder()
{
    static const std::filesystem::path folder = [] {
        std::string pattern = (fuzzRoot() / "kelbrin-fuzz-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::path(pattern);
    }();
    // Memory is not given back until the folder goes.
    static const bool cleanedAtExit = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(workFolder(), ignored);
    }) == 0;
    (void)cleanedAtExit;
    return folder;
}

inline void writeFile(const std::filesystem::path& path, const std::uint8_t* data, std::size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

inline std::vector<std::uint8_t> readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<std::uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline std::uint32_t littleEndian32(const std::vector<std::uint8_t>& bytes, std::size_t at)
{
    return std::uint32_t{bytes[at]} | std::uint32_t{bytes[at + 1]} << 8 | std::uint32_t{bytes[at + 2]} << 16
         | std::uint32_t{bytes[at + 3]} << 24;
}

inline bool endsInTag(const std::vector<std::uint8_t>& bytes)
{
    return bytes.size() >= 128 && bytes[bytes.size() - 128] == 'T' && bytes[bytes.size() - 127] == 'A'
        && bytes[bytes.size() - 126] == 'G';
}

[[noreturn]] inline void broken(const char* invariant)
{
    std::fprintf(stderr, "invariant broken: %s\n", invariant);
    std::abort();
}

inline void check(bool holds, const char* invariant)
{
    if (!holds)
        broken(invariant);
}

}  // namespace fuzz
