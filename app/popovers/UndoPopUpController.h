#pragma once

#include "kit/ViewController.h"

#include <QPointer>

#include <optional>

namespace orvanta {

// What an undo toast offers to take back.
enum class UndoType { threadAction, send };

// The undo toast shown over a container view after an action that can be
// taken back. For now it only keeps its kind and its container; it shows
// nothing until its pop-over comes.
class UndoPopUpController : public ViewController {
public:
    UndoPopUpController() = default;

    // Keeps both; the toast is placed over the container when it shows.
    void configure(UndoType undoType, QWidget *containerView);

    std::optional<UndoType> undoType() const { return m_undoType; }
    QWidget *containerView() const { return m_containerView; }

private:
    std::optional<UndoType> m_undoType;
    QPointer<QWidget> m_containerView;
};

} // namespace orvanta
