// SPDX-FileCopyrightText: Kelbrin developers
// SPDX-License-Identifier: GPL-3.0-or-later
#include "gui/kelbrin.h"

#include "gui/accessibility.h"
#include "gui/elasticlayout.h"
#include "gui/fixedheightdelegate.h"
#include "gui/folderdelegate.h"
#include "gui/views.h"
#include "frontend/filefilters.h"
#include "texts/messages.h"
#include "gui/controls/editdrop.h"
#include "gui/controls/createcontrols.h"
#include "gui/controls/windowfont.h"
#include "files/failurereason.h"
#include "files/filesystem.h"
#include "commands/tag/folderdefaults.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>


TKelbrin* Kelbrin = nullptr;

namespace {

constexpr QSize ClientSize(612, 469);
constexpr int FileItemHeight = 13;
constexpr int FolderItemHeight = 16;

// The tag fields' typing limits are the widths of the tag's fields.
constexpr int ArtistLimit = 30;
constexpr int AlbumLimit = 30;
constexpr int YearLimit = 4;
constexpr int CommentLimit = 30;

constexpr int PreviousHeight = 14;

QString latin1(std::string_view text) { return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())); }

// A label whose caption needs more room than its place grows to the left,
// away from the field it names.
QLabel* createLabel(QWidget* parent, const char* name, const QString& caption, const QRect& geometry)
{
    auto* label = place(new QLabel(caption, parent), name, geometry);
    const int needed = label->fontMetrics().horizontalAdvance(caption);
    if (needed > geometry.width())
        label->setGeometry(geometry.right() + 1 - needed, geometry.y(), needed, geometry.height());
    return label;
}

TEditDrop* createTagField(QWidget* parent, const char* name, int typingLimit, const QRect& geometry)
{
    auto* field = place(new TEditDrop(parent), name, geometry);
    field->setTypingLimit(typingLimit);
    return field;
}

// The folder the program was started in, or the home folder when that has gone.
std::filesystem::path startFolder()
{
    std::error_code error;
    std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::filesystem::path(QDir::homePath().toStdString()) : folder;
}

// The folder of a file named on the command line, so that opening a song
// shows the album it belongs to.
std::filesystem::path folderOfFile(const std::filesystem::path& path)
{
    return kelbrin::isExistingFile(path) ? std::filesystem::absolute(path).parent_path() : std::filesystem::path();
}


}  // namespace

TKelbrin::TKelbrin(kelbrin::Prompts& prompts, const std::filesystem::path& folder, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                          | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint),
      prompts_(prompts)
{
    setObjectName(QStringLiteral("Kelbrin"));
    setWindowTitle(QStringLiteral("Kelbrin"));
    setWindowIcon(QIcon(QStringLiteral(":/kelbrin.png")));
    setFont(windowFont());
    // The layout's size is the smallest: every control has its place there.
    setMinimumSize(ClientSize);
    resize(ClientSize);

    createControls();
    arrangeForResizing();
    setTabOrder();
    browser_ = new FolderBrowser({*DriveComboBox, *DirectoryListBox, *FileListBox}, prompts_, this);
    statusLogView_ = std::make_unique<PlainTextStatusLog>(*Errors);
    connectHandlers();
    makeAccessible(*this);

    // The browser is filled when the window is first shown.
    if (std::string whyNot;
        !folder.empty() && !browser_->follow(folder, &whyNot) && !browser_->follow(folderOfFile(folder)))
        prompts_.error(kelbrin::messages::withReason(kelbrin::messages::cannotOpen(kelbrin::utf8FromPath(folder)), whyNot));
    if (browser_->folder().empty() && !browser_->follow(startFolder()))
        browser_->follow(QDir::homePath().toStdString());
    // Artist and Album start from the names of the start folder and the one above it.
    DirectoryListBoxDblClick(browser_->folder());
}

TKelbrin::~TKelbrin()
{
    if (Kelbrin == this)
        Kelbrin = nullptr;
}

void TKelbrin::createControls()
{
    FileListBox = place(new QListWidget(this), "FileListBox", QRect(264, 0, 345, 329));
    FileListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
    FileListBox->setUniformItemSizes(true);
    // A long name is shortened in the middle, so that its extension stays in
    // sight, and the hint shows it whole.
    FileListBox->setTextElideMode(Qt::ElideMiddle);
    FileListBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A delegate rather than a style sheet: a style sheet would bring the
    // style sheet machinery into every paint of the window.
    FileListBox->setItemDelegate(new ListWidthDelegate(FileItemHeight, FileListBox));

    DirectoryListBox = place(new QListWidget(this), "DirectoryListBox", QRect(0, 20, 257, 305));
    DirectoryListBox->setItemDelegate(new FolderDelegate(FolderItemHeight, DirectoryListBox));
    DirectoryListBox->setUniformItemSizes(true);

    DriveComboBox = place(new QComboBox(this), "DriveComboBox", QRect(0, 0, 257, 19));

    Convert = createButton(this, "Convert", tr("Convert"),
                           tr("Add an header to convert an .mp3 to a .wav still compressed"),
                           QRect(207, 350, 52, 25));
    RemoveExcl = createButton(this, "RemoveExcl", tr("Remove !"), tr("Remove the final '!' from the filenames"),
                              QRect(70, 350, 61, 25));
    Artist = createTagField(this, "Artist", ArtistLimit, QRect(40, 416, 257, 21));
    Album = createTagField(this, "Album", AlbumLimit, QRect(352, 416, 257, 21));
    Year = createTagField(this, "Year", YearLimit, QRect(40, 440, 33, 21));
    Comment = createTagField(this, "Comment", CommentLimit, QRect(352, 440, 257, 21));
    Label1 = createLabel(this, "Label1", tr("Artist"), QRect(8, 424, 23, 13));
    Label2 = createLabel(this, "Label2", tr("Album"), QRect(312, 424, 29, 13));
    Label3 = createLabel(this, "Label3", tr("Year"), QRect(8, 448, 22, 13));
    Label4 = createLabel(this, "Label4", tr("Comment"), QRect(304, 448, 44, 13));
    SetTag = createButton(this, "SetTag", tr("Set Tag"), tr("Update the TAG in the selected files"),
                          QRect(160, 440, 59, 25));

    FilterComboBox = place(new QComboBox(this), "FilterComboBox", QRect(0, 326, 257, 21));
    for (const kelbrin::filters::FileFilter& filter : kelbrin::filters::All)
        FilterComboBox->addItem(latin1(filter.shown), latin1(filter.mask));

    SelectAll = createButton(this, "SelectAll", tr("Select All"), QString(), QRect(0, 350, 61, 25));

    Errors = place(new QPlainTextEdit(this), "Errors", QRect(264, 336, 345, 65));
    Errors->setLineWrapMode(QPlainTextEdit::NoWrap);
    Errors->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Errors->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The log reports; its lines can be selected and copied, and Tab moves on
    // to the next control instead of typing into it.
    Errors->setReadOnly(true);
    Errors->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    Errors->setTabChangesFocus(true);

    Createm3u = createButton(this, "Createm3u", tr("Create .m3u"), tr("Create m3u playlist"),
                             QRect(227, 440, 70, 25));

    Panel1 = place(new QFrame(this), "Panel1", QRect(0, 408, 611, 2));
    Panel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);

    // Shorter than NoName below it, so that the two boxes do not overlap.
    Previous = createCheckBox(this, "Previous", tr("Previous"), tr("Do not overwrite the info TAGs left blank"),
                              QRect(80, 438, 65, PreviousHeight));
    RemoveExclExcls = createButton(this, "RemoveExclExcls", tr("Remove !!s"),
                                   tr("Remove the final '!!s' from the filenames"), QRect(133, 350, 65, 25));
    NoName = createCheckBox(this, "NoName", tr("NoName"), tr("Do not overwrite Title Tag with filename"),
                            QRect(80, 452, 65, 17));
    NoName->setEnabled(false);
    ButtonEdit = createButton(this, "ButtonEdit", tr("Edit"), tr("Cut&Join on the selected files"),
                              QRect(7, 379, 52, 25));
    ButtontoMp3 = createButton(this, "ButtontoMp3", tr("to Mp3"),
                               tr("Remove wave headers to obtain pure .mp3 files"), QRect(207, 379, 52, 25));
}

void TKelbrin::arrangeForResizing()
{
    using Share = ElasticLayout::Share;
    // The lists and the status log take the extra room; the controls below
    // and beside them keep their distance to the edge they stand at.
    const ElasticLayout::Follow downward{.top = Share::All};
    const ElasticLayout::Follow downAndRight{.left = Share::All, .top = Share::All};
    layout_ = std::make_unique<ElasticLayout>(ClientSize);
    layout_->add(FileListBox, {.width = Share::All, .height = Share::Most});
    layout_->add(Errors, {.top = Share::Most, .width = Share::All, .height = Share::Rest});
    layout_->add(DirectoryListBox, {.height = Share::All});
    layout_->add(DriveComboBox, {});
    layout_->add(Panel1, {.top = Share::All, .width = Share::All});
    for (QWidget* control : std::initializer_list<QWidget*>{
             FilterComboBox, SelectAll, RemoveExcl, RemoveExclExcls, Convert, ButtonEdit, ButtontoMp3, Label1, Artist,
             Label3, Year, Previous, NoName, SetTag, Createm3u})
        layout_->add(control, downward);
    for (QWidget* control : std::initializer_list<QWidget*>{Label2, Album, Label4, Comment})
        layout_->add(control, downAndRight);
}

void TKelbrin::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (layout_)
        layout_->apply(size());
}

void TKelbrin::setTabOrder()
{
    const QWidget* order[] = {FileListBox, DirectoryListBox, DriveComboBox, Convert, RemoveExcl,
                              Artist, Album, Year, Comment, SetTag, FilterComboBox, SelectAll,
                              Errors, Createm3u, Previous, RemoveExclExcls, NoName, ButtonEdit,
                              ButtontoMp3};
    for (std::size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(const_cast<QWidget*>(order[i]), const_cast<QWidget*>(order[i + 1]));
    Panel1->setFocusPolicy(Qt::NoFocus);
}

void TKelbrin::connectHandlers()
{
    connect(SelectAll, &QPushButton::clicked, this, &TKelbrin::SelectAllClick);
    connect(Convert, &QPushButton::clicked, this, &TKelbrin::ConvertClick);
    connect(ButtontoMp3, &QPushButton::clicked, this, &TKelbrin::ButtontoMp3Click);
    connect(ButtonEdit, &QPushButton::clicked, this, &TKelbrin::ButtonEditClick);
    connect(SetTag, &QPushButton::clicked, this, &TKelbrin::SetTagClick);
    connect(Previous, &QCheckBox::clicked, this, &TKelbrin::PreviousClick);
    connect(Createm3u, &QPushButton::clicked, this, &TKelbrin::Createm3uClick);
    connect(RemoveExcl, &QPushButton::clicked, this, &TKelbrin::RemoveExclClick);
    connect(RemoveExclExcls, &QPushButton::clicked, this, &TKelbrin::RemoveExclExclsClick);

    connect(browser_, &FolderBrowser::folderChosen, this, &TKelbrin::DirectoryListBoxDblClick);
    connect(browser_, &FolderBrowser::recovered, this, &TKelbrin::sayRecovered);
    connect(browser_, &FolderBrowser::recoveryRunning, this, &TKelbrin::holdCommandsWhileRecovering);
    connect(FilterComboBox, &QComboBox::activated, this,
            [this](int index) { setMask(FilterComboBox->itemData(index).toString()); });
}

void TKelbrin::sayRecovered(const kelbrin::RecoveryReport& report)
{
    for (const std::string& line : kelbrin::messages::recoveryLines(report))
        statusLogView_->addLine(line);
}

void TKelbrin::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // Centred when the program shows it, not again each time the user
    // brings it back from the task bar.
    if (QScreen* screen = this->screen(); screen && !event->spontaneous())
        move(screen->availableGeometry().center() - rect().center());
    browser_->fillVolumes();
    FormPaint();
}

std::filesystem::path TKelbrin::currentFolder() const { return browser_->folder(); }

void TKelbrin::openFolder(const std::filesystem::path& folder) { browser_->open(folder); }

void TKelbrin::setMask(const QString& mask) { browser_->setMask(mask); }

void TKelbrin::FormPaint() { browser_->reRead(); }

void TKelbrin::SelectAllClick() { browser_->selectAll(); }

void TKelbrin::PreviousClick()
{
    // Keeping the old tag keeps its title too, unless the user asks otherwise.
    if (Previous->isChecked()) {
        NoName->setEnabled(true);
        NoName->setChecked(true);
    } else {
        NoName->setChecked(false);
        NoName->setEnabled(false);
    }
}

void TKelbrin::DirectoryListBoxDblClick(const std::filesystem::path& folder)
{
    const kelbrin::FolderDefaults defaults = kelbrin::folderDefaults(folder);
    Album->setText(QString::fromStdString(defaults.album));
    Artist->setText(QString::fromStdString(defaults.artist));
}
