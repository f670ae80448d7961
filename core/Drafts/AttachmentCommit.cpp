/*
 * Builds the attachment queue's work items and converts them to and from their stored rows. The
 * other constructors first run the default one, which gives an id, a creation time and the default
 * states, and then overwrite what their source knows. managedObject() and the constructor from a
 * ManagedObject are the two halves of the round trip, and both must use the attribute names
 * registered here. templateAttachment() turns a template commit into the record that is sent to
 * the service.
 */
#include "Drafts/AttachmentCommit.h"

#include "Base/Dispatch/TimeSource.h"
#include "Base/Network/Session.h"
#include "Base/Store/EntityRegistry.h"
#include "Drafts/Draft.h"
#include "SupportingFiles/MongoObjectId.h"
#include "User/Account.h"
#include "User/User.h"

#include <mutex>

namespace orvanta {

namespace {

// An attribute added here also has to be written in managedObject() and read in the constructor
// from a row. localUrl has no attribute, so a commit read back has it empty.
const EntityRegistration attachmentCommitEntity(EntityDescription(QStringLiteral("AttachmentCommit"),
    {
        { QStringLiteral("id"), AttributeType::String },
        { QStringLiteral("createdDate"), AttributeType::Date },
        { QStringLiteral("accountId"), AttributeType::String },
        { QStringLiteral("messageId"), AttributeType::String },
        { QStringLiteral("attachmentId"), AttributeType::String },
        { QStringLiteral("draftId"), AttributeType::String },
        { QStringLiteral("status"), AttributeType::String },
        { QStringLiteral("accountType"), AttributeType::String },
        { QStringLiteral("inline"), AttributeType::Boolean },
        { QStringLiteral("template"), AttributeType::String },
        { QStringLiteral("filename"), AttributeType::String },
    },
    {
        { { QStringLiteral("id") } },
        // a draft's ready or open commits
        { { QStringLiteral("draftId"), QStringLiteral("status") } },
        { { QStringLiteral("createdDate") } },
    }));

std::optional<QString> storedText(const ManagedObject &object, const char *key)
{
    // The type is checked first because QVariant would turn a number into text; a missing value or
    // one of another kind gives nothing.
    const QVariant value = object.value(QLatin1String(key));
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    return std::nullopt;
}

} // namespace

namespace {

// The queue takes commits by creation time, so files attached in one
// millisecond get the next milliseconds and keep the order they were attached
// in. A clock set back (by more than a moment) starts over from it.
QDateTime nextCreatedDate()
{
    // The last time given out is shared by the whole process, so the lock covers both the
    // comparison and the update.
    static std::mutex mutex;
    static QDateTime last;
    const QDateTime now = TimeSource::instance().currentDateTime();
    const std::lock_guard lock(mutex);
    // Three commits made at millisecond 500 get 500, 501 and 502. If the clock then reads 400, the
    // gap of 102 is under 1000 and the next gets 503; a clock five seconds behind is taken as it
    // stands.
    const bool sameMoment = last.isValid() && now <= last && now.msecsTo(last) < 1000;
    last = sameMoment ? last.addMSecs(1) : now;
    return last;
}

} // namespace

AttachmentCommit::AttachmentCommit()
    : id(MongoObjectId())
    , createdDate(nextCreatedDate())
{
}

AttachmentCommit::AttachmentCommit(Draft draft, const QString &localUrl)
    : AttachmentCommit()
{
    // filename, messageId and attachmentId stay unset here; the queue is given the file's name
    // along with its bytes.
    draftId = draft.id;
    this->localUrl = localUrl;
    const std::shared_ptr<Account> account = draft.account();
    accountId = draft.accountId;
    accountType = account ? account->type() : AccountType::unknown;
}

AttachmentCommit::AttachmentCommit(const Attachment &attachment, const QString &draftId)
    : AttachmentCommit()
{
    this->draftId = draftId;
    attachmentId = attachment.id;
    filename = attachment.name;
    // The commit takes over the attachment's id, which templateAttachment() later sends to the
    // service and singleQuery() uses to find the row.
    if (attachment.template_) {
        id = attachment.id;
        template_ = attachment.template_;
        inline_ = attachment.inline_;
    }
    // A forward needs this together with attachmentId: the queue fails a non-template commit that
    // lacks either of them.
    messageId = attachment.messageId;
    if (attachment.accountId) {
        const std::shared_ptr<User> user = Session::instance().currentUser();
        // The id and the type are set together, so an account the user does not have leaves
        // accountId absent and the type at its default.
        if (const std::shared_ptr<Account> account = user ? user->accountForId(*attachment.accountId) : nullptr) {
            accountId = attachment.accountId;
            accountType = account->type();
        }
    }
}

AttachmentCommit::AttachmentCommit(const ManagedObject &object)
    : AttachmentCommit()
{
    // The fallbacks are the values the default constructor has just made, so a row without an id
    // still gives a commit with a usable one.
    id = storedText(object, "id").value_or(id);
    draftId = storedText(object, "draftId").value_or(draftId);
    const QVariant created = object.value(QLatin1String("createdDate"));
    if (created.typeId() == QMetaType::QDateTime && created.toDateTime().isValid())
        createdDate = created.toDateTime();
    accountId = storedText(object, "accountId");
    messageId = storedText(object, "messageId");
    attachmentId = storedText(object, "attachmentId");
    // A row without this attribute and a row with an unknown text end alike, as google.
    if (const std::optional<QString> type = storedText(object, "accountType"))
        accountType = accountTypeFromRawValue(*type).value_or(AccountType::google);
    if (const std::optional<QString> text = storedText(object, "status"))
        status = commitStatusFromRawValue(*text).value_or(CommitStatus::Ready);
    const QVariant inlineValue = object.value(QLatin1String("inline"));
    inline_ = inlineValue.typeId() == QMetaType::Bool && inlineValue.toBool();
    template_ = storedText(object, "template");
    filename = storedText(object, "filename").value_or(filename);
}

Query AttachmentCommit::singleQuery() const
{
    return Query { .entity = entityName(), .parameters = QueryParameters { { QStringLiteral("id"), id } } };
}

ManagedObject &AttachmentCommit::managedObject(ManagedObjectContext &context) const
{
    // Inserts a new object on each call and does not look for an existing row; singleQuery() is
    // what identifies that.
    ManagedObject &object = context.insertNewObject(entityName());
    object.setValue(QLatin1String("id"), id);
    object.setValue(QLatin1String("createdDate"), createdDate);
    object.setValue(QLatin1String("accountId"), accountId);
    object.setValue(QLatin1String("messageId"), messageId);
    object.setValue(QLatin1String("attachmentId"), attachmentId);
    object.setValue(QLatin1String("draftId"), draftId);
    object.setValue(QLatin1String("status"), rawValue(status));
    object.setValue(QLatin1String("accountType"), rawValue(accountType));
    object.setValue(QLatin1String("inline"), inline_);
    object.setValue(QLatin1String("template"), template_);
    object.setValue(QLatin1String("filename"), filename);
    return object;
}

Attachment AttachmentCommit::templateAttachment() const
{
    // Leaves messageId and attachmentId out: the service is told the template and the id, which
    // for a template commit is the attachment's own.
    Attachment attachment;
    attachment.id = id;
    attachment.accountId = accountId;
    attachment.draftId = draftId;
    attachment.template_ = template_;
    attachment.inline_ = inline_;
    attachment.name = filename;
    return attachment;
}

} // namespace orvanta
