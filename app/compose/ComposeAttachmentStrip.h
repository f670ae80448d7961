#pragma once

#include "controls/AttachmentCollectionViewItemDelegate.h"

#include "Observables/DisposeBag.h"

#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUrl>

#include <functional>
#include <memory>

class QDropEvent;
class QFileDialog;
class QWidget;

namespace orvanta {

struct Draft;
class AttachmentCollectionView;
class AttachmentCommitStore;
class MessageStore;

namespace kit {
class LayoutConstraint;
}

// The composer's attachment strip: the tiles of the draft's files under the
// editor and the strip's height, and the files the user adds (dropped,
// chosen in the attach panel, pasted) or removes. A file added goes to the
// draft's upload queue; an image added inline is copied into the draft's
// folder and put into the body at once.
//
// Owns the strip's widgets (the tiles' view, its height constraint), the
// attach panel while it is open and the removals under way. Invariant: the
// strip shows the draft's own files (neither inline images nor cloud files)
// in the draft's order, at most three rows high, and a file's removal is
// asked of the store at most once at a time. Main thread.
class ComposeAttachmentStrip final : public QObject, public AttachmentCollectionViewItemDelegate {
public:
    // What the strip asks of the composer it serves.
    struct Composer {
        // The draft shown now, or none.
        std::function<std::shared_ptr<Draft>()> draft;
        // The composer's width, for a strip not laid out yet.
        std::function<int()> width;
        // An image into the page, if there is one: the commit's id and its
        // source, relative to the page's folder.
        std::function<void(const QString &id, const QString &source)> insertInlineImage;
        // The page's content saved, not sending.
        std::function<void()> saveNow;
        // The first local file of a template arrived: its spinner stops.
        std::function<void()> localFileShown;
    };

    ComposeAttachmentStrip(MessageStore &messageStore, AttachmentCommitStore &attachmentCommitStore, Composer composer);
    ~ComposeAttachmentStrip() override;

    // Outlets.
    AttachmentCollectionView *collectionView() const { return m_collectionView; }
    void setCollectionView(AttachmentCollectionView *view) { m_collectionView = view; }
    kit::LayoutConstraint *heightConstraint() const { return m_height; }
    void setHeightConstraint(kit::LayoutConstraint *constraint) { m_height = constraint; }

    // The file into the draft's upload queue; inline, an image into the body
    // too. Nothing without a draft or for a file not local.
    void addFile(const QUrl &url, bool inline_);
    // Every local file dropped goes in, images inline; always taken.
    bool handleDrop(QDropEvent *event);
    // A pasted picture as a PNG file of the draft's folder, inline; false
    // when it could not be stored.
    bool addPastedPicture(const QByteArray &png);
    // The tiles and the height for the draft's files now.
    void update();
    // The attach panel over the window, or the open one raised.
    void openPanel(QWidget *window);
    QFileDialog *panel() const;

    // The attachments whose removal is under way, by id.
    const QSet<QString> &pendingRemovals() const { return m_pendingRemovals; }
    void setItemsEditable(bool editable) { m_itemsEditable = editable; }

    // AttachmentCollectionViewItemDelegate.
    bool attachmentCollectionViewItemIsEditable() const override { return m_itemsEditable; }
    void attachmentCollectionViewItemButtonPressed(AttachmentCollectionViewItem *item, Button *button) override;

private:
    MessageStore &m_messageStore;
    AttachmentCommitStore &m_attachmentCommitStore;
    Composer m_composer;
    AttachmentCollectionView *m_collectionView = nullptr;
    kit::LayoutConstraint *m_height = nullptr;
    QPointer<QWidget> m_panel;
    QSet<QString> m_pendingRemovals;
    bool m_itemsEditable = true;
    DisposeBag m_forever;
};

} // namespace orvanta
