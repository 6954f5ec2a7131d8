// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/controls/editdrop.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QValidator>

namespace {

QString firstLocalPath(const QMimeData* mimeData)
{
    if (mimeData == nullptr || !mimeData->hasUrls())
        return {};
    for (const QUrl& url : mimeData->urls()) {
        // Only the first item counts, and only when it is a local one.
        return url.isLocalFile() ? QDir::toNativeSeparators(url.toLocalFile()) : QString();
    }
    return {};
}

}  // namespace

class TypingLimitValidator : public QValidator {
public:
    explicit TypingLimitValidator(TEditDrop* field) : QValidator(field), field_(field) {}

    State validate(QString& input, int&) const override
    {
        const auto length = static_cast<int>(input.size());
        const bool withinLimit = field_->typingLimit_ <= 0
                              || length <= std::max(field_->typingLimit_, field_->droppedLength_);
        // Shortening is always allowed, so that no text is ever stuck in the field.
        return withinLimit || length < field_->currentLength_ ? Acceptable : Invalid;
    }

private:
    TEditDrop* field_;
};

TEditDrop::TEditDrop(QWidget* owner) : QLineEdit(owner)
{
    setAcceptDrops(true);
    setValidator(new TypingLimitValidator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        currentLength_ = static_cast<int>(text.size());
        // Once the text is back within the limit, the room a drop made is gone.
        if (currentLength_ <= typingLimit_)
            droppedLength_ = 0;
    });
}

void TEditDrop::setTypingLimit(int characters)
{
    typingLimit_ = characters;
}

bool TEditDrop::DropFile(const QMimeData* mimeData)
{
    const QString path = firstLocalPath(mimeData);
    if (path.isEmpty())
        return false;
    droppedLength_ = static_cast<int>(path.size());
    setText(path);
    return true;
}

void TEditDrop::dragEnterEvent(QDragEnterEvent* event)
{
    if (!firstLocalPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QLineEdit::dragEnterEvent(event);
}

void TEditDrop::dragMoveEvent(QDragMoveEvent* event)
{
    if (!firstLocalPath(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        QLineEdit::dragMoveEvent(event);
}

void TEditDrop::dropEvent(QDropEvent* event)
{
    if (DropFile(event->mimeData()))
        event->acceptProposedAction();
    else
        QLineEdit::dropEvent(event);
}
