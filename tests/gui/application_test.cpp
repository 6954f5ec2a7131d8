// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "windowsupport.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace kelbrin::test;

namespace {

// Fails on its first event and handles the ones after.
class FailingOnce : public QObject {
public:
    // Events other than QEvent::User go to QObject uncounted, so nothing Qt sends on its own can
    // use up the one failure.
    bool event(QEvent* event) override
    {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        // Counted before the throw: the failed event leaves received at 1, the next takes it to 2
        // and returns true.
        if (++received == 1)
            throw std::runtime_error("Disk on fire");
        return true;
    }
    int received = 0;
};

}  // namespace

TEST(Application, AnExceptionFromAHandlerIsShownAndTheProgramGoesOn)
{
    // The prompts belong to the application, not to this test, so boxes recorded earlier are
    // cleared first.
    FakePrompts& prompts = applicationPrompts();
    prompts.boxes.clear();
    FailingOnce receiver;
    QEvent first(QEvent::User);
    QCoreApplication::sendEvent(&receiver, &first);
    EXPECT_EQ(prompts.boxes, std::vector<std::string>{"error: Disk on fire"});

    QEvent second(QEvent::User);
    EXPECT_TRUE(QCoreApplication::sendEvent(&receiver, &second));
    EXPECT_EQ(receiver.received, 2);
    EXPECT_EQ(prompts.boxes.size(), 1u);
}
