/*
 * Settles the folder names of a mailbox once, at construction, from announced names or from saved
 * JSON, filling gaps from one shared set of defaults.
 */
#include "IMAP/IMAPFolders.h"

#include "SupportingFiles/JsonValues.h"

namespace orvanta {

namespace {

const QString inboxName = QStringLiteral("INBOX");
const QString sentDefault = QStringLiteral("Sent Messages");
const QString archiveDefault = QStringLiteral("Archive");
const QString trashDefault = QStringLiteral("Deleted Messages");
const QString spamDefault = QStringLiteral("Spam");
const QString readLaterName = QStringLiteral("Read Later");

} // namespace

// The all-mail name becomes the archive folder. Defaults replace only absent names: no sent name
// gives "Sent Messages", but a present empty string stays empty.
IMAPFolders::IMAPFolders(const std::optional<QString> &sent, const std::optional<QString> &starred,
    const std::optional<QString> &allMail, const std::optional<QString> &trash, const std::optional<QString> &drafts,
    const std::optional<QString> &spam, const std::optional<QString> &important)
    : m_inbox(inboxName)
    , m_sent(sent.value_or(sentDefault))
    , m_archive(allMail.value_or(archiveDefault))
    , m_trash(trash.value_or(trashDefault))
    , m_spam(spam.value_or(spamDefault))
    , m_readLater(readLaterName)
{
    // Keeps the compiler quiet about the three parameters that are taken but not kept.
    Q_UNUSED(starred);
    Q_UNUSED(drafts);
    Q_UNUSED(important);
}

// Unlike the other constructor, this one accepts a different inbox name, and falls back to "INBOX"
// when there is none.
IMAPFolders::IMAPFolders(const QJsonObject &json)
    : m_inbox(jsonString(json, u"inbox").value_or(inboxName))
    , m_sent(jsonString(json, u"sent").value_or(sentDefault))
    , m_archive(jsonString(json, u"archive").value_or(archiveDefault))
    , m_trash(jsonString(json, u"trash").value_or(trashDefault))
    , m_spam(jsonString(json, u"spam").value_or(spamDefault))
    , m_readLater(readLaterName)
{
}

// The keys match those the JSON constructor reads; "readLater" is written for other readers, as
// that constructor sets its fixed name itself.
QJsonObject IMAPFolders::json() const
{
    return QJsonObject {
        { QStringLiteral("inbox"), m_inbox },
        { QStringLiteral("sent"), m_sent },
        { QStringLiteral("archive"), m_archive },
        { QStringLiteral("trash"), m_trash },
        { QStringLiteral("spam"), m_spam },
        { QStringLiteral("readLater"), m_readLater },
    };
}

} // namespace orvanta
