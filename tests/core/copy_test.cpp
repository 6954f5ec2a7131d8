#include "files/copy.h"
#include "files/file.h"
#include "files/outputfile.h"
#include "testsupport.h"

#include <gtest/gtest.h>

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
// a head shorter than, as long as and longer than a block, and inputs that
// end before, on and after the first and second block boundary.
TEST(CopyToEndAfter, WritesTheHeadThenTheWholeInputAcrossBlockBoundaries)
{
    constexpr std::size_t BlockSize = 8;
    TempFolder folder;
    for (const std::size_t headSize : {0u, 3u, 8u, 20u}) {
        for (std::size_t inputSize = 0; inputSize <= 3 * BlockSize; ++inputSize) {
            SCOPED_TRACE("head " + std::to_string(headSize) + ", input " + std::to_string(inputSize));
            const Bytes head = pattern(headSize, 0x80);
            const Bytes input = pattern(inputSize, 0x01);
            folder.write("in", input);
            File in = File::open(folder / "in", File::Mode::Read);
            {
                OutputFile out(folder / "out");
                Bytes buffer(BlockSize);
                const CopiedToEnd copied = copyToEndAfter(head, in, out.file(), buffer);
                EXPECT_EQ(copied.result, CopyResult::Done);
                EXPECT_EQ(copied.inputBytes, static_cast<std::int64_t>(inputSize));
                ASSERT_TRUE(out.commit());
            }
            EXPECT_EQ(folder.read("out"), concat({head, input}));
        }
    }
}
