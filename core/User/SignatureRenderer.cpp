/*
 * Rewrites the pictures in signature HTML for the service or for this device. Both entry points
 * parse the text, let one SourceWriter set the "src" of each selected element in place, and then
 * read the body's inner HTML back from the changed document. The writer lives for one call and
 * keeps the account's folder between pictures.
 */
#include "User/SignatureRenderer.h"

#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/PlainIdentifier.h"
#include "SupportingFiles/SystemLog.h"
#include "User/SignatureFolders.h"

namespace orvanta {

namespace {

const QString imageIdAttribute = QStringLiteral("data-ov-signature-image-id");
const QString accountIdAttribute = QStringLiteral("data-ov-account-id");
const QString draftIdAttribute = QStringLiteral("data-ov-draft-id");
const QString sourceAttribute = QStringLiteral("src");
// Must name the same attribute as imageIdAttribute: this finds the pictures, the other reads their
// id.
const QString pictureSelector = QStringLiteral("[data-ov-signature-image-id]");

// Sets the "src" of one picture; the account's folder is asked for once, and
// only when a picture needs it.
class SourceWriter {
public:
    SourceWriter(const QString &accountId, RenderType renderType)
        : m_accountId(accountId)
        , m_renderType(renderType)
    {
    }

    void write(HtmlNode &picture)
    {
        if (!picture.hasAttribute(imageIdAttribute))
            return;
        const QString imageId = picture.attribute(imageIdAttribute);
        // The service form takes the id as it stands, without the identifier check, because no
        // path is built from it.
        if (m_renderType == RenderType::api) {
            picture.setAttribute(sourceAttribute, imageId);
            return;
        }
        if (const std::optional<QString> path = devicePath(imageId))
            picture.setAttribute(sourceAttribute, *path);
        else
            picture.removeAttribute(sourceAttribute);
    }

private:
    std::optional<QString> devicePath(const QString &imageId)
    {
        // Asked once per writer: with three pictures and a refused account id, the refusal is
        // logged once and all three lose their "src".
        if (!m_folder)
            m_folder = signaturesDirectory(m_accountId);
        if (!*m_folder)
            return std::nullopt;
        if (!isPlainIdentifier(imageId)) {
            qCWarning(systemLog) << "Signature: refused the image id" << imageId << "as a file name";
            return std::nullopt;
        }
        return **m_folder + imageId;
    }

    const QString m_accountId;
    const RenderType m_renderType;
    // The outer optional tells whether the folder was asked for, the inner one whether there is
    // one. Empty outside means not asked yet; filled outside but empty inside means refused, and
    // is not asked again.
    std::optional<std::optional<QString>> m_folder;
};

} // namespace

std::optional<QString> SignatureRenderer::render(
    const QString &signature, const QString &accountId, RenderType renderType)
{
    const std::optional<HtmlDocument> document = HtmlDocument::parse(signature);
    // A parse that stopped early lost what followed: writing it out would cut
    // the signature short.
    if (!document || document->stoppedEarly())
        return std::nullopt;
    SourceWriter writer(accountId, renderType);
    // The nodes are handles into the document, so changing a copy of one changes what innerHtml()
    // writes out below.
    for (HtmlNode picture : document->select(pictureSelector))
        writer.write(picture);
    const HtmlNode body = document->body();
    if (body.isNull())
        return signature;
    const QString inner = body.innerHtml();
    // Only a null string counts as failure. An empty one that is not null is a valid result and is
    // returned.
    if (inner.isNull())
        return signature;
    return inner;
}

std::optional<QString> SignatureRenderer::renderForDraft(
    const QString &signature, const QString &accountId, const QString &draftId, RenderType renderType)
{
    const std::optional<HtmlDocument> document = HtmlDocument::parse(signature);
    if (!document)
        return signature;
    SourceWriter writer(accountId, renderType);
    for (HtmlNode picture : document->select(pictureSelector)) {
        writer.write(picture);
        // The stamps are set whatever write() did, so a picture that lost its "src" still carries
        // its account and draft ids.
        picture.setAttribute(accountIdAttribute, accountId);
        picture.setAttribute(draftIdAttribute, draftId);
    }
    const HtmlNode body = document->body();
    if (body.isNull())
        return std::nullopt;
    const QString inner = body.innerHtml();
    if (inner.isNull())
        return std::nullopt;
    return inner;
}

} // namespace orvanta
