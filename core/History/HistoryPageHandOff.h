#pragma once

#include "History/History.h"

#include <QList>

#include <memory>

namespace orvanta {

class HistorySync;

// Where the history engine hands its work on to the thread, message and
// contact stores: applying one page of records to the local store and the
// stores, and the worker steps of the thread and message stores that follow
// every pass. Those stores install their implementation once with
// install(); until one is installed the engine applies no page and keeps its
// position, so nothing the service sent is skipped.
//
// Both calls run on the history queue, one at a time.
class HistoryPageHandOff {
public:
    virtual ~HistoryPageHandOff() = default;

    // Applies the records in page order; the engine moves its position after
    // this returns. deleted actions go out through engine.
    virtual void applyPage(HistorySync &engine, const QList<History> &page) = 0;
    // The thread store's worker step, then a message store pass.
    virtual void runThreadWorkers() = 0;

    // Replaces the process-wide hand-off (null removes it). Any thread.
    static void install(std::shared_ptr<HistoryPageHandOff> handOff);
    static std::shared_ptr<HistoryPageHandOff> installed();
};

} // namespace orvanta
