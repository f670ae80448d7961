#include "reading/MessagePreviewTableCellView.h"

#include "reading/MessagePreviewTableCellViewDelegate.h"

#include "controls/ColorPalette.h"
#include "controls/ContactPhotoLookups.h"
#include "controls/DesignableView.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindowController.h"
#include "kit/ViewAlpha.h"
#include "popovers/ContactTextField.h"
#include "state/AppGlobals.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/ContactStore.h"
#include "Mail/Records/Attachment.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/EmailAddressHelpers.h"

#include <QFontMetrics>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int previewMargin = 12;
constexpr int previewGap = 8;
constexpr int previewFromWidth = 160;
constexpr int previewTimeWidth = 70;

ElidedLabel *previewText(QWidget *parent, const QColor &colour, int pixelSize)
{
    auto *label = new ElidedLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
    return label;
}

// Real attachments: no content id, or one whose type is not an image.
bool previewHasFiles(const Message &message)
{
    return std::any_of(
        message.attachments.cbegin(), message.attachments.cend(), [](const std::shared_ptr<Attachment> &attachment) {
            return attachment && (!attachment->contentId || !attachment->fileType.startsWith(QLatin1String("im")));
        });
}

} // namespace

MessagePreviewTableCellView::MessagePreviewTableCellView(ContactStore &contactStore, QWidget *parent)
    : KitCellView(parent)
    , m_contactStore(contactStore)
    , m_contentView(new DesignableView(this))
    , m_avatar(new ImageView(m_contentView))
    , m_clip(new QLabel(m_contentView))
    , m_from(new ContactTextField(m_contentView))
    , m_preview(previewText(m_contentView, ColorPalette::steelBlue(), 13))
    , m_timestamp(previewText(m_contentView, ColorPalette::steelBlue(), 12))
{
    setObjectName(QStringLiteral("messagePreviewCell"));
    m_contentView->setBackgroundColor(ColorPalette::messageWhite());
    m_contentView->setCornerRadius(4);
    // The whole row, labels and avatar included, drawn half transparent.
    kit::setAlpha(m_contentView, 0.5);
    m_avatar->setPlaceholderImage(kit::namedImage(QStringLiteral("UserAvatar")));
    m_avatar->setIsCircle(true);
    static_cast<QLabel *>(m_clip)->setPixmap(kit::namedImage(QStringLiteral("AttachmentIcon"))
                                                 .scaled(12, 12, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    m_timestamp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setClipShown(false);
    m_clipWidth = 0;
}

MessagePreviewTableCellView::~MessagePreviewTableCellView()
{
    m_forever.dispose();
}

QSize MessagePreviewTableCellView::sizeHint() const
{
    return QSize(400, rowHeight);
}

void MessagePreviewTableCellView::setClipShown(bool shown)
{
    m_clip->setVisible(shown);
    m_clipWidth = shown ? clipShownWidth : clipHiddenWidth;
    layoutChildren();
}

void MessagePreviewTableCellView::configure(const Message &message, MessagePreviewTableCellViewDelegate *delegate)
{
    m_delegate = delegate;
    // Configured in place for another sender: the earlier sender's photo
    // goes before the lookup (which may find none).
    const QString address = extractEmailString(message.from, true);
    if (address != m_avatarAddress)
        clearAvatar();
    m_avatarAddress = address;
    const quint64 configure = ++m_configures;
    // The lookup may write the computed contact: never on the main thread. A
    // screenful of rows configured in one turn is looked up in one task.
    static ContactPhotoLookups lookups(&app::background);
    const bool asked = lookups.ask(this, m_contactStore, message.from,
        [row = QPointer<MessagePreviewTableCellView>(this), configure](const std::optional<QString> &photo) {
            if (!row)
                return;
            --row->m_pendingLookups;
            // Configured again meanwhile: the answer is another message's.
            if (photo && row->m_configures == configure)
                row->applyPhoto(*photo);
        });
    if (asked)
        ++m_pendingLookups;
    m_from->setFromEmail(message.from, false);
    m_fromName = m_from->text();
    m_preview->setFullText(message.preview.value_or(QString()).simplified());
    m_timestamp->setFullText(
        message.date.isValid() ? toTimeStampString(message.date, TimeSource::instance().currentDateTime()) : QString());
    setClipShown(previewHasFiles(message));
}

void MessagePreviewTableCellView::applyPhoto(const QString &url)
{
    // Pictures from the web only: a file or another scheme in a contact built
    // from received mail is not read.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    m_avatar->setImageUrl(url);
}

void MessagePreviewTableCellView::clickReceived()
{
    if (m_delegate)
        m_delegate->messagePreviewCellClicked(this);
}

void MessagePreviewTableCellView::prepareForReuse()
{
    KitCellView::prepareForReuse();
    clearAvatar();
    m_avatarAddress.clear();
    m_from->prepareForReuse();
    m_clip->hide();
    m_clipWidth = 0;
    layoutChildren();
}

void MessagePreviewTableCellView::clearAvatar()
{
    m_avatar->setImageUrl(std::nullopt);
    m_avatar->setImage(QPixmap());
}

void MessagePreviewTableCellView::mousePressEvent(QMouseEvent *event)
{
    // The sender's field takes its own presses (the address popover).
    if (event->button() == Qt::LeftButton) {
        event->accept();
        clickReceived();
        return;
    }
    KitCellView::mousePressEvent(event);
}

void MessagePreviewTableCellView::resizeEvent(QResizeEvent *event)
{
    KitCellView::resizeEvent(event);
    layoutChildren();
}

void MessagePreviewTableCellView::layoutChildren()
{
    const int margin = 8;
    const int w = std::max(0, width() - 2 * margin);
    const int h = std::max(0, height() - 4);
    m_contentView->setGeometry(margin, 2, w, h);
    const int middle = h / 2;
    m_avatar->setGeometry(previewMargin, middle - avatarSide / 2, avatarSide, avatarSide);
    int x = previewMargin + avatarSide + previewGap;
    // The sender is elided as the preview is: a long name ends in an ellipsis.
    const QFontMetrics metrics = m_from->fontMetrics();
    const int nameWidth = metrics.horizontalAdvance(m_fromName) + 1;
    const int fromWidth = std::min(previewFromWidth, nameWidth);
    m_from->setGeometry(x, middle - 10, fromWidth, 20);
    // Of a name beside its real address only the name is elided.
    m_from->setText(nameWidth <= fromWidth ? m_fromName : m_from->elidedText(metrics, fromWidth));
    x += fromWidth + previewGap;
    const int timeLeft = std::max(x, w - previewMargin - previewTimeWidth);
    m_timestamp->setGeometry(timeLeft, middle - 10, previewTimeWidth, 20);
    // The clip sits before the time; hidden, its slot goes and the gap shrinks.
    int right = timeLeft - previewGap;
    if (m_clipWidth > 0) {
        right -= int(m_clipWidth);
        m_clip->setGeometry(right, middle - 6, int(m_clipWidth), 12);
        right -= previewGap;
    } else {
        right -= int(m_clipWidth);
    }
    m_preview->setGeometry(x, middle - 10, std::max(0, std::min(right, w) - x), 20);
}

} // namespace orvanta
