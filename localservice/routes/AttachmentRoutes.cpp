// Answers POST v1/drafts/<id>/attachments, POST v1/templates/<id>/attachments and DELETE
// <drafts or templates>/<id>/attachments/<attachment id>.
#include "localservice/routes/RecordRoutes.h"

#include <QJsonArray>
#include <QMimeDatabase>

namespace orvanta::localservice::routes {

namespace {

// addAttachment recognises this kind by its address, so the routes must pass this very object; a
// copy with the same contents would not be taken for a draft.
const RecordKind attachedDraftKind { &UserRecords::drafts, "draft", "DraftUpdated", nullptr };
const RecordKind attachedTemplateKind { &UserRecords::templates, "template", "TemplateUpdated", nullptr, nullptr,
    true };

// The host, servicePrefix and "uploads/" are joined without separators, so the prefix has to bring
// its own slash at both ends.
QString uploadUrl(const Call &call, const QString &cloudFile)
{
    return QStringLiteral("http://%1%2uploads/%3").arg(QString::fromLatin1(call.host), servicePrefix, cloudFile);
}

// The record of a file the caller has put to one of its uploads: the id the
// caller chose (else a new one), its name, size and a type by the name.
std::optional<QJsonObject> fromUpload(Context &context, const Call &call, const QJsonObject &body)
{
    // An empty or unknown upload name gives nullopt, which addAttachment turns into a 400. The
    // upload stays in the map after use, so the same file can back more than one attachment.
    const QString cloudFile = body.value(QLatin1String("cloudFile")).toString();
    const auto upload = context.state.uploads.find(cloudFile);
    if (cloudFile.isEmpty() || upload == context.state.uploads.end())
        return std::nullopt;
    QString id = body.value(QLatin1String("id")).toString();
    if (id.isEmpty())
        id = LocalServiceState::newId();
    const QString name = body.value(QLatin1String("filename")).toString();
    // Starts from the whole body, so fields not named here, such as "cloudFile", are kept. The
    // inserts below then replace what the client sent for the fields the service decides.
    QJsonObject record = body;
    record.insert(QStringLiteral("id"), id);
    record.insert(QStringLiteral("filename"), name);
    // Size of the stored bytes, whatever length the body claims.
    record.insert(QStringLiteral("length"), qint64(upload->second.size()));
    // Judged by the file name's extension alone, without looking at the bytes: "report.pdf" gives
    // application/pdf, and a name with an unknown extension gives the general
    // application/octet-stream.
    record.insert(QStringLiteral("type"), QMimeDatabase().mimeTypeForFile(name, QMimeDatabase::MatchExtension).name());
    record.insert(QStringLiteral("cloudUrl"), uploadUrl(call, cloudFile));
    record.insert(QStringLiteral("created"), nowText());
    record.insert(QStringLiteral("updated"), nowText());
    return record;
}

// A copy of a template's stored attachment, its file copied too.
std::optional<QJsonObject> fromTemplate(Context &context, const Call &call, const QJsonObject &body)
{
    // Only the caller's own templates are searched. "template" names the template and "id" the
    // attachment within it; the copy keeps that attachment id.
    const auto found = context.user->templates.find(body.value(QLatin1String("template")).toString());
    if (found == context.user->templates.end())
        return std::nullopt;
    const QString id = body.value(QLatin1String("id")).toString();
    for (const QJsonValue &value : found->second.value(QLatin1String("attachments")).toArray()) {
        QJsonObject record = value.toObject();
        if (record.value(QLatin1String("id")).toString() != id)
            continue;
        const auto upload = context.state.uploads.find(record.value(QLatin1String("cloudFile")).toString());
        // The bytes get an upload name of their own, so the draft's file does not depend on the
        // template's. If the upload is not found, the record is still copied and keeps the
        // template's "cloudFile" and "cloudUrl".
        if (upload != context.state.uploads.end()) {
            const QString copy = LocalServiceState::newId();
            // Taken out before the insertion below, so nothing is read through the iterator while
            // the map changes. QByteArray shares its data, so this does not duplicate the
            // contents.
            const QByteArray bytes = upload->second;
            context.state.uploads[copy] = bytes;
            record.insert(QStringLiteral("cloudFile"), copy);
            record.insert(QStringLiteral("cloudUrl"), uploadUrl(call, copy));
        }
        // The mark of the owning template, set by addAttachment. The copy belongs to a draft and
        // gets "draftId" there instead.
        record.remove(QStringLiteral("template"));
        // Whether the file is shown inline is chosen anew for the draft; without the field in the
        // body it is false.
        record.insert(QStringLiteral("inline"), body.value(QLatin1String("inline")).toBool());
        record.insert(QStringLiteral("created"), nowText());
        record.insert(QStringLiteral("updated"), nowText());
        return record;
    }
    return std::nullopt;
}

// The body and the owning record are checked before the source is read, so a request for an
// unknown draft does not leave a copied upload behind.
Outcome addAttachment(Context &context, const Call &call, const RecordKind &kind, const QString &id)
{
    if (!call.json.isObject())
        return failure(400, badBody);
    auto &records = context.user->*kind.records;
    const auto found = records.find(id);
    if (found == records.end())
        return failure(404, QStringLiteral("no such %1").arg(QLatin1String(kind.historyObject)));
    const QJsonObject body = call.json.toObject();
    // Only a draft can take its file from a template. In a body posted to a template, "template"
    // has no such meaning and the file must come from an upload.
    const bool copy = &kind == &attachedDraftKind && body.value(QLatin1String("template")).isString();
    std::optional<QJsonObject> record = copy ? fromTemplate(context, call, body) : fromUpload(context, call, body);
    if (!record)
        return failure(400,
            copy ? QStringLiteral("no such template attachment") : QStringLiteral("\"cloudFile\" names no upload"));
    // Written after the source has built the record, so the owner is the id from the path even
    // when the body carries this field.
    record->insert(QLatin1String(kind.historyObject) == QLatin1String("draft") ? QStringLiteral("draftId")
                                                                               : QStringLiteral("template"),
        id);
    // toArray returns a separate array, so the longer list has to be written back into the record.
    // A record without attachments starts from an empty list.
    QJsonArray attachments = found->second.value(QLatin1String("attachments")).toArray();
    attachments.append(*record);
    found->second.insert(QStringLiteral("attachments"), attachments);
    found->second.insert(QStringLiteral("updated"), nowText());
    // Reported last, once the list and "updated" are in place, since it is given the stored
    // record; false says the record existed before.
    recordChanged(context, kind, id, &found->second, false);
    return answer(*record);
}

// Every attachment of that id leaves the record; 404 when it has none.
Outcome removeAttachment(Context &context, const RecordKind &kind, const QString &id, const QString &attachmentId)
{
    auto &records = context.user->*kind.records;
    const auto found = records.find(id);
    if (found == records.end())
        return failure(404, QStringLiteral("no such %1").arg(QLatin1String(kind.historyObject)));
    QJsonArray kept;
    const QJsonArray attachments = found->second.value(QLatin1String("attachments")).toArray();
    for (const QJsonValue &attachment : attachments) {
        // An id that is not text never equals the one from the path, so such an entry stays.
        if (attachment.toObject().value(QLatin1String("id")) != attachmentId)
            kept.append(attachment);
    }
    // Equal sizes mean that nothing matched. Returning here leaves "updated" alone and reports no
    // change.
    if (kept.size() == attachments.size())
        return failure(404, QStringLiteral("no such attachment"));
    found->second.insert(QStringLiteral("attachments"), kept);
    found->second.insert(QStringLiteral("updated"), nowText());
    recordChanged(context, kind, id, &found->second, false);
    return answer(QJsonObject());
}

} // namespace

void registerAttachmentRoutes(RouteTable &table)
{
    using P = const QStringList &;
    // p holds the path's ":" parts from left to right: p[0] is the draft or template, p[1] the
    // attachment.
    table.add("POST", "v1/drafts/:/attachments",
        [](Context &c, const Call &call, P p) { return addAttachment(c, call, attachedDraftKind, p[0]); });
    table.add("DELETE", "v1/drafts/:/attachments/:", [](Context &c, const Call &, P p) {
        return removeAttachment(c, attachedDraftKind, p[0], p[1]);
    });
    table.add("POST", "v1/templates/:/attachments",
        [](Context &c, const Call &call, P p) { return addAttachment(c, call, attachedTemplateKind, p[0]); });
    table.add("DELETE", "v1/templates/:/attachments/:", [](Context &c, const Call &, P p) {
        return removeAttachment(c, attachedTemplateKind, p[0], p[1]);
    });
}

} // namespace orvanta::localservice::routes
