// One character typed into the event form's notes row holding 2,000 lines:
// the row's report of the notes, the field's measure of its text and the
// row's new height in the form's table, beside a bare QTextEdit of the same
// width taking the same key and measuring its document's height.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "state/StateStore.h"

#include "calendar/CreateEventTextTableCellView.h"
#include "calendar/CreateEventViewController.h"
#include "calendar/EditingTableView.h"
#include "controls/TextField.h"

#include "Calendar/CalendarStore.h"
#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "Drafts/DraftCalendarInvite.h"

#include <benchmark/benchmark.h>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <QVBoxLayout>

#include <memory>

namespace {

using namespace orvanta;

// Types the same keys into two fields holding the same long text, the event form's notes row and a
// bare QTextEdit, and asks for a height after each key. Both sit in windows of one size that are
// never put on screen, are filled and laid out before the timing, and get their keys through
// typeKey(). main() then compares the two median times, each for a whole run of keys.
const int lineCount = int(bench::benchSize(2000, 200));
const int keysPerRun = int(bench::benchSize(20, 5));

// No line break follows the last line, so a cursor moved to the end stands behind its text and not
// on an empty line.
QString notesOfLines()
{
    QStringList lines;
    for (int i = 0; i < lineCount; ++i)
        lines << QStringLiteral("Line %1 of the meeting's notes, long enough to fill a row of the form").arg(i);
    return lines.join(u'\n');
}

// A letter, then Backspace: the text stays as long from run to run.
void typeKey(QWidget *field, int key, const QString &text)
{
    // sendEvent() delivers at once and takes no ownership, so the events can live on the stack;
    // postEvent() would need them on the heap.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(field, &release);
}

void BM_NotesRowKeystroke(benchmark::State &state)
{
    // Declared before the form that is given a reference to it, so it is destroyed after the form.
    CalendarStore store { CalendarStoreDependencies {} };
    CreateEventViewController form(
        store, ContactStore::instance(), ContactGroupStore::instance(), StateStore::sharedInstance());
    DraftCalendarInvite invite;
    invite.notes = notesOfLines();
    QWidget window;
    // show() still lays the widgets out, but no window appears.
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(form.view());
    // The reference uses the same size: the width decides where lines wrap, and so how much there
    // is to measure.
    window.resize(560, 700);
    window.show();
    // The form works on this invite through its pointer; the check after the loop reads the notes
    // back from it.
    form.configure(&invite, true, nullptr);
    // Handles the events left by show() and configure() before the row is looked up and the clock
    // starts.
    QCoreApplication::processEvents();
    // The cast gives null if another kind of cell, or none, stands at this place; the run is then
    // reported as an error and not timed.
    auto *row = dynamic_cast<CreateEventTextTableCellView *>(form.tableView()->viewAt(0, 2));
    if (!row) {
        state.SkipWithError("no notes row");
        return;
    }
    TextField *notes = row->textField();
    notes->setFocus();
    notes->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        for (int i = 0; i < keysPerRun; ++i) {
            // Even turns type the letter and odd ones take it back. Backspace carries no text, as
            // the key code alone says what to do.
            typeKey(notes, i % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace, i % 2 == 0 ? QStringLiteral("x") : QString());
            benchmark::DoNotOptimize(form.rowHeights());
        }
    }
    if (!invite.notes || invite.notes->size() < lineCount)
        state.SkipWithError("the notes were not reported");
    state.SetItemsProcessed(state.iterations() * keysPerRun);
}

void BM_BareTextEditReference(benchmark::State &state)
{
    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    auto *layout = new QVBoxLayout(&window);
    // Made without a parent; adding it to the layout hands it to the window, which deletes it.
    auto *edit = new QTextEdit;
    edit->setAcceptRichText(false);
    // A frame would take width from the text and could change its wrapping.
    edit->setFrameShape(QFrame::NoFrame);
    edit->setPlainText(notesOfLines());
    layout->addWidget(edit);
    window.resize(560, 700);
    window.show();
    QCoreApplication::processEvents();
    edit->setFocus();
    edit->moveCursor(QTextCursor::End);
    for (auto _ : state) {
        for (int i = 0; i < keysPerRun; ++i) {
            typeKey(edit, i % 2 == 0 ? Qt::Key_X : Qt::Key_Backspace, i % 2 == 0 ? QStringLiteral("x") : QString());
            // The height of the whole document, not of the part in view, to match the row that
            // grows with its text.
            const double height = edit->document()->documentLayout()->documentSize().height();
            benchmark::DoNotOptimize(height);
        }
    }
    state.SetItemsProcessed(state.iterations() * keysPerRun);
}

} // namespace

int main(int argc, char **argv)
{
    // Must be set before QApplication is made, which picks its platform plugin then; the run needs
    // no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    const int repetitions = int(bench::benchSize(5, 2));
    bench::medianOf(benchmark::RegisterBenchmark("notes_row_keystroke", BM_NotesRowKeystroke), benchmark::kMillisecond,
        repetitions);
    bench::medianOf(benchmark::RegisterBenchmark("bare_text_edit_reference", BM_BareTextEditReference),
        benchmark::kMillisecond, repetitions);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto time = [&](const char *name) { return reporter.figures[name].realTime; };
    // Both times cover all keys of a run, not one key. A reference of 10 ms allows the form 15 ms.
    bench::reportFigure("event form, " + std::to_string(keysPerRun) + " keys typed into a notes row of "
            + std::to_string(lineCount) + " lines: the report, the field's measure, the row's new height",
        { time("notes_row_keystroke"), "ms" },
        { time("bare_text_edit_reference"),
            "ms (a bare QTextEdit of the same width taking the keys and measuring its document)" },
        bench::Goal::atMost, 1.50);
    return 0;
}
