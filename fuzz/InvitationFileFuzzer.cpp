// Reads arbitrary bytes as a received invitation's calendar file: past the
// size limit or not UTF-8 there is no file; otherwise the UID, when there is
// one, is one line's value within its limit, and the method and organizer
// tests answer.
#include "Calendar/InvitationFile.h"

#include <QByteArray>
#include <QString>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orvanta;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<InvitationFile> file = InvitationFile::fromBytes(bytes);
    if (!file)
        return 0;
    if (size > size_t(InvitationFile::maxBytes))
        __builtin_trap();
    const qsizetype textSize = QString::fromUtf8(bytes).size();
    qsizetype total = 0;
    for (const QString &line : file->lines()) {
        if (line.contains(u'\n'))
            __builtin_trap();
        total += line.size();
    }
    if (total > textSize)
        __builtin_trap();
    if (const std::optional<QString> uid = file->uid()) {
        if (uid->isEmpty() || uid->size() > InvitationFile::maxUidLength || uid->contains(u'\n'))
            __builtin_trap();
        bool fromALine = false;
        for (const QString &line : file->lines())
            fromALine = fromALine || line.endsWith(*uid);
        if (!fromALine)
            __builtin_trap();
    }
    (void)file->isReply();
    (void)file->organizerIs(QStringLiteral("me@example.test"));
    return 0;
}
