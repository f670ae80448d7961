// The General pane as a user reaches it: Ctrl+, after the demo sign-in shows
// the demo's names and settings; a typed first name and a new login address,
// confirmed by the password, reach the service's user.
#include "EndToEndFixture.h"

#include "controls/ImageView.h"
#include "preferences/PreferencesGeneralViewController.h"
#include "preferences/PreferencesViewController.h"

#include "support/widgets/ModalDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>

namespace orvanta::test {
namespace {

using namespace std::chrono_literals;

// The user as the service holds it, read with the session's token.
QJsonObject serviceMe()
{
    Outcome<std::optional<QJsonValue>> answer;
    answer.subscribe(API::create()->request(HTTPMethod::get, QStringLiteral("v1/me"), {}));
    if (!answer.waitForEnd() || answer.values().size() != 1 || !answer.values().front())
        return {};
    return answer.values().front()->toObject();
}

TEST_F(EndToEndTest, TheGeneralPaneShowsTheDemoUserAndSavesTheNamesAndTheLoginAddress)
{
    BaseViewController *main = nullptr;
    PreferencesViewController *preferences = nullptr;
    ASSERT_NO_FATAL_FAILURE(openPreferencesPane(QSize(1200, 760), PreferenceCategory::General, main, preferences));
    QWidget *window = delegate.mainWindowController->window();
    ASSERT_EQ(preferences->expandedItem(), PreferencesViewController::generalItem);
    PreferencesGeneralViewController *general = preferences->generalViewController();
    ASSERT_TRUE(general && general->view()->isVisible());
    EXPECT_EQ(general->firstNameTextField()->text(), QStringLiteral("Dana"));
    EXPECT_EQ(general->lastNameTextField()->text(), QStringLiteral("Demo"));
    EXPECT_EQ(general->emailTextField()->text(), QStringLiteral("demo@orvanta.invalid"));
    ASSERT_TRUE(general->avatarImageView()->imageUrl());
    EXPECT_TRUE(general->avatarImageView()->imageUrl()->endsWith(QStringLiteral("img/avatar/7.png")));
    EXPECT_TRUE(general->blockTrackingCheckbox()->isChecked());
    EXPECT_FALSE(general->passwordTextFieldContainerView()->isVisible());
    // The photo and the templates tip, then the shot without the tip.
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return !general->avatarImageView()->image().isNull();
    }));
    run(1200ms);
    TooltipViewController::popover().close();
    run(300ms);
    saveScreenshot(window, QStringLiteral("preferences-general-pane"));

    // A first name typed reaches the service once the typing pauses.
    QLineEdit *first = general->firstNameTextField();
    click(first);
    first->end(false);
    type(first, QStringLiteral("ni"));
    ASSERT_TRUE(waitFor([&] {
        run(100ms);
        return serviceMe().value("firstName").toString() == QLatin1String("Danani");
    })) << serviceMe().value("firstName").toString().toStdString();

    // A new address brings the password field in.
    QLineEdit *email = general->emailTextField();
    click(email);
    email->selectAll();
    type(email, QStringLiteral("dana@orvanta.invalid"));
    run(400ms);
    ASSERT_TRUE(general->passwordTextFieldContainerView()->isVisible());
    click(general->passwordTextField());
    type(general->passwordTextField(), QStringLiteral("orvanta-demo"));
    run(100ms);
    saveScreenshot(window, QStringLiteral("preferences-general-email-change"));

    QString message;
    QString informative;
    answerNextMessageBox(QStringLiteral("Ok"), [&](QMessageBox *box) {
        message = box->text();
        informative = box->informativeText();
    });
    pressKey(general->passwordTextField(), Key::return_);
    ASSERT_TRUE(waitFor([&] {
        run(50ms);
        return !message.isEmpty();
    }));
    EXPECT_EQ(message, QStringLiteral("✅ Update Successful!"));
    EXPECT_EQ(informative, QStringLiteral("Your login email has been updated to dana@orvanta.invalid!"));
    EXPECT_EQ(general->loginEmail(), QStringLiteral("dana@orvanta.invalid"));
    EXPECT_EQ(serviceMe().value("email").toString(), QStringLiteral("dana@orvanta.invalid"));
    run(400ms);
    EXPECT_FALSE(general->passwordTextFieldContainerView()->isVisible());
    EXPECT_TRUE(general->passwordTextField()->text().isEmpty());
}

} // namespace
} // namespace orvanta::test
