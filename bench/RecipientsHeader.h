#pragma once

#include "compose/DraftRecipientsView.h"
#include "state/StateStore.h"

#include "Contacts/ContactGroupStore.h"
#include "Contacts/ContactStore.h"
#include "User/Session/UserStore.h"

#include <QCoreApplication>
#include <QVBoxLayout>
#include <QWidget>

namespace orvanta::bench {

// The composer's recipients header over the process's stores, at the top of
// window (900 x 600) as the composer lays it out, shown and laid out.
inline DraftRecipientsView *showRecipientsHeader(QWidget &window)
{
    window.resize(900, 600);
    auto *layout = new QVBoxLayout(&window);
    DraftRecipientsView *header = DraftRecipientsView::create(UserStore::sharedInstance(), ContactStore::instance(),
        ContactGroupStore::instance(), StateStore::sharedInstance());
    layout->addWidget(header, 0, Qt::AlignTop);
    layout->addStretch(1);
    window.show();
    QCoreApplication::processEvents();
    return header;
}

} // namespace orvanta::bench
