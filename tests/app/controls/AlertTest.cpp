/*
 * Drives Alert::show() through the dialog it opens. The call returns only once the dialog is
 * answered, so each test registers its reaction first and can check the outcome right after the
 * call. The first button runs the completion and the second does not; without a completion, either
 * only closes the dialog.
 */
#include "controls/Alert.h"
#include "support/widgets/ModalDialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QTest>

namespace orvanta::test {
namespace {

TEST(AlertTest, TheSecondButtonDoesNotConfirm)
{
    int confirmed = 0;
    clickInNextModal(QStringLiteral("Cancel"));
    Alert::show(QStringLiteral("Delete list?"), QStringLiteral("Threads stay."), QStringLiteral("Delete"),
        QStringLiteral("Cancel"), [&] { ++confirmed; });
    EXPECT_EQ(confirmed, 0);
}

TEST(AlertTest, ReturnIsTheFirstButton)
{
    int confirmed = 0;
    bool modal = false;
    QString shown;
    onNextModal([&](QWidget *dialog) {
        modal = dialog->windowModality() == Qt::ApplicationModal;
        shown = static_cast<QMessageBox *>(dialog)->text();
        // The key goes to the dialog and not to a button, so it takes effect through the default
        // button, which must be the first.
        QTest::keyClick(dialog, Qt::Key_Return);
    });
    Alert::show(QStringLiteral("Delete list?"), QString(), QStringLiteral("Delete"), QStringLiteral("Cancel"),
        [&] { ++confirmed; });
    EXPECT_EQ(confirmed, 1);
    EXPECT_TRUE(modal);
    EXPECT_EQ(shown, QStringLiteral("Delete list?"));
}

TEST(AlertTest, WithoutCompletionBothButtonsOnlyDismiss)
{
    clickInNextModal(QStringLiteral("OK"));
    Alert::show(QStringLiteral("Sure?"), QString(), QStringLiteral("OK"), QStringLiteral("No"));
    // Escape answers the dialog in place of a click on the second button.
    pressInNextModal(Qt::Key_Escape);
    Alert::show(QStringLiteral("Sure?"), QString(), QStringLiteral("OK"), QStringLiteral("No"));
    clickInNextModal(QStringLiteral("Close"));
    Alert::show(QStringLiteral("Could not sign in"), QStringLiteral("Check the password."), QStringLiteral("Close"));
    // An alert left open would still be the active modal widget here.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST(AlertTest, MarkupInEitherTextIsShownAsTyped)
{
    QStringList shown;
    bool plain = true;
    onNextModal([&](QWidget *dialog) {
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            // Labels without text say nothing about the format and are passed over. `plain` turns
            // false for good at the first one that is not plain text.
            if (label->text().isEmpty())
                continue;
            shown << label->text();
            plain = plain && label->textFormat() == Qt::PlainText;
        }
        // Without this the dialog would stay open and show() would not return.
        static_cast<QMessageBox *>(dialog)->accept();
    });
    Alert::show(QStringLiteral("<b>Oops</b>"), QStringLiteral("<a href=\"x\">served</a> &amp;"), QStringLiteral("OK"));
    EXPECT_TRUE(plain);
    EXPECT_TRUE(shown.contains(QStringLiteral("<b>Oops</b>")));
    EXPECT_TRUE(shown.contains(QStringLiteral("<a href=\"x\">served</a> &amp;")));
}

} // namespace
} // namespace orvanta::test
