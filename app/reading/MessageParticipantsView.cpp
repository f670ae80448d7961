/*
 * Shows who sent a message, to whom and when, with child widgets placed by hand instead of by a
 * QLayout. configure() fills the labels and starts an avatar look-up on a background thread, whose
 * answer comes back to the main thread and is checked against the message id. showParticipants()
 * measures the token fields into m_constants, which both the size hints and layoutChildren() read,
 * so the measuring has to come before the layout. The shown state belongs to the host: a click
 * only emits a signal.
 */
#include "reading/MessageParticipantsView.h"

#include "controls/ImageView.h"
#include "controls/TokenField.h"
#include "kit/NamedImage.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactTextField.h"
#include "state/AppGlobals.h"

#include "Base/Dispatch/TimeSource.h"
#include "Contacts/ContactStore.h"
#include "Mail/Records/Message.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/ShownNames.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"

#include <QComboBox>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSet>
#include <QStyle>
#include <QToolButton>
#include <QUrl>

#include <algorithm>

namespace orvanta {

namespace {

constexpr int sideMargin = 12;
// 12 + 36 + 10 = 58: the left edge shared by the sender, the summary and the captions.
constexpr int textLeft = sideMargin + MessageParticipantsView::avatarSize + 10;
constexpr int captionWidth = 32;
constexpr int lineHeight = 18;
constexpr int disclosureSize = 20;

// A participant label that elides its text at the right instead of growing
// with it: a name from received mail may be thousands of characters long.
class ParticipantLabel : public ContactTextField {
public:
    using ContactTextField::ContactTextField;

protected:
    // The text is shortened at each paint for the present width and the label's own text stays
    // whole, so a wider header shows more of it again. The base paint is not called, as it would
    // draw the full text too.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        const QRect area = contentsRect();
        const QString shown = elidedText(fontMetrics(), area.width());
        style()->drawItemText(
            &painter, area, int(alignment()) | Qt::TextSingleLine, palette(), isEnabled(), shown, foregroundRole());
    }
};

// The name of a recipient, or its text as it is when it has no name at all
// ("<>").
QString recipientName(const QString &recipient)
{
    const QString name = extractNameFromEmailString(recipient);
    if (!name.isEmpty())
        return name;
    const QString address = extractEmailString(recipient, false);
    return address.isEmpty() ? recipient : address;
}

// Holds the addresses in the form extractEmailString() gives with its default argument; a
// recipient has to go through the same call to match. The set is empty when nobody is signed in.
QSet<QString> ownAddresses(UserStore &userStore)
{
    QSet<QString> own;
    if (const std::shared_ptr<User> user = userStore.currentUser()) {
        for (const std::shared_ptr<Account> &account : user->accounts()) {
            const QString address = account ? extractEmailString(account->email()) : QString();
            // An empty address would make every recipient without one "Me".
            if (!address.isEmpty())
                own.insert(address);
        }
    }
    return own;
}

QLabel *secondaryLabel(QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    QFont font = label->font();
    font.setPixelSize(12);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(0x6C, 0x75, 0x7D));
    label->setPalette(palette);
    return label;
}

} // namespace

MessageParticipantsView::MessageParticipantsView(UserStore &userStore, ContactStore &contactStore, QWidget *parent)
    : QWidget(parent)
    , m_userStore(userStore)
    , m_contactStore(contactStore)
    , m_avatar(new ImageView(this))
    , m_fromLabel(new ParticipantLabel(this))
    , m_toLabel(new ParticipantLabel(this))
    , m_timestamp(secondaryLabel(this))
    , m_disclosure(new QToolButton(this))
    , m_fromBox(new QComboBox(this))
    , m_toField(new TokenField(this))
    , m_ccField(new TokenField(this))
    , m_bccField(new TokenField(this))
    , m_toCaption(secondaryLabel(this))
    , m_ccCaption(secondaryLabel(this))
    , m_bccCaption(secondaryLabel(this))
{
    m_avatar->setPlaceholderImage(kit::namedImage(QStringLiteral("UserAvatar")));
    m_avatar->setImage(QPixmap());
    m_avatar->resize(avatarSize, avatarSize);
    // Half the side, 18, turns the square picture into a circle.
    m_avatar->setCornerRadius(avatarSize / 2.0);

    QFont bold = m_fromLabel->font();
    bold.setPixelSize(13);
    bold.setBold(true);
    m_fromLabel->setFont(bold);
    QFont secondary = m_toLabel->font();
    secondary.setPixelSize(12);
    m_toLabel->setFont(secondary);
    QPalette grey = m_toLabel->palette();
    grey.setColor(QPalette::WindowText, QColor(0x6C, 0x75, 0x7D));
    m_toLabel->setPalette(grey);
    m_timestamp->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    m_disclosure->setCheckable(true);
    m_disclosure->setAutoRaise(true);
    m_disclosure->setArrowType(Qt::RightArrow);
    m_disclosure->setFocusPolicy(Qt::NoFocus);
    m_disclosure->setToolTip(tr("Show details"));
    // The host decides: a click is reported, and the button keeps showing
    // the state the host last set.
    connect(m_disclosure, &QToolButton::clicked, this, [this] {
        // A checkable button has already flipped itself when clicked arrives. It is set back
        // before the signal goes out, so a host that calls showParticipants() in its handler has
        // the last word.
        m_disclosure->setChecked(m_shown);
        Q_EMIT disclosureClicked();
    });

    m_fromBox->hide();
    m_toCaption->setText(tr("To"));
    m_ccCaption->setText(tr("Cc"));
    m_bccCaption->setText(tr("Bcc"));
    for (TokenField *field : { m_toField, m_ccField, m_bccField }) {
        QFont font = field->font();
        font.setPixelSize(12);
        field->setFont(font);
    }
    // Matches the initial m_shown of false and the all-zero constants, so the view starts out
    // collapsed.
    for (QWidget *collapsed :
        std::initializer_list<QWidget *> { m_toField, m_ccField, m_bccField, m_toCaption, m_ccCaption, m_bccCaption })
        collapsed->hide();
    // The height is fixed to the size hint, which is why a change of the constants has to be
    // followed by updateGeometry().
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layoutChildren();
}

MessageParticipantsView::~MessageParticipantsView() = default;

// Configuring the same message again keeps the picture it has, but still starts a new look-up when
// there is a sender.
void MessageParticipantsView::configure(const Message &message)
{
    // Another sender's face must not stay on this message while its own is
    // looked up.
    if (m_messageId != message.id)
        m_avatar->setImage(QPixmap());
    m_messageId = message.id;
    // No sender: nobody to look up and no address to offer.
    if (message.from.trimmed().isEmpty()) {
        m_fromLabel->setFromString(QString(), false);
    } else {
        lookUpAvatar(message);
        m_fromLabel->setFromEmail(message.from, true);
    }
    configureRecipients(message.to, message.cc, message.bcc);
    m_timestamp->setText(message.date.isValid()
            ? toFullTimeStampString(message.date, false, false, TimeSource::instance().currentDateTime())
            : QString());
    m_timestamp->show();
    m_fromLabel->show();
    m_fromBox->hide();
    // The stamp's text decides its width and with it where the sender label ends, so the children
    // are placed again once the text is set.
    layoutChildren();
}

void MessageParticipantsView::configureRecipients(const QStringList &to, const QStringList &cc, const QStringList &bcc)
{
    const auto someone = [](const QStringList &list) {
        QStringList named = list;
        named.removeIf([](const QString &recipient) { return recipient.trimmed().isEmpty(); });
        return named;
    };
    const QStringList toSomeone = someone(to);
    const QStringList ccSomeone = someone(cc);
    const QStringList bccSomeone = someone(bcc);
    // The summary is read from the end: the last To recipient comes first.
    QStringList working;
    working.reserve(toSomeone.size() + ccSomeone.size() + bccSomeone.size());
    // With To [A, B], Cc [C] and Bcc [D] this holds D, C, A, B. Taking twice from the end gives B,
    // then A, and leaves two: "B, A and 2 others". With only A and B it reads "B and A".
    working << bccSomeone << ccSomeone << toSomeone;
    if (working.size() > 1) {
        const QSet<QString> own = ownAddresses(m_userStore);
        const auto display = [&](const QString &recipient) {
            return own.contains(extractEmailString(recipient))
                ? QStringLiteral("Me")
                : shownName(recipientName(recipient), extractEmailString(recipient, false)).text();
        };
        QString summary = display(working.takeLast());
        const QString next = display(working.takeLast());
        if (working.isEmpty()) {
            summary += QStringLiteral(" and ") + next;
        } else {
            // Counted after both named recipients were taken out, so three recipients in all give
            // "1 other".
            const qsizetype others = working.size();
            summary += QStringLiteral(", ") + next + QStringLiteral(" and ") + QString::number(others)
                + QStringLiteral(" other") + (others > 1 ? QStringLiteral("s") : QString());
        }
        m_toLabel->setFromString(summary, true);
        return;
    }
    // At most one recipient is left at this point, so at most one list has an entry. It is set as
    // an email address instead of finished text, and is not compared with the user's own
    // addresses.
    for (const QStringList *list : { &toSomeone, &ccSomeone, &bccSomeone }) {
        if (list->size() == 1) {
            m_toLabel->setFromEmail(list->first(), true);
            return;
        }
    }
    // Nobody to name: the label is emptied so that the summary of an earlier message does not
    // stay.
    m_toLabel->setFromString(QString(), false);
}

void MessageParticipantsView::setRecipientTokens(const QStringList &to, const QStringList &cc, const QStringList &bcc)
{
    m_toField->setTokens(to);
    m_ccField->setTokens(cc);
    m_bccField->setTokens(bcc);
    // New tokens can need another height, so shown fields are measured again. Collapsed ones wait
    // for the next showParticipants(true).
    if (m_shown)
        showParticipants(true);
}

void MessageParticipantsView::showParticipants(bool show)
{
    m_shown = show;
    m_disclosure->setChecked(show);
    m_disclosure->setArrowType(show ? Qt::DownArrow : Qt::RightArrow);
    if (show) {
        // Measured at the width the fields get in this view's layout.
        const int width = fieldWidth();
        // The width has to be set before intrinsicHeight() is read below, because the height
        // needed depends on how the tokens fit that width.
        for (TokenField *field : { m_toField, m_ccField, m_bccField })
            field->resize(width, field->height());
        // In the order of FieldConstants, heights alternating with gaps. Three fields of 24 add 72
        // + 22 = 94, so the size hint grows from 52 to 146.
        m_constants = { 0, double(m_toField->intrinsicHeight()), 5, double(m_ccField->intrinsicHeight()), 5,
            double(m_bccField->intrinsicHeight()), 12 };
    } else {
        m_constants = {};
    }
    for (QWidget *shown :
        std::initializer_list<QWidget *> { m_toField, m_ccField, m_bccField, m_toCaption, m_ccCaption, m_bccCaption })
        shown->setVisible(show);
    layoutChildren();
    // Tells the parent's layout that the size hint has changed; without it the row would keep its
    // old height.
    updateGeometry();
}

// With the id gone, a pending look-up no longer matches, and the next configure() starts from the
// placeholder even for the same message. The token fields and the shown state are left as they
// are.
void MessageParticipantsView::prepareForReuse()
{
    m_messageId.reset();
    m_avatar->setImage(QPixmap());
    m_fromLabel->prepareForReuse();
    m_toLabel->prepareForReuse();
}

QSize MessageParticipantsView::sizeHint() const
{
    return { 480, headerHeight + int(m_constants.sum()) };
}

QSize MessageParticipantsView::minimumSizeHint() const
{
    // 58 + 32 + 40 + 12 = 142 wide: the narrowest view in which a token field of the 40 that
    // fieldWidth() guarantees still fits inside the margin.
    return { textLeft + captionWidth + 40 + sideMargin, headerHeight + int(m_constants.sum()) };
}

// Only positions and widths follow a resize. The field heights stay as last measured until
// showParticipants(true) runs again, directly or through setRecipientTokens().
void MessageParticipantsView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    layoutChildren();
}

int MessageParticipantsView::fieldLeft() const
{
    return textLeft + captionWidth;
}

int MessageParticipantsView::fieldWidth() const
{
    // In a view 480 wide this is 480 - 90 - 12 = 378.
    return std::max(40, width() - fieldLeft() - sideMargin);
}

void MessageParticipantsView::layoutChildren()
{
    const int w = width();
    m_avatar->move(sideMargin, (headerHeight - avatarSize) / 2);
    // The stamp gets its text's width plus 4, but no more than a third of the view, so a long one
    // cannot push out the sender. At width 480 the limit is 160, which still leaves the sender
    // label 242.
    const int stampWidth
        = std::min(m_timestamp->fontMetrics().horizontalAdvance(m_timestamp->text()) + 4, std::max(0, w / 3));
    const int stampLeft = w - sideMargin - stampWidth;
    m_timestamp->setGeometry(stampLeft, 8, stampWidth, lineHeight);
    m_fromLabel->setGeometry(textLeft, 8, std::max(0, stampLeft - 8 - textLeft), lineHeight);
    m_fromBox->setGeometry(textLeft, 6, std::max(0, std::min(240, stampLeft - 8 - textLeft)), lineHeight + 4);
    const int disclosureLeft = w - sideMargin - disclosureSize;
    m_disclosure->setGeometry(disclosureLeft, 8 + lineHeight, disclosureSize, disclosureSize);
    m_toLabel->setGeometry(textLeft, 8 + lineHeight + 1, std::max(0, disclosureLeft - 8 - textLeft), lineHeight);

    // The rows stack downwards from the fixed header, each moving y by its height and the gap
    // below it. Collapsed, all the constants are zero and the hidden rows lie on one another at y
    // 52.
    int y = headerHeight + int(m_constants.toTopSpace);
    const struct {
        TokenField *field;
        QLabel *caption;
        double height;
        double below;
    } rows[] = { { m_toField, m_toCaption, m_constants.toHeight, m_constants.toBottomSpace },
        { m_ccField, m_ccCaption, m_constants.ccHeight, m_constants.ccBottomSpace },
        { m_bccField, m_bccCaption, m_constants.bccHeight, m_constants.bccBottomSpace } };
    for (const auto &row : rows) {
        row.field->setGeometry(fieldLeft(), y, fieldWidth(), int(row.height));
        row.caption->setGeometry(textLeft, y + 2, captionWidth - 4, lineHeight);
        y += int(row.height + row.below);
    }
}

void MessageParticipantsView::lookUpAvatar(const Message &message)
{
    // Raised here and lowered in the answer, both on the main thread, so a plain int will do. The
    // work takes copies of the sender and the id because the message may be gone by then, but it
    // holds the contact store by reference: the store has to outlive it.
    ++m_lookupsPending;
    // The lookup may write the computed contact: never on the main thread.
    app::background([&contacts = m_contactStore, view = QPointer<MessageParticipantsView>(this), from = message.from,
                        id = message.id] {
        const std::optional<QString> photo = contacts.computed(from, false, false).photoUrl;
        app::main([view, id, photo] {
            if (!view)
                return;
            // Lowered before the id check, so an answer that comes too late for its message is
            // counted as well.
            --view->m_lookupsPending;
            // After prepareForReuse() m_messageId is empty and equals no id, which drops the late
            // photo.
            if (photo && view->m_messageId == id)
                view->applyPhoto(*photo);
        });
    });
}

void MessageParticipantsView::applyPhoto(const QString &url)
{
    // Only pictures from the web: a file or another scheme in a contact of
    // received mail is not opened.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    // An address without a scheme is refused here too, since its scheme is empty; the placeholder
    // or earlier picture then stays.
    if (!parsed.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return;
    m_avatar->setImageUrl(url);
}

} // namespace orvanta
