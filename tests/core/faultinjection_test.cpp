// Every command, with each call of the file layer broken in turn: no file may
// be lost, half-written or replaced without being meant to, and every file
// the command could not make is named in a status line or a box.
#include "batch/conversion.h"
#include "editor/cut.h"
#include "editor/filepair.h"
#include "editor/join.h"
#include "editor_fixtures.h"
#include "folderstate.h"
#include "tagging/createm3u.h"
#include "tagging/removesuffix.h"
#include "tagging/updatetag.h"
#include "testsupport.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iostream>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

namespace fs = std::filesystem;

const fs::path AlbumFolder = fs::path("Artist") / "Album";

void writeFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

struct Fixture {
    // Name and content of each file of the album folder.
    std::vector<std::pair<std::string, Bytes>> files;
    // How many of them, from the first, are selected.
    std::size_t selected = SIZE_MAX;
};

std::vector<std::string> reportOf(const FakeStatusLog& log, const FakePrompts& prompts)
{
    std::vector<std::string> report = log.lines;
    report.insert(report.end(), prompts.boxes.begin(), prompts.boxes.end());
    return report;
}

using BatchRun = std::function<void(BatchContext&)>;
using Run = std::function<std::vector<std::string>(const fs::path& album, const std::vector<std::string>& names)>;

Run batch(BatchRun command)
{
    return [command](const fs::path& album, const std::vector<std::string>& names) {
        std::vector<FakeFileList::Entry> entries;
        for (const std::string& name : names)
            entries.push_back({name, true});
        FakeFileList list(album, entries);
        FakeStatusLog log;
        FakePrompts prompts;
        BatchContext context{list, log, prompts};
        command(context);
        return reportOf(log, prompts);
    };
}

Run editor(std::function<EditOutcome(FilePair&, StatusLog&, CopyBuffer&)> command)
{
    return [command](const fs::path& album, const std::vector<std::string>& names) {
        FilePair pair;
        const PairLoad load = pair.load(album, names.at(0), names.size() > 1 ? names[1] : std::string());
        if (!load.loaded)
            return std::vector<std::string>{load.error};
        FakeStatusLog log;
        CopyBuffer buffer = makeCopyBuffer();
        const EditOutcome outcome = command(pair, log, buffer);
        std::vector<std::string> report = log.lines;
        report.push_back(outcome.error);
        return report;
    };
}

struct CommandCase {
    const char* name;
    Fixture fixture;
    Run run;
    std::map<std::string, std::vector<std::string>> reportedAs{};
    std::vector<std::vector<std::string>> allOrNothing{};
};

void PrintTo(const CommandCase& c, std::ostream* out) { *out << c.name; }

Bytes oldContent(std::string_view text) { return bytesOf(std::string("an older file: ") + std::string(text)); }
Bytes mp3(std::size_t size, bool tagged) { return tagged ? concat({standardStream(size), tagRecord()}) : standardStream(size); }

std::vector<CommandCase> commandCases()
{
    const TagInputs tagInputs{.artist = "Artist", .album = "Album", .year = "2024", .comment = "c"};
    const std::string inAlbum = AlbumFolder.string() + "/";
    return {
        {"Convert",
         {{{"a.mp3", mp3(150'000, true)}, {"b.mp3", mp3(70'000, false)}, {"b.wav", oldContent("b.wav")},
           {"c.txt", bytesOf("text")}}},
         batch([](BatchContext& c) { runConvert(c); }),
         {{"a.wav", {"a.mp3"}}, {"b.wav", {"b.mp3"}}}},
        {"ToMp3",
         {{{"a.wav", wrapped(mp3(150'000, true), true)}, {"b.wav", wrapped(mp3(70'000, false))},
           {"b.mp3", oldContent("b.mp3")}}},
         batch([](BatchContext& c) { runToMp3(c); }),
         {{"a.mp3", {"a.wav"}}, {"b.mp3", {"b.wav"}}}},
        {"SetTag",
         {{{"01 a.mp3", mp3(3'000, true)}, {"02 b.mp3", mp3(3'000, false)}}},
         batch([tagInputs](BatchContext& c) { runSetTag(c, tagInputs); })},
        {"CreateM3u",
         {{{"a.mp3", mp3(300, false)}, {"b.mp3", mp3(300, false)}, {"Album.m3u", oldContent("m3u")}}},
         batch([](BatchContext& c) { runCreateM3u(c, "Artist"); })},
        {"RemoveExcl",
         {{{"a!.mp3", mp3(300, false)}, {"b!.mp3", mp3(300, false)}, {"c.mp3", mp3(300, false)}}},
         batch([](BatchContext& c) { runRemoveExcl(c); }),
         {{"a.mp3", {"a!.mp3"}}, {"b.mp3", {"b!.mp3"}}}},
        {"RemoveExclExcls",
         {{{"x!!s.mp3", mp3(300, false)}, {"y!!s.wav", mp3(300, false)}}},
         batch([](BatchContext& c) { runRemoveExclExcls(c); }),
         {{"x.mp3", {"x!!s.mp3"}}, {"y.wav", {"y!!s.wav"}}}},
        {"Cut",
         {{{"a.mp3", mp3(100'000, true)}, {"cut1.wav", oldContent("cut1.wav")}}, 1},
         editor([](FilePair& pair, StatusLog&, CopyBuffer& buffer) { return runCut(pair, "cut", " 0:02,000", buffer); }),
         {{"cut1.wav", {"cut", "a.mp3"}}, {"cut2.wav", {"cut", "a.mp3"}}},
         {{inAlbum + "cut1.wav", inAlbum + "cut2.wav"}}},
        {"Join",
         {{{"a.mp3", mp3(80'000, true)}, {"b.wav", wrapped(mp3(90'000, false))}, {"joined.wav", oldContent("joined")}}, 2},
         editor([](FilePair& pair, StatusLog& log, CopyBuffer& buffer) { return runJoin(pair, "joined", true, log, buffer); }),
         {{"joined.wav", {"a.mp3", "b.wav"}}}},
    };
}

// Builds the fixture below `root`; returns the selected names in list order.
std::vector<std::string> build(const TempFolder& root, const Fixture& fixture)
{
    const fs::path album = root.path() / AlbumFolder;
    fs::create_directories(album);
    std::vector<std::string> names;
    for (const auto& [name, bytes] : fixture.files) {
        writeFile(album / name, bytes);
        if (names.size() < fixture.selected)
            names.push_back(name);
    }
    return names;
}

class EveryFault : public testing::TestWithParam<CommandCase> {};

TEST_P(EveryFault, KeepsEveryFileWholeAndTellsWhatFailed)
{
    const CommandCase& command = GetParam();
    Expectation expectation;
    expectation.reportedAs = command.reportedAs;
    expectation.allOrNothing = command.allOrNothing;
    std::vector<faults::Call> sequence;
    {
        TempFolder clean;
        const std::vector<std::string> names = build(clean, command.fixture);
        expectation.before = snapshot(clean.path());
        FaultInjection counting(-1, faults::Effect::None);
        command.run(clean.path() / AlbumFolder, names);
        sequence = counting.sequence();
        expectation.expected = snapshot(clean.path());
    }
    ASSERT_NE(expectation.before, expectation.expected) << "the command must change something";

    std::map<std::string, int> brokenByKind;
    int runs = 0;
    for (std::size_t n = 0; n < sequence.size(); ++n) {
        const bool movesBytes = sequence[n] == faults::Call::Read || sequence[n] == faults::Call::Write;
        for (const faults::Effect effect : {faults::Effect::Fail, faults::Effect::Short}) {
            if (effect == faults::Effect::Short && !movesBytes)
                continue;
            TempFolder folder;
            const std::vector<std::string> names = build(folder, command.fixture);
            std::vector<std::string> report;
            {
                FaultInjection fault(static_cast<int>(n), effect);
                report = command.run(folder.path() / AlbumFolder, names);
                ASSERT_TRUE(fault.fired());
                expectation.allowTemporaryLeft = fault.brokenCall() == faults::Call::Remove;
            }
            const std::string what = std::string(effect == faults::Effect::Short ? "short " : "failed ")
                                   + callName(sequence[n]) + " (call " + std::to_string(n) + ")";
            ++brokenByKind[what.substr(0, what.find(" (call"))];
            ++runs;
            for (const std::string& problem : invariantViolations(expectation, snapshot(folder.path()), report))
                ADD_FAILURE() << what << ": " << problem;
        }
    }
    std::cout << "[ figures  ] " << command.name << ": " << sequence.size() << " calls, " << runs << " faulted runs:";
    for (const auto& [kind, count] : brokenByKind)
        std::cout << " " << kind << " " << count << ";";
    std::cout << '\n';
}

INSTANTIATE_TEST_SUITE_P(Commands, EveryFault, testing::ValuesIn(commandCases()),
                         [](const testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

}  // namespace
