// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/prompts.h"

#include <QApplication>
#include <QMessageBox>
#include <QScreen>

namespace {

const QString ErrorTitle = QStringLiteral("Error");
const QString InformationTitle = QStringLiteral("Information");

QMessageBox::StandardButton showCentred(QMessageBox::Icon icon, const QString& title, const QString& text,
                                        QMessageBox::StandardButtons buttons)
{
    // Owned by the window in front, so that the box never opens behind the
    // editor, which stays on top.
    QWidget* owner = QApplication::activeModalWidget();
    if (owner == nullptr)
        owner = QApplication::activeWindow();
    QMessageBox box(icon, title, text, buttons, owner);
    box.setTextFormat(Qt::PlainText);
    box.setEscapeButton(buttons.testFlag(QMessageBox::Cancel) ? QMessageBox::Cancel : QMessageBox::Ok);
    box.adjustSize();
    if (QScreen* screen = QGuiApplication::primaryScreen())
        box.move(screen->availableGeometry().center() - box.rect().center());
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

void QtPrompts::error(const std::string& text)
{
    showCentred(QMessageBox::Critical, ErrorTitle, toQString(text), QMessageBox::Ok);
}

void QtPrompts::information(const std::string& text)
{
    showCentred(QMessageBox::Information, InformationTitle, toQString(text), QMessageBox::Ok);
}

bool QtPrompts::askToGoOn(const std::string& text)
{
    // No icon of its own; closing the box counts as Cancel.
    return showCentred(QMessageBox::NoIcon, ErrorTitle, toQString(text),
                       QMessageBox::Ok | QMessageBox::Cancel)
        == QMessageBox::Ok;
}

void QtPrompts::beep()
{
    QApplication::beep();
}
