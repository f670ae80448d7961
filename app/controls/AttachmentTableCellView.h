#pragma once

#include "kit/KitTableView.h"

#include "Observables/CompositeDisposable.h"

#include <QString>
#include <QUrl>

#include <memory>

class QLabel;
class QMenu;
class QProgressBar;

namespace orvanta {

struct Attachment;
class APIDownload;
class Button;
class ElidedLabel;
class MessageStore;
class ThreadsDataSourceItem;
class UserStore;

// The row of one file in a list ("attachmentCell"): its name, date, size and
// type icon, and a button that fetches the file itself through the message
// store, for an account of the signed-in user. A plain click saves it into the Downloads folder and opens it
// (kit::openLocalFile, which never runs a program); with Ctrl it is saved and
// not opened; with Alt (or the button's "Save As…") a save panel asks where
// it goes: a Google account's file is downloaded there, any other account's
// local copy is written there. A bar follows the download and a mark shows
// once the file is written; a download or write that fails hides the bar and
// shows no mark.
//
// Downloads outlive a reuse of the row (they keep driving its bar and mark)
// and end when the row goes. Main thread.
class AttachmentTableCellView : public KitCellView {
public:
    AttachmentTableCellView(MessageStore &messageStore, UserStore &userStore, QWidget *parent = nullptr);
    ~AttachmentTableCellView() override;

    static constexpr double fadeSeconds = 0.2;

    const std::shared_ptr<Attachment> &attachment() const { return m_attachment; }
    const CompositeDisposable &forever() const { return m_forever; }

    ElidedLabel *nameLabel() const { return m_nameLabel; }
    QLabel *dateLabel() const { return m_dateLabel; }
    QLabel *fileSizeLabel() const { return m_fileSizeLabel; }
    Button *downloadButton() const { return m_downloadButton; }
    QProgressBar *progressIndicator() const { return m_progressIndicator; }
    QLabel *completedProgressImage() const { return m_completedProgressImage; }
    QLabel *iconView() const { return m_iconView; }
    // The button's context menu: "Save As…".
    QMenu *actionMenu() const { return m_actionMenu; }

    // A list item: its attachment fills the row; every other kind does nothing.
    void configure(const ThreadsDataSourceItem &item);
    void configure(std::shared_ptr<Attachment> attachment);
    void downloadButtonPressed();
    void prepareForReuse() override;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // Where a plain or Ctrl click saves the file: the Downloads folder and
    // the safe form of the name's last path component.
    static QString destination(const Attachment &attachment);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    // Places the parts by hand, from the row's size: rows are configured
    // for every new file, and boxes of layouts cost more than the drawing.
    void placeChildren();
    void setPartHidden(QWidget *part, bool hidden);
    int detailsHeight() const;
    void saveAs(const std::shared_ptr<Attachment> &attachment);
    void copyLocalFile(const std::shared_ptr<Attachment> &attachment, const QString &target);
    void handle(const APIDownload &event, bool open);
    void showFailed();
    void showCompleted();

    std::shared_ptr<Attachment> m_attachment;
    MessageStore &m_messageStore;
    UserStore &m_userStore;
    CompositeDisposable m_forever;

    ElidedLabel *m_nameLabel = nullptr;
    QLabel *m_dateLabel = nullptr;
    QLabel *m_fileSizeLabel = nullptr;
    Button *m_downloadButton = nullptr;
    QProgressBar *m_progressIndicator = nullptr;
    QLabel *m_completedProgressImage = nullptr;
    QLabel *m_iconView = nullptr;
    QMenu *m_actionMenu = nullptr;
};

} // namespace orvanta
