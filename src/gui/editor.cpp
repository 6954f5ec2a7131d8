// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/editor.h"

#include "gui/accessibility.h"
#include "gui/guithread.h"
#include "gui/longwork.h"
#include "gui/controls/createcontrols.h"
#include "gui/controls/cutpositionedit.h"
#include "gui/controls/gaplesschoice.h"
#include "gui/controls/windowfont.h"

#include "texts/messages.h"
#include "gui/batch/interfaces.h"
#include "formats/riff/waveheader.h"
#include "commands/editor/cut.h"
#include "commands/editor/join.h"
#include "files/copy.h"

#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

#include <algorithm>

TFormEditor* FormEditor = nullptr;

namespace {

constexpr QSize ClientSize(450, 108);
const QColor Maroon(0x80, 0x00, 0x00);

constexpr QRect DatiPlace(1, 1, 448, 46);
constexpr QRect PanelCutPlace(136, 74, 129, 33);
constexpr QRect PanelJoinPlace(336, 74, 113, 33);
constexpr QPoint Label1Place(8, 8);
constexpr QPoint Label2Place(8, 24);
constexpr QPoint Label3Place(352, 8);
constexpr QPoint Label4Place(352, 24);
constexpr QPoint FileName1Place(40, 8);
constexpr QPoint FileName2Place(40, 24);
constexpr QRect Length1Place(392, 8, 49, 13);
constexpr QRect Length2Place(392, 24, 49, 13);
constexpr QRect EditNewFileNamePlace(1, 49, 448, 21);
constexpr QRect ButtonInvertPlace(3, 78, 42, 25);
constexpr QRect MaskEditCutPlace(12, 6, 63, 21);
constexpr QRect ButtonCutPlace(87, 4, 32, 25);
constexpr QRect CheckBoxAdjustPlace(8, 8, 57, 17);
constexpr QRect ButtonJoinPlace(67, 4, 38, 25);
// In the free space between the cut and the join panel, level with Adjust.
constexpr QRect CheckBoxGaplessPlace(271, 82, 62, 17);
// A name runs up to the "Length:" label, with a little air before it.
constexpr int NameGap = 4;

QFrame* createPanel(QWidget* parent, const char* name, const QRect& geometry, QFrame::Shape shape)
{
    auto* panel = place(new QFrame(parent), name, geometry);
    panel->setFrameShape(shape);
    panel->setFrameShadow(shape == QFrame::Box ? QFrame::Raised : QFrame::Sunken);
    return panel;
}

// A label as wide as its caption.
QLabel* createLabel(QWidget* parent, const char* name, const QString& caption, QPoint at)
{
    auto* label = new QLabel(caption, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->move(at);
    label->resize(label->sizeHint());
    return label;
}

QLabel* createMaroonLabel(QWidget* parent, const char* name, const QRect& geometry)
{
    auto* label = place(new QLabel(parent), name, geometry);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, Maroon);
    label->setPalette(palette);
    return label;
}

// Long names are shortened in the middle, where a song's name is least
// telling, and shown whole as the label's hint.
void showName(QLabel* label, const std::string& name, int room)
{
    const QString full = QString::fromStdString(name);
    const QString shown = label->fontMetrics().elidedText(full, Qt::ElideMiddle, room);
    label->setText(shown);
    label->setToolTip(shown == full ? QString() : full);
    label->resize(label->fontMetrics().horizontalAdvance(shown), label->height());
}

// The length keeps its place unless a wider font needs more room; it then
// grows to the left, staying inside its panel.
void showLength(QLabel* label, const std::string& length, const QRect& home, int panelInnerRight)
{
    label->setText(QString::fromStdString(length));
    const int width = std::max(home.width(), label->fontMetrics().horizontalAdvance(label->text()));
    label->setGeometry(std::min(home.x(), panelInnerRight - width), home.y(), width, home.height());
}

}  // namespace

TFormEditor::TFormEditor(kelbrin::Prompts& prompts, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint),
      prompts_(prompts)
{
    setObjectName(QStringLiteral("FormEditor"));
    setWindowTitle(QStringLiteral("Editor"));
    setFont(windowFont());
    setFixedSize(ClientSize);
    createControls();
    arrangeTabOrder();
    connectHandlers();
    makeAccessible(*this);
}

TFormEditor::~TFormEditor()
{
    if (FormEditor == this)
        FormEditor = nullptr;
}

void TFormEditor::createControls()
{
    Dati = createPanel(this, "Dati", DatiPlace, QFrame::Box);
    Label1 = createLabel(Dati, "Label1", tr("File 1:"), Label1Place);
    Label2 = createLabel(Dati, "Label2", tr("File 2:"), Label2Place);
    Label3 = createLabel(Dati, "Label3", tr("Length:"), Label3Place);
    Label4 = createLabel(Dati, "Label4", tr("Length:"), Label4Place);
    const int lineHeight = Length1Place.height();
    LabelFileName1 = createMaroonLabel(Dati, "LabelFileName1", QRect(FileName1Place, QSize(0, lineHeight)));
    LabelFileName2 = createMaroonLabel(Dati, "LabelFileName2", QRect(FileName2Place, QSize(0, lineHeight)));
    LabelLength1 = createMaroonLabel(Dati, "LabelLength1", Length1Place);
    LabelLength2 = createMaroonLabel(Dati, "LabelLength2", Length2Place);

    EditNewFileName = place(new QLineEdit(this), "EditNewFileName", EditNewFileNamePlace);
    ButtonInvert = createButton(this, "ButtonInvert", tr("Invert"), tr("Invert \"File 1\" and \"File 2\""),
                                ButtonInvertPlace);

    PanelCut = createPanel(this, "PanelCut", PanelCutPlace, QFrame::Panel);
    MaskEditCut = place(new CutPositionEdit(PanelCut), "MaskEditCut", MaskEditCutPlace);
    // "Mintes" and "MilliSececonds" are the program's own spelling, kept as users know it.
    MaskEditCut->setToolTip(tr("Insert Mintes Seconds and MilliSececonds where to cut"));
    ButtonCut = createButton(PanelCut, "ButtonCut", tr("Cut"), tr("Cut \"File 1\""), ButtonCutPlace);

    PanelJoin = createPanel(this, "PanelJoin", PanelJoinPlace, QFrame::Panel);
    CheckBoxAdjust = place(new QCheckBox(tr("Adjust"), PanelJoin), "CheckBoxAdjust", CheckBoxAdjustPlace);
    ButtonJoin = createButton(PanelJoin, "ButtonJoin", tr("Join"), tr("Concatenate \"File 1\" and \"File 2\""),
                              ButtonJoinPlace);

    CheckBoxGapless = place(new QCheckBox(tr("Gapless"), this), "CheckBoxGapless", CheckBoxGaplessPlace);
    CheckBoxGapless->setToolTip(tr("Cut and join on whole frames, so that the parts play back exactly as the whole"));
}

void TFormEditor::arrangeTabOrder()
{
    // Inside each panel the button comes before its field.
    QWidget::setTabOrder(EditNewFileName, ButtonInvert);
    QWidget::setTabOrder(ButtonInvert, ButtonCut);
    QWidget::setTabOrder(ButtonCut, MaskEditCut);
    QWidget::setTabOrder(MaskEditCut, CheckBoxGapless);
    QWidget::setTabOrder(CheckBoxGapless, ButtonJoin);
    QWidget::setTabOrder(ButtonJoin, CheckBoxAdjust);
}

void TFormEditor::connectHandlers()
{
    connect(ButtonInvert, &QPushButton::clicked, this, &TFormEditor::ButtonInvertClick);
    connect(ButtonCut, &QPushButton::clicked, this, &TFormEditor::ButtonCutClick);
    connect(ButtonJoin, &QPushButton::clicked, this, &TFormEditor::ButtonJoinClick);
    connect(CheckBoxGapless, &QCheckBox::clicked, this, &TFormEditor::gaplessToggled);
}

bool TFormEditor::LoadFiles(const std::filesystem::path& folder, const std::string& first,
                            const std::string& second, kelbrin::StatusLog& statusLog)
{
    statusLog_ = &statusLog;
    const kelbrin::PairLoadResult load = pair_.load(folder, first, second);
    if (!load.loaded) {
        FormHide();
        if (!load.error.empty())
            prompts_.error(load.error);
        return false;
    }
    EditNewFileName->setText(QString::fromStdString(pair_.outputBaseName()));
    ButtonJoin->setEnabled(pair_.holdsTwo());
    ButtonInvert->setEnabled(pair_.holdsTwo());
    ButtonCut->setEnabled(true);
    showGaplessChoice();
    return true;
}

void TFormEditor::showGaplessChoice()
{
    const kelbrin::LoadedStream* first = pair_.file(0);
    const bool standard = !first || first->isStandard();
    CheckBoxGapless->setEnabled(standard);
    CheckBoxGapless->setChecked(!standard || rememberedGaplessChoice());
    // The overlap is a byte count of the standard stream; other streams, and
    // gapless joins, go on whole frames. The tick stays for the next pair
    // that can use it.
    CheckBoxAdjust->setEnabled(pair_.isStandardOnly() && !CheckBoxGapless->isChecked());
    // The box decides the timeline, and so the lengths that count on it.
    showPair();
}

void TFormEditor::gaplessToggled(bool checked)
{
    // Only a choice the user could make is remembered: other streams have none.
    rememberGaplessChoice(checked);
    showGaplessChoice();
}

kelbrin::EditStyle TFormEditor::editStyle() const
{
    return {.gapless = CheckBoxGapless->isChecked(), .plainMp3 = false};
}

void TFormEditor::showPair()
{
    const int innerRight = Dati->contentsRect().right() + 1;
    const kelbrin::LengthKind kind =
        CheckBoxGapless->isChecked() ? kelbrin::LengthKind::Playing : kelbrin::LengthKind::ByteRate;
    showLength(LabelLength1, pair_.lengthText(0, kind), Length1Place, innerRight);
    showLength(LabelLength2, pair_.lengthText(1, kind), Length2Place, innerRight);
    // A length too long for its place pushes the "Length:" captions, and with
    // them the end of the names, to the left; both rows keep one column.
    const int lengthColumn = std::min(LabelLength1->x(), LabelLength2->x());
    const int captionShift = std::max(0, Length1Place.x() - lengthColumn);
    Label3->move(Label3Place.x() - captionShift, Label3Place.y());
    Label4->move(Label4Place.x() - captionShift, Label4Place.y());
    const int nameRoom = Label3->x() - FileName1Place.x() - NameGap;
    showName(LabelFileName1, pair_.nameText(0), nameRoom);
    showName(LabelFileName2, pair_.nameText(1), nameRoom);
}

void TFormEditor::ButtonInvertClick()
{
    if (!pair_.holdsTwo())
        return;
    // Whatever was typed as the output name gives way to the swapped names.
    pair_.invert();
    EditNewFileName->setText(QString::fromStdString(pair_.outputBaseName()));
    showGaplessChoice();
}

QString TFormEditor::cutPositionText() const { return MaskEditCut->positionText(); }

void TFormEditor::ButtonCutClick()
{
    if (!pair_.isLoaded())
        return;
    const std::string baseName = EditNewFileName->text().toStdString();
    const std::string position = cutPositionText().toStdString();
    const kelbrin::EditStyle style = editStyle();
    finishEdit(runLong(ButtonCut->text(), [&](kelbrin::CopyBuffer& buffer, kelbrin::Progress& progress) {
        return kelbrin::runCut(pair_, baseName, position, buffer, &progress, kelbrin::EditReach::Write, style);
    }));
}

void TFormEditor::ButtonJoinClick()
{
    if (!pair_.isLoaded() || !statusLog_)
        return;
    const std::string baseName = EditNewFileName->text().toStdString();
    const bool adjust = CheckBoxAdjust->isChecked() && CheckBoxAdjust->isEnabled();
    const kelbrin::EditStyle style = editStyle();
    const kelbrin::EditOutcome outcome =
        runLong(ButtonJoin->text(), [&](kelbrin::CopyBuffer& buffer, kelbrin::Progress& progress) {
            return kelbrin::runJoin(pair_, baseName, adjust, buffer, &progress, kelbrin::EditReach::Write, style);
        });
    // The status log says how the output was made.
    if (adjust && outcome.wroteOutputs())
        statusLog_->addLine(std::string(kelbrin::messages::JoinAdjusted));
    finishEdit(outcome);
}

kelbrin::EditOutcome TFormEditor::runLong(
    const QString& title, const std::function<kelbrin::EditOutcome(kelbrin::CopyBuffer&, kelbrin::Progress&)>& edit)
{
    // The pair stays as it is while its files are read: nothing else may start.
    setEnabled(false);
    kelbrin::EditOutcome outcome;
    LongWork work(this, title);
    work.run([&](kelbrin::Progress& progress) {
        kelbrin::CopyBuffer buffer = kelbrin::makeCopyBuffer();
        progress.fileStarted(0, 1, pair_.nameText(0));
        outcome = edit(buffer, progress);
    });
    setEnabled(true);
    return outcome;
}

void TFormEditor::finishEdit(const kelbrin::EditOutcome& outcome)
{
    // A cancelled edit has written nothing, and the pair is still loaded for another try.
    if (outcome.cancelled)
        return;
    if (!outcome.error.empty())
        prompts_.error(outcome.error);
    // Outputs that are in place, though the disk has not confirmed them,
    // are the edit's work done: the dialog closes as after a success.
    if (outcome.wroteOutputs())
        accept();
}

void TFormEditor::FormHide() { pair_.close(); }

void TFormEditor::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Not again when it comes back with its minimised owner.
    if (const QScreen* screen = QGuiApplication::primaryScreen(); screen && !event->spontaneous())
        move(screen->availableGeometry().center() - rect().center());
}

void TFormEditor::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // The window system hides the dialog with its minimised owner; the pair
    // stays open for when it comes back.
    if (!event->spontaneous())
        FormHide();
}

bool TFormEditor::UpdateWaveHeader(kelbrin::File& file)
{
    return kelbrin::UpdateWaveHeader(file);
}
