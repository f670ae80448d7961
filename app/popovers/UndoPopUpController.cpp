#include "popovers/UndoPopUpController.h"

namespace orvanta {

void UndoPopUpController::configure(UndoType undoType, QWidget *containerView)
{
    m_undoType = undoType;
    m_containerView = containerView;
}

} // namespace orvanta
