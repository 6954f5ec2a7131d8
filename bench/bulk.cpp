// One large standard stream through each command that copies it whole,
// against `cat` of the same bytes.
#include "bench.h"

#include "batch/conversion.h"
#include "frontend/interfaces.h"
#include "editor/cut.h"
#include "editor/filepair.h"
#include "editor/join.h"

#include <functional>
#include <stdexcept>

namespace bench {

namespace {

constexpr std::int64_t StreamSize = 256LL << 20;
constexpr int Runs = 11;
constexpr double Target = 1.3;
// Half of the stream at 16 bytes a millisecond: 134,217,728 bytes.
constexpr const char* MiddleOfStream = "139:48,608";

class SilentLog : public kelbrin::StatusLog {
public:
    void clear() override {}
    void addLine(const std::string&) override {}
    void deleteFirstLine() override {}
};

void require(bool done, const std::string& what)
{
    if (!done)
        throw std::runtime_error(what + " failed");
}

Row rowOf(const std::string& name, const Medians& medians, const std::string& baselineName)
{
    const double ratio = medians.work / medians.baseline;
    return {name, medians.work, baselineName, medians.baseline, "<= 1.3x", ratio <= Target, {}};
}

// The same case against a baseline that flushes what it wrote: every
// command's outputs are on the disk when it returns.
Row durableRowOf(const std::string& name, const Medians& medians)
{
    return rowOf(name + ", durable", medians, "cat+sync");
}

}  // namespace

std::vector<Row> bulkCopyRows(const std::filesystem::path& work)
{
    const auto folder = work / "bulk";
    std::filesystem::create_directories(folder);
    writeStandardStream(folder / "stream.mp3", StreamSize);
    writeStandardStream(folder / "first.mp3", StreamSize / 2);
    writeStandardStream(folder / "second.mp3", StreamSize / 2);
    kelbrin::CopyBuffer buffer = kelbrin::makeCopyBuffer();
    require(kelbrin::wrapMp3(folder, "stream.mp3", buffer).succeeded(), "setup");
    std::filesystem::rename(folder / "stream.wav", folder / "wrapped.wav");

    const auto path = [&](const char* name) { return (folder / name).string(); };
    const auto cat = [&](std::vector<std::string> inputs) {
        return [&, inputs] {
            std::vector<std::string> arguments{"cat"};
            arguments.insert(arguments.end(), inputs.begin(), inputs.end());
            runProgram(arguments, folder / "cat.out");
        };
    };
    const auto catAndFlush = [&](std::vector<std::string> inputs) {
        return [&, copy = cat(inputs)] {
            copy();
            flushFiles({folder / "cat.out"}, folder);
        };
    };
    // Every output is new, as when a file is converted for the first time;
    // the row after Convert shows what replacing one costs.
    const auto removeOutputs = [&] {
        for (const char* name : {"stream.wav", "wrapped.mp3", "part1.wav", "part2.wav", "joined.wav", "cat.out", "cp.out"})
            std::filesystem::remove(folder / name);
    };
    const auto convert = [&] { require(kelbrin::wrapMp3(folder, "stream.mp3", buffer).succeeded(), "Convert"); };
    std::vector<Row> rows;

    // Each case runs twice: against `cat` alone, as it always has, and
    // against `cat` followed by a flush of what it wrote.
    const auto both = [&](const std::string& name, const std::function<void()>& work, const std::vector<std::string>& inputs,
                          const std::function<void()>& reset) {
        Row unflushed = rowOf(name, measurePair(Runs, work, cat(inputs), reset), "cat");
        unflushed.target.clear();
        unflushed.note = "cat flushes nothing: for comparison";
        rows.push_back(unflushed);
        rows.push_back(durableRowOf(name, measurePair(Runs, work, catAndFlush(inputs), reset)));
    };

    both("Convert 256 MiB", convert, {path("stream.mp3")}, removeOutputs);
    both("Convert 256 MiB, replacing", convert, {path("stream.mp3")}, {});
    rows.back().note = "both over an existing output";
    const Medians cp = measurePair(Runs, [&] { runProgram({"cp", path("stream.mp3"), path("cp.out")}); },
                                   cat({path("stream.mp3")}), removeOutputs);
    rows.push_back({"(cp 256 MiB)", cp.work, "cat", cp.baseline, "", true, "for comparison"});

    both("to Mp3 256 MiB", [&] { require(kelbrin::extractMp3(folder, "wrapped.wav", buffer).succeeded(), "to Mp3"); },
         {path("wrapped.wav")}, removeOutputs);

    kelbrin::FilePair one;
    require(one.load(folder, "stream.mp3", {}).loaded, "load");
    both("Cut 256 MiB at the middle",
         [&] { require(kelbrin::runCut(one, "part", MiddleOfStream, buffer).succeeded(), "Cut"); },
         {path("stream.mp3")}, removeOutputs);
    one.close();

    kelbrin::FilePair two;
    SilentLog log;
    require(two.load(folder, "first.mp3", "second.mp3").loaded, "load");
    both("Join 2 x 128 MiB",
         [&] { require(kelbrin::runJoin(two, "joined", false, log, buffer).succeeded(), "Join"); },
         {path("first.mp3"), path("second.mp3")}, removeOutputs);
    two.close();

    std::filesystem::remove_all(folder);
    return rows;
}

}  // namespace bench
