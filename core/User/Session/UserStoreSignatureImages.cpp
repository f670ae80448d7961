// Pictures of the mailboxes' signatures: upload and registration with the
// service, removal, and downloads into the signatures folder.
#include "User/Session/UserStore.h"

#include "Base/Network/API.h"
#include "SupportingFiles/DataHelpers.h"
#include "User/Account.h"
#include "User/SignatureFolders.h"
#include "User/User.h"

#include <QFile>

namespace orvanta {

namespace {

QString signatureImagesPath(const QString &accountId)
{
    return QStringLiteral("v2/me/accounts/") + API::pathSegment(accountId) + QStringLiteral("/signatureImages");
}

// The id, followed for a picture by a dot and its subtype ("id.png").
QString imageFileName(const QString &id, const QByteArray &contents)
{
    const QString type = mimeType(contents);
    const qsizetype slash = type.indexOf(QLatin1Char('/'));
    if (slash < 0 || type.left(slash).toLower() != QLatin1String("image"))
        return id;
    return id + QLatin1Char('.') + type.mid(type.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

void UserStore::uploadSignatureImage(
    std::shared_ptr<Account> account, const QUrl &url, std::shared_ptr<SignatureImage> image)
{
    QFile file(url.toLocalFile());
    if (!url.isLocalFile() || !file.open(QIODevice::ReadOnly))
        return;
    const QByteArray contents = file.readAll();
    file.close();

    // Session work: signing out cancels an upload still under way.
    api()
        ->upload(contents)
        .subscribe(
            [this, account, image, contents](const APIUpload &event) {
                if (event.kind() != APIUpload::Kind::result)
                    return;
                image->cloudFile = event.cloudFile();
                image->filename = imageFileName(image->id, contents);
                addSignatureImage(*account, *image)
                    .subscribe([](const std::optional<QJsonValue> &) {},
                        [this, account, image](
                            const Error &) { emit(UserStoreAction::signatureImageError(account, *image)); })
                    .addTo(sessionWork());
            },
            [this, account, image](const Error &) { emit(UserStoreAction::signatureImageError(account, *image)); })
        .addTo(sessionWork());
}

Observable<std::optional<QJsonValue>> UserStore::addSignatureImage(const Account &account, const SignatureImage &image)
{
    return api()->request(HTTPMethod::post, signatureImagesPath(account.id()), image.json());
}

Observable<std::optional<QJsonValue>> UserStore::deleteSignatureImage(
    const Account &account, const QString &signatureId)
{
    return api()->request(HTTPMethod::delete_,
        signatureImagesPath(account.id()) + QLatin1Char('/') + API::pathSegment(signatureId), std::nullopt);
}

void UserStore::getSignatureImage(const SignatureImage &image)
{
    // Ids from the service become a file name: one that is not a plain
    // identifier gets no path (logged there) and is not fetched.
    const std::optional<QString> path = image.expectedFilePath();
    if (!path)
        return;
    // A link planted at the file or a folder on the way goes (logged), so the
    // picture lands in its own place and nowhere else.
    if (!prepareSignatureImageFile(*path))
        return;
    const QString destination = *path;
    // Written as it arrives and put in place only whole; signing out cancels
    // it.
    api()
        ->requestFile(signatureImagesPath(image.accountId) + QLatin1Char('/') + API::pathSegment(image.id)
                + QStringLiteral("/cloudFile"),
            destination, Scheduler::serial(Queue::Sync))
        .subscribe(
            [this, target = destination, generation = sessionGeneration()](const Empty &) {
                // Done just as the session ended: that session's picture goes.
                if (generation != sessionGeneration())
                    QFile::remove(target);
            },
            [](const Error &) {})
        .addTo(sessionWork());
}

void UserStore::downloadSignatureImages()
{
    const std::shared_ptr<User> user = currentUser();
    if (!user)
        return;
    QList<SignatureImage> missing;
    for (const std::shared_ptr<Account> &account : user->accounts()) {
        for (const SignatureImage &image : account->signatureImages()) {
            const std::optional<QString> path = image.expectedFilePath();
            // A link in the way (logged) is no picture: fetched again.
            if (path && !signatureImageFileExists(*path))
                missing << image;
        }
    }
    for (const SignatureImage &image : missing)
        getSignatureImage(image);
}

} // namespace orvanta
