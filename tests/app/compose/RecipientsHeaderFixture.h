#pragma once

#include "compose/ComposeDraftView.h"
#include "compose/ComposeDraftWindowController.h"
#include "compose/DraftRecipientsView.h"
#include "controls/MessageWebView.h"

#include "state/StateStore.h"

#include "Drafts/Draft.h"
#include "Observables/DisposeBag.h"
#include "User/Preferences.h"
#include "User/User.h"

#include "support/SignIn.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWebEngineScript>
#include <QWidget>

#include <utility>
#include <vector>

namespace orvanta::test {

// Two mailboxes and an alias of the first; the second is the default sender.
inline constexpr const char *recipientsHeaderUser = R"({"id": "u1", "email": "dana@example.com", "accounts": [
    {"id": "a1", "email": "dana@one.example", "type": "google"},
    {"id": "a2", "email": "dana@two.example", "type": "google"},
    {"id": "l1", "email": "dana@alias.example", "type": "alias", "account": "a1"}]})";

inline const QString headerA1 = QStringLiteral("dana@one.example");
inline const QString headerA2 = QStringLiteral("dana@two.example");
inline const QString headerL1 = QStringLiteral("dana@alias.example");

// What the header told its composer, in order.
struct RecordingHeaderDelegate : DraftRecipientsViewDelegate {
    void fromEmailSelected(const QString &email) override { events << QStringLiteral("from ") + email; }
    void recipientsOrSubjectChanged() override { events << QStringLiteral("changed"); }
    QStringList events;
};

// Every contactEmailSelected the state bus carries while it lives, with its
// force flag.
class HeaderEmailSelections {
public:
    HeaderEmailSelections()
    {
        m_bag.insert(StateStore::sharedInstance().subscribe([this](const StateStoreAction &action) {
            if (const auto *selected = action.payload<StateStoreAction::ContactEmailSelected>())
                seen.emplace_back(selected->email, selected->force);
        }));
    }
    std::vector<std::pair<QString, bool>> seen;

private:
    DisposeBag m_bag;
};

inline std::shared_ptr<Draft> headerDraft(const QStringList &to, const QStringList &cc = {},
    const QStringList &bcc = {}, std::optional<QString> threadId = std::nullopt,
    std::optional<QString> accountId = QStringLiteral("a1"))
{
    auto draft = std::make_shared<Draft>();
    draft->from = headerA1;
    draft->to = to;
    draft->cc = cc;
    draft->bcc = bcc;
    draft->subject = QStringLiteral("Plans");
    draft->threadId = std::move(threadId);
    draft->accountId = std::move(accountId);
    return draft;
}

// A header alone in a window (or a composer holding one), the user signed in
// and the controllers registered.
class RecipientsHeaderFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        clock = &VirtualClock::install();
        configuration = TestCoreConfiguration::configure();
        stores.make();
        signIn(recipientsHeaderUser)
            ->setPreferences(std::make_shared<Preferences>(jsonObject(R"({"defaultAccount": "a2"})")));
        window.resize(800, 600);
        new QVBoxLayout(&window);
        window.layout()->setContentsMargins(0, 0, 0, 0);
    }
    void TearDown() override { signIn(nullptr); }

    // A header over the stores it takes.
    DraftRecipientsView *createHeader(QWidget *parent = nullptr)
    {
        return DraftRecipientsView::create(
            stores->userStore(), stores->contactStore(), stores->contactGroupStore(), stores->stateStore(), parent);
    }
    DraftRecipientsView *makeHeader()
    {
        header = createHeader();
        static_cast<QVBoxLayout *>(window.layout())->addWidget(header, 0, Qt::AlignTop);
        static_cast<QVBoxLayout *>(window.layout())->addStretch(1);
        return header;
    }
    ComposeDraftView *makeComposer()
    {
        composer = ComposeDraftView::create(*stores);
        window.layout()->addWidget(composer);
        header = composer->recipientsView();
        return composer;
    }
    // A header configured with an empty new message, shown in the active window.
    DraftRecipientsView *showNewMessageHeader(DraftRecipientsViewDelegate &delegate)
    {
        makeHeader();
        header->configure(*headerDraft({}), &delegate);
        showActive(&window);
        settle();
        return header;
    }
    // A script's value in the composer's editor, in the application world.
    QVariant evaluateInEditor(const QString &script) { return pageValue(composer->webView()->page(), script); }
    // Lets layouts and posted work settle without moving the clock.
    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    VirtualClock *clock = nullptr;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    QWidget window;
    DraftRecipientsView *header = nullptr;
    ComposeDraftView *composer = nullptr;
};

} // namespace orvanta::test
