#pragma once

#include "User/ThreadAction.h"

#include <QColor>
#include <QDateTime>
#include <QPixmap>
#include <QString>

#include <memory>
#include <optional>

namespace orvanta {

class List;
class MailDispatcher;
struct Thread;

// How a thread action looks wherever it is offered (the reading pane's
// buttons, the rows' swipe backgrounds) and how the actions that move a thread
// are carried out. The looks are lookups of kept images and palette colours,
// main thread only.
class ThreadActionPresentation {
public:
    ThreadActionPresentation() = delete;

    // The image names; empty for markAsSpam and none.
    static QString iconName(ThreadAction action, bool dark);
    static QString whiteIconName(ThreadAction action);

    // The action's icon, its dark variant when dark is true; null when the
    // action has none.
    static QPixmap icon(ThreadAction action, bool dark);
    // The icon drawn on the action's coloured background.
    static QPixmap whiteIcon(ThreadAction action);
    static QColor color(ThreadAction action);

    // Moves the thread as the action says, through the dispatcher (one
    // commit, announced there), into a box of the thread's own account.
    // list needs the list and readLater the date: without them, and for the
    // actions that move nothing (compose, unsubscribe, markAsUnread, star,
    // none), nothing happens.
    static void perform(MailDispatcher &dispatcher, ThreadAction action, const Thread &thread,
        const std::optional<QDateTime> &date = std::nullopt, const std::shared_ptr<List> &list = nullptr);
};

} // namespace orvanta
