// The template chooser offscreen over 5,000 stored templates: one search
// keystroke (the filter over every template, the table's reload and the cells
// in view, row 0 highlighted), beside the same substring tests in a bare loop
// refilling a QListWidget with the names. Both keystrokes leave the same
// template first, so the preview's page, loaded once before, is out of both.
#include "BenchSize.h"
#include "BenchSupport.h"
#include "WebBench.h"

#include "compose/TemplateChooserViewController.h"
#include "controls/TableView.h"
#include "controls/TextField.h"

#include "Base/Store/Cache.h"
#include "Templates/MessageTemplate.h"
#include "Templates/Store/MessageTemplateStore.h"

#include <benchmark/benchmark.h>

#include <QListWidget>

#include <cstdio>

namespace {

using namespace orvanta;

const int templateCount = int(bench::benchSize(5000, 500));
// Ten and a hundred matches of the names at either size, none of the bodies; the same
// template first.
const QString searches[] = { QStringLiteral("te 0012"), QStringLiteral("te 001") };

std::vector<MessageTemplate> benchTemplates()
{
    std::vector<MessageTemplate> made;
    const QDateTime newest(QDate(2026, 12, 1), QTime(12, 0), Qt::UTC);
    for (int i = 0; i < templateCount; ++i) {
        // Padded to five digits: 120 gives Template 00120. So te 0012 fits 00120 to 00129 and te
        // 001 fits 00100 to 00199, all of them present with 500 templates as well.
        const QString name = QStringLiteral("Template %1").arg(i, 5, 10, QChar(u'0'));
        MessageTemplate messageTemplate(name, QString(),
            QStringLiteral("<p>Hello {{first_name}},</p><p>Thank you for your message about the <b>order</b> of "
                           "last week. We will get back to you shortly with the details.</p><p>Best regards</p>"),
            QStringLiteral("About your order"));
        messageTemplate.id = QStringLiteral("tpl%1").arg(i);
        // One minute apart, so no two templates share a date and template 0 is the newest.
        messageTemplate.updatedDate = newest.addSecs(-60 * i);
        made.push_back(messageTemplate);
    }
    return made;
}

// Borrowed from the unique_ptr in main, which holds the chooser until the benchmarks are done.
TemplateChooserViewController *g_chooser = nullptr;
std::vector<MessageTemplate> g_templates;

void BM_TemplateChooser(benchmark::State &state)
{
    TextField *field = g_chooser->searchTextField();
    TableView *table = g_chooser->tableView();
    int turn = 0;
    for (auto _ : state) {
        // Alternates between the ten-match and the hundred-match search, so the text changes from
        // round to round and the time is a mix of both.
        field->setPlainText(searches[turn++ % 2]);
        // The loop never returns to the event loop itself, so pending layout has to be carried out
        // here to be timed.
        table->layoutSubtreeIfNeeded();
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_ListWidget(benchmark::State &state)
{
    QListWidget list;
    list.resize(300, TemplateChooserViewController::height);
    list.show();
    int turn = 0;
    for (auto _ : state) {
        // The search text is lowered once a round, the names and bodies once per template.
        const QString search = searches[turn++ % 2].toLower();
        list.clear();
        for (const MessageTemplate &messageTemplate : g_templates) {
            // The body is looked at only when the name does not match, which is so for 4,990 of
            // 5,000 templates with the first search and 4,900 with the second.
            if (messageTemplate.name.toLower().contains(search) || messageTemplate.body.toLower().contains(search))
                list.addItem(messageTemplate.name);
        }
        list.setCurrentRow(0);
        // The list would otherwise put its layout off to the event loop, outside the timing.
        list.doItemsLayout();
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

int main(int argc, char **argv)
{
    const bench::WebBenchApplication application(argc, argv);
    g_templates = benchTemplates();
    // Stored before the chooser is made, which gets its templates through MessageTemplateStore.
    if (!Cache::sharedInstance().saveBatch(g_templates, true)) {
        std::fprintf(stderr, "the templates could not be stored\n");
        return 1;
    }

    auto chooser = std::make_unique<TemplateChooserViewController>(MessageTemplateStore::sharedInstance());
    chooser->view()->show();
    chooser->configure();
    g_chooser = chooser.get();
    chooser->searchTextField()->setPlainText(searches[0]);
    // Read right after the text is set, with no event handling between, so this also shows that
    // the filter has run by the time setPlainText returns. The search te 0012 must leave 10, and
    // the chooser must hold all the stored templates.
    if (chooser->filteredTemplates().size() != 10 || int(chooser->allTemplates().size()) != templateCount) {
        std::fprintf(stderr, "the search left %zu of %zu templates\n", chooser->filteredTemplates().size(),
            chooser->allTemplates().size());
        return 1;
    }

    bench::medianOf(
        benchmark::RegisterBenchmark("template_chooser_keystroke", BM_TemplateChooser), benchmark::kMicrosecond, 3);
    bench::medianOf(benchmark::RegisterBenchmark("list_widget_search", BM_ListWidget), benchmark::kMicrosecond, 3);
    benchmark::Initialize(&argc, argv);
    bench::MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    bench::reportFigure("template chooser of " + std::to_string(templateCount) + " templates, one search keystroke",
        { reporter.figures["template_chooser_keystroke"].realTime, "us" },
        { reporter.figures["list_widget_search"].realTime,
            "us (the same substring tests refilling a QListWidget with the names)" },
        bench::Goal::atMost, 3.00);
    // g_chooser dangles from here on.
    chooser.reset();
    return 0;
}
