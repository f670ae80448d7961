#include "controls/TokenField.h"

#include "state/StateStore.h"

#include <QMouseEvent>

namespace orvanta {

void TokenField::mousePressEvent(QMouseEvent *event)
{
    KitTokenField::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const TextRange selected = selectedTokenRange();
    if (selected.location >= 0 && selected.location < tokens().size())
        StateStore::sharedInstance().emit(
            StateStoreAction::ContactEmailSelected { tokens().at(selected.location), true });
}

} // namespace orvanta
