// The composer's calendar button: its menu, and what the calendar pop-over
// hands back (an invitation or proposed meeting times) put into the draft.
#include "compose/ComposeDraftView.h"

#include "controls/MenuViewController.h"
#include "kit/NamedImage.h"
#include "popovers/GemButton.h"

#include "Calendar/CalendarAvailability.h"
#include "Drafts/Draft.h"
#include "Drafts/DraftStore.h"

#include <QApplication>
#include <QPointer>

#include <limits>

namespace orvanta {

namespace {

// The view after a calendar block went into its draft: the draft stored,
// its page shown again, the header folded and the editor given the keys.
void composeCalendarBlockPlaced(ComposeDraftView &view, DraftStore &drafts)
{
    drafts.save(*view.draft(), false);
    view.load(view.draft(), view.newWindow());
    // The load draws the icon from the draft and the new page's report,
    // which has not come yet; offered times are in the body all the same.
    if (!view.availabilities().empty())
        view.calendarInviteButton()->setIcon(QIcon(kit::namedImage(QStringLiteral("SendInviteIcon-Blue-20"))));
    view.recipientsView()->showExpanded(false);
    if (view.window() && view.isVisible())
        view.makeEditorFirstResponder();
}

} // namespace

QStringList ComposeDraftView::calendarMenuItems() const
{
    const bool invite = m_draft && m_draft->calendarInvite.has_value();
    // A draft opened with offered times in its page has them too, though
    // this view has not proposed them.
    const bool times = !m_availabilities.empty() || m_bridge->report().calendarAvailability;
    return { invite ? QStringLiteral("Edit Calendar Invite") : QStringLiteral("Send a calendar invite"),
        times ? QStringLiteral("Edit times to meet") : QStringLiteral("Propose times to meet") };
}

void ComposeDraftView::calendarButtonPressed()
{
    if (!m_draft)
        return;
    QPointer<ComposeDraftView> self(this);
    GemButton *sender = m_calendarInviteButton;
    MenuViewController::show(calendarMenuItems(), sender->rect(), sender, Popover::Edge::bottom, [self](int index) {
        // The pick comes while the menu still has the keys: the calendar
        // opens over the composer's window once the menu has gone.
        QMetaObject::invokeMethod(
            self,
            [self, index] {
                if (self)
                    self->calendarMenuItemChosen(index);
            },
            Qt::QueuedConnection);
    });
}

void ComposeDraftView::calendarMenuItemChosen(int index)
{
    if (!m_draft || (index != 0 && index != 1))
        return;
    // The calendar opens over the key window: the composer's.
    if (QWidget *own = window(); own && QApplication::activeWindow() != own) {
        own->activateWindow();
        QApplication::setActiveWindow(own);
    }
    if (index == 0) {
        // A copy: the draft changes only when the calendar hands it back.
        const bool isNew = !m_draft->calendarInvite;
        DraftCalendarInvite invite = isNew ? DraftCalendarInvite(*m_draft) : *m_draft->calendarInvite;
        CalendarViewController::show(SchedulingOption::calendarEvent(std::move(invite), isNew), this,
            m_stores.calendarStore(), m_stores.contactStore(), m_stores.contactGroupStore(), m_stores.stateStore());
    } else {
        CalendarViewController::show(SchedulingOption::sendAvailability(m_availabilities), this,
            m_stores.calendarStore(), m_stores.contactStore(), m_stores.contactGroupStore(), m_stores.stateStore());
    }
}

void ComposeDraftView::calendarInviteCreated(const DraftCalendarInvite &invite)
{
    if (!m_draft)
        return;
    // What was typed since the last save goes into the body first: the
    // reload shows the body, not the page.
    gatherDraft();
    m_availabilities.clear();
    m_draft->injectCalendarInvite(invite);
    composeCalendarBlockPlaced(*this, m_stores.draftStore());
}

void ComposeDraftView::availabilitiesSelected(const SCKCalendarEvents &events)
{
    if (!m_draft)
        return;
    gatherDraft();
    m_calendarInviteButton->setIcon(QIcon(kit::namedImage(QStringLiteral("SendInviteIcon-Blue-20"))));
    m_draft->calendarInvite.reset();
    m_availabilities = events;
    std::vector<CalendarAvailability::Slot> slots;
    slots.reserve(events.size());
    // A slot without its start or length is one the block leaves out.
    for (const auto &event : events) {
        if (event)
            slots.emplace_back(event->scheduledDate(), event->duration());
    }
    m_draft->injectCalendarAvailabilities(CalendarAvailability(slots).toHTML());
    composeCalendarBlockPlaced(*this, m_stores.draftStore());
}

} // namespace orvanta
