// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
// The least a Qt program does to show a window of the main window's size;
// with --text it also shows one line, so that the system's fonts are loaded.
#include "shownprobe.h"

#include <QLabel>

#include <cstring>

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QWidget window;
    window.setFixedSize(612, 469);
    if (argc > 1 && std::strcmp(argv[1], "--text") == 0)
        new QLabel(QStringLiteral("Kelbrin"), &window);
    ShownProbe probe(window);
    window.show();
    return QApplication::exec();
}
