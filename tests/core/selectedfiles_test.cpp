#include "batch/batchframe.h"
#include "batch/selectedfiles.h"
#include "testsupport.h"

#include <gtest/gtest.h>

using namespace kelbrin;
using namespace kelbrin::test;

namespace {

// Records the names handed to it, and what the status log held at the time.
class RecordingWork : public FileWork {
public:
    void process(const std::string& name) override { names.push_back(name); }
    void finish() override { ++finished; }
    std::vector<std::string> names;
    int finished = 0;
};

struct SelectionCase {
    const char* title;
    std::vector<std::pair<std::string, bool>> entries;  // name, selected
    std::vector<std::string> missing;                   // names whose files are not there
    std::vector<bool> answers;                          // to the not-found questions
    std::vector<std::string> expectedNames;
    std::vector<std::string> expectedQuestions;
};

class Selection : public testing::TestWithParam<SelectionCase> {};

}  // namespace

TEST_P(Selection, HandsOutExistingSelectedNamesInListOrder)
{
    const SelectionCase& c = GetParam();
    TempFolder folder;
    std::vector<FakeFileList::Entry> entries;
    for (const auto& [name, selected] : c.entries) {
        if (std::find(c.missing.begin(), c.missing.end(), name) == c.missing.end())
            folder.write(name, bytesOf("x"));
        entries.push_back({name, selected});
    }
    FakeFileList list(folder.path(), entries);
    FakePrompts prompts;
    prompts.answers = c.answers;

    SelectedFiles selection(list, prompts);
    std::vector<std::string> names;
    for (std::string name = selection.Next(); !name.empty(); name = selection.Next())
        names.push_back(name);

    EXPECT_EQ(names, c.expectedNames);
    EXPECT_EQ(prompts.boxes, c.expectedQuestions);
    EXPECT_EQ(prompts.beeps, static_cast<int>(c.expectedQuestions.size()));
    EXPECT_EQ(selection.Found(), !c.expectedNames.empty());
    // Past the end it stays at the end.
    EXPECT_EQ(selection.Next(), "");
    EXPECT_EQ(selection.Next(), "");
}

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
    list.entries_.resize(1);
    EXPECT_EQ(selection.Next(), "");
    EXPECT_TRUE(selection.Found());
}

namespace {

struct FrameCase {
    const char* title;
    BatchCommand command;
    bool anythingSelected;
    std::vector<std::string> expectedLog;
    std::vector<std::string> expectedBoxes;
    int expectedReReads;
};

class Frame : public testing::TestWithParam<FrameCase> {};

}  // namespace

TEST_P(Frame, ReportsAndRefreshesAsTheCommandSays)
{
    const FrameCase& c = GetParam();
    TempFolder folder;
    folder.write("a.mp3", bytesOf("x"));
    FakeFileList list(folder.path(), {{"a.mp3", c.anythingSelected}});
    FakeStatusLog log;
    log.addLine("left over from the last command");
    FakePrompts prompts;
    BatchContext context{list, log, prompts};

    // The work adds a line of its own, which must survive the waiting line's removal.
    class LineWork : public FileWork {
    public:
        explicit LineWork(StatusLog& log) : log_(log) {}
        void process(const std::string& name) override { log_.addLine("worked on " + name); }
        StatusLog& log_;
    } work(log);

    EXPECT_EQ(runBatch(c.command, context, work), c.anythingSelected);
    EXPECT_EQ(log.lines, c.expectedLog);
    EXPECT_EQ(prompts.boxes, c.expectedBoxes);
    EXPECT_EQ(list.reReads, c.expectedReReads);
}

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
        BatchContext context{list, log, prompts};
        RecordingWork work;
        runBatch({false, "done", true}, context, work);
        EXPECT_EQ(work.finished, selected ? 1 : 0);
    }
}
