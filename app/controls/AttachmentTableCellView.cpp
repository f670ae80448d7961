/*
 * Shows one attachment as a table row, with icon, name, date, size and download button, and
 * carries out the download or save itself. configure() fills the row, and a press of the button or
 * of its "Save As…" menu entry goes through downloadButtonPressed(), which either starts a fetch
 * or asks for a place with saveAs(). Fetch events return on the main thread to handle(), which
 * moves the bar and ends in showCompleted() or showFailed(); a copy of a local file ends in the
 * same two. The row has no Qt layout: placeChildren() computes each position, so whatever changes
 * a text, a font or a part's visibility must be followed by a call to it.
 */
#include "controls/AttachmentTableCellView.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/PlainTextLabel.h"
#include "controls/ViewFades.h"
#include "kit/ClickModifiers.h"
#include "kit/FileTypeIcon.h"
#include "kit/NamedImage.h"
#include "kit/OpenLocalFile.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Network/APIDownload.h"
#include "Configuration/CoreManager.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/Scheduler.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/NumberHelpers.h"
#include "SupportingFiles/SafeFileNames.h"
#include "SupportingFiles/SystemLog.h"
#include "ThreadList/ThreadsDataSourceItem.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QResizeEvent>
#include <QSaveFile>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr int tableIconSide = 20;
// QProgressBar counts in whole numbers, so a fraction is shown in thousandths: 0.1234 becomes 123.
constexpr int progressRange = 1000;
// The row's frame: margins around its contents, the gap between its parts
// and between the name and the details line.
constexpr QMargins rowMargins(12, 6, 12, 6);
// Also used between the date and the size in the details line, so sizeHint() and placeChildren()
// must count it there too.
constexpr int partSpacing = 10;
constexpr int lineSpacing = 2;

// The signed-in user's account of the attachment; none stops a press.
std::shared_ptr<Account> accountOf(UserStore &userStore, const Attachment &attachment)
{
    // Null comes back for an attachment without an account id and when nobody is signed in; both
    // callers then return without doing anything.
    if (!attachment.accountId)
        return nullptr;
    const std::shared_ptr<User> user = userStore.currentUser();
    return user ? user->accountForId(*attachment.accountId) : nullptr;
}

QLabel *plainLabel(QWidget *parent, int pixelSize, const QColor &color)
{
    auto *label = new PlainTextLabel(parent);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette colors = label->palette();
    colors.setColor(QPalette::WindowText, color);
    label->setPalette(colors);
    return label;
}

} // namespace

AttachmentTableCellView::AttachmentTableCellView(MessageStore &messageStore, UserStore &userStore, QWidget *parent)
    : KitCellView(parent)
    , m_messageStore(messageStore)
    , m_userStore(userStore)
{
    // The children belong to the row through their Qt parent, so the destructor deletes none of
    // them.
    m_iconView = new QLabel(this);
    m_iconView->setFixedSize(tableIconSide, tableIconSide);
    m_iconView->setAlignment(Qt::AlignCenter);

    m_nameLabel = new ElidedLabel(this);
    QFont nameFont = m_nameLabel->font();
    nameFont.setPixelSize(13);
    m_nameLabel->setFont(nameFont);
    m_dateLabel = plainLabel(this, 11, ColorPalette::gray());
    m_fileSizeLabel = plainLabel(this, 11, ColorPalette::gray());

    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setRange(0, progressRange);
    m_progressIndicator->setValue(0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setFixedSize(60, 6);
    // Hidden explicitly, because a child otherwise appears together with its parent. isHidden()
    // reads this flag even while the row itself is not on screen, which is why the layout code
    // asks it and not isVisible().
    m_progressIndicator->setHidden(true);

    m_completedProgressImage = new QLabel(this);
    m_completedProgressImage->setFixedSize(16, 16);
    m_completedProgressImage->setHidden(true);

    m_downloadButton = new Button(this);
    m_downloadButton->setObjectName(QStringLiteral("attachmentDownload"));
    m_downloadButton->setIcon(QIcon(kit::namedImage(QStringLiteral("DownloadIcon"))));
    m_downloadButton->setIconSize(QSize(16, 16));
    m_downloadButton->setFixedSize(28, 28);
    m_downloadButton->setShowHover(true);
    m_downloadButton->setHoverTip(QStringLiteral("Alt + Click to Choose Download Location"));
    QObject::connect(m_downloadButton, &QPushButton::clicked, this, [this] { downloadButtonPressed(); });

    m_actionMenu = new QMenu(m_downloadButton);
    QAction *saveAs = m_actionMenu->addAction(QStringLiteral("Save As…"));
    // The menu entry repeats the button press with Alt counted as held, so it takes the saveAs()
    // branch of downloadButtonPressed() and passes the same checks as a real click.
    QObject::connect(saveAs, &QAction::triggered, this,
        [this] { kit::withClickModifiers({ KeyModifier::alt }, [this] { downloadButtonPressed(); }); });
    // With this policy a right click emits the signal below and opens no menu by itself. The
    // signal's point is in the button's own coordinates, hence the mapping to the screen before
    // the popup.
    m_downloadButton->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_downloadButton, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { m_actionMenu->popup(m_downloadButton->mapToGlobal(at)); });
    // Has to stay last: it reads the size hints and hidden flags of the children made above.
    placeChildren();
}

AttachmentTableCellView::~AttachmentTableCellView()
{
    // The callbacks of running fetches hold a bare pointer to this row, so their subscriptions end
    // here, before the row is gone.
    m_forever.dispose();
}

void AttachmentTableCellView::configure(const ThreadsDataSourceItem &item)
{
    // An item of another kind, or one without a value, leaves the row as it was.
    if (item.kind() == ThreadsDataSourceItem::Kind::attachment && item.attachmentValue())
        configure(item.attachmentValue());
}

void AttachmentTableCellView::configure(std::shared_ptr<Attachment> attachment)
{
    m_attachment = std::move(attachment);
    // A null attachment is still stored, so later presses do nothing, but the labels keep their
    // last texts.
    if (!m_attachment)
        return;
    const QString shown = displayedFileName(m_attachment->name);
    m_nameLabel->setFullText(shown);
    // Qt shows a tooltip that looks like markup as rich text; escaping keeps tags in a file name
    // from being rendered.
    m_nameLabel->setToolTip(shown.toHtmlEscaped());
    m_dateLabel->setText(
        m_attachment->updatedDate.isValid() ? toTimeStampString(m_attachment->updatedDate) : QString());
    // A negative size is shown as zero bytes.
    m_fileSizeLabel->setText(toByteSizeString(std::max<qint64>(0, m_attachment->fileSize)));
    // A name without a dot names no type.
    const bool typed = m_attachment->name.contains(QLatin1Char('.'));
    // A dot anywhere counts: "notes.txt" gets an icon, "README" none. A hidden icon takes neither
    // width nor gap, so the texts then start at the left margin.
    m_iconView->setVisible(typed);
    if (typed) {
        // The same type's icon is the same kept picture: setting it again
        // would only lay the row out again.
        const QPixmap icon = kit::fileTypePixmap(kit::fileTypeOfName(m_attachment->name), tableIconSide);
        if (m_iconView->pixmap().cacheKey() != icon.cacheKey())
            m_iconView->setPixmap(icon);
    }
    // New texts change the size hints without any resize event, so the parts are placed again
    // here.
    placeChildren();
}

int AttachmentTableCellView::detailsHeight() const
{
    return std::max(m_dateLabel->sizeHint().height(), m_fileSizeLabel->sizeHint().height());
}

QSize AttachmentTableCellView::sizeHint() const
{
    // What the parts ask for side by side: the name takes what is left.
    int width = rowMargins.left() + rowMargins.right() + m_dateLabel->sizeHint().width() + partSpacing
        + m_fileSizeLabel->sizeHint().width();
    // The height is the larger of the two text lines and the tallest shown part, plus margins.
    // With a 16 px name, 13 px details and the 28 px button, the texts win: 16 + 2 + 13 = 31, and
    // 43 with the margins.
    int height = m_nameLabel->sizeHint().height() + lineSpacing + detailsHeight();
    for (QWidget *part : { static_cast<QWidget *>(m_iconView), static_cast<QWidget *>(m_progressIndicator),
             static_cast<QWidget *>(m_completedProgressImage), static_cast<QWidget *>(m_downloadButton) }) {
        if (part->isHidden())
            continue;
        // The text block is always present, so each further shown part brings exactly one gap. The
        // name's own width is not counted, so a long name does not widen the row.
        width += part->width() + partSpacing;
        height = std::max(height, part->height());
    }
    return QSize(width, height + rowMargins.top() + rowMargins.bottom());
}

QSize AttachmentTableCellView::minimumSizeHint() const
{
    // The row has no layout to derive a minimum from, so the wanted size serves as the least one
    // too.
    return sizeHint();
}

void AttachmentTableCellView::setPartHidden(QWidget *part, bool hidden)
{
    // An unchanged state skips the layout pass; this matters for progress events, each of which
    // asks for the bar to be shown.
    if (part->isHidden() == hidden)
        return;
    part->setHidden(hidden);
    placeChildren();
}

void AttachmentTableCellView::resizeEvent(QResizeEvent *event)
{
    KitCellView::resizeEvent(event);
    placeChildren();
}

void AttachmentTableCellView::changeEvent(QEvent *event)
{
    KitCellView::changeEvent(event);
    // The parts' own fonts and styles have changed first.
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange
        || event->type() == QEvent::LayoutDirectionChange)
        placeChildren();
}

namespace {

// A line of parts as boxes of layouts share it along one direction, for parts
// whose least and wanted sizes are the same (hidden ones 0) and one part
// (stretch) that takes what is left, with gaps spacings between the shown
// ones. When the parts do not fit, the largest give way first, as the boxes
// do, and the spacings stay.
std::vector<int> shareLine(const std::vector<int> &sizes, int stretch, int space, int spacings)
{
    // Worked case: sizes 20, 150 and 28 in a space of 140 with 20 of spacings leave 120. Sorted
    // they are 20, 28, 150, and only the last must shrink, by 198 - 120 = 78, giving 20, 72 and
    // 28.
    const int count = int(sizes.size());
    int wanted = 0;
    for (int size : sizes)
        wanted += size;
    std::vector<int> shared = sizes;
    // Everything fits: the stretch part gets the whole surplus, and with a negative stretch the
    // surplus is left for the caller to divide.
    if (space >= wanted + spacings) {
        if (stretch >= 0)
            shared[size_t(stretch)] += space - wanted - spacings;
        return shared;
    }
    std::vector<int> sorted = sizes;
    std::sort(sorted.begin(), sorted.end());
    const int left = space - spacings;
    int sum = 0;
    int index = 0;
    int used = 0;
    int current = 0;
    // Tries each size, smallest first, as a common cap: used is the total if all the sizes from
    // this one on were cut to it. The loop stops at the first cap that fills the space, so the
    // sizes before it stay whole.
    while (index < count && used < left) {
        current = sorted[size_t(index)];
        used = sum + current * (count - index);
        sum += current;
        ++index;
    }
    // Steps back to the size that reached the limit. If left is zero or less the loop never ran
    // and index becomes -1; items is then count + 1, so the divisions hold, and the results are
    // zero or negative, which is why callers clamp them.
    --index;
    const int items = count - index;
    const int deficit = used - left;
    const int largest = current - deficit / items;
    int rest = 0;
    for (int i = 0; i < count; ++i) {
        int most = largest;
        // Spreads the pixels lost in the integer division. Three sizes of 50 in 100 give a deficit
        // of 50 and a cap of 34; the remainder of 2 takes one more pixel from the second and
        // third, giving 34, 33 and 33.
        rest += deficit % items;
        if (rest >= items) {
            --most;
            rest -= items;
        }
        shared[size_t(i)] = std::min(sizes[size_t(i)], most);
    }
    return shared;
}

} // namespace

void AttachmentTableCellView::placeChildren()
{
    // One pass from the row's size, placing the parts where a row of boxes
    // would: the fixed parts centred in the height, the name and the details
    // line sharing it evenly beyond what each needs.
    const QRect area = rect().marginsRemoved(rowMargins);
    const int dateWidth = m_dateLabel->sizeHint().width();
    const int sizeWidth = m_fileSizeLabel->sizeHint().width();
    // The order is left to right, and the null entry stands for the name and details block, which
    // is why index 1 is the stretch part below.
    QWidget *const parts[] = { m_iconView, nullptr, m_progressIndicator, m_completedProgressImage, m_downloadButton };
    std::vector<int> widths;
    // Starts at -1 because there is one gap fewer than there are shown parts.
    int gaps = -1;
    for (QWidget *part : parts) {
        const bool shown = !part || !part->isHidden();
        widths.push_back(!part ? dateWidth + partSpacing + sizeWidth : shown ? part->width() : 0);
        gaps += shown ? 1 : 0;
    }
    const std::vector<int> shared = shareLine(widths, 1, area.width(), gaps * partSpacing);
    int x = area.left();
    int textsLeft = x;
    int textsWidth = 0;
    for (size_t i = 0; i < std::size(parts); ++i) {
        QWidget *part = parts[i];
        if (!part) {
            textsLeft = x;
            textsWidth = shared[i];
        } else if (!part->isHidden()) {
            const int height = std::min(area.height(), part->height());
            // A part taller than the area starts at its top edge, since the height used for
            // centring is capped, while its real size is kept.
            part->setGeometry(QRect(x, area.top() + (area.height() - height) / 2, part->width(), part->height()));
        }
        if (!part || !part->isHidden())
            x += shared[i] + partSpacing;
    }
    const int width = std::max(0, textsWidth);
    // The name is cut to its width before its height is read.
    if (m_nameLabel->width() != width)
        m_nameLabel->resize(width, m_nameLabel->height());
    const std::vector<int> heights
        = shareLine({ m_nameLabel->sizeHint().height(), detailsHeight() }, -1, area.height(), lineSpacing);
    int nameHeight = heights[0];
    int linesHeight = heights[1];
    if (area.height() >= heights[0] + heights[1] + lineSpacing) {
        // Half each, the odd pixel to the name, unless one needs more.
        const int both = area.height() - lineSpacing;
        // The condition above guarantees that the lower bound does not exceed the upper one, which
        // std::clamp requires. With an area 39 px high, both is 37: the name gets 19 and the
        // details 18, provided neither needs more.
        nameHeight = std::clamp((both + 1) / 2, heights[0], both - heights[1]);
        linesHeight = both - nameHeight;
    }
    const int detailsTop = area.top() + nameHeight + lineSpacing;
    linesHeight = std::max(0, linesHeight);
    m_nameLabel->setGeometry(textsLeft, area.top(), width, std::max(0, nameHeight));
    // The line's stretch after the size takes what is left.
    const std::vector<int> details = shareLine({ dateWidth, sizeWidth, 0 }, 2, textsWidth, partSpacing);
    // When the line is too narrow the wider label yields first: 70 and 50 in a width of 100 with a
    // gap of 10 become 45 and 45.
    m_dateLabel->setGeometry(textsLeft, detailsTop, std::max(0, details[0]), linesHeight);
    m_fileSizeLabel->setGeometry(
        textsLeft + details[0] + partSpacing, detailsTop, std::max(0, details[1]), linesHeight);
}

void AttachmentTableCellView::prepareForReuse()
{
    setPartHidden(m_progressIndicator, true);
}

QString AttachmentTableCellView::destination(const Attachment &attachment)
{
    // Only the last component, made harmless: no part of a name from mail
    // leads out of the Downloads folder.
    const QString last = attachment.name.section(QLatin1Char('/'), -1);
    // "a/b/c.pdf" is reduced to "c.pdf" before cleaning. saveAs() takes its proposed name from
    // here as well, so both ways of saving suggest the same one.
    return QDir(CoreManager::sharedConfiguration()->downloadsDirectory()).filePath(safeFileName(last));
}

void AttachmentTableCellView::downloadButtonPressed()
{
    if (!m_attachment || !accountOf(m_userStore, *m_attachment))
        return;
    const KeyModifiers modifiers = kit::clickModifiers();
    // Alt first: Alt+Ctrl is Alt.
    if (modifiers.contains(KeyModifier::alt)) {
        saveAs(m_attachment);
        return;
    }
    // A plain click opens the file after the download; with the command modifier it is only saved.
    const bool open = !modifiers.contains(KeyModifier::command);
    const std::shared_ptr<Attachment> attachment = m_attachment;
    if (m_progressIndicator->isHidden()) {
        // fadeIn() is used in place of setPartHidden(), so the row has to be laid out separately
        // afterwards.
        fadeIn(m_progressIndicator, fadeSeconds);
        placeChildren();
    }
    m_progressIndicator->setMinimum(0);
    // Removes the mark of an earlier finished download before the new one starts.
    setPartHidden(m_completedProgressImage, true);
    // Events are moved to the main thread because the handlers touch widgets. The error handler
    // keeps the id by value, so the log names the attachment that was pressed even if the row
    // shows another one by then.
    m_forever.add(m_messageStore.fetchWithProgress(attachment, QUrl::fromLocalFile(destination(*attachment)))
                      .observeOn(Scheduler::main())
                      .subscribe([this, open](const APIDownload &event) { handle(event, open); },
                          [this, id = attachment->id](const Error &error) {
                              qCWarning(systemLog) << "Attachment download failed:" << id << error.description();
                              setPartHidden(m_progressIndicator, true);
                          }));
}

void AttachmentTableCellView::handle(const APIDownload &event, bool open)
{
    if (event.kind() == APIDownload::Kind::progress) {
        const double size = m_attachment ? double(m_attachment->fileSize) : 0;
        const double fraction = event.fraction();
        // Without a usable fraction, the completed amount over the attachment's size is taken: 250
        // of 1000 gives 0.25, or 250 on the bar. A size of zero yields infinity or not-a-number,
        // which the next check drops.
        const double value = fraction > 0 && std::isfinite(fraction) ? fraction : event.totalCompleted() / size;
        if (!(value > 0) || !std::isfinite(value))
            return;
        setPartHidden(m_progressIndicator, false);
        m_progressIndicator->setValue(int(std::lround(std::min(value, 1.0) * progressRange)));
        // A full bar is hidden and emptied at once; the completed mark waits for the later event
        // that carries the file's location.
        if (value == 1.0) {
            setPartHidden(m_progressIndicator, true);
            m_progressIndicator->setValue(0);
        }
        return;
    }
    // Without a location the file was not written: nothing is there to
    // show as done, or to open.
    const std::optional<QUrl> written = event.url();
    if (!written || !written->isLocalFile()) {
        showFailed();
        return;
    }
    showCompleted();
    if (open)
        kit::openLocalFile(written->toLocalFile());
}

void AttachmentTableCellView::showFailed()
{
    setPartHidden(m_progressIndicator, true);
    setPartHidden(m_completedProgressImage, true);
}

void AttachmentTableCellView::showCompleted()
{
    setPartHidden(m_progressIndicator, true);
    m_completedProgressImage->setPixmap(kit::namedImage(QStringLiteral("ArchiveIconDark")));
    // A mark already on screen is not faded in again.
    if (m_completedProgressImage->isHidden()) {
        fadeIn(m_completedProgressImage, fadeSeconds);
        placeChildren();
    }
}

void AttachmentTableCellView::saveAs(const std::shared_ptr<Attachment> &attachment)
{
    const std::shared_ptr<Account> account = accountOf(m_userStore, *attachment);
    if (!account)
        return;
    QFileDialog panel(window(), QStringLiteral("Save File"));
    // Set ahead of the other properties, since Qt wants this option chosen before the dialog is
    // configured.
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setLabelText(QFileDialog::FileName, QStringLiteral("File Name"));
    panel.setDirectory(CoreManager::sharedConfiguration()->downloadsDirectory());
    // Only the bare name is passed, so it is proposed inside the folder set just above.
    panel.selectFile(QFileInfo(destination(*attachment)).fileName());
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    const QString chosen = panel.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return;
    // For a Google account the file is fetched straight to the chosen place, with false so that it
    // is not opened afterwards. For other account types the file is expected on disk already and
    // is copied.
    if (account->type() == AccountType::google) {
        m_forever.add(m_messageStore.fetchWithProgress(attachment, QUrl::fromLocalFile(chosen))
                          .observeOn(Scheduler::main())
                          .subscribe([this](const APIDownload &event) { handle(event, false); },
                              [id = attachment->id](const Error &error) {
                                  qCWarning(systemLog) << "Attachment download failed:" << id << error.description();
                              }));
        return;
    }
    copyLocalFile(attachment, chosen);
}

void AttachmentTableCellView::copyLocalFile(const std::shared_ptr<Attachment> &attachment, const QString &target)
{
    const QString source = attachment->expectedFilePath();
    // A link there, or at a folder on the way, is not this attachment's file.
    if (!ownAttachmentFileExists(source))
        return;
    setPartHidden(m_progressIndicator, true);
    // The copy can outlast the row, so the work holds only a guarded pointer, which is tested on
    // the main thread, where widgets are deleted; the background part uses nothing but the two
    // paths.
    const QPointer<AttachmentTableCellView> row = this;
    background([row, source, target] {
        bool written = false;
        // The file may have gone since the check above; then nothing is written and the row shows
        // the failure.
        if (const std::optional<QByteArray> bytes = readOwnAttachmentFile(source)) {
            // QSaveFile writes to a temporary file and replaces the target only in commit(), so a
            // failed or short write leaves an existing file at the target as it was.
            QSaveFile copy(target);
            written = copy.open(QIODevice::WriteOnly) && copy.write(*bytes) == bytes->size() && copy.commit();
            if (!written)
                qCWarning(systemLog) << "Failed to save attachment" << target << copy.errorString();
        }
        main([row, written] {
            if (!row)
                return;
            if (written)
                row->showCompleted();
            else
                row->showFailed();
        });
    });
}

} // namespace orvanta
