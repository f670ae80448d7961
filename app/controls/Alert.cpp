#include "controls/Alert.h"

#include <QLabel>
#include <QMessageBox>
#include <QPushButton>

namespace orvanta {

namespace {

QMessageBox *makeAlert(const QString &message, const QString &informativeText)
{
    auto *box = new QMessageBox;
    box->setWindowModality(Qt::ApplicationModal);
    // Plain text: what an alert shows can come from a server or a page.
    box->setTextFormat(Qt::PlainText);
    box->setText(message);
    box->setInformativeText(informativeText);
    if (auto *informative = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_informativelabel")))
        informative->setTextFormat(Qt::PlainText);
    return box;
}

} // namespace

void Alert::show(const QString &message, const QString &informativeText, const QString &button)
{
    std::unique_ptr<QMessageBox> box(makeAlert(message, informativeText));
    QPushButton *only = box->addButton(button, QMessageBox::AcceptRole);
    box->setDefaultButton(only);
    box->setEscapeButton(only);
    box->exec();
}

void Alert::show(const QString &message, const QString &informativeText, const QString &firstButton,
    const QString &secondButton, const std::function<void()> &completion)
{
    std::unique_ptr<QMessageBox> box(makeAlert(message, informativeText));
    QPushButton *first = box->addButton(firstButton, QMessageBox::AcceptRole);
    QPushButton *second = box->addButton(secondButton, QMessageBox::RejectRole);
    box->setDefaultButton(first);
    box->setEscapeButton(second);
    box->exec();
    if (box->clickedButton() == first && completion)
        completion();
}

} // namespace orvanta
