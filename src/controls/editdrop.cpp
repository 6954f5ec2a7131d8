/*
 * A line edit that takes a dropped local file as its text and limits how long a text can be typed.
 * The drag handlers and DropFile share one test for a usable path, and whatever fails it goes to
 * QLineEdit's own handling. The validator reads the limit and the last accepted length from the
 * field, which updates that length on each text change.
 */
#include "controls/editdrop.h"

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
        // The field still holds the length from before this edit. With a limit of 30 and a text of
        // 50, deleting to 49 passes and lowers the bar to 49, so going back to 50 is refused. A
        // limit of zero or less turns the check off.
        const int limit = std::max(field_->typingLimit_, field_->allowedLength_);
        return field_->typingLimit_ <= 0 || input.size() <= limit ? Acceptable : Invalid;
    }

private:
    TEditDrop* field_;
};

TEditDrop::TEditDrop(QWidget* owner) : QLineEdit(owner)
{
    setAcceptDrops(true);
    // The field is the validator's parent and deletes it, so the validator's pointer back stays
    // valid while it lives.
    setValidator(new TypingLimitValidator(this));
    // Every accepted change, typed or set, moves the bar: a long text can be
    // edited down but never typed longer.
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { allowedLength_ = static_cast<int>(text.size()); });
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
