// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "formats/riff/waveheader.h"
#include "files/file.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// Reads the result while `file` is still open, so UpdateWaveHeader's changes must be visible to
// other readers without waiting for the file to be closed.
Bytes finalise(const TempFolder& folder, const Bytes& content)
{
    folder.write("f.wav", content);
    File file = File::open(folder / "f.wav", File::Mode::ReadWrite);
    EXPECT_TRUE(UpdateWaveHeader(file));
    return folder.read("f.wav");
}

// A wrapped file of `length` bytes made of the template and filler data.
Bytes wrappedFile(std::size_t length, bool endsInTag)
{
    Bytes bytes(WaveHeaderTemplate.begin(), WaveHeaderTemplate.end());
    // `length` is the length of the whole file. Below 72 the header itself would be cut off.
    bytes.resize(length, std::byte{0x11});
    if (endsInTag) {
        const Bytes tag = tagRecord();
        // The tag replaces the last 128 bytes instead of adding to them, so the length must be at
        // least 72 + 128 = 200 for the header to stay whole.
        std::copy(tag.begin(), tag.end(), bytes.end() - 128);
    }
    return bytes;
}

}  // namespace

TEST(WaveHeader, TemplateIsTheDocumentedBytes)
{
    // Two digits stand for one byte, so byte i is read from the two characters at 2 * i.
    const char* hex =
        "524946460000000057415645666D7420200000005500020044AC0000803E0000"
        "010000000C00010002000000A101010071050000666163740400000000000000"
        "6461746100000000";
    ASSERT_EQ(WaveHeaderTemplate.size(), 72u);
    for (std::size_t i = 0; i < 72; ++i)
        EXPECT_EQ(std::to_integer<int>(WaveHeaderTemplate[i]), std::stoi(std::string(hex + 2 * i, 2), nullptr, 16))
            << "byte " << i;
}

namespace {

struct WorkedValue {
    std::size_t fileLength;
    bool endsInTag;
    // The RIFF size is the file length less 8, the data size the length less the 72 header bytes,
    // both without a tag. The sample count is the data size less 269, times 2.76285, cut to an
    // integer: 1'000 gives 731 * 2.76285 = 2019.6, so 2'019.
    std::uint32_t riffSize, dataSize, sampleCount;
};

void PrintTo(const WorkedValue& v, std::ostream* out)
{
    *out << v.fileLength << " bytes" << (v.endsInTag ? " with a tag" : "");
}

class WorkedValues : public testing::TestWithParam<WorkedValue> {};

}  // namespace

TEST_P(WorkedValues, FinalisedSizesMatch)
{
    const WorkedValue v = GetParam();
    TempFolder folder;
    const Bytes original = wrappedFile(v.fileLength, v.endsInTag);
    const Bytes result = finalise(folder, original);
    ASSERT_EQ(result.size(), v.fileLength);
    EXPECT_EQ(littleEndian32At(result, 4), v.riffSize);
    EXPECT_EQ(littleEndian32At(result, 68), v.dataSize);
    EXPECT_EQ(littleEndian32At(result, 60), v.sampleCount);
    // Only the three size fields change, and nothing behind the header.
    for (std::size_t i = 0; i < result.size(); ++i) {
        const bool sizeField = (i >= 4 && i < 8) || (i >= 60 && i < 64) || (i >= 68 && i < 72);
        if (!sizeField) {
            // Stops at the first difference; an EXPECT could report a million of them for one
            // file.
            ASSERT_EQ(result[i], original[i]) << "byte " << i;
        }
    }
}

// The second row is the first with a tag added: 1'000'200 - 128 - 72 is again 1'000'000, so all
// three values must agree.
INSTANTIATE_TEST_SUITE_P(Table, WorkedValues, testing::Values(
    WorkedValue{1'000'072, false, 1'000'064, 1'000'000, 2'762'106},
    WorkedValue{1'000'200, true, 1'000'064, 1'000'000, 2'762'106},
    WorkedValue{4'000'072, false, 4'000'064, 4'000'000, 11'050'656},
    WorkedValue{1'072, false, 1'064, 1'000, 2'019},
    WorkedValue{342, false, 334, 270, 2},
    WorkedValue{341, false, 333, 269, 0},
    // Below the encoder delay the count is zero rather than a wrapped-around product.
    WorkedValue{72, false, 64, 0, 0},
    WorkedValue{200, false, 192, 128, 0}));

TEST(WaveHeader, SampleCountKeepsExtendedPrecisionBits)
{
    // Products that lie just below an integer: a plain double product rounds
    // them up, a 64-bit significand keeps them below.
    EXPECT_EQ(sampleCountFor(100'269), 276'284u);
    // 2'000'000 times 2.76285 would be exactly 5'525'700, but the constant as stored lies slightly
    // below its decimal value, so cutting gives one less.
    EXPECT_EQ(sampleCountFor(2'000'269), 5'525'699u);
    // The product passes 2^32 and keeps its low 32 bits.
    EXPECT_EQ(sampleCountFor(0xFFFFFFFF), 3'276'415'055u);
    EXPECT_EQ(sampleCountFor(1'000'000'270), 2'762'850'002u);
}

TEST(WaveHeader, SampleCountAgreesWithExtendedPrecisionHardware)
{
    if constexpr (std::numeric_limits<long double>::digits != 64) {
        GTEST_SKIP() << "long double has no 64-bit significand here";
    } else {
        std::mt19937 random(1234);
        for (int i = 0; i < 200'000; ++i) {
            // The first 100'000 turns take each data size from 269 to 100'268, the others draw
            // from the whole 32-bit range. The fixed seed makes a failure repeatable.
            const std::uint32_t dataSize = i < 100'000 ? static_cast<std::uint32_t>(i) + 269 : random();
            const std::uint32_t count = dataSize < 269 ? 0 : dataSize - 269;
            // The constant is a double that is widened afterwards. Written as a long double
            // literal it would be a slightly different number, and products close to an integer
            // could come out differently.
            const long double product = static_cast<long double>(count) * static_cast<long double>(2.76285);
            // The product can pass 2^32, and converting it straight to 32 bits would be undefined.
            // Going through 64 bits keeps the low 32 bits.
            ASSERT_EQ(sampleCountFor(dataSize), static_cast<std::uint32_t>(static_cast<std::int64_t>(product)))
                << "data size " << dataSize;
        }
    }
}

TEST(WaveHeader, OnlyAnUpperCaseTagCounts)
{
    TempFolder folder;
    Bytes lowerCase = wrappedFile(1'000, true);
    // One lower-case letter is enough to make the record count as music: 1'000 - 8 = 992, against
    // 1'000 - 128 - 8 = 864 with a real tag.
    lowerCase[1'000 - 128] = std::byte{'t'};
    EXPECT_EQ(littleEndian32At(finalise(folder, lowerCase), 4), 992u);
    EXPECT_EQ(littleEndian32At(finalise(folder, wrappedFile(1'000, true)), 4), 864u);
}

TEST(WaveHeader, FinalisingTwiceGivesTheSameHeader)
{
    TempFolder folder;
    const Bytes once = finalise(folder, wrappedFile(5'000, true));
    // The second run starts from a header already filled in, so the sizes must come from the
    // file's length and not be added to what stands there.
    const Bytes twice = finalise(folder, once);
    EXPECT_EQ(once, twice);
}

TEST(WaveHeader, RefusesSizesBeyondThirtyTwoBits)
{
    // The RIFF size is the length less 8 and must fit into 32 bits, so this is the longest file
    // allowed without a tag. One byte more is refused, unless 128 bytes of it are a tag, which
    // does not count.
    EXPECT_TRUE(fitsWaveHeader(0xFFFFFFFFll + 8, 0));
    EXPECT_FALSE(fitsWaveHeader(0xFFFFFFFFll + 9, 0));
    EXPECT_TRUE(fitsWaveHeader(0xFFFFFFFFll + 9, 128));
}
