#pragma once

// The reading pane as the main window makes it, from the factory, offscreen,
// beside the demo user signed in to the service double serving the demo
// state: messages stored and read back through the real message store, the
// inline draft cell saving through the real draft store, the real buses and
// the virtual clock.

#include "kit/ControllerFactory.h"
#include "kit/KitTableView.h"
#include "reading/MessageParticipantsView.h"
#include "reading/MessagePreviewTableCellView.h"
#include "reading/MessageTableCellView.h"
#include "reading/ThreadDetailViewController.h"

#include "Base/Store/Cache.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"
#include "Mail/Records/Message.h"
#include "Mail/Records/Thread.h"
#include "Mail/Stores/MessageStore.h"

#include "app/mainwindow/MainWindowFixture.h"
#include "support/Outcome.h"
#include "support/ServiceDouble.h"
#include "support/widgets/UserInput.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

namespace orvanta::test {

// A thread of the demo's Google account whose summaries are read as given,
// oldest first.
inline Thread readingPaneThread(const QString &id, const std::vector<bool> &read)
{
    QJsonArray summaries;
    for (size_t i = 0; i < read.size(); ++i)
        summaries.append(QJsonObject { { "id", QStringLiteral("%1-%2").arg(id).arg(i) }, { "read", bool(read[i]) },
            { "internal", QStringLiteral("2026-11-%1T10:00:00.000Z").arg(10 + int(i), 2, 10, QLatin1Char('0')) } });
    return Thread(QJsonObject { { "id", id }, { "account", "google" }, { "box", "inbox" }, { "status", "resolved" },
        { "subject", "Entrance plans" }, { "internal", "2026-11-30T10:00:00.000Z" },
        { "sort", "2026-11-30T10:00:00.000Z" }, { "messages", summaries } });
}

inline std::shared_ptr<Draft> readingPaneDraft(const QString &subject)
{
    auto draft = std::make_shared<Draft>();
    draft->isNew = true;
    draft->id = QStringLiteral("draft-") + subject;
    draft->subject = subject;
    draft->to = { QStringLiteral("kira@example.invalid") };
    draft->body = QStringLiteral("<p>About <b>") + subject + QStringLiteral("</b></p>");
    draft->accountId = QStringLiteral("google");
    return draft;
}

class ReadingPaneTest : public MainWindowTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ASSERT_TRUE(signIn());
        makePane();
    }
    void TearDown() override
    {
        pane.reset();
        MainWindowTest::TearDown();
    }

    void makePane(QSize size = QSize(700, 900))
    {
        host.reset();
        pane.reset(dynamic_cast<ThreadDetailViewController *>(
            ControllerFactory::instantiateViewController(QStringLiteral("ThreadDetail"), QString())));
        ASSERT_TRUE(pane);
        host = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(host.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(pane->view());
        host->resize(size);
        showActive(host.get());
        run(100ms);
    }

    // The thread's messages stored and read back through the message store,
    // with a body each (none where bodies says so).
    std::vector<std::shared_ptr<Message>> storedMessages(const Thread &thread, const std::vector<QString> &bodies = {})
    {
        for (qsizetype i = 0; i < thread.messages.size(); ++i) {
            Message message;
            message.id = thread.messages[i].id;
            message.threadId = thread.id;
            message.accountId = thread.accountId;
            message.date = thread.messages[i].internalDate;
            message.from = QStringLiteral("Kira Novak <kira@example.invalid>");
            message.to = { QStringLiteral("demo@orvanta.invalid") };
            message.subject = thread.subject;
            message.preview = QStringLiteral("Message %1 of the plans").arg(i);
            const QString body
                = size_t(i) < bodies.size() ? bodies[size_t(i)] : QStringLiteral("<p>Body %1</p>").arg(i);
            if (!body.isNull())
                message.body = body;
            EXPECT_NE(Cache::sharedInstance().write(message), Cache::SaveResult::failed);
        }
        Outcome<QList<Message>> fetched;
        fetched.subscribe(MessageStore::instance().fetch(thread));
        EXPECT_TRUE(fetched.waitForEnd());
        std::vector<std::shared_ptr<Message>> messages;
        const std::vector<QList<Message>> values = fetched.values();
        if (values.size() == 1) {
            for (const Message &message : values.front())
                messages.push_back(std::make_shared<Message>(message));
        }
        EXPECT_EQ(messages.size(), size_t(thread.messages.size()));
        return messages;
    }

    // Puts the thread with its messages into the pane and lays the table out.
    void show(const Thread &thread, std::vector<std::shared_ptr<Message>> messages)
    {
        pane->setThread(thread);
        pane->messages = std::move(messages);
        pane->showParticipantsRows.clear();
        pane->showMessageHistoryRows.clear();
        pane->identifyMessagePreviewRows();
        table()->reloadData();
        QCoreApplication::processEvents();
    }

    KitTableView *table() { return pane->tableView(); }
    MessageTableCellView *fullCell(int row) { return dynamic_cast<MessageTableCellView *>(table()->viewAt(0, row)); }
    MessagePreviewTableCellView *collapsedCell(int row)
    {
        return dynamic_cast<MessagePreviewTableCellView *>(table()->viewAt(0, row));
    }
    int rowHeight(int row) { return table()->rectOfRow(row).height(); }

    // A click on a full cell's header where none of its controls is.
    static void clickHeader(MessageTableCellView *cell)
    {
        const std::optional<QPoint> bare = uncoveredPoint(cell->messageParticipantsView());
        ASSERT_TRUE(bare) << "the header has no bare spot";
        click(cell->messageParticipantsView(), *bare);
    }

    // The drafts the draft store announced as created or updated, by id.
    struct DraftEvents {
        std::mutex mutex;
        QStringList ids;
    };
    Disposable recordDrafts(const std::shared_ptr<DraftEvents> &events)
    {
        return DraftStore::sharedInstance().subscribe([events](const DraftStore::StoreAction &action) {
            if (const std::optional<Draft> draft = action.model()) {
                std::lock_guard lock(events->mutex);
                events->ids << draft->id;
            }
        });
    }
    // The drafts written to the service.
    qsizetype draftWrites()
    {
        const std::vector<HttpRequest> requests = service.requests();
        return std::count_if(requests.begin(), requests.end(), [](const HttpRequest &request) {
            return request.method != "GET" && request.path.contains(QLatin1String("v1/drafts"));
        });
    }

    std::unique_ptr<ThreadDetailViewController> pane;
};

} // namespace orvanta::test
