#pragma once

#include "Base/Store/ManagedObject.h"
#include "Base/Store/ManagedObjectContext.h"
#include "Base/Store/Query.h"
#include "Mail/Records/Attachment.h"
#include "Templates/TemplateType.h"

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace orvanta {

class HtmlDocument;

// A reusable message of the user's, personal (no teamId) or shared with a
// team, with the HTML conventions of its body:
//
// | element                  | recognised by                           | holds                                |
// |--------------------------|-----------------------------------------|--------------------------------------|
// | placeholder              | class "data-ov-var" (a span)            | the name; contenteditable "false",   |
// |                          |                                         | the yellow style, in editors the     |
// |                          |                                         | onclick "selectOvVar(this);"         |
// | element of an attachment | attribute "data-ov-attachment-id"       | the cloud URL in "src" or "href"     |
// | attachment card          | id "data-ov-attachment-id-" + its id    | the card of a cloud attachment       |
// | inline image             | id "ov-inline-id-" + its id             | an inline image of the template      |
//
// A value: the operations that change it take it by reference.
struct MessageTemplate {
    // Saving creates the template on the service even when it has an id.
    bool isNew = false;
    TemplateType type = TemplateType::Message;
    // The service's id; empty until the first save.
    QString id;
    QString name;
    QString keyword;
    std::optional<QString> subject;
    QString body;
    // The last change on the service.
    QDateTime updatedDate;
    // When this value was made; never read from the service or the store.
    QDateTime createdDate;
    std::optional<QString> userId;
    // The sharing team; absent for a personal template.
    std::optional<QString> teamId;
    QList<Attachment> attachments;

    // An empty template of the current time.
    MessageTemplate();
    // An unsaved template: no id, both dates now, no user, no attachments.
    MessageTemplate(QString name, QString keyword, QString body, std::optional<QString> subject = std::nullopt,
        std::optional<QString> teamId = std::nullopt);
    // The service's form; never fails. A missing or mistyped "subject" gives
    // the empty subject (present); "updated" that does not read keeps now;
    // each attachment's template is the template's id.
    explicit MessageTemplate(const QJsonObject &json);
    // Never fails; isNew is not kept, createdDate is the time of reading.
    explicit MessageTemplate(const ManagedObject &object);

    // "name", "body" and "type" always; "id" when not empty; "subject",
    // "user" and "team" when present; "attachments" when there are any.
    // Never a date or the keyword.
    QJsonObject json() const;

    static QString entityName() { return QStringLiteral("MessageTemplate"); }
    Query singleQuery() const;
    ManagedObject &managedObject(ManagedObjectContext &context) const;

    // Every "{{name}}" (letters, digits, underscores) becomes a placeholder
    // span with its click handler.
    static QString replaceWithPlaceholders(const QString &text);
    // The script the editors run: defines selectOvVar(el), which turns a
    // clicked placeholder back into selected plain text.
    static QString placeholderJs();

    // Both take a document parsed from this template's body and change it in
    // place; body becomes the document's body content only when something
    // changed, else it keeps its exact text.
    // Placeholders get contenteditable "false" and, when they have none, the
    // style and (useJavascript) the click handler; without useJavascript the
    // click handlers go from the document, which alone changes nothing.
    void updateTemplatePlaceholders(HtmlDocument &document, bool useJavascript);
    // Elements of an attachment of this template point at its cloud copy.
    void updateTemplateAttachments(HtmlDocument &document);

    bool operator==(const MessageTemplate &) const = default;
};

} // namespace orvanta
