// The team creation prompt's contact suggestions offscreen over 5,000 stored
// contacts: one settled query (the store's search, named contacts first, five
// rows made, the popover laid out under the invitee field and painted),
// beside the bare contact store search of the same text and a QListWidget
// filled with the same five texts and painted, in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"
#include "recipients/RecipientBook.h"

#include "apps/CreateTeamPromptViewController.h"
#include "controls/Button.h"
#include "controls/DesignableView.h"
#include "kit/KitTableView.h"
#include "kit/PopoverWindow.h"
#include "kit/PopoverWindowController.h"
#include "popovers/ContactsSuggestionViewController.h"
#include "shell/ShellStores.h"

#include "Contacts/ContactStore.h"

#include <benchmark/benchmark.h>

#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QVBoxLayout>

#include <cstdio>

namespace {

using namespace orvanta;

const long contactCount = bench::benchSize(5000, 500);
// Three letters: about a twentieth of the book matches.
const QString query = QStringLiteral("kir");
// Takes contactCount, so it must stay below it: objects at namespace scope in one source file are
// initialised in the order they are defined.
const bench::RecipientBook book { contactCount, 1, 7 };

// Made and deleted in main; the benchmarks borrow it.
CreateTeamPromptViewController *g_prompt = nullptr;
QStringList g_texts;

void BM_PromptQuery(benchmark::State &state)
{
    PopoverWindowController *popover = g_prompt->suggestionsPopover();
    // Not checked here, since main makes the same cast and leaves before any benchmark if it
    // fails.
    auto *list = dynamic_cast<ContactsSuggestionViewController *>(popover->contentViewController());
    QImage canvas(QSize(400, 220), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        g_prompt->searchContacts(query);
        // Layout and posted events are carried out before painting, so work the search put off is
        // timed and painted in the same round.
        list->tableView()->layoutSubtreeIfNeeded();
        QCoreApplication::sendPostedEvents();
        QPainter painter(&canvas);
        popover->window()->render(&painter);
    }
    // Tested once after the loop, to keep it out of the timing.
    if (!popover->isShown() || list->items().size() != 5)
        state.SkipWithError("the query showed no five suggestions");
}

void BM_StoreAndListWidget(benchmark::State &state)
{
    QListWidget widget;
    widget.resize(400, 210);
    widget.show();
    QImage canvas(QSize(400, 220), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        // The contacts found are not shown: the rows come from g_texts, so the reference pays for
        // the search but not for turning contacts into texts. DoNotOptimize keeps the unused
        // result from being optimised away.
        std::vector<Contact> contacts = ContactStore::instance().fetch(query, std::nullopt);
        benchmark::DoNotOptimize(contacts.data());
        widget.clear();
        widget.addItems(g_texts);
        QCoreApplication::sendPostedEvents();
        QPainter painter(&canvas);
        widget.render(&painter);
    }
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    if (!book.store())
        return 1;
    ContactsSuggestionViewController::registerController(shellStores);

    // The prompt on its invite step in a window of its own, the top field
    // typed in as the user does.
    QWidget window;
    // Given the window as parent, the layout installs itself on it, and adding the prompt's view
    // makes the window its parent.
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    g_prompt = new CreateTeamPromptViewController(shellStores());
    layout->addWidget(g_prompt->view());
    window.resize(CreateTeamPromptViewController::width, CreateTeamPromptViewController::height);
    g_prompt->underlyingView()->hide();
    g_prompt->skipButton()->hide();
    window.show();
    g_prompt->showInviteMembers();
    g_prompt->tableView()->layoutSubtreeIfNeeded();
    QLineEdit *field = g_prompt->inviteeField(0, 0);
    if (!field) {
        std::fprintf(stderr, "the prompt has no invitee field\n");
        return 1;
    }
    field->setFocus();
    // The key code counts from Key_A, so k, 10 letters after a, gives Key_K. This holds for a to z
    // alone, which limits what query may contain.
    for (const QChar letter : query) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_A + (letter.unicode() - 'a'), Qt::NoModifier, QString(letter));
        QCoreApplication::sendEvent(field, &press);
    }
    // Called directly, so the check below does not depend on when the typed keys lead to a search.
    g_prompt->searchContacts(query);
    auto *list
        = dynamic_cast<ContactsSuggestionViewController *>(g_prompt->suggestionsPopover()->contentViewController());
    // The benchmarks rely on both: on the controller's type, and on five items to fill g_texts.
    if (!list || list->items().size() != 5) {
        std::fprintf(stderr, "the prompt shows no suggestions\n");
        return 1;
    }
    // The reference list shows the very strings of the prompt's items, so both sides paint the
    // same five texts.
    for (const ContactItem &item : list->items())
        g_texts << ContactsSuggestionViewController::rowText(item);

    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(benchmark::RegisterBenchmark("prompt_query", BM_PromptQuery), benchmark::kMillisecond, repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("store_and_list_widget", BM_StoreAndListWidget),
        benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::reportFigure("team prompt suggestions for \"" + query.toStdString() + "\" over "
            + std::to_string(contactCount) + " contacts (searched, five rows laid out in the popover, painted)",
        { reporter.figures["prompt_query"].realTime, "ms" },
        { reporter.figures["store_and_list_widget"].realTime,
            "ms (the bare contact store search and a QListWidget of the same five texts, painted)" },
        bench::Goal::atMost, 1.50);
    // Deleted while the window holding its view still exists; the window goes when main returns.
    delete g_prompt;
    return 0;
}
