// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "batch/batchframe.h"
#include "gui/batch/selectedfiles.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// A core command's work, run the window's way.
BatchResult runFramed(const window::WindowCommand& command, WindowContext& context, FileWork& work)
{
    // The lambda holds the work by reference, so the work has to outlive the call. The tests rely
    // on this when they read its counters and names afterwards.
    return window::runInWindow(command, context, [&work](BatchContext& core) { return runBatch(core, work); });
}

// Records the names handed to it, and what the status log held at the time.
class RecordingWork : public FileWork {
public:
    FileOutcome process(const std::string& name, Progress&) override
    {
        names.push_back(name);
        // A default outcome counts as a file done, as the all_done row of the Outcomes table
        // shows.
        return {};
    }
    std::vector<FileOutcome> finish() override
    {
        // A count rather than a flag, so that a second call would show too.
        ++finished;
        return {};
    }
    std::vector<std::string> names;
    int finished = 0;
};

// One list with the user's answers, and what the scan must hand out and ask. An answer of true
// goes on with the next name, false ends the scan.
struct SelectionCase {
    const char* title;
    std::vector<std::pair<std::string, bool>> entries;  // name, selected
    std::vector<std::string> missing;                   // names whose files are not there
    std::vector<bool> answers;                          // to the not-found questions
    std::vector<std::string> expectedNames;
    std::vector<std::string> expectedQuestions;
};

// GoogleTest finds this by argument-dependent lookup and prints the title for a failing case
// instead of the bytes of the struct. It must stay in the namespace of the type.
void PrintTo(const SelectionCase& c, std::ostream* out) { *out << c.title; }

class Selection : public testing::TestWithParam<SelectionCase> {};

}  // namespace

TEST_P(Selection, HandsOutExistingSelectedNamesInListOrder)
{
    const SelectionCase& c = GetParam();
    TempFolder folder;
    std::vector<FakeFileList::Entry> entries;
    for (const auto& [name, selected] : c.entries) {
        // A missing name gets no file but still goes into the list below, which is how the list
        // comes to name something that is gone.
        if (std::find(c.missing.begin(), c.missing.end(), name) == c.missing.end())
            folder.write(name, bytesOf("x"));
        entries.push_back({name, selected});
    }
    FakeFileList list(folder.path(), entries);
    FakePrompts prompts;
    prompts.answers = c.answers;

    SelectedFiles selection(list, prompts);
    std::vector<std::string> names;
    // The empty string is the end mark, so the loop stops at the first one and no name in the
    // table may be empty.
    for (std::string name = selection.Next(); !name.empty(); name = selection.Next())
        names.push_back(name);

    EXPECT_EQ(names, c.expectedNames);
    EXPECT_EQ(prompts.boxes, c.expectedQuestions);
    // One beep goes with each question, and no beep comes without one.
    EXPECT_EQ(prompts.beeps, static_cast<int>(c.expectedQuestions.size()));
    // Found() tells whether a name was handed out, not whether one was selected: with all files
    // missing it is false although both entries were selected.
    EXPECT_EQ(selection.Found(), !c.expectedNames.empty());
    // Past the end it stays at the end.
    EXPECT_EQ(selection.Next(), "");
    EXPECT_EQ(selection.Next(), "");
}

// In the Cancel row a.mp3 is handed out, then b.mp3 is missing and its question is answered false.
// So c.mp3, missing as well, raises no second question, and d.mp3 is not handed out although its
// file exists.
INSTANTIATE_TEST_SUITE_P(Cases, Selection, testing::Values(
    SelectionCase{"empty list", {}, {}, {}, {}, {}},
    SelectionCase{"nothing selected", {{"a.mp3", false}, {"b.mp3", false}}, {}, {}, {}, {}},
    SelectionCase{"some selected", {{"a.mp3", true}, {"b.mp3", false}, {"c.mp3", true}}, {}, {},
                  {"a.mp3", "c.mp3"}, {}},
    SelectionCase{"one missing, OK", {{"a.mp3", true}, {"b.mp3", true}, {"c.mp3", true}}, {"b.mp3"}, {true},
                  {"a.mp3", "c.mp3"}, {"question: File b.mp3 not found"}},
    SelectionCase{"Cancel stops the scan",
                  {{"a.mp3", true}, {"b.mp3", true}, {"c.mp3", true}, {"d.mp3", true}}, {"b.mp3", "c.mp3"},
                  {false}, {"a.mp3"}, {"question: File b.mp3 not found"}},
    SelectionCase{"all missing", {{"a.mp3", true}, {"b.mp3", true}}, {"a.mp3", "b.mp3"}, {true, true}, {},
                  {"question: File a.mp3 not found", "question: File b.mp3 not found"}},
    SelectionCase{"a folder is no file", {{"sub", true}}, {"sub"}, {}, {}, {"question: File sub not found"}}),
    [](const testing::TestParamInfo<SelectionCase>& info) {
        std::string name = info.param.title;
        // GoogleTest takes only letters, digits and underscores here, so "one missing, OK" becomes
        // "one_missing__OK". Two titles must not become the same name. The cast is needed because
        // isalnum is undefined for negative char values.
        std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(Selection, AListThatShrinksUnderItIsNeverReadPastItsEnd)
{
    TempFolder folder;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        folder.write(name, bytesOf("x"));
    FakeFileList list(folder.path(), {{"a.mp3", true}, {"b.mp3", true}, {"c.mp3", true}});
    FakePrompts prompts;
    SelectedFiles selection(list, prompts);
    EXPECT_EQ(selection.Next(), "a.mp3");
    // Only a.mp3, already handed out, is left; the next position to look at is now past the end
    // although two more selected names stood there before.
    list.entries_.resize(1);
    EXPECT_EQ(selection.Next(), "");
    // The shrunken list does not take back that a name was handed out.
    EXPECT_TRUE(selection.Found());
}

namespace {

// In the rows the first value of the command chooses between a closing box and a closing log line,
// the second is that line, and the third says whether the list is read again. The unnamed
// namespace keeps this type apart from the FrameCase of the stream format tests, which has other
// fields.
struct FrameCase {
    const char* title;
    window::WindowCommand command;
    bool anythingSelected;
    std::vector<std::string> expectedLog;
    std::vector<std::string> expectedBoxes;
    int expectedReReads;
};

void PrintTo(const FrameCase& c, std::ostream* out) { *out << c.title; }

class Frame : public testing::TestWithParam<FrameCase> {};

}  // namespace

TEST_P(Frame, ReportsAndRefreshesAsTheCommandSays)
{
    const FrameCase& c = GetParam();
    TempFolder folder;
    folder.write("a.mp3", bytesOf("x"));
    FakeFileList list(folder.path(), {{"a.mp3", c.anythingSelected}});
    FakeStatusLog log;
    // No row expects this line, so a run that did not clear the log first would fail in each of
    // them, also where nothing is selected.
    log.addLine("left over from the last command");
    FakePrompts prompts;
    WindowContext context{list, log, prompts};

    // The work's line must survive the waiting line's removal.
    EachFile work([](const std::string& name, Progress&) { return FileOutcome::refused("worked on " + name); });

    // The one file exists, so whether a name is found depends on the selection alone.
    EXPECT_EQ(runFramed(c.command, context, work).found, c.anythingSelected);
    EXPECT_EQ(log.lines, c.expectedLog);
    EXPECT_EQ(prompts.boxes, c.expectedBoxes);
    EXPECT_EQ(list.reReads, c.expectedReReads);
}

// The work's own line comes before the closing line. With nothing selected the error box takes the
// place of both closing forms, yet the list is still read again. A refused file does not keep the
// conversion from reporting its completion.
INSTANTIATE_TEST_SUITE_P(Cases, Frame, testing::Values(
    FrameCase{"conversion", {true, "", true}, true, {"worked on a.mp3"}, {"information: Conversion completed"}, 1},
    FrameCase{"conversion_nothing_selected", {true, "", true}, false, {}, {"error: Choose the file"}, 1},
    FrameCase{"line_command", {false, "m3u written.", true}, true, {"worked on a.mp3", "m3u written."}, {}, 1},
    FrameCase{"set_tag_keeps_the_list", {false, "TAGs inserted.", false}, true,
              {"worked on a.mp3", "TAGs inserted."}, {}, 0},
    FrameCase{"line_command_nothing_selected", {false, "! removed.", true}, false, {}, {"error: Choose the file"}, 1}),
    [](const testing::TestParamInfo<FrameCase>& info) { return std::string(info.param.title); });

TEST(Frame, FinishRunsOnlyAfterSomeName)
{
    TempFolder folder;
    folder.write("a.mp3", bytesOf("x"));
    FakeStatusLog log;
    FakePrompts prompts;
    for (bool selected : {true, false}) {
        FakeFileList list(folder.path(), {{"a.mp3", selected}});
        WindowContext context{list, log, prompts};
        // Made anew in each round, so that the count starts at zero; the log and the prompts are
        // shared because nothing here looks at them.
        RecordingWork work;
        runFramed({false, "done", true}, context, work);
        EXPECT_EQ(work.finished, selected ? 1 : 0);
    }
}

// --- outcomes, counts and progress ---------------------------------------------

namespace {

// Records what the frame tells, and presses Cancel once `cancelAt` files have begun.
class RecordingProgress : public Progress {
public:
    // The default of -1 never cancels, 0 cancels before the first file, and 2 cancels once the
    // second file has begun.
    explicit RecordingProgress(int cancelAt = -1) : cancelAt_(cancelAt) {}
    void fileStarted(int done, int total, const std::string& name) override
    {
        // The first number counts the files already behind, so the first of three reads "0/3
        // a.mp3".
        calls.push_back(std::to_string(done) + "/" + std::to_string(total) + " " + name);
        ++started_;
    }
    void bytesCopied(std::int64_t, std::int64_t) override {}
    // Without the first test the default of -1 would cancel at once, since 0 >= -1.
    bool cancelRequested() const override { return cancelAt_ >= 0 && started_ >= cancelAt_; }

    std::vector<std::string> calls;

private:
    int cancelAt_;
    int started_ = 0;
};

struct OutcomeCase {
    const char* title;
    std::vector<FileOutcome> outcomes;  // for a.mp3, b.mp3, c.mp3 in turn
    int cancelAt;
    BatchResult expected;
    std::vector<std::string> expectedLog;
    std::vector<std::string> expectedBoxes;
    std::vector<std::string> expectedProgress;
};

void PrintTo(const OutcomeCase& c, std::ostream* out) { *out << c.title; }

class Outcomes : public testing::TestWithParam<OutcomeCase> {};

// The selected count is fixed at 3 to match the three files of the test. In a cancelled run the
// other counts add up to less, because files not reached belong to none of them.
BatchResult counts(int done, int refused, int failed, bool cancelled = false)
{
    BatchResult result;
    result.found = true;
    result.selected = 3;
    result.done = done;
    result.refused = refused;
    result.failed = failed;
    result.cancelled = cancelled;
    return result;
}

const std::vector<std::string> AllStarted = {"0/3 a.mp3", "1/3 b.mp3", "2/3 c.mp3"};

}  // namespace

TEST_P(Outcomes, TheFrameShowsCountsAndReportsEachFile)
{
    const OutcomeCase& c = GetParam();
    TempFolder folder;
    for (const char* name : {"a.mp3", "b.mp3", "c.mp3"})
        folder.write(name, bytesOf("x"));
    FakeFileList list(folder.path(), {{"a.mp3", true}, {"b.mp3", true}, {"c.mp3", true}});
    FakeStatusLog log;
    FakePrompts prompts;
    RecordingProgress progress(c.cancelAt);
    WindowContext context{list, log, prompts, &progress};
    std::size_t next = 0;
    // Outcomes are given by order of call, not by name. at() throws if the frame asks for more
    // files than the row has outcomes.
    EachFile work([&](const std::string&, Progress&) { return c.outcomes.at(next++); });

    const BatchResult result = runFramed({true, "", true}, context, work);

    EXPECT_EQ(result.selected, c.expected.selected);
    EXPECT_EQ(result.done, c.expected.done);
    EXPECT_EQ(result.refused, c.expected.refused);
    EXPECT_EQ(result.failed, c.expected.failed);
    EXPECT_EQ(result.cancelled, c.expected.cancelled);
    EXPECT_EQ(log.lines, c.expectedLog);
    EXPECT_EQ(prompts.boxes, c.expectedBoxes);
    EXPECT_EQ(progress.calls, c.expectedProgress);
    EXPECT_EQ(list.reReads, 1) << "the list is read again, cancelled or not";
}

// With cancelAt 2, a.mp3 and b.mp3 are done and c.mp3 does not begin: 2 of 3. In the row cancelled
// during a copy, a.mp3 fails and b.mp3 is cut short: the line says 1 of 3 although the done count
// is 0, because it counts the failed file as dealt with and leaves out the cancelled one.
INSTANTIATE_TEST_SUITE_P(Table, Outcomes, testing::Values(
    OutcomeCase{"all_done", {{}, {}, {}}, -1, counts(3, 0, 0), {}, {"information: Conversion completed"}, AllStarted},
    OutcomeCase{"refused_and_failed",
                {FileOutcome::refused("Not \".mp3\": a.mp3"), {}, FileOutcome::writeFailed("Cannot write: c.wav (disk full)")},
                -1, counts(1, 1, 1), {"Not \".mp3\": a.mp3", "Cannot write: c.wav (disk full)"},
                {"error: Problems while writing", "information: Conversion completed"}, AllStarted},
    OutcomeCase{"cancelled_between_files", {{}, {}, {}}, 2, counts(2, 0, 0, true),
                {"Cancelled: 2 of 3 files done"}, {}, {"0/3 a.mp3", "1/3 b.mp3"}},
    OutcomeCase{"cancelled_during_a_copy", {FileOutcome::failed("Cannot open: a.mp3"), FileOutcome::cancelled(), {}}, -1,
                counts(0, 0, 1, true), {"Cannot open: a.mp3", "Cancelled: 1 of 3 files done"}, {},
                {"0/3 a.mp3", "1/3 b.mp3"}},
    OutcomeCase{"cancelled_before_the_first", {{}, {}, {}}, 0, counts(0, 0, 0, true),
                {"Cancelled: 0 of 3 files done"}, {}, {}}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return std::string(info.param.title); });

TEST(Outcomes, ACancelledCommandWritesNothingForAllFiles)
{
    TempFolder folder;
    folder.write("a.mp3", bytesOf("x"));
    FakeFileList list(folder.path(), {{"a.mp3", true}});
    FakeStatusLog log;
    FakePrompts prompts;
    // Cancel is already requested while the only file is being worked on. That file still
    // completes, but the command counts as cancelled.
    RecordingProgress progress(1);
    WindowContext context{list, log, prompts, &progress};
    RecordingWork work;
    runFramed({false, "m3u written.", true}, context, work);
    EXPECT_EQ(work.names, std::vector<std::string>{"a.mp3"});
    EXPECT_EQ(work.finished, 0) << "no playlist for half a selection";
    // The cancel line stands in place of the command's own closing line.
    EXPECT_EQ(log.lines, std::vector<std::string>{"Cancelled: 1 of 1 files done"});
}
