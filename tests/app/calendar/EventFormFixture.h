/*
 * Records what the event form and its rows tell their delegates, and moves a virtual clock on in
 * frames. A row's reports become lines of text in one list, so a test can compare their order as
 * well as their content; the form's are kept apart by kind.
 */
#pragma once

#include "calendar/CreateEventTableCellViewDelegate.h"
#include "calendar/CreateEventViewControllerDelegate.h"

#include "Drafts/DraftCalendarInvite.h"

#include <QCoreApplication>
#include <QStringList>

#include <chrono>
#include <vector>

#include "support/VirtualClock.h"

namespace orvanta::test {

// What a row reports, in order: "height 37", "location Ha", "notes …",
// "recipients a|b".
struct RowReports : CreateEventTableCellViewDelegate {
    void createEventTableCellViewUpdatedHeight(QWidget *, double height) override
    {
        reports << QStringLiteral("height %1").arg(height);
    }
    void createEventTableCellViewUpdatedProperty(QWidget *, const CreateEventProperty &property) override
    {
        // A missing text is written as "(none)", which keeps it apart from an empty one. An empty
        // recipient list leaves just "recipients " with its trailing space.
        switch (property.kind()) {
        case CreateEventProperty::Kind::location:
            reports << QStringLiteral("location ") + property.text().value_or(QStringLiteral("(none)"));
            break;
        case CreateEventProperty::Kind::recipients:
            reports << QStringLiteral("recipients ") + property.recipientList().join(u'|');
            break;
        case CreateEventProperty::Kind::notes:
            reports << QStringLiteral("notes ") + property.text().value_or(QStringLiteral("(none)"));
            break;
        }
    }
    void createEventTableViewShouldReturn() override { reports << QStringLiteral("return"); }

    QStringList reports;
};

// What the form tells its delegate.
struct FormReports : CreateEventViewControllerDelegate {
    void createEventViewControllerTitleUpdated(const QString &title) override { titles << title; }
    void createEventViewControllerCreated(const DraftCalendarInvite &invite) override { created.push_back(invite); }
    void createEventViewControllerCanceled() override { ++cancels; }

    QStringList titles;
    std::vector<DraftCalendarInvite> created;
    int cancels = 0;
};

// Frames of 16 ms on the virtual clock, the events of each handled.
inline void runFrames(VirtualClock &clock, std::chrono::milliseconds span)
{
    using namespace std::chrono_literals;
    // The span is rounded up to whole frames: 100 ms takes seven steps, 112 ms.
    for (auto t = 0ms; t < span; t += 16ms) {
        QCoreApplication::processEvents();
        clock.advance(16ms);
    }
    // Handles what the last advance set off; without it the final frame's events would still be
    // waiting when the test looks.
    QCoreApplication::processEvents();
}

} // namespace orvanta::test
