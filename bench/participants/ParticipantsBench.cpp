// The participants header of a message row, offscreen: configured for a
// message of 20 To and 10 Cc recipients, its participants shown, laid out and
// painted at 700 px, beside setting the same texts into word-wrapped QLabels
// and painting them, in the same run. Then heightForWidth of a token field
// just given 2,000 tokens beside a QTextLayout of the tokens joined by blanks
// at the same width and font.
#include "BenchConfiguration.h"
#include "BenchSize.h"
#include "BenchSupport.h"

#include "controls/TokenField.h"
#include "reading/MessageParticipantsView.h"
#include "shell/ShellStores.h"

#include "Base/Network/Session.h"
#include "Base/Store/Cache.h"
#include "Configuration/CoreConfiguration.h"
#include "Configuration/CoreManager.h"
#include "Contacts/Contact.h"
#include "Mail/Records/Message.h"
#include "User/User.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cstdio>

using namespace orvanta;

namespace {

// Shared by the header, the labels, the token field and the text layout, so both sides of each
// comparison wrap at the same width.
constexpr int width = 700;
long g_tokens = 2000;

// Serves both as the From of the messages and as the source of the contacts that main writes to
// the cache. The two uses must stay the same for a look-up by sender to find its contact.
QString sender(int variant)
{
    return QStringLiteral("Sender %1 <sender%1@example.invalid>").arg(variant);
}

// Two messages, so every configuration changes every text.
Message crowdMessage(int variant)
{
    Message message;
    message.id = QStringLiteral("m%1").arg(variant);
    message.from = sender(variant);
    message.date = QDateTime(QDate(2026, 11, 20), QTime(9, 30), Qt::UTC);
    for (int i = 0; i < 20; ++i)
        message.to << QStringLiteral("Recipient %1-%2 <to%1.%2@example.invalid>").arg(i).arg(variant);
    for (int i = 0; i < 10; ++i)
        message.cc << QStringLiteral("Copied %1-%2 <cc%1.%2@example.invalid>").arg(i).arg(variant);
    return message;
}

// One view is kept for all iterations, so its construction is not timed. Each iteration goes
// through the whole path from new message to painted pixels.
void BM_ParticipantsHeader(benchmark::State &state)
{
    // Built ahead of the loop, so putting the strings together is not part of the time.
    const Message messages[2] = { crowdMessage(0), crowdMessage(1) };
    MessageParticipantsView view(shellStores().userStore(), shellStores().contactStore());
    view.resize(width, MessageParticipantsView::headerHeight);
    view.show();
    // Never cleared between iterations, since nothing here reads the pixels back.
    QImage canvas(QSize(width, 600), QImage::Format_ARGB32_Premultiplied);
    int variant = 0;
    for (auto _ : state) {
        // Flips between 0 and 1, so the first iteration shows message 1, the next message 0, and
        // no message follows itself.
        variant ^= 1;
        const Message &message = messages[variant];
        view.configure(message);
        view.setRecipientTokens(message.to, message.cc, message.bcc);
        view.showParticipants(true);
        // The size hint is asked for after the participants are shown, so that the height can take
        // them in.
        view.resize(width, view.sizeHint().height());
        // No event loop runs inside the benchmark. Queued layout requests are delivered here, so
        // that the painting below works on a settled layout and their cost falls inside the
        // iteration.
        QCoreApplication::sendPostedEvents();
        QPainter painter(&canvas);
        view.render(&painter);
    }
    state.SetItemsProcessed(state.iterations());
}

// The same texts: the sender, the summary, the time stamp and the three
// recipient lists joined, each in a word-wrapped label.
void BM_LabelsReference(benchmark::State &state)
{
    QStringList texts[2];
    for (int variant : { 0, 1 }) {
        const Message message = crowdMessage(variant);
        // The summary names 2 of the 30 recipients, which leaves 28 others. The empty last text
        // stands for the blind copies, which crowdMessage does not fill.
        texts[variant] = { message.from, QStringLiteral("Recipient 19-%1, Recipient 18-%1 and 28 others").arg(variant),
            QStringLiteral("Nov 20 at 9:30 AM"), message.to.join(QStringLiteral(", ")),
            message.cc.join(QStringLiteral(", ")), QString() };
    }
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    QList<QLabel *> labels;
    // Six labels for the six texts above; the loop that sets them indexes both by the same number.
    for (int i = 0; i < 6; ++i) {
        auto *label = new QLabel(&host);
        // The texts hold addresses in angle brackets. Plain text stops QLabel from guessing
        // whether they are markup.
        label->setTextFormat(Qt::PlainText);
        label->setWordWrap(true);
        layout->addWidget(label);
        labels << label;
    }
    host.resize(width, 400);
    host.show();
    QImage canvas(QSize(width, 600), QImage::Format_ARGB32_Premultiplied);
    int variant = 0;
    for (auto _ : state) {
        variant ^= 1;
        for (int i = 0; i < 6; ++i)
            labels[i]->setText(texts[variant][i]);
        // Setting a text only queues a new layout. Activating it at once lets the height asked for
        // next follow the new texts.
        layout->activate();
        // heightForWidth is negative when no height depends on the width; the host then keeps its
        // starting height of 400.
        host.resize(width, host.heightForWidth(width) > 0 ? host.heightForWidth(width) : 400);
        QCoreApplication::sendPostedEvents();
        QPainter painter(&canvas);
        host.render(&painter);
    }
    state.SetItemsProcessed(state.iterations());
}

// The variant appears only in the address, as in person7.0 against person7.1. The two lists thus
// differ in every token but match in length, so alternating them does not change the amount of
// text.
QStringList manyTokens(int variant)
{
    QStringList tokens;
    tokens.reserve(g_tokens);
    for (long i = 0; i < g_tokens; ++i)
        tokens << QStringLiteral("Person %1 <person%1.%2@example.invalid>").arg(i).arg(variant);
    return tokens;
}

void BM_TokenFieldHeight(benchmark::State &state)
{
    const QStringList lists[2] = { manyTokens(0), manyTokens(1) };
    TokenField field;
    field.resize(width, 40);
    int variant = 0;
    for (auto _ : state) {
        variant ^= 1;
        // The field never receives the list it already holds, so each height is asked for right
        // after a real change of tokens.
        field.setTokens(lists[variant]);
        // Keeps the compiler from dropping a result that nothing else uses.
        benchmark::DoNotOptimize(field.heightForWidth(width));
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_TextLayoutReference(benchmark::State &state)
{
    // Joined before the loop, so the reference times the line breaking and not the building of the
    // string.
    const QString joined[2] = { manyTokens(0).join(u' '), manyTokens(1).join(u' ') };
    // Copied from a temporary field, so the layout measures with the font a fresh token field has;
    // the copy outlives that field.
    const QFont font = TokenField().font();
    int variant = 0;
    for (auto _ : state) {
        variant ^= 1;
        QTextLayout layout(joined[variant], font);
        layout.beginLayout();
        qreal height = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, height));
            height += line.height();
        }
        layout.endLayout();
        benchmark::DoNotOptimize(height);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    // Declared first, so the temporary home outlives everything else in main, the application
    // included.
    const bench::TemporaryDataHome home;
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + QStringLiteral("/config")));
    // Must be set before the application is constructed, since Qt picks its platform plugin there.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing leaves the machine: a picture address of the service would go
    // to a closed port.
    qputenv("ORVANTA_SERVICE_URL", "http://127.0.0.1:9/service/");
    QApplication application(argc, argv);
    CoreManager::configure(std::make_shared<orvanta::bench::BenchConfiguration>());
    Session::instance().setCurrentUser(std::make_shared<User>(QJsonObject { { "id", "u" },
        { "accounts",
            QJsonArray { QJsonObject { { "id", "a" }, { "type", "google" }, { "email", "me@example.invalid" } } } } }));
    // The senders' contacts have no picture: the avatar look-up reads the
    // store and loads nothing.
    for (int variant : { 0, 1 }) {
        Contact contact = Contact::withEmail(sender(variant));
        contact.type = ContactType::computed;
        contact.photoUrl.reset();
        Cache::sharedInstance().write(contact);
    }
    // Set before the benchmarks run, because manyTokens reads it when they do. Registering them
    // below does not call them yet.
    g_tokens = bench::benchSize(2000, 200);
    const int repetitions = int(bench::benchSize(5, 2));
    // No iteration count is fixed for these four, so the library chooses how often each loop runs
    // and the figures are times per iteration.
    bench::medianOf(benchmark::RegisterBenchmark("participants_header", BM_ParticipantsHeader), benchmark::kMicrosecond,
        repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("labels_reference", BM_LabelsReference), benchmark::kMicrosecond, repetitions);
    bench::medianOf(
        benchmark::RegisterBenchmark("token_field_height", BM_TokenFieldHeight), benchmark::kMicrosecond, repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("text_layout_reference", BM_TextLayoutReference),
        benchmark::kMicrosecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // Reads what the reporter gathered during the run, so it is of use only after
    // RunSpecifiedBenchmarks, and the names must match the registered ones.
    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    bench::reportFigure("participants header of a message to 20 and 10 copied, configured, shown, laid out and "
                        "painted at 700 px",
        { time("participants_header"), "us" },
        { time("labels_reference"), "us (the same texts in word-wrapped QLabels, painted)" }, bench::Goal::atMost,
        4.00);
    bench::reportFigure("heightForWidth of a token field just given " + std::to_string(g_tokens) + " tokens",
        { time("token_field_height"), "us" },
        { time("text_layout_reference"), "us (QTextLayout of the tokens joined by blanks)" }, bench::Goal::atMost,
        3.00);
    return 0;
}
