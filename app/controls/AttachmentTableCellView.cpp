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
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QSaveFile>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

constexpr int tableIconSide = 20;
constexpr int progressRange = 1000;

// The signed-in user's account of the attachment; none stops a press.
std::shared_ptr<Account> accountOf(UserStore &userStore, const Attachment &attachment)
{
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
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);

    m_iconView = new QLabel(this);
    m_iconView->setFixedSize(tableIconSide, tableIconSide);
    m_iconView->setAlignment(Qt::AlignCenter);
    row->addWidget(m_iconView);

    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    m_nameLabel = new ElidedLabel(this);
    QFont nameFont = m_nameLabel->font();
    nameFont.setPixelSize(13);
    m_nameLabel->setFont(nameFont);
    texts->addWidget(m_nameLabel);
    auto *details = new QHBoxLayout;
    details->setSpacing(10);
    m_dateLabel = plainLabel(this, 11, ColorPalette::gray());
    m_fileSizeLabel = plainLabel(this, 11, ColorPalette::gray());
    details->addWidget(m_dateLabel);
    details->addWidget(m_fileSizeLabel);
    details->addStretch(1);
    texts->addLayout(details);
    row->addLayout(texts, 1);

    m_progressIndicator = new QProgressBar(this);
    m_progressIndicator->setRange(0, progressRange);
    m_progressIndicator->setValue(0);
    m_progressIndicator->setTextVisible(false);
    m_progressIndicator->setFixedSize(60, 6);
    m_progressIndicator->setHidden(true);
    row->addWidget(m_progressIndicator);

    m_completedProgressImage = new QLabel(this);
    m_completedProgressImage->setFixedSize(16, 16);
    m_completedProgressImage->setHidden(true);
    row->addWidget(m_completedProgressImage);

    m_downloadButton = new Button(this);
    m_downloadButton->setObjectName(QStringLiteral("attachmentDownload"));
    m_downloadButton->setIcon(QIcon(kit::namedImage(QStringLiteral("DownloadIcon"))));
    m_downloadButton->setIconSize(QSize(16, 16));
    m_downloadButton->setFixedSize(28, 28);
    m_downloadButton->setShowHover(true);
    m_downloadButton->setHoverTip(QStringLiteral("Alt + Click to Choose Download Location"));
    QObject::connect(m_downloadButton, &QPushButton::clicked, this, [this] { downloadButtonPressed(); });
    row->addWidget(m_downloadButton);

    m_actionMenu = new QMenu(m_downloadButton);
    QAction *saveAs = m_actionMenu->addAction(QStringLiteral("Save As…"));
    QObject::connect(saveAs, &QAction::triggered, this,
        [this] { kit::withClickModifiers({ KeyModifier::alt }, [this] { downloadButtonPressed(); }); });
    m_downloadButton->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_downloadButton, &QWidget::customContextMenuRequested, this,
        [this](const QPoint &at) { m_actionMenu->popup(m_downloadButton->mapToGlobal(at)); });
}

AttachmentTableCellView::~AttachmentTableCellView()
{
    m_forever.dispose();
}

void AttachmentTableCellView::configure(const ThreadsDataSourceItem &item)
{
    if (item.kind() == ThreadsDataSourceItem::Kind::attachment && item.attachmentValue())
        configure(item.attachmentValue());
}

void AttachmentTableCellView::configure(std::shared_ptr<Attachment> attachment)
{
    m_attachment = std::move(attachment);
    if (!m_attachment)
        return;
    const QString shown = displayedFileName(m_attachment->name);
    m_nameLabel->setFullText(shown);
    m_nameLabel->setToolTip(shown.toHtmlEscaped());
    m_dateLabel->setText(
        m_attachment->updatedDate.isValid() ? toTimeStampString(m_attachment->updatedDate) : QString());
    m_fileSizeLabel->setText(toByteSizeString(std::max<qint64>(0, m_attachment->fileSize)));
    // A name without a dot names no type.
    const bool typed = m_attachment->name.contains(QLatin1Char('.'));
    m_iconView->setVisible(typed);
    if (typed) {
        // The same type's icon is the same kept picture: setting it again
        // would only lay the row out again.
        const QPixmap icon = kit::fileTypePixmap(kit::fileTypeOfName(m_attachment->name), tableIconSide);
        if (m_iconView->pixmap().cacheKey() != icon.cacheKey())
            m_iconView->setPixmap(icon);
    }
}

void AttachmentTableCellView::prepareForReuse()
{
    m_progressIndicator->setHidden(true);
}

QString AttachmentTableCellView::destination(const Attachment &attachment)
{
    // Only the last component, made harmless: no part of a name from mail
    // leads out of the Downloads folder.
    const QString last = attachment.name.section(QLatin1Char('/'), -1);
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
    const bool open = !modifiers.contains(KeyModifier::command);
    const std::shared_ptr<Attachment> attachment = m_attachment;
    if (m_progressIndicator->isHidden())
        fadeIn(m_progressIndicator, fadeSeconds);
    m_progressIndicator->setMinimum(0);
    m_completedProgressImage->setHidden(true);
    m_forever.add(m_messageStore.fetchWithProgress(attachment, QUrl::fromLocalFile(destination(*attachment)))
                      .observeOn(Scheduler::main())
                      .subscribe([this, open](const APIDownload &event) { handle(event, open); },
                          [this, id = attachment->id](const Error &error) {
                              qCWarning(systemLog) << "Attachment download failed:" << id << error.description();
                              m_progressIndicator->setHidden(true);
                          }));
}

void AttachmentTableCellView::handle(const APIDownload &event, bool open)
{
    if (event.kind() == APIDownload::Kind::progress) {
        const double size = m_attachment ? double(m_attachment->fileSize) : 0;
        const double fraction = event.fraction();
        const double value = fraction > 0 && std::isfinite(fraction) ? fraction : event.totalCompleted() / size;
        if (!(value > 0) || !std::isfinite(value))
            return;
        m_progressIndicator->setHidden(false);
        m_progressIndicator->setValue(int(std::lround(std::min(value, 1.0) * progressRange)));
        if (value == 1.0) {
            m_progressIndicator->setHidden(true);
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
    m_progressIndicator->setHidden(true);
    m_completedProgressImage->setHidden(true);
}

void AttachmentTableCellView::showCompleted()
{
    m_progressIndicator->setHidden(true);
    m_completedProgressImage->setPixmap(kit::namedImage(QStringLiteral("ArchiveIconDark")));
    if (m_completedProgressImage->isHidden())
        fadeIn(m_completedProgressImage, fadeSeconds);
}

void AttachmentTableCellView::saveAs(const std::shared_ptr<Attachment> &attachment)
{
    const std::shared_ptr<Account> account = accountOf(m_userStore, *attachment);
    if (!account)
        return;
    QFileDialog panel(window(), QStringLiteral("Save File"));
    panel.setOption(QFileDialog::DontUseNativeDialog);
    panel.setAcceptMode(QFileDialog::AcceptSave);
    panel.setFileMode(QFileDialog::AnyFile);
    panel.setWindowModality(Qt::ApplicationModal);
    panel.setLabelText(QFileDialog::FileName, QStringLiteral("File Name"));
    panel.setDirectory(CoreManager::sharedConfiguration()->downloadsDirectory());
    panel.selectFile(QFileInfo(destination(*attachment)).fileName());
    if (panel.exec() != QDialog::Accepted || panel.selectedFiles().isEmpty())
        return;
    const QString chosen = panel.selectedFiles().constFirst();
    if (chosen.isEmpty())
        return;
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
    m_progressIndicator->setHidden(true);
    const QPointer<AttachmentTableCellView> row = this;
    background([row, source, target] {
        bool written = false;
        if (const std::optional<QByteArray> bytes = readOwnAttachmentFile(source)) {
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
