#include "contacts/VCardAddressBook.h"

#include "SupportingFiles/SystemLog.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QThread>

namespace orvanta {

void VCardAddressBook::install(ContactBookStore &contactBookStore)
{
    contactBookStore.setAddressBookSource(std::make_shared<VCardAddressBook>());
}

void VCardAddressBook::requestAccess(std::function<void(bool granted)> completion)
{
    // A dialog can only run on the main thread; asked elsewhere, nothing is
    // chosen.
    if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
        qCWarning(systemLog).noquote() << "address book import: access asked off the main thread; refused";
        completion(false);
        return;
    }
    QFileDialog dialog(QApplication::activeWindow(), QStringLiteral("Import Contacts"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilter(QStringLiteral("vCard (*.vcf *.vcard)"));
    dialog.setWindowModality(Qt::ApplicationModal);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    {
        std::lock_guard lock(m_mutex);
        m_path = chosen ? dialog.selectedFiles().constFirst() : QString();
    }
    completion(chosen);
}

VCardReader::Result VCardAddressBook::people()
{
    QString path;
    {
        std::lock_guard lock(m_mutex);
        path = m_path;
    }
    return readFile(path);
}

VCardReader::Result VCardAddressBook::readFile(const QString &path)
{
    VCardReader::Result failed;
    const QFileInfo info(path);
    // Only a regular file: no device, pipe or socket, which could block or
    // never end.
    if (path.isEmpty() || !info.exists() || !info.isFile()) {
        failed.error = QStringLiteral("The chosen address book is not a file.");
        qCWarning(systemLog).noquote() << "address book import:" << *failed.error;
        return failed;
    }
    if (info.size() > VCardReader::maxBytes) {
        failed.error = QStringLiteral("The address book is larger than 50 MB.");
        qCWarning(systemLog).noquote() << "address book import:" << *failed.error;
        return failed;
    }
    QFile file(info.canonicalFilePath());
    if (!file.open(QIODevice::ReadOnly)) {
        failed.error = QStringLiteral("The address book could not be opened.");
        qCWarning(systemLog).noquote() << "address book import:" << *failed.error << file.errorString();
        return failed;
    }
    // Read at most one byte past the limit, whatever the file grew to since.
    return VCardReader::read(file.read(VCardReader::maxBytes + 1));
}

} // namespace orvanta
