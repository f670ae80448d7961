// The search drop-down, offscreen: one keystroke's update (50 suggested
// contacts and the query set, the rows laid out and painted), beside filling a
// QListWidget with the same 52 texts and painting it, in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"

#include "popovers/SearchViewController.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QListWidget>
#include <QPainter>

#include <cstdio>

namespace {

// For the 52 rows this height leaves about 42 pixels a row, so painting covers far more than the
// first few.
constexpr QSize viewSize(360, 2200);
constexpr int contactCount = 50;

// Two keystrokes' suggestions, so every update changes every row.
std::vector<orvanta::SuggestedContact> suggestions(int keystroke)
{
    // The keystroke number goes into the address as well as the name, so rows without a name
    // change too. For i = 4 and keystroke 1 the name is "Person 4 Number 1"; i = 0, 3, up to 48
    // stay nameless, 17 of the 50.
    std::vector<orvanta::SuggestedContact> contacts;
    for (int i = 0; i < contactCount; ++i) {
        orvanta::SuggestedContact contact;
        contact.email = QStringLiteral("person%1.%2@example.com").arg(i).arg(keystroke);
        // Every third contact has no name and shows its address alone.
        if (i % 3 != 0)
            contact.fullName = QStringLiteral("Person %1 Number %2").arg(i).arg(keystroke);
        contacts.push_back(contact);
    }
    return contacts;
}

QString queryOf(int keystroke)
{
    // Keystroke 1 gives the shorter text and 0 the longer, so alternating them acts like deleting
    // and retyping one letter.
    return keystroke % 2 ? QStringLiteral("pers") : QStringLiteral("perso");
}

QStringList textsOf(int keystroke)
{
    // The query row and the heading come before the 50 contacts, which makes the 52 texts. A named
    // contact becomes one item of two lines.
    QStringList texts { orvanta::SearchViewController::queryRowText(queryOf(keystroke)), QStringLiteral("Contacts") };
    for (const orvanta::SuggestedContact &contact : suggestions(keystroke))
        texts.push_back(
            contact.fullName.isEmpty() ? contact.email : contact.fullName + QLatin1Char('\n') + contact.email);
    return texts;
}

void BM_SearchDropDownKeystroke(benchmark::State &state)
{
    // Both lists are made before the loop, so building the contacts is not timed.
    const std::vector<orvanta::SuggestedContact> lists[2] = { suggestions(0), suggestions(1) };
    orvanta::SearchViewController search;
    QWidget *view = search.view();
    view->resize(viewSize);
    view->show();
    QImage canvas(viewSize, QImage::Format_ARGB32_Premultiplied);
    int keystroke = 0;
    for (auto _ : state) {
        // Flips between 1 and 0, starting with 1, so two passes in a row never show the same
        // contacts or query.
        keystroke ^= 1;
        search.setContacts(lists[keystroke]);
        search.setQuery(queryOf(keystroke));
        // No event loop runs here, so events posted by the two setters, such as layout requests,
        // are delivered by hand inside the timed part and before the paint.
        QCoreApplication::sendPostedEvents();
        QPainter painter(&canvas);
        view->render(&painter);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ListWidgetReference(benchmark::State &state)
{
    const QStringList texts[2] = { textsOf(0), textsOf(1) };
    QListWidget list;
    list.resize(viewSize);
    list.show();
    QImage canvas(viewSize, QImage::Format_ARGB32_Premultiplied);
    int keystroke = 0;
    for (auto _ : state) {
        // The same alternation as in the drop-down's loop, so both sides replace their texts on
        // every pass.
        keystroke ^= 1;
        list.clear();
        list.addItems(texts[keystroke]);
        QCoreApplication::sendPostedEvents();
        QPainter painter(&canvas);
        list.render(&painter);
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int repetitions = int(orvanta::bench::benchSize(5, 2));
    orvanta::bench::medianOf(benchmark::RegisterBenchmark("search_dropdown_keystroke", BM_SearchDropDownKeystroke),
        benchmark::kMicrosecond, repetitions);
    orvanta::bench::medianOf(benchmark::RegisterBenchmark("list_widget_reference", BM_ListWidgetReference),
        benchmark::kMicrosecond, repetitions);
    benchmark::Initialize(&argc, argv);
    orvanta::bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const double dropDown = reporter.figures["search_dropdown_keystroke"].realTime;
    const double reference = reporter.figures["list_widget_reference"].realTime;
    // The "us" labels are written by hand and have to follow the kMicrosecond unit given at
    // registration.
    orvanta::bench::reportFigure("search drop-down, one keystroke (" + std::to_string(contactCount)
            + " contacts and the query, laid out and painted)",
        { dropDown, "us" }, { reference, "us (a QListWidget of the same texts, painted)" },
        orvanta::bench::Goal::atMost, 3.00);
    return 0;
}
