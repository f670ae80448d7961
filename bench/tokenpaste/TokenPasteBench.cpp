// A paste of many addresses into the application's token field, offscreen:
// the clipboard's text (1,000 and 5,000 addresses joined by ", ") pasted with
// the paste key into an empty editable field, the field laid out at 700 px
// and its first screen painted, bare and as the composer's To field (its
// recipients header the field's delegate), and the same text reaching the To
// field as typed text in one key event; each beside a bare QLineEdit taking
// the same text with its own paste and painting its line, in the same run.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "RecipientsHeader.h"
#include "WebBench.h"

#include "compose/DraftRecipientsView.h"
#include "controls/TokenField.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QClipboard>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>

#include <cstdio>
#include <limits>

using namespace orvanta;

namespace {

// The field's width, the canvas and the painted region share this value, so the picture covers the
// field from edge to edge.
constexpr int width = 700;
constexpr int screenHeight = 400;
// Indexed by a benchmark's first argument, 0 or 1. main() replaces both entries before the
// benchmarks run, and the report text quotes the same entries, so the printed counts are the
// measured ones.
long g_sizes[2] = { 1000, 5000 };

// No separator follows the last address: 1,000 addresses hold 999 separators. The checks after the
// loops rest on this. arg() fills both %1 places with the same number.
QString addresses(long count)
{
    QStringList list;
    list.reserve(count);
    for (long i = 0; i < count; ++i)
        list << QStringLiteral("Person %1 <person%1@example.invalid>").arg(i);
    return list.join(QStringLiteral(", "));
}

// sendEvent() returns after the widget has handled the key, so the paste is over when this
// returns. The clipboard must be filled beforehand.
void pressPaste(QWidget &widget)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    QApplication::sendEvent(&widget, &press);
}

// The source region cuts painting to the top 400 px, so a field grown far taller is still charged
// for one screen.
void paintScreen(QWidget &widget, QImage &canvas)
{
    QPainter painter(&canvas);
    widget.render(&painter, QPoint(), QRegion(0, 0, width, screenHeight));
}

void BM_TokenFieldPaste(benchmark::State &state)
{
    const long count = g_sizes[state.range(0)];
    // Filled ahead of the loop, so building the text is not timed, while reading it back from the
    // clipboard is.
    QApplication::clipboard()->setText(addresses(count));
    TokenField field;
    field.setEditable(true);
    field.resize(width, 40);
    field.show();
    QImage canvas(QSize(width, screenHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        field.setTokens({});
        pressPaste(field);
        // Asked after the paste, because the height has to answer for the tokens just made.
        field.resize(width, field.heightForWidth(width));
        paintScreen(field, canvas);
    }
    // The last address has no separator after it and stays typed text: 1,000 addresses must give
    // 999 tokens and some typed text. Anything else turns the run into an error instead of a
    // figure.
    if (field.tokens().size() != count - 1 || field.typedText().isEmpty())
        state.SkipWithError("the paste did not make the tokens");
    state.SetItemsProcessed(state.iterations() * count);
}

// Benchmark functions receive just their state, so the header reaches them through this pointer.
// main() sets it before the run and deletes it at the end.
DraftRecipientsView *g_header = nullptr;

// The composer's To field, the text pasted with the paste key (typed false)
// or arriving as typed text in one key event (typed true).
void BM_RecipientsField(benchmark::State &state)
{
    const long count = g_sizes[state.range(0)];
    const bool typed = state.range(1) != 0;
    const QString text = addresses(count);
    QApplication::clipboard()->setText(text);
    TokenField &field = *g_header->toTokenField();
    QImage canvas(QSize(width, screenHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        field.setTokens({});
        // This field outlives the round and the benchmark. An address left as typed text would
        // otherwise stand in front of the next round's text.
        field.setTypedText(QString());
        if (typed) {
            // The whole text travels in one event with no modifier, so it arrives as input and not
            // as the paste shortcut.
            QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, text);
            QApplication::sendEvent(&field, &press);
        } else {
            pressPaste(field);
        }
        field.resize(width, field.heightForWidth(width));
        paintScreen(field, canvas);
    }
    if (field.tokens().size() != count - 1)
        state.SkipWithError("the text did not make the tokens");
    state.SetItemsProcessed(state.iterations() * count);
}

void BM_LineEditPaste(benchmark::State &state)
{
    const long count = g_sizes[state.range(0)];
    const QString text = addresses(count);
    QApplication::clipboard()->setText(text);
    QLineEdit edit;
    // QLineEdit stops at 32,767 characters by default, and 1,000 of these addresses come to
    // 39,778, so the baseline would otherwise take a cut text.
    edit.setMaxLength(std::numeric_limits<int>::max());
    edit.resize(width, 24);
    edit.show();
    QImage canvas(QSize(width, screenHeight), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        edit.clear();
        pressPaste(edit);
        paintScreen(edit, canvas);
    }
    if (edit.text() != text)
        state.SkipWithError("the line edit did not take the text");
    state.SetItemsProcessed(state.iterations() * count);
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    QWidget window;
    // Needs the application object and must precede the run, since BM_RecipientsField uses
    // g_header without a check.
    g_header = bench::showRecipientsHeader(window);
    g_sizes[0] = bench::benchSize(1000, 100);
    g_sizes[1] = bench::benchSize(5000, 500);
    const int repetitions = int(bench::benchSize(5, 2));
    for (const int size : { 0, 1 }) {
        bench::medianOf(benchmark::RegisterBenchmark("token_field_paste", BM_TokenFieldPaste)->Arg(size),
            benchmark::kMillisecond, repetitions);
        for (const int typed : { 0, 1 })
            bench::medianOf(benchmark::RegisterBenchmark("recipients_field", BM_RecipientsField)->Args({ size, typed }),
                benchmark::kMillisecond, repetitions);
        bench::medianOf(benchmark::RegisterBenchmark("line_edit_paste", BM_LineEditPaste)->Arg(size),
            benchmark::kMillisecond, repetitions);
    }
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    for (const int size : { 0, 1 }) {
        // The library appends the arguments to the registered name, so the larger size typed is
        // "recipients_field/1/1". These keys must follow the names and the argument order used at
        // registration.
        const std::string arg = "/" + std::to_string(size);
        bench::reportFigure("a paste of " + std::to_string(g_sizes[size])
                + " addresses into an empty token field, laid out at 700 px and its first screen painted",
            { reporter.figures["token_field_paste" + arg].realTime, "ms" },
            { reporter.figures["line_edit_paste" + arg].realTime,
                "ms (a bare QLineEdit pasting the same text, painted)" },
            bench::Goal::atMost, 3.00);
        const std::string line = "ms (a bare QLineEdit pasting the same text, painted)";
        bench::reportFigure("a paste of " + std::to_string(g_sizes[size])
                + " addresses into the composer's empty To field, laid out at 700 px and its first screen painted",
            { reporter.figures["recipients_field" + arg + "/0"].realTime, "ms" },
            { reporter.figures["line_edit_paste" + arg].realTime, line.c_str() }, bench::Goal::atMost, 3.00);
        bench::reportFigure("the same " + std::to_string(g_sizes[size])
                + " addresses typed into the composer's empty To field in one key event, laid out and painted",
            { reporter.figures["recipients_field" + arg + "/1"].realTime, "ms" },
            { reporter.figures["line_edit_paste" + arg].realTime, line.c_str() }, bench::Goal::atMost, 3.00);
    }
    // Done while the window and the application still exist; both are locals that go when main()
    // returns.
    delete g_header;
    return 0;
}
