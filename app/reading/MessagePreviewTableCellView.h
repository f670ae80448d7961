#pragma once

#include "kit/KitTableView.h"

#include "Observables/CompositeDisposable.h"

#include <QString>

namespace orvanta {

class ContactStore;
class ContactTextField;
class DesignableView;
class ElidedLabel;
class ImageView;
class MessagePreviewTableCellViewDelegate;
struct Message;

// The one faded line of a message already read ("messagePreviewCell"): the
// sender's avatar, the sender, the start of the text, a paper clip when the
// message has real attachments, and the time. A press anywhere but on the
// sender (whose field opens the address popover) asks the delegate to show
// the full message. Main thread; the contact lookup runs in the background.
class MessagePreviewTableCellView : public KitCellView {
public:
    static constexpr int rowHeight = 44;
    static constexpr int avatarSide = 24;
    static constexpr double clipShownWidth = 12.0;
    static constexpr double clipHiddenWidth = -5.0;

    explicit MessagePreviewTableCellView(ContactStore &contactStore, QWidget *parent = nullptr);
    ~MessagePreviewTableCellView() override;

    void configure(const Message &message, MessagePreviewTableCellViewDelegate *delegate);
    void clickReceived();
    void prepareForReuse() override;

    MessagePreviewTableCellViewDelegate *delegate() const { return m_delegate; }
    ImageView *avatarImageView() const { return m_avatar; }
    QWidget *attachmentImageView() const { return m_clip; }
    ContactTextField *fromLabel() const { return m_from; }
    ElidedLabel *previewLabel() const { return m_preview; }
    ElidedLabel *timestampLabel() const { return m_timestamp; }
    DesignableView *contentView() const { return m_contentView; }
    // The paper clip's width rule: 12 shown; -5 hidden (its slot gone and the
    // gap after it 5 px narrower).
    double attachmentImageViewWidth() const { return m_clipWidth; }
    // Contact lookups not answered yet, for tests.
    int pendingLookups() const { return m_pendingLookups; }

    QSize sizeHint() const override;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void setClipShown(bool shown);
    void clearAvatar();
    void applyPhoto(const QString &url);
    void layoutChildren();

    ContactStore &m_contactStore;
    MessagePreviewTableCellViewDelegate *m_delegate = nullptr;
    CompositeDisposable m_forever;
    DesignableView *m_contentView;
    ImageView *m_avatar;
    QWidget *m_clip;
    ContactTextField *m_from;
    ElidedLabel *m_preview;
    ElidedLabel *m_timestamp;
    double m_clipWidth = 0;
    // The sender's bare address the avatar is for, and the name shown
    // (elided to the field's width).
    QString m_avatarAddress;
    QString m_fromName;
    // Each configure counts up: a lookup answered after the next is dropped.
    quint64 m_configures = 0;
    int m_pendingLookups = 0;
};

} // namespace orvanta
