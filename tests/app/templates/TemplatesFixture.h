// The templates pane offscreen in a window over the real template store and
// its store file, the service double serving the demo state with the demo
// user signed in and the demo team with its cached members, and the virtual
// clock: what the pane's and the editor's cases share.
#pragma once

#include "templates/PreferencesTemplatesViewController.h"

#include "controls/Button.h"
#include "controls/ColorPalette.h"
#include "controls/ElidedLabel.h"
#include "controls/ImageView.h"
#include "controls/MessageTemplateViewController.h"
#include "controls/MessageWebView.h"
#include "controls/PreferencesTemplateTableCellView.h"
#include "controls/TableView.h"
#include "kit/ControllerFactory.h"
#include "state/StateStore.h"

#include "Base/RealTime/RealTime.h"
#include "Base/Store/Cache.h"
#include "Base/Sync/APISyncHistory.h"
#include "KeyValue/KeyValueStore.h"
#include "Mail/Stores/ThreadStore.h"
#include "Team/TeamStore.h"
#include "Templates/MessageTemplate.h"
#include "Templates/MessageTemplateSync.h"
#include "Templates/Store/MessageTemplateStore.h"
#include "Templates/TeamTemplateSync.h"
#include "User/Session/UserStore.h"

#include "support/DemoService.h"
#include "support/LogCapture.h"
#include "support/QueueWait.h"
#include "support/ServiceDouble.h"
#include "support/TestCoreConfiguration.h"
#include "support/VirtualClock.h"
#include "support/Wait.h"
#include "support/widgets/ModalDialogs.h"
#include "support/widgets/PageScript.h"
#include "support/widgets/ScreenStores.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>
#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace orvanta::test {

struct Stored {
    const char *id;
    const char *name;
    const char *body;
    bool team = false;
};

// The demo's colleague, whose record the team's load caches.
inline constexpr const char *colleague = "member-iris";

class TemplatesFixture : public ::testing::Test {
protected:
    void TearDown() override
    {
        host.reset();
        pane.reset();
        StateStore::sharedInstance().setPreferencesShown(false);
        EXPECT_TRUE(waitForAnalyticsIdle());
        UserStore::sharedInstance().clear();
        EXPECT_TRUE(waitForAnalyticsIdle());
    }

    // The service holds these templates (the first the most recently
    // changed) and the demo user signs in: the store's passes bring them,
    // the user's refresh the team and its members.
    void start(const std::vector<Stored> &entries)
    {
        std::vector<MessageTemplate> made;
        for (const Stored &entry : entries)
            made.push_back(templateOf(entry, int(made.size())));
        start(made);
    }
    void start(const std::vector<MessageTemplate> &templates)
    {
        state = serveDemoState(service);
        ASSERT_TRUE(state);
        {
            std::lock_guard lock(state->mutex);
            auto &served = state->users.at(QStringLiteral("demo-user")).templates;
            served.clear();
            for (const MessageTemplate &messageTemplate : templates)
                served[messageTemplate.id] = wireForm(messageTemplate);
        }
        configuration = TestCoreConfiguration::configure();
        stores.make();
        // Made first, the thread store installs the history page applier:
        // the sign-in's and the saves' history pages are applied, never
        // left with a warning.
        stores->threadStore();
        ASSERT_TRUE(signInDemoUser());
        if (beforeTemplateStore) {
            ASSERT_NO_FATAL_FAILURE(beforeTemplateStore());
        }
        MessageTemplateStore &templateStore = stores->templateStore();
        ASSERT_TRUE(waitFor([&] {
            run(16ms);
            return stores->teamStore().currentTeam()
                && stores->teamStore().getTeamMember(QStringLiteral("team-porthaven"), QString::fromUtf8(colleague))
                && templateStore.count() == qint64(templates.size())
                && !MessageTemplateSync::sharedInstance()->isSyncing()
                && !TeamTemplateSync::sharedInstance()->isSyncing();
        })) << templateStore.count()
            << " of " << templates.size();
        // The passes' last steps and events are behind them.
        ASSERT_TRUE(drain(Queue::Sync));
        run(200ms);
    }
    static QJsonObject wireForm(const MessageTemplate &messageTemplate)
    {
        QJsonObject served = messageTemplate.json();
        const QString time
            = messageTemplate.updatedDate.toUTC().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz'Z'"));
        served.insert(QStringLiteral("updated"), time);
        served.insert(QStringLiteral("created"), time);
        return served;
    }
    MessageTemplate templateOf(const Stored &entry, int age) const
    {
        MessageTemplate messageTemplate(QString::fromUtf8(entry.name), QString(), QString::fromUtf8(entry.body),
            QStringLiteral("Subject"),
            entry.team ? std::optional<QString>(QStringLiteral("team-porthaven")) : std::nullopt);
        messageTemplate.id = QString::fromUtf8(entry.id);
        if (entry.team)
            messageTemplate.userId = QString::fromUtf8(colleague);
        messageTemplate.updatedDate = clock.currentDateTime().addSecs(-60 * qint64(age + 1));
        return messageTemplate;
    }
    // A change as a pass brings it: on the service, in the store file, then
    // the store's event.
    void change(const MessageTemplate &messageTemplate, bool created)
    {
        {
            std::lock_guard lock(state->mutex);
            state->users.at(QStringLiteral("demo-user")).templates[messageTemplate.id] = wireForm(messageTemplate);
        }
        EXPECT_EQ(Cache::sharedInstance().save(messageTemplate), created);
        publish(created ? MessageTemplateStore::StoreAction::created(messageTemplate)
                        : MessageTemplateStore::StoreAction::updated(messageTemplate));
    }

    // The pane from its nib in a window, told it appears, preferences shown.
    void makePane()
    {
        ViewController *made = ControllerFactory::loadNib(QStringLiteral("PreferencesTemplatesViewController"));
        pane.reset(dynamic_cast<PreferencesTemplatesViewController *>(made));
        ASSERT_TRUE(pane);
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane->view());
        host->resize(900, 600);
        showActive(host.get());
        StateStore::sharedInstance().setPreferencesShown(true);
        pane->viewWillAppear();
        pane->viewDidAppear();
        run(400ms);
    }

    void run(std::chrono::milliseconds span)
    {
        for (auto t = 0ms; t < span; t += 16ms) {
            QCoreApplication::processEvents();
            clock.advance(16ms);
        }
        QCoreApplication::processEvents();
    }

    // The clock runs until the condition holds (requests answered on the
    // service's thread are waited for, not timed).
    bool runUntil(const std::function<bool()> &condition)
    {
        return waitFor([&] {
            run(16ms);
            return condition();
        });
    }
    // Saves bring the service's history pushes, which no screen here
    // applies: the editor is followed through the store alone.
    void quietRealtime()
    {
        ASSERT_TRUE(waitFor([] { return !RealTime::sharedInstance().isConnecting(); }));
        RealTime::sharedInstance().disconnect();
    }

    QStringList rowNames() const
    {
        QStringList names;
        for (const MessageTemplate &messageTemplate : pane->filteredTemplates())
            names << messageTemplate.name;
        return names;
    }
    PreferencesTemplateTableCellView *cellAt(int row)
    {
        pane->tableView()->layoutSubtreeIfNeeded();
        return dynamic_cast<PreferencesTemplateTableCellView *>(pane->tableView()->viewAt(0, row));
    }
    void clickRow(int row, Qt::KeyboardModifiers modifiers = {})
    {
        TableView *table = pane->tableView();
        table->layoutSubtreeIfNeeded();
        click(table->viewport(), table->rectOfRow(row).translated(0, -table->verticalScrollBar()->value()).center(),
            Qt::LeftButton, modifiers);
        run(400ms);
    }
    // A click under the last row empties the selection.
    void clickBelowRows()
    {
        TableView *table = pane->tableView();
        const QRect last = table->rectOfRow(table->numberOfRows() - 1);
        ASSERT_LT(last.bottom() + 20, table->viewport()->height());
        click(table->viewport(), QPoint(20, last.bottom() + 20));
        run(400ms);
    }
    void search(const QString &text)
    {
        QLineEdit *field = pane->searchTextField();
        field->setFocus(Qt::OtherFocusReason);
        field->selectAll();
        if (text.isEmpty())
            pressKey(field, Key::delete_);
        else
            type(field, text);
        run(400ms);
    }
    bool editorShown() const { return pane->messageTemplateViewController()->view()->isVisible(); }
    std::optional<QString> editorTemplateId() const
    {
        const std::optional<MessageTemplate> &open = pane->messageTemplateViewController()->template_();
        return open ? std::optional(open->id) : std::nullopt;
    }
    int deletesOf(const QString &id) const
    {
        int count = 0;
        for (const HttpRequest &request : service.requests())
            count += request.method == "DELETE" && request.path == "/service/v1/templates/" + id;
        return count;
    }
    // The store's event as the engines publish it, after the file changed.
    void publish(const MessageTemplateStore::StoreAction &action) { stores->templateStore().emit(action); }

    // Runs in start() once the user is signed in, before the store is made.
    std::function<void()> beforeTemplateStore;

    VirtualClock &clock = VirtualClock::install(QDateTime(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC));
    ServiceDouble service;
    std::shared_ptr<localservice::LocalServiceState> state;
    std::shared_ptr<TestCoreConfiguration> configuration;
    ScreenStores stores;
    std::unique_ptr<PreferencesTemplatesViewController> pane;
    std::unique_ptr<QWidget> host;
};

inline const std::vector<Stored> fourTemplates {
    { "t-weekly", "Weekly report", "<p>The numbers of the week.</p>" },
    { "t-invoice", "INVOICE reminder", "<p>Please settle the open amount.</p>" },
    { "t-thanks", "thanks", "<p>Thanks for the Meeting notes &amp; the slides.</p>" },
    { "t-brief", "Studio brief", "<p>The studio's brief.</p>", true },
};

} // namespace orvanta::test
