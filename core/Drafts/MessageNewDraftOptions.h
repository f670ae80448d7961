#pragma once

#include <QString>

namespace orvanta {

// How a new draft starts. The reply and forward kinds come with the composer,
// which makes them from the message they answer.
class MessageNewDraftOptions {
public:
    enum class Kind { mailTo, newThread };

    // A draft from the complete text of a "mailto:" link.
    static MessageNewDraftOptions mailTo(const QString &link) { return MessageNewDraftOptions(Kind::mailTo, link); }
    static MessageNewDraftOptions newThread() { return MessageNewDraftOptions(Kind::newThread, QString()); }

    Kind kind() const { return m_kind; }
    // The link text of mailTo; empty otherwise.
    const QString &link() const { return m_link; }

private:
    MessageNewDraftOptions(Kind kind, QString link)
        : m_kind(kind)
        , m_link(std::move(link))
    {
    }

    Kind m_kind;
    QString m_link;
};

} // namespace orvanta
