#pragma once

// The reading pane on the road of a thread: what the main window and the
// buses ask of it, recorded on the way (configurations with their virtual
// time, empty states, row height queries), over the real stores and buses.

#include "app/reading/ReadingPaneFixture.h"

#include "kit/LayoutConstant.h"
#include "kit/SegmentedControl.h"

#include "Base/Dispatch/TimeSource.h"
#include "Mail/Records/Attachment.h"
#include "User/Account.h"
#include "User/User.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <map>

namespace orvanta::test {

class RecordingReadingPane : public ThreadDetailViewController {
public:
    using ThreadDetailViewController::ThreadDetailViewController;
    struct Configured {
        QString threadId;
        Instant at;
    };
    std::vector<Configured> configured;
    std::vector<bool> inboxZeroCalls;
    // Row height queries and the bodies' height reports since the last
    // clear, by row: a report asks its row's height once.
    std::map<int, int> heightQueries;
    std::map<int, int> contentReports;
    void clearRowCounts()
    {
        heightQueries.clear();
        contentReports.clear();
    }
    // The height queries of each row that no body report made.
    std::map<int, int> reloadQueries() const
    {
        std::map<int, int> reloads;
        for (const auto &[row, queries] : heightQueries) {
            const auto reports = contentReports.find(row);
            const int left = queries - (reports == contentReports.end() ? 0 : reports->second);
            if (left > 0)
                reloads[row] = left;
        }
        return reloads;
    }

    using ThreadDetailViewController::configure;
    void configure(const Thread &thread) override
    {
        configured.push_back({ thread.id, TimeSource::instance().now() });
        ThreadDetailViewController::configure(thread);
    }
    void configureWithIsInboxZero(bool isInboxZero) override
    {
        inboxZeroCalls.push_back(isInboxZero);
        ThreadDetailViewController::configureWithIsInboxZero(isInboxZero);
    }
    std::optional<double> heightOfRow(KitTableView *table, int row) override
    {
        ++heightQueries[row];
        return ThreadDetailViewController::heightOfRow(table, row);
    }
    void messageTableCellViewDidGetMessageContentHeight(
        MessageTableCellView *cell, double height, bool forFullContent) override
    {
        const int row = tableView()->rowForView(cell);
        if (row >= 0 && row < int(messages.size()))
            ++contentReports[row];
        ThreadDetailViewController::messageTableCellViewDidGetMessageContentHeight(cell, height, forFullContent);
    }
};

class ReadingPaneRoadTest : public ReadingPaneTest {
protected:
    void SetUp() override
    {
        MainWindowTest::SetUp();
        ControllerFactory::registerViewController(
            QStringLiteral("ThreadDetail"), QString(), [this] { return new RecordingReadingPane(*stores); });
        ASSERT_TRUE(signIn());
        makePane();
        ASSERT_TRUE(road());
    }

    RecordingReadingPane *road() { return dynamic_cast<RecordingReadingPane *>(pane.get()); }

    // A thread of the demo's Google account in the box given, its summaries
    // read as given, an hour apart, oldest first.
    static Thread roadThread(const QString &id, const std::vector<bool> &read, const QString &box = "inbox",
        const QString &subject = "Entrance plans", const QString &list = {})
    {
        const QDateTime first = QDateTime::fromString(QStringLiteral("2026-11-01T10:00:00.000Z"), Qt::ISODateWithMs);
        QJsonArray summaries;
        for (size_t i = 0; i < read.size(); ++i)
            summaries.append(QJsonObject { { "id", QStringLiteral("%1-%2").arg(id).arg(i) }, { "read", bool(read[i]) },
                { "internal", first.addSecs(3600 * qint64(i)).toString(Qt::ISODateWithMs) } });
        QJsonObject json { { "id", id }, { "account", "google" }, { "box", box }, { "status", "resolved" },
            { "subject", subject }, { "internal", "2026-11-30T10:00:00.000Z" }, { "sort", "2026-11-30T10:00:00.000Z" },
            { "messages", summaries } };
        if (!list.isEmpty())
            json.insert("list", list);
        return Thread(json);
    }

    // The thread's messages as loaded, each a copy of the stored one.
    QList<Message> loaded(const Thread &thread)
    {
        QList<Message> all;
        for (const std::shared_ptr<Message> &message : storedMessages(thread))
            all.append(*message);
        return all;
    }

    // A file of the message, its bytes already on disk where the message
    // store looks, so loading it asks no mailbox.
    static std::shared_ptr<Attachment> fileOnDisk(
        const Message &message, const QString &name, const QString &type, bool withMessageId = true)
    {
        auto file = std::make_shared<Attachment>();
        file->id = message.id + QLatin1Char('-') + name;
        file->name = name;
        file->fileType = type;
        file->accountId = message.accountId;
        file->threadId = message.threadId;
        if (withMessageId)
            file->messageId = message.id;
        const QString path = file->expectedFilePath();
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly)) << path.toStdString();
        out.write("bytes");
        return file;
    }

    // Configures the pane for the thread and lets its messages arrive.
    void configureAndLoad(const Thread &thread)
    {
        pane->configure(thread);
        run(400ms);
    }
};

} // namespace orvanta::test
