/*
 * Builds the HTML and CSS text the body editors put into their pages, and checks what comes back
 * from pages and drops. The functions stand alone and share no state beyond a MIME database and a
 * pattern, each built on first use. Only linkPreviewRequests() leans on another of them,
 * isBodyObjectId(), to decide which entries of the page's JSON become preview records.
 */
#include "controls/BodyFragments.h"

#include "Templates/HTMLTemplate.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QMimeData>
#include <QMimeDatabase>
#include <QMimeType>
#include <QRegularExpression>

#include <algorithm>

namespace orvanta {

QStringList bodyStyleRules()
{
    // Ends with the closing brace, so a rule that appends it must leave its own block open.
    const QString fade = QStringLiteral(
        "transition: opacity .25s ease-in-out; -moz-transition: opacity .25s ease-in-out; -webkit-transition: "
        "opacity .25s ease-in-out;}");
    return {
        QStringLiteral(".unselectable:hover { color: black;}"),
        QStringLiteral(":focus {outline: none !important;}"),
        QStringLiteral(".unselectable { text-decoration: none; color: grey; }"),
        QStringLiteral(".ov-calendar-invite p { margin: 0px;}"),
        QStringLiteral(".ov-preview-div p { margin: 0px;}"),
        QStringLiteral(".ov-calendar-availability:hover .ov-lp-close-buttons { opacity: 1; ") + fade,
        QStringLiteral(".ov-preview-div:hover .ov-lp-close-buttons { opacity: 1; ") + fade,
        QStringLiteral(".ov-calendar-invite:hover .ov-lp-close-buttons { opacity: 1; ") + fade,
        // The bars stay invisible until the pointer is over their block.
        QStringLiteral(".ov-lp-close-buttons { opacity: 0; ") + fade,
        QStringLiteral(".btn:hover {opacity: 1; }"),
        QStringLiteral(".btn { opacity: 0.6;}"),
    };
}

QString bodyPlainLink(const QString &url)
{
    // Double quotes are escaped too, so an address cannot end the href value early; an & becomes
    // &amp; in both places and reads back as one &.
    const QString escaped = url.toHtmlEscaped();
    return QStringLiteral("<a href=\"") + escaped + QStringLiteral("\">") + escaped + QStringLiteral("</a>");
}

bool isImageFileName(const QString &name)
{
    static const QMimeDatabase types;
    // MatchExtension looks at the name alone, so the file need not exist; an unknown extension
    // yields the default binary type, which is no image.
    const QMimeType type = types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
    const auto isImage = [](const QString &mime) { return mime.startsWith(QLatin1String("image/")); };
    if (isImage(type.name()))
        return true;
    // Some image formats are registered under a name outside image/ and only inherit from an image
    // type.
    const QStringList ancestors = type.allAncestors();
    return std::any_of(ancestors.begin(), ancestors.end(), isImage);
}

bool isBodyObjectId(const QString &id)
{
    static const QRegularExpression objectId(QStringLiteral("^[0-9a-f]{24}$"));
    return objectId.match(id).hasMatch();
}

QList<QUrl> droppedLocalFiles(const QMimeData *data)
{
    QList<QUrl> files;
    if (!data)
        return files;
    // The folder test reads the disk; a local path that does not exist is no folder and stays in
    // the list.
    for (const QUrl &url : data->urls()) {
        if (url.isLocalFile() && !QFileInfo(url.toLocalFile()).isDir())
            files.append(url);
    }
    return files;
}

QList<LinkPreviewRequest> linkPreviewRequests(const QJsonObject &pageState)
{
    QList<LinkPreviewRequest> found;
    const QJsonValue requests = pageState.value(QLatin1String("linkPreviews"));
    if (!requests.isArray())
        return found;
    for (const QJsonValue &request : requests.toArray()) {
        // An entry that is no object, or a value that is no string, reads as empty text and is
        // dropped below.
        const QString url = request.toObject().value(QLatin1String("url")).toString();
        const QString id = request.toObject().value(QLatin1String("id")).toString();
        // The page's block id, or nothing: no other element gets filled.
        if (url.isEmpty() || !isBodyObjectId(id))
            continue;
        const std::shared_ptr<HTMLTemplate> preview = HTMLTemplate::make(url);
        preview->id = id;
        found.append({ preview, url });
    }
    return found;
}

} // namespace orvanta
