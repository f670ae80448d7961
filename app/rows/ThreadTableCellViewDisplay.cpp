// What a thread row shows of its thread, draft or load-more item.
#include "rows/ThreadTableCellView.h"

#include "Base/Dispatch/Dispatch.h"
#include "Base/Dispatch/TimeSource.h"
#include "Contacts/Contact.h"
#include "Contacts/ContactStore.h"
#include "Drafts/Draft.h"
#include "SupportingFiles/DisplayDates.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/Onboarding.h"
#include "SupportingFiles/ShownNames.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/User.h"
#include "controls/ColorPalette.h"
#include "controls/ContactPhotoLookups.h"
#include "controls/DesignableView.h"
#include "controls/ImageView.h"
#include "controls/ViewFades.h"
#include "kit/NamedImage.h"
#include "popovers/TooltipViewController.h"
#include "rows/FollowUpReminderText.h"
#include "rows/RowTextField.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QUrl>

namespace orvanta {

namespace {

// A recipient as a row names it: the display name, or the bare address when
// the "name" is an address in angle brackets; shown as every line shows
// names.
QString recipientName(const QString &recipient)
{
    const QString name = extractNameFromEmailString(recipient);
    const QString address = extractEmailString(recipient, false);
    return name.startsWith(u'<') ? withoutDirectionControls(address.toLower()) : shownName(name, address).text();
}

// A QLabel draws its text in the WindowText role, so a copy of its palette with that one role
// changed recolours the text and leaves the other roles alone.
void paint(QWidget *label, const QColor &color)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, color);
    label->setPalette(palette);
}

// Built from the application font and not from base: the family is all that is carried over, so no
// size or style set earlier on the label builds up over repeated calls.
QFont weighted(const QFont &base, int pixels, bool read)
{
    QFont font = QApplication::font();
    font.setFamily(base.family());
    font.setPixelSize(pixels);
    font.setWeight(read ? QFont::Normal : QFont::DemiBold);
    return font;
}

// Only pictures from the web: a contact from received mail may name a file or
// another scheme.
bool isWebPicture(const QString &url)
{
    // Strict parsing makes a malformed address invalid instead of repairing it. A plain path such
    // as "photo.png" parses, but its scheme is empty, so it is refused as well.
    const QUrl parsed(url, QUrl::StrictMode);
    const QString scheme = parsed.scheme().toLower();
    return parsed.isValid() && (scheme == QLatin1String("http") || scheme == QLatin1String("https"));
}

} // namespace

void ThreadTableCellView::configure(
    const ThreadsDataSourceItem &item, bool swipingEnabled, const ThreadsDataSourceMode &mode)
{
    m_item = item;
    switch (item.kind()) {
    case ThreadsDataSourceItem::Kind::thread:
        // The value is dereferenced without a test: an item of kind thread must hold one.
        configure(*item.threadValue(), swipingEnabled, mode);
        break;
    case ThreadsDataSourceItem::Kind::draft:
        if (item.draftValue())
            configure(*item.draftValue());
        break;
    case ThreadsDataSourceItem::Kind::loadMore:
        m_subjectLabel->setFullText(QStringLiteral("Load More"));
        break;
    case ThreadsDataSourceItem::Kind::contact:
    case ThreadsDataSourceItem::Kind::attachment:
    case ThreadsDataSourceItem::Kind::inboxZero:
        break;
    }
    // Last, once the texts and the hidden or shown icons of the item are set.
    layoutContent();
}

// The order matters: the id is compared before m_thread is replaced, m_thread is replaced before
// displayReadState() reads it, and display() writes the preview before displayReadLaterText() may
// clear or shorten it.
void ThreadTableCellView::configure(const Thread &thread, bool swipingEnabled, const ThreadsDataSourceMode &mode)
{
    // The same conversation refreshed keeps its swipe; another one starts at
    // rest.
    if (m_thread && m_thread->id != thread.id)
        abandonSwipe();
    m_thread = thread;
    m_scrollView->setSwipingEnabled(swipingEnabled);
    const QDateTime now = TimeSource::instance().currentDateTime();

    // The sent mailbox shows the last message sent, so the row names whom it went to; other lists
    // show the last message of the thread. With neither, display() is not called.
    std::optional<Thread::Message> shown;
    if (mode.kind == ThreadsDataSourceMode::Kind::mail && mode.mailbox
        && mode.mailbox->compareCode(false) == MailBox(MailBox::Kind::sent).compareCode(false))
        shown = thread.lastSentMessage();
    else if (!thread.messages.isEmpty())
        shown = thread.messages.last();
    // The weight first: texts set after it are laid out once, in their font.
    displayReadState(thread.read());
    if (shown)
        display(*shown);

    displayStarred(thread.starred());

    // Still put away: with a message of 9:00 and a when of 17:00, the row reads "Read at" while
    // the box is later. The same dates in another box are handled by unreadDotStaysHidden().
    if (thread.when && thread.when->isValid() && *thread.when > thread.internalDate && thread.box == Box::later)
        displayReadLaterText(QStringLiteral("⏰ Read at ") + toFullTimeStampString(*thread.when, true, false, now),
            ColorPalette::orange());
    // After the read-later text on purpose: a reminder still to come replaces it in the same
    // label. One already past shows the dot icon; one due exactly now still counts as to come.
    if (thread.waiting) {
        if (thread.waiting->when < now) {
            m_readLaterIcon->setPixmap(kit::namedImage(QStringLiteral("FollowUpDot")));
            m_readLaterIcon->show();
        } else {
            displayReadLaterText(
                QStringLiteral("💬 ") + followUpReminderText(thread.waiting->when, now), ColorPalette::pink());
        }
    }

    m_subjectLabel->setFullText(thread.subject.isEmpty() ? QStringLiteral("(No Subject)") : thread.subject);
    const qsizetype count = thread.count();
    // A single message needs no number; three give "3 ・".
    m_messageCountLabel->setHidden(count <= 1);
    m_messageCountLabel->setText(QString::number(count) + QStringLiteral(" ・"));
    m_attachmentIcon->setHidden(!thread.hasAttachments());

    // Returns early, so a step added below runs for tracked threads alone.
    if (!thread.tracked()) {
        m_trackView->hide();
        return;
    }
    m_trackView->show();
    const qint64 tracks = thread.tracks();
    // No opens yet gives the grey icon and an empty label; four give the blue icon and "4".
    m_trackIcon->setPixmap(
        kit::namedImage(tracks == 0 ? QStringLiteral("TrackIcon-Gray") : QStringLiteral("TrackIcon-Blue")));
    m_trackLabel->setText(QString());
    if (tracks > 0)
        m_trackLabel->setText(QString::number(tracks));
    // Without an onboarding record the tip may show; with one, its activityFeed must be set.
    const std::optional<Onboarding> onboarding = UserStore::onboarding();
    // A row in a window only: the tip is anchored to the icon.
    if (window() && window()->isVisible() && isVisible() && tracks > 0 && !(onboarding && !onboarding->activityFeed))
        TooltipViewController::show(m_stores.userStore(), OnboardingTip::Kind::ViewTracks, m_trackIcon);
}

void ThreadTableCellView::display(const Thread::Message &message)
{
    // Before loadAvatar(), never after it: disposing runs the stored callback, which raises the
    // avatar token. With a token of 5, disposing makes it 6 and the new lookup takes 7, so the
    // answer for 5 is dropped. The other way round, the new lookup would be dropped too.
    m_cancelable.dispose();
    loadAvatar(message.from);

    QString participants = shownSender(message.from).text();
    const qsizetype recipients = message.to.size() + message.cc.size();
    if (recipients > 1)
        participants += QStringLiteral(" to ") + QString::number(recipients) + QStringLiteral(" others");
    if (const std::shared_ptr<User> user = m_stores.userStore().currentUser()) {
        // Both sides are reduced by extractEmailString(), so a display name around the address
        // does not spoil the match.
        const QString sender = extractEmailString(message.from);
        bool own = false;
        for (const std::shared_ptr<Account> &account : user->accounts()) {
            if (account && extractEmailString(account->email()) == sender) {
                own = true;
                break;
            }
        }
        // Mail from one of the user's accounts replaces the sender line. Cc is left out of this
        // count: one To and two Cc read "Me to" and the name, while the same message from somebody
        // else ends in "to 3 others".
        if (own && !message.to.isEmpty()) {
            participants = message.to.size() == 1
                ? QStringLiteral("Me to ") + recipientName(message.to.first())
                : QStringLiteral("Me to ") + QString::number(message.to.size()) + QStringLiteral(" others");
        }
    }
    m_participantsLabel->setFullText(participants);
    m_previewLabel->setFullText(message.snippet);
    m_timestampLabel->setFullText(toTimeStampString(message.internalDate, TimeSource::instance().currentDateTime()));
}

void ThreadTableCellView::loadAvatar(const QString &email)
{
    // Nobody to look up: a sender of "" or "<>".
    if (!m_avatarImageView || extractEmailString(email).isEmpty())
        return;
    // The lookup keeps this number; whatever raises m_avatarToken later makes its answer stale.
    const quint64 token = ++m_avatarToken;
    // The lookup may read and write the local store: never on the main thread.
    // A row configured again in the same turn asks once, for its last item.
    static ContactPhotoLookups lookups(&background);
    QPointer<ThreadTableCellView> self(this);
    const bool asked
        = lookups.ask(this, m_stores.contactStore(), email, [self, token](const std::optional<QString> &photo) {
              if (!self)
                  return;
              // Counted down before the token test, so that a dropped answer also balances the
              // count made when it was asked.
              --self->m_avatarLookupsPending;
              // Asked for an item the row no longer shows: dropped.
              if (token != self->m_avatarToken || !photo || !isWebPicture(*photo))
                  return;
              self->m_avatarImageView->setImageUrl(*photo);
          });
    if (asked)
        ++m_avatarLookupsPending;
    // Disposing the item's subscriptions renews the token, so a late answer
    // finds it changed.
    m_cancelable.add(Disposable::create([self] {
        if (self)
            ++self->m_avatarToken;
    }));
}

void ThreadTableCellView::configure(const Draft &draft)
{
    // Without comparing ids, unlike a thread: a draft has no swipe to keep, so one left by the
    // row's former item is ended here.
    abandonSwipe();
    m_scrollView->setSwipingEnabled(false);
    displayReadState(true);
    QString participants = QStringLiteral("Draft");
    // Without a To recipient the line stays "Draft", even with Cc. Otherwise both are counted: two
    // To and one Cc give "Draft to 3 others", and a count of one can only be the first To.
    if (!draft.to.isEmpty()) {
        const qsizetype recipients = draft.to.size() + draft.cc.size();
        participants = recipients == 1
            ? QStringLiteral("Draft to ") + recipientName(draft.to.first())
            : QStringLiteral("Draft to ") + QString::number(recipients) + QStringLiteral(" others");
    }
    m_participantsLabel->setFullText(participants);
    if (!draft.to.isEmpty()) {
        m_cancelable.dispose();
        loadAvatar(draft.to.first());
    }
    m_subjectLabel->setFullText(draft.subject.isEmpty() ? QStringLiteral("(No Subject)") : draft.subject);
    m_previewLabel->setFullText(draft.snippet());
    const QDateTime now = TimeSource::instance().currentDateTime();
    m_timestampLabel->setFullText(toTimeStampString(draft.updatedDate, now));
    switch (draft.status) {
    case DraftStatus::Scheduled:
        if (draft.scheduledDate)
            displayReadLaterText(
                QStringLiteral("🕒 Send at ") + toFullTimeStampString(*draft.scheduledDate, true, false, now),
                ColorPalette::oceanBlue());
        break;
    case DraftStatus::Failed:
        displayReadLaterText(QStringLiteral("Failed To Send"), ColorPalette::red());
        break;
    default:
        // Clears the line a reused row may still hold from its former item.
        setReadLaterString(QString());
        break;
    }
    // Set either way: a reused row may have shown another draft's.
    m_attachmentIcon->setHidden(draft.attachments.isEmpty());
    m_unreadIcon->hide();
    m_trackView->hide();
}

void ThreadTableCellView::displayReadLaterText(const QString &text, const QColor &color)
{
    setReadLaterString(text);
    paint(m_readLaterLabel, color);
    // A compact row gives up its preview for this text; a taller one keeps it, cut at the end.
    // Callers must therefore set the preview first, or the snippet would come back.
    if (isCompact())
        m_previewLabel->setFullText(QString());
    else
        m_previewLabel->setLineBreakMode(RowTextField::LineBreak::truncatingTail);
}

void ThreadTableCellView::displayWeights(bool read)
{
    // A font set again lays the label out again: only a change is set.
    const QFont::Weight weight = read ? QFont::Normal : QFont::DemiBold;
    // Each label is tested by itself, and its pixel size is set together with the weight, not on
    // every call.
    if (m_subjectLabel->font().weight() != weight)
        m_subjectLabel->setFont(weighted(m_subjectLabel->font(), 14, read));
    if (m_participantsLabel->font().weight() != weight)
        m_participantsLabel->setFont(weighted(m_participantsLabel->font(), 12, read));
}

void ThreadTableCellView::displayReadState(bool read)
{
    displayWeights(read);
    const QDateTime now = TimeSource::instance().currentDateTime();
    // For such a thread the read-later icon takes the dot's place, read or unread, and the weight
    // of the texts alone tells the state.
    if (m_thread && unreadDotStaysHidden(*m_thread, now)) {
        fadeIn(m_readLaterIcon, fadeSeconds);
        fadeOut(m_unreadIcon, fadeSeconds);
        return;
    }
    if (read)
        fadeOut(m_unreadIcon, fadeSeconds);
    else
        fadeIn(m_unreadIcon, fadeSeconds);
}

// Also asked by toggleReadAfterSwipe(), which cannot trust the dot when this is true; both must
// use the same rule.
bool ThreadTableCellView::unreadDotStaysHidden(const Thread &thread, const QDateTime &now)
{
    // A message of 9:00 with a when of 17:00, now in the inbox and not waiting, counts as back.
    // Once internalDate reaches 18:00, it no longer does.
    const bool backFromLater
        = thread.when && *thread.when > thread.internalDate && thread.box != Box::later && !thread.waiting;
    // A reminder of 12:00 is overdue at 12:30, but counts here only while the thread is in the
    // inbox.
    const bool overdueInInbox = thread.waiting && thread.waiting->when < now && thread.box == Box::inbox;
    return backFromLater || overdueInInbox;
}

void ThreadTableCellView::displayStarred(bool starred)
{
    if (!m_starView)
        return;
    // isHidden() tells the widget's own state, not whether its window is on screen, so a row
    // filled before it is shown still takes the right branch.
    if (m_starView->isHidden()) {
        if (starred) {
            m_starView->setPixmap(kit::namedImage(QStringLiteral("StarIconYellow")));
            m_starView->show();
        }
        return;
    }
    // Unstarring turns the icon dark first, so the star that fades away is already the dark one.
    m_starView->setPixmap(kit::namedImage(starred ? QStringLiteral("StarIconYellow") : QStringLiteral("StarIconDark")));
    if (!starred)
        fadeOut(m_starView, fadeSeconds);
}

} // namespace orvanta
