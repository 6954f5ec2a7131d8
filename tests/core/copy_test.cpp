// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "files/copy.h"
#include "files/file.h"
#include "files/outputfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

Bytes pattern(std::size_t size, unsigned char first)
{
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = std::byte(static_cast<unsigned char>(first + i));
    return bytes;
}

}  // namespace

// A tiny buffer puts the block boundaries where every case can reach them:
// a head shorter than, as long as and longer than a block, inputs that end
// before, on and after the first and second block boundary, and counts that
// stop short of the input's end or reach past it.
TEST(CopyAfter, WritesTheHeadThenTheInputAcrossBlockBoundaries)
{
    constexpr std::size_t BlockSize = 8;
    TempFolder folder;
    for (const std::size_t headSize : {0u, 3u, 8u, 20u}) {
        for (std::size_t inputSize = 0; inputSize <= 3 * BlockSize; ++inputSize) {
            for (const std::int64_t count : {ToTheEnd, std::int64_t{0}, std::int64_t{5}, std::int64_t{13}}) {
                SCOPED_TRACE("head " + std::to_string(headSize) + ", input " + std::to_string(inputSize)
                             + ", count " + std::to_string(count));
                const Bytes head = pattern(headSize, 0x80);
                const Bytes input = pattern(inputSize, 0x01);
                const std::size_t expected = static_cast<std::size_t>(std::min<std::int64_t>(count, inputSize));
                folder.write("in", input);
                File in = File::open(folder / "in", File::Mode::Read);
                {
                    OutputFile out(folder / "out");
                    Bytes buffer(BlockSize);
                    const Copied copied = copyAfter(head, in, out.file(), count, buffer);
                    EXPECT_EQ(copied.result, CopyResult::Done);
                    EXPECT_EQ(copied.inputBytes, static_cast<std::int64_t>(expected));
                    ASSERT_TRUE(out.commit());
                }
                EXPECT_EQ(folder.read("out"), concat({head, Bytes(input.begin(), input.begin() + static_cast<long>(expected))}));
            }
        }
    }
}
