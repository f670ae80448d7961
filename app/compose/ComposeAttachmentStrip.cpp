#include "compose/ComposeAttachmentStrip.h"

#include "controls/AttachmentCollectionView.h"
#include "controls/AttachmentCollectionViewItem.h"
#include "controls/BodyFragments.h"
#include "kit/LayoutConstraint.h"

#include "Drafts/AttachmentCommitStore.h"
#include "Drafts/Draft.h"
#include "Mail/Records/AttachmentFiles.h"
#include "Mail/Stores/MessageStore.h"
#include "Observables/Scheduler.h"

#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMimeData>

#include <algorithm>
#include <cmath>

namespace orvanta {

namespace {

const QString stripPastedName = QStringLiteral("image.png");

} // namespace

ComposeAttachmentStrip::ComposeAttachmentStrip(
    MessageStore &messageStore, AttachmentCommitStore &attachmentCommitStore, Composer composer)
    : m_messageStore(messageStore)
    , m_attachmentCommitStore(attachmentCommitStore)
    , m_composer(std::move(composer))
{
}

ComposeAttachmentStrip::~ComposeAttachmentStrip() = default;

void ComposeAttachmentStrip::addFile(const QUrl &url, bool inline_)
{
    const std::shared_ptr<Draft> draft = m_composer.draft();
    if (!draft || !url.isLocalFile())
        return;
    const QString name = url.path().section(QLatin1Char('/'), -1);
    if (name.isEmpty())
        return;
    QUrl file = url;
    std::optional<QString> source;
    if (inline_) {
        // The page loads nothing but its draft's folder: the image shown (and
        // uploaded) is a copy there, named relative to the page.
        const QString folder = attachmentsDirectory(std::nullopt, draft->id);
        const QFileInfo given(url.toLocalFile());
        if (given.absolutePath() == QDir(folder).absolutePath()) {
            source = given.fileName();
        } else {
            QFile original(url.toLocalFile());
            if (original.open(QIODevice::ReadOnly)) {
                const std::optional<QUrl> copy
                    = m_messageStore.saveAttachment(original.readAll(), QUrl::fromLocalFile(folder + name), name);
                if (copy) {
                    file = *copy;
                    source = QFileInfo(copy->toLocalFile()).fileName();
                }
            }
        }
    }
    const AttachmentCommit commit(*draft, file.toString(QUrl::FullyEncoded));
    if (inline_ && source) {
        m_composer.insertInlineImage(commit.id, QString::fromUtf8(QUrl::toPercentEncoding(*source)));
        // After the insertion: the fresh report holds the image.
        m_composer.saveNow();
    }
    // The store's answer to that save may have handed the composer a fresh
    // copy of the draft: the file goes to the one shown.
    const std::shared_ptr<Draft> shown = m_composer.draft();
    m_attachmentCommitStore.addAttachment(commit, shown ? *shown : *draft, file, name, inline_, false);
}

bool ComposeAttachmentStrip::handleDrop(QDropEvent *event)
{
    const QMimeData *data = event ? event->mimeData() : nullptr;
    if (!data)
        return true;
    for (const QUrl &url : droppedLocalFiles(data))
        addFile(url, isImageFileName(url.fileName()));
    return true;
}

bool ComposeAttachmentStrip::addPastedPicture(const QByteArray &png)
{
    const std::shared_ptr<Draft> draft = m_composer.draft();
    if (!draft)
        return false;
    const QString folder = attachmentsDirectory(std::nullopt, draft->id);
    const std::optional<QUrl> stored
        = m_messageStore.saveAttachment(png, QUrl::fromLocalFile(folder + stripPastedName), stripPastedName);
    if (!stored)
        return false;
    addFile(*stored, true);
    return true;
}

void ComposeAttachmentStrip::update()
{
    const std::shared_ptr<Draft> draft = m_composer.draft();
    if (!draft)
        return;
    QList<std::shared_ptr<Attachment>> files;
    bool local = false;
    for (const std::shared_ptr<Attachment> &attachment : draft->attachments) {
        if (!attachment)
            continue;
        if (!attachment->cloud)
            local = true;
        if (!attachment->inline_ && !attachment->cloud)
            files.append(attachment);
    }
    // The spinner of a template's files stops at the first local file.
    if (local)
        m_composer.localFileShown();
    // Before the first layout the strip has no width: the view's counts.
    double width = m_collectionView->width() > 0 ? m_collectionView->width() : m_composer.width();
    width = std::max(width, AttachmentCollectionViewItem::MinCellWidth);
    const double rows = std::ceil(files.size() * AttachmentCollectionViewItem::MinCellWidth / width);
    m_height->setConstant(
        std::min(rows * AttachmentCollectionViewItem::CellHeight, 3 * AttachmentCollectionViewItem::CellHeight));
    // The same count of other files is no reason to keep the old tiles.
    const QList<std::shared_ptr<Attachment>> &shown = m_collectionView->content();
    const bool same = std::equal(files.begin(), files.end(), shown.begin(), shown.end(),
        [](const std::shared_ptr<Attachment> &a, const std::shared_ptr<Attachment> &b) { return b && a->id == b->id; });
    if (!same)
        m_collectionView->setContent(files);
}

QFileDialog *ComposeAttachmentStrip::panel() const
{
    return qobject_cast<QFileDialog *>(m_panel.data());
}

void ComposeAttachmentStrip::openPanel(QWidget *window)
{
    if (m_panel) {
        m_panel->raise();
        return;
    }
    // Above its window, and nothing waits for it.
    auto *panel = new QFileDialog(window, QStringLiteral("Add an Attachment"));
    panel->setObjectName(QStringLiteral("attachmentPanel"));
    panel->setOption(QFileDialog::DontUseNativeDialog, true);
    panel->setFileMode(QFileDialog::ExistingFiles);
    panel->setAcceptMode(QFileDialog::AcceptOpen);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    m_panel = panel;
    QPointer<ComposeAttachmentStrip> self(this);
    connect(panel, &QFileDialog::finished, this, [self, panel](int result) {
        if (!self || result != QDialog::Accepted)
            return;
        for (const QUrl &url : panel->selectedUrls())
            self->addFile(url, false);
    });
    panel->open();
}

void ComposeAttachmentStrip::attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *)
{
    const std::shared_ptr<Draft> draft = m_composer.draft();
    if (!draft || !item || !item->attachment())
        return;
    const QString id = item->attachment()->id;
    // One removal of a file at a time: a second press waits for nothing.
    if (m_pendingRemovals.contains(id))
        return;
    m_pendingRemovals.insert(id);
    QPointer<ComposeAttachmentStrip> self(this);
    const auto done = [self, id] {
        if (self)
            self->m_pendingRemovals.remove(id);
    };
    // The store publishes the updated draft; the strip follows from there.
    m_forever.insert(m_attachmentCommitStore.removeAttachment(*item->attachment(), *draft)
                         .observeOn(Scheduler::main())
                         .subscribe([](const Draft &) {}, [done](const Error &) { done(); }, done));
}

} // namespace orvanta
