// New drafts by kind: replies, replies to all, forwards, drafts from
// "mailto:" links and new messages, with their sender, recipients, quote,
// signature and the user's defaults.
#include "Drafts/Draft.h"

#include "Drafts/ReplyRecipients.h"

#include "Base/Network/Session.h"
#include "Reporting/Analytics.h"
#include "SupportingFiles/EmailAddressHelpers.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/MongoObjectId.h"
#include "SupportingFiles/StringEncodingHelpers.h"
#include "SupportingFiles/SystemLog.h"
#include "User/Account.h"
#include "User/Preferences.h"
#include "User/User.h"

#include <QSet>

namespace orvanta {

namespace {

// The pieces between commas, each decoded (or kept as written when it does
// not decode), empty ones dropped; blanks around them stay.
QStringList decodedPieces(const QString &list)
{
    QStringList found;
    for (const QString &piece : list.split(u',')) {
        QString address = percentDecoded(piece).value_or(piece);
        if (!address.isEmpty())
            found << std::move(address);
    }
    return found;
}

QString reduced(const QString &address)
{
    return extractEmailString(address, true);
}

// The account's own addresses: its e-mail and its aliases, lower-cased.
QSet<QString> ownAddresses(const Account &account)
{
    QSet<QString> own { account.email().toLower() };
    for (const QString &alias : account.aliases())
        own.insert(alias.toLower());
    return own;
}

// A reply-to that names no address (empty, angle brackets with nothing
// inside, a text that cannot be read) counts as none: it would only add an
// empty or bogus recipient.
std::optional<QString> replyAddress(const Message &message)
{
    if (!message.replyTo || !receivedMailbox(*message.replyTo))
        return std::nullopt;
    return message.replyTo;
}

// The sender to answer, as one recipient; none when it names no address.
QStringList senderRecipient(const Message &message)
{
    return answerable(QStringList { message.from });
}

void trackCreated(const char *type)
{
    Analytics::sharedInstance().track(
        AnalyticsEvent::DraftCreated, QVariantMap { { QStringLiteral("type"), QString::fromLatin1(type) } });
}

} // namespace

Draft::Draft(const MessageNewDraftOptions &options, const std::optional<QStringList> &recipients,
    const std::shared_ptr<Account> &fromAccount)
    : Draft()
{
    using Kind = MessageNewDraftOptions::Kind;
    const std::shared_ptr<User> user = Session::instance().currentUser();
    Kind kind = options.kind();
    const Message *message = options.message();
    // A reply or forward answers from the message's own account; without it
    // (nobody signed in, or a message of an account the user lacks) the
    // draft becomes a new message.
    std::shared_ptr<Account> answering;
    if (message) {
        answering = user ? user->accountForId(message->accountId) : nullptr;
        if (!answering) {
            qCWarning(systemLog).noquote()
                << (user ? QStringLiteral("A reply or forward of a message of account %1, which the user does not "
                                          "have, starts as a new message instead")
                               .arg(message->accountId)
                         : QStringLiteral("A reply or forward with nobody signed in starts as a new message instead"));
            kind = Kind::newThread;
            message = nullptr;
        }
    }

    std::shared_ptr<Account> sender = fromAccount;
    if (!sender && user) {
        sender = user->defaultFromAccount();
        if (!sender && !user->accounts().isEmpty())
            sender = user->accounts().first();
    }
    id = MongoObjectId();
    isNew = true;
    from = sender ? sender->email() : QString();
    to = recipients.value_or(QStringList());
    accountId = sender ? std::optional(sender->id()) : std::nullopt;
    const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr;
    const Preferences::Settings settings = preferences ? preferences->settings() : Preferences::Settings();
    track = !settings.disableTrackByDefault;
    if (user && settings.followUp != 0) {
        if (const std::optional<QDateTime> when = dateForRelativeFollowUp(settings.followUp))
            waiting = ThreadWaiting(*when, settings.followUp);
    }
    body = defaultBody();

    switch (kind) {
    case Kind::reply:
        trackCreated("reply");
        startReply(*message, *answering);
        break;
    case Kind::replyAll:
        trackCreated("replyAll");
        startReplyAll(*message, *answering);
        break;
    case Kind::forward:
        trackCreated("forward");
        startForward(*message, *answering);
        return;
    case Kind::mailTo:
        readMailLink(options.link());
        break;
    case Kind::newThread:
        trackCreated("new");
        break;
    }
    addSignature(QString());
    addAutoBcc();
}

void Draft::startReply(const Message &message, const Account &answering)
{
    // A reply-to joins the recipients given, unchecked; without one the
    // reply replaces them.
    if (const std::optional<QString> replyTo = replyAddress(message)) {
        to << *replyTo;
    } else if (ownAddresses(answering).contains(reduced(message.from))) {
        // The user sent it: the reply goes where the message went.
        to = answerable(message.to);
    } else {
        to = senderRecipient(message);
    }
    answer(message, answering);
}

void Draft::startReplyAll(const Message &message, const Account &answering)
{
    const QSet<QString> own = ownAddresses(answering);
    const QStringList recipients = answerable(message.to);
    to = own.contains(reduced(message.from)) ? recipients : senderRecipient(message);
    // Only the list as it stands now is consulted, so an address the message
    // names twice is answered twice.
    QSet<QString> first;
    for (const QString &entry : std::as_const(to))
        first.insert(reduced(entry));
    for (const QString &entry : recipients) {
        const QString address = reduced(entry);
        if (!own.contains(address) && !first.contains(address))
            to << entry;
    }
    cc.clear();
    for (const QString &entry : answerable(message.cc)) {
        if (!own.contains(reduced(entry)))
            cc << entry;
    }
    if (const std::optional<QString> replyTo = replyAddress(message)) {
        const QString address = reduced(*replyTo);
        bool listed = false;
        for (const QString &entry : std::as_const(to))
            listed = listed || reduced(entry) == address;
        if (!listed)
            to << address;
    }
    answer(message, answering);
}

void Draft::answer(const Message &message, const Account &answering)
{
    accountId = message.accountId;
    from = answering.email();
    subject = message.subject;
    smtpId = message.smtpId;
    threadId = message.threadId;
    threadApiId = message.threadApiId;
    messageId = message.id;
    history = message.gmailQuoteForReply();
    checkForAlias(message);
}

void Draft::startForward(const Message &message, const Account &answering)
{
    QSet<QString> recipients;
    for (const QString &entry : message.to)
        recipients.insert(reduced(entry));
    from = answering.email();
    for (const QString &alias : answering.aliases()) {
        if (recipients.contains(reduced(alias))) {
            from = alias;
            break;
        }
    }
    accountId = answering.aliasAccountId().value_or(message.accountId);
    subject = QStringLiteral("Fwd: ") + message.subject;
    addSignature(QStringLiteral("<br>"));
    body += message.gmailQuoteForForward();
    addAutoBcc();
}

void Draft::addSignature(const QString &after)
{
    const std::shared_ptr<Account> sender = account();
    if (!sender)
        return;
    const std::optional<QString> signature = sender->signature(id, RenderType::api);
    if (signature && !signature->isEmpty())
        body += QStringLiteral("<div id=\"osignature\">") + *signature + QStringLiteral("</div>") + after;
}

void Draft::addAutoBcc()
{
    if (!Session::instance().currentUser())
        return;
    const std::shared_ptr<Account> sender = account();
    if (!sender)
        return;
    if (const std::optional<QString> address = sender->autoBcc())
        bcc = QStringList { *address };
}

std::shared_ptr<Account> Draft::checkForAlias(const Message &message)
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return nullptr;
    // Whole reduced addresses are compared: the alias ann@x.com is no match
    // for joann@x.com.
    QSet<QString> addressed { reduced(message.from) };
    for (const QString &entry : message.to)
        addressed.insert(reduced(entry));
    std::shared_ptr<Account> chosen;
    for (const std::shared_ptr<Account> &alias : user->aliases()) {
        if (alias && addressed.contains(reduced(alias->email()))) {
            chosen = alias;
            break;
        }
    }
    if (!chosen)
        return nullptr;
    const QString address = reduced(chosen->email());
    if (address == reduced(from))
        return nullptr;
    from = chosen->email();
    accountId = chosen->id();
    const auto isAlias = [&](const QString &entry) { return reduced(entry) == address; };
    to.removeIf(isAlias);
    cc.removeIf(isAlias);
    return chosen;
}

QString Draft::defaultBody() const
{
    QString style;
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (const std::shared_ptr<Preferences> preferences = user ? user->preferences() : nullptr) {
        const Preferences::Settings settings = preferences->settings();
        const QString unset = QStringLiteral("\\");
        // The values go into an attribute: a family such as "Helvetica Neue"
        // in quotes must not end it.
        if (settings.composeFontFamily != unset)
            style
                += QStringLiteral("font-family: ") + settings.composeFontFamily.toHtmlEscaped() + QStringLiteral("; ");
        if (settings.composeFontColor != unset)
            style += QStringLiteral("color: ") + settings.composeFontColor.toHtmlEscaped() + QStringLiteral("; ");
        if (settings.composeFontSize != 0)
            style += QStringLiteral("font-size: ") + QString::number(settings.composeFontSize) + QStringLiteral("px;");
    }
    QString made = QStringLiteral("<div");
    if (!style.isEmpty())
        made += QStringLiteral(" style = \"") + style + QLatin1Char('"');
    return made + QStringLiteral("><br><br></div>");
}

void Draft::readMailLink(const QString &link)
{
    const qsizetype question = link.indexOf(u'?');
    const QString head = question < 0 ? link : link.left(question);
    to = decodedPieces(head.mid(head.lastIndexOf(u':') + 1));
    if (question < 0)
        return;
    for (const QString &item : link.mid(question + 1).split(u'&')) {
        const QString name = item.toLower();
        const qsizetype equals = item.indexOf(u'=');
        const QString value = equals < 0 ? QString() : item.mid(equals + 1);
        // Every name is tried on every item; later items overwrite.
        if (name.startsWith(u"subject")) {
            if (const std::optional<QString> decoded = percentDecoded(stringByDecodingHTMLEntities(stripHTML(value))))
                subject = *decoded;
        }
        if (name.startsWith(u"cc"))
            cc = decodedPieces(stringByDecodingHTMLEntities(stripHTML(value)));
        if (name.startsWith(u"bcc"))
            bcc = decodedPieces(stringByDecodingHTMLEntities(stripHTML(value)));
        if (name.startsWith(u"body")) {
            // The link's body is plain text from anywhere: it is shown, never
            // taken as markup, so no script of it can reach the editor.
            if (const std::optional<QString> decoded = percentDecoded(value))
                body = plainTextToHtml(*decoded);
        }
    }
}

} // namespace orvanta
