#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <memory>

class QJsonObject;
class QMimeData;

namespace orvanta {

class HTMLTemplate;

// What the body editors (the composer, the template editor) write into and
// read from their pages alike.

// The editors' style sheet, rule by rule in the order the page takes them:
// no focus ring, the close bars of previews, cards and calendar blocks
// hidden until the pointer is over their block, no paragraph margins inside
// previews and invitations, link-only buttons dimmed until hovered.
QStringList bodyStyleRules();

// The plain link of an address as a page holds it, escaped as text and as
// attribute value: markup in a typed or pasted address stays text.
QString bodyPlainLink(const QString &url);

// Whether a file of this name is an image, by its extension alone.
bool isImageFileName(const QString &name);

// Whether the text is an object id (24 lower-case hexadecimal digits): the
// only ids of blocks the editors fill.
bool isBodyObjectId(const QString &id);

// The local files a drop carries, in its order, folders left out.
QList<QUrl> droppedLocalFiles(const QMimeData *data);

// A link preview a Return in the page asked for: a fresh preview record that
// holds the block id to fill, and the address to fetch.
struct LinkPreviewRequest {
    std::shared_ptr<HTMLTemplate> preview;
    QString url;
};

// The link previews a page's state reports, in its order: a request without
// an address or for any element but a block of ours is dropped.
QList<LinkPreviewRequest> linkPreviewRequests(const QJsonObject &pageState);

} // namespace orvanta
