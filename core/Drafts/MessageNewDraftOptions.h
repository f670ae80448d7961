#pragma once

#include "Mail/Records/Message.h"

#include <QString>

#include <memory>

namespace orvanta {

// How a new draft starts, with what it answers: a reply, a reply to all or a
// forward of a message, a draft from the text of a "mailto:" link, or a new
// message. A value; the message is shared read-only between copies.
class MessageNewDraftOptions {
public:
    enum class Kind { reply, replyAll, forward, mailTo, newThread };

    static MessageNewDraftOptions reply(Message message)
    {
        return MessageNewDraftOptions(Kind::reply, std::move(message));
    }
    static MessageNewDraftOptions replyAll(Message message)
    {
        return MessageNewDraftOptions(Kind::replyAll, std::move(message));
    }
    static MessageNewDraftOptions forward(Message message)
    {
        return MessageNewDraftOptions(Kind::forward, std::move(message));
    }
    // A draft from the complete text of a "mailto:" link.
    static MessageNewDraftOptions mailTo(const QString &link) { return MessageNewDraftOptions(Kind::mailTo, link); }
    static MessageNewDraftOptions newThread() { return MessageNewDraftOptions(Kind::newThread, QString()); }

    Kind kind() const { return m_kind; }
    // The message answered or forwarded; null for mailTo and newThread.
    const Message *message() const { return m_message.get(); }
    // The link text of mailTo; empty otherwise.
    const QString &link() const { return m_link; }

private:
    MessageNewDraftOptions(Kind kind, QString link)
        : m_kind(kind)
        , m_link(std::move(link))
    {
    }
    MessageNewDraftOptions(Kind kind, Message message)
        : m_kind(kind)
        , m_message(std::make_shared<const Message>(std::move(message)))
    {
    }

    Kind m_kind;
    std::shared_ptr<const Message> m_message;
    QString m_link;
};

} // namespace orvanta
