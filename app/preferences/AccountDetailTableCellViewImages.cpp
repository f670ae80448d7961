// The account detail row's signature pictures: pasted and dropped ones
// written, marked and uploaded; the records of those the signature no longer
// shows deleted; the signature between its device form and the page's.
#include "preferences/AccountDetailTableCellView.h"

#include "controls/Alert.h"
#include "controls/MessageWebView.h"
#include "preferences/EmbeddedHTMLEditor.h"

#include "Mail/Stores/MessageStore.h"
#include "SupportingFiles/DataHelpers.h"
#include "SupportingFiles/HtmlDocument.h"
#include "SupportingFiles/PlainIdentifier.h"
#include "User/Account.h"
#include "User/Session/UserStore.h"
#include "User/SignatureImage.h"

#include <QBuffer>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonObject>
#include <QMimeData>
#include <QMimeDatabase>
#include <QUrl>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace orvanta {

namespace {

const QString imageIdAttribute = QStringLiteral("data-ov-signature-image-id");
const QString sourceAttribute = QStringLiteral("src");

// A document of the whole text; none when the parser cannot read all of it,
// so nothing is pruned or written back from a part.
std::optional<HtmlDocument> wholeDocument(const QString &html)
{
    std::optional<HtmlDocument> document = HtmlDocument::parse(html);
    if (!document || document->stoppedEarly())
        return std::nullopt;
    return document;
}

// The marked pictures' "src": the file in folder (the device form), or its
// name alone (the page's form, folder none). An id that is no plain
// identifier names no file: its picture gets no "src".
void pointPictures(const HtmlDocument &document, const std::optional<QString> &folder)
{
    for (HtmlNode picture : document.select(QStringLiteral("[data-ov-signature-image-id]"))) {
        const QString id = picture.attribute(imageIdAttribute);
        if (isPlainIdentifier(id))
            picture.setAttribute(sourceAttribute, folder ? *folder + id : id);
        else
            picture.removeAttribute(sourceAttribute);
    }
}

// The body's inner HTML as the parser writes it; fallback without one.
QString bodyOr(const HtmlDocument &document, const QString &fallback)
{
    const HtmlNode body = document.body();
    if (body.isNull())
        return fallback;
    const QString inner = body.innerHtml();
    return inner.isNull() ? fallback : inner;
}

// The kinds of picture data a signature takes: PNG, JPEG, GIF and TIFF; the
// data decides, whatever the file's name says.
bool isSignaturePictureData(const QByteArray &bytes)
{
    const QString type = mimeType(bytes);
    return type == QLatin1String("image/png") || type == QLatin1String("image/jpeg")
        || type == QLatin1String("image/gif") || type == QLatin1String("image/tiff");
}

// Reads at most limit bytes of a regular file, never blocking on what opens
// like one (a FIFO swapped in after a check); none when it is anything else
// or cannot be read.
std::optional<QByteArray> readRegularFile(const QString &path, qsizetype limit)
{
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    struct stat status { };
    std::optional<QByteArray> read;
    if (::fstat(fd, &status) == 0 && S_ISREG(status.st_mode)) {
        QByteArray bytes(limit, Qt::Uninitialized);
        qsizetype filled = 0;
        bool failed = false;
        while (filled < limit) {
            const ssize_t got = ::read(fd, bytes.data() + filled, size_t(limit - filled));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0) {
                failed = true;
                break;
            }
            if (got == 0)
                break;
            filled += got;
        }
        if (!failed) {
            bytes.truncate(filled);
            read = bytes;
        }
    }
    ::close(fd);
    return read;
}

} // namespace

QString AccountDetailTableCellView::signatureToShow(const QString &deviceHtml)
{
    std::optional<HtmlDocument> document = wholeDocument(deviceHtml);
    if (!document)
        return deviceHtml;
    pruneSignatureImages(m_account, *document);
    pointPictures(*document, std::nullopt);
    return bodyOr(*document, deviceHtml);
}

QString AccountDetailTableCellView::signatureToSave(const QString &pageHtml)
{
    // Unreadable whole, the page's text goes as it is: its pictures' "src"
    // are already their ids.
    std::optional<HtmlDocument> document = wholeDocument(pageHtml);
    if (!document)
        return pageHtml;
    const std::optional<QString> folder = m_messages.signaturesDirectory(m_account->id());
    if (folder)
        pointPictures(*document, folder);
    pruneSignatureImages(m_account, *document);
    return bodyOr(*document, pageHtml);
}

void AccountDetailTableCellView::pruneSignatureImages(
    const std::shared_ptr<Account> &account, const HtmlDocument &document)
{
    if (!account)
        return;
    // Only a plain identifier goes into a selector; another id's record is
    // kept.
    QList<QString> ids;
    QList<QString> selectors;
    for (const SignatureImage &image : account->signatureImages()) {
        if (!isPlainIdentifier(image.id))
            continue;
        ids.append(image.id);
        selectors.append(QStringLiteral("[data-ov-signature-image-id='") + image.id + QStringLiteral("']"));
    }
    if (selectors.isEmpty())
        return;
    const QList<QList<HtmlNode>> found = document.selectEach(selectors);
    for (qsizetype i = 0; i < ids.size(); ++i) {
        if (!found.value(i).isEmpty())
            continue;
        m_users.deleteSignatureImage(*account, ids.at(i))
            .subscribe([](const std::optional<QJsonValue> &) {}, [](const Error &) {})
            .addTo(m_forever);
    }
}

void AccountDetailTableCellView::insertImage(const QByteArray &data)
{
    if (!m_account)
        return;
    m_inlineImageUploading = true;
    if (data.size() > maximumImageBytes) {
        Alert::show(QStringLiteral("Invalid image size"),
            QStringLiteral("Please choose an image that is less than 250kb to insert into your signature"),
            QStringLiteral("Ok"));
        return;
    }
    auto image = std::make_shared<SignatureImage>(m_account->id());
    // None for an account id that names no folder of its own (logged there).
    const std::optional<QString> path = image->expectedFilePath();
    if (!path)
        return;
    const std::optional<QUrl> written = m_messages.saveAttachment(data, QUrl::fromLocalFile(*path), image->id);
    if (!written)
        return;
    // The marker names the record's own file, in the page by its name.
    if (MessageWebView *view = webView()) {
        view->sendCommand(QStringLiteral("insertSignatureImage"),
            QJsonObject { { QStringLiteral("id"), image->id }, { QStringLiteral("src"), image->id } });
    }
    m_users.uploadSignatureImage(m_account, *written, image);
}

bool AccountDetailTableCellView::pasteImage()
{
    const QMimeData *data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasImage())
        return false;
    const QImage image = qvariant_cast<QImage>(data->imageData());
    if (image.isNull())
        return false;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return false;
    insertImage(png);
    return true;
}

bool AccountDetailTableCellView::handleDrop(QDropEvent *event)
{
    // A read-only editor takes nothing, and neither does its page.
    const QMimeData *data = event ? event->mimeData() : nullptr;
    if (!data || !data->hasUrls() || !m_editor->isEditable())
        return true;
    for (const QUrl &url : data->urls()) {
        if (const std::optional<QByteArray> bytes = droppedImage(url))
            insertImage(*bytes);
    }
    return true;
}

std::optional<QByteArray> AccountDetailTableCellView::droppedImage(const QUrl &url)
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = url.toLocalFile();
    const QMimeType named = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension);
    if (!named.name().startsWith(QLatin1String("image/")))
        return std::nullopt;
    // One byte past the limit is enough to refuse the rest unread.
    const std::optional<QByteArray> bytes = readRegularFile(path, maximumImageBytes + 1);
    if (!bytes || !isSignaturePictureData(*bytes))
        return std::nullopt;
    return bytes;
}

} // namespace orvanta
