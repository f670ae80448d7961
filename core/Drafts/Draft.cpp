#include "Drafts/Draft.h"

#include "Base/Network/Session.h"
#include "Mail/MailDomain.h"
#include "Mail/Message.h"
#include "SupportingFiles/HtmlTextHelpers.h"
#include "SupportingFiles/StringHelpers.h"
#include "User/Account.h"
#include "User/User.h"

#include <QChar>

namespace orvanta {

namespace {

constexpr qsizetype previewLength = 100;

// Tabs and Unicode's space separators, the no-break space among them.
bool isLeadingBlank(char32_t codePoint)
{
    return codePoint == U'\t' || QChar::category(codePoint) == QChar::Separator_Space;
}

QString previewOf(const QString &html)
{
    const QString text = stripNewLineCharacters(stringByDecodingHTMLEntities(stripHTML(html)));
    // Cut first, then trim: a preview may be shorter than the limit.
    return trimLeft(leftGraphemes(text, previewLength), isLeadingBlank);
}

} // namespace

Draft::Draft()
{
    if (const std::shared_ptr<User> user = Session::instance().currentUser()) {
        const QList<std::shared_ptr<Account>> accounts = user->accounts();
        if (!accounts.isEmpty() && accounts.first())
            from = accounts.first()->email();
    }
}

std::shared_ptr<Account> Draft::account()
{
    const std::shared_ptr<User> user = Session::instance().currentUser();
    if (!user)
        return nullptr;
    if (accountId) {
        if (std::shared_ptr<Account> account = user->accountForId(*accountId))
            return account;
    }
    std::shared_ptr<Account> fallback = user->defaultFromAccount();
    if (fallback)
        accountId = fallback->id();
    return fallback;
}

// A member of Message, defined here because the drafts sit above the messages.
Message::Message(Draft &draft)
    : Message()
{
    id = sentDraftMessageId(draft.id);
    from = draft.from;
    to = draft.to;
    cc = draft.cc;
    bcc = draft.bcc;
    subject = stripNewLineCharacters(draft.subject);
    body = draft.body;
    smtpId = id;
    threadId = draft.threadId.value_or(QString());
    history = draft.history;
    attachments = draft.attachments;
    isTracked = draft.track;
    threadApiId = draft.threadApiId;
    read = true;
    if (const std::shared_ptr<Account> account = draft.account())
        accountId = account->id();
    preview = previewOf(draft.body);
    sent = true;
    cancelBy = draft.cancelBy;
}

} // namespace orvanta
