/*
 * Lets a test act on a dialog that blocks its caller in exec(). The test calls one of these
 * functions first, then the code that opens the dialog; a timer fires inside the dialog's event
 * loop, finds the dialog and runs the action there. The other functions only wrap onNextModal()
 * with an action of their own.
 */
#include "support/widgets/ModalDialogs.h"

#include "support/Wait.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <memory>

namespace orvanta::test {

void onNextModal(std::function<void(QWidget *dialog)> action)
{
    // Polls from the dialog's own event loop: a zero timer runs on each turn.
    auto *poll = new QTimer;
    poll->setInterval(0);
    const auto started = std::chrono::steady_clock::now();
    QObject::connect(poll, &QTimer::timeout, poll, [poll, started, action = std::move(action)] {
        if (QWidget *dialog = QApplication::activeModalWidget(); dialog && dialog->isVisible()) {
            // Stopped before the action, which may run an event loop itself: a live timer would
            // then fire again and repeat the action. Deletion is deferred because this lambda, and
            // the action in it, belong to the timer's connection.
            poll->stop();
            poll->deleteLater();
            action(dialog);
            return;
        }
        if (std::chrono::steady_clock::now() - started > eventDeadline) {
            poll->stop();
            poll->deleteLater();
            ADD_FAILURE() << "No modal dialog came";
        }
    });
    poll->start();
}

void clickInNextModal(const QString &buttonText)
{
    onNextModal([buttonText](QWidget *dialog) {
        for (QAbstractButton *button : dialog->findChildren<QAbstractButton *>()) {
            // The comparison is exact, so a mnemonic counts: "&Save" does not match "Save".
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "The modal dialog has no button " << buttonText.toStdString();
    });
}

void answerNextMessageBox(const QString &buttonText, std::function<void(QMessageBox *box)> seen)
{
    onNextModal([buttonText, seen = std::move(seen)](QWidget *dialog) {
        auto *box = qobject_cast<QMessageBox *>(dialog);
        if (!box) {
            ADD_FAILURE() << "The modal dialog is no message box";
            return;
        }
        // Runs while the box is still open, since the click below may close it.
        if (seen)
            seen(box);
        for (QAbstractButton *button : box->buttons()) {
            if (button->text() == buttonText) {
                button->click();
                return;
            }
        }
        ADD_FAILURE() << "The message box has no button " << buttonText.toStdString();
    });
}

void pressInNextModal(int qtKey)
{
    onNextModal([qtKey](QWidget *dialog) { QTest::keyClick(dialog, Qt::Key(qtKey)); });
}

} // namespace orvanta::test
