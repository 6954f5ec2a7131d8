// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// Draws the main window and the editor as a user sees them after a few
// steps, into PNG files for the README: `kelbrin-pictures OUTPUT_FOLDER`.
#include "gui/application.h"
#include "gui/editor.h"
#include "gui/kelbrin.h"
#include "gui/views.h"
#include "formats/riff/waveheader.h"
#include "gui/controls/editdrop.h"
#include "gui/batch/interfaces.h"

#include <QDir>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// The boxes a step would show are not part of the pictures: OK to each.
class SilentPrompts : public kelbrin::Prompts {
public:
    void error(const std::string& text) override { std::fprintf(stderr, "error box: %s\n", text.c_str()); }
    void information(const std::string&) override {}
    bool askToGoOn(const std::string&) override { return true; }
    void beep() override {}
};

constexpr std::int64_t BytesPerSecond = kelbrin::StandardBytesPerMillisecond * kelbrin::MillisecondsPerSecond;

// A standard stream of the given playing length. Only its first frame start
// is written; the rest is a hole, so that the files cost no disk.
void writeSong(const fs::path& path, std::int64_t seconds)
{
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(kelbrin::StandardFrameStart.data()),
                  static_cast<std::streamsize>(kelbrin::StandardFrameStart.size()));
    }
    fs::resize_file(path, static_cast<std::uintmax_t>(seconds * BytesPerSecond));
}

struct Song {
    const char* name;
    std::int64_t seconds;
};

const Song Songs[] = {
    {"01 Intro.mp3", 41},          {"02 Wildfire.mp3", 232},     {"03 Northern Lights.mp3", 305},
    {"04 Glass Harbour.mp3", 268}, {"05 Paper Kites!.mp3", 197}, {"06 Slow Engines.mp3", 344},
    {"07 Tidewater.wav", 251},     {"08 Lanterns.mp3", 219},     {"09 Wildfire (acoustic).mp3", 240},
    {"10 Long Way Home.mp3", 412}, {"11 Encore!.mp3", 187},      {"11 Encore.mp3", 187},
};

bool save(QWidget& window, const fs::path& path)
{
    const bool saved = window.grab().save(QString::fromStdString(path.string()), "PNG");
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", path.c_str());
    return saved;
}

}  // namespace

int main(int argc, char** argv)
{
    SilentPrompts prompts;
    KelbrinApplication application(argc, argv, prompts);
    if (argc < 2) {
        std::fprintf(stderr, "usage: kelbrin-pictures OUTPUT_FOLDER\n");
        return 2;
    }
    const fs::path output = fs::absolute(argv[1]);
    fs::create_directories(output);

    // A fixed place, so that the folder list, and with it the picture, comes
    // out the same on every run.
    const fs::path place = fs::path(QDir::tempPath().toStdString()) / "kelbrin-pictures";
    fs::remove_all(place);
    const fs::path album = place / "Music" / "Northern Band" / "Live at the Harbour";
    fs::create_directories(album);
    fs::create_directories(album.parent_path() / "Demo Tapes");
    fs::create_directories(album.parent_path() / "Studio");
    for (const Song& song : Songs)
        writeSong(album / song.name, song.seconds);
    fs::permissions(album / "02 Wildfire.mp3", fs::perms::owner_read | fs::perms::group_read);

    TKelbrin window(prompts, album);
    TFormEditor editor(prompts, &window);
    window.useEditor(editor);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window))
        return 1;

    // Set Tag on the first songs: one of them is read-only and says so.
    window.Year->setText(QStringLiteral("2024"));
    for (int row = 0; row < 4; ++row)
        window.FileListBox->item(row)->setSelected(true);
    QTest::mouseClick(window.SetTag, Qt::LeftButton);
    // The command may finish after the click returns.
    QTest::qWaitFor([&window] { return window.Errors->toPlainText().contains(QStringLiteral("TAGs inserted.")); });
    window.FileListBox->clearSelection();
    for (int row : {0, 2, 5})
        window.FileListBox->item(row)->setSelected(true);
    QTest::qWait(100);
    bool written = save(window, output / "main-window.png");

    PlainTextStatusLog log(*window.Errors);
    if (!editor.LoadFiles(album, "01 Intro.mp3", "03 Northern Lights.mp3", log))
        return 1;
    editor.show();
    if (!QTest::qWaitForWindowExposed(&editor))
        return 1;
    editor.MaskEditCut->setFocus();
    editor.MaskEditCut->setCursorPosition(0);
    QTest::keyClicks(editor.MaskEditCut, QStringLiteral("0:20,500"));
    QTest::qWait(100);
    written = save(editor, output / "editor.png") && written;
    editor.hide();
    fs::permissions(album / "02 Wildfire.mp3", fs::perms::owner_all);
    fs::remove_all(place);
    return written ? 0 : 1;
}
