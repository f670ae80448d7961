#pragma once

#include "Mail/Records/Message.h"
#include "Observables/CompositeDisposable.h"
#include "Observables/PublishSubject.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>
#include <vector>

class QPrinter;

namespace orvanta {

class MessageWebView;

// Printing a whole thread for the reading pane: one document of every
// message's header block and body, laid out in an off-screen body view as
// wide as the pane's last body, and printed once that view's loads settle.
//
// It owns the off-screen views, the one laid out last (memoryWebView) and the
// one whose print runs: a view is retired when a later layout replaces it
// (unless its print runs), when its print ends or is cancelled, or with the
// printer. A laid-out view that settles asks the pane (settled) to print, so
// the pane decides what printing means.
// Main thread only.
class ThreadDetailPrinter : public QObject {
public:
    static constexpr double settleDebounce = 0.4;

    // settled runs once the last laid-out view's loads have settled.
    explicit ThreadDetailPrinter(std::function<void()> settled);
    ~ThreadDetailPrinter() override;

    // Lays the messages out off-screen as wide as body; nothing without it.
    void layOut(const std::vector<std::shared_ptr<Message>> &messages, MessageWebView *body);
    // The print panel over sharedPrinter(), over panelParent; accepted,
    // prints memoryWebView and retires it when done; cancelled, retires it.
    void print(QWidget *panelParent);

    // The print document: each message's header block, then its body.
    static QString document(const std::vector<std::shared_ptr<Message>> &messages);
    // The application's one printer, left in portrait after each print.
    static QPrinter &sharedPrinter();

    // The off-screen view of the last layout; none before the first.
    QPointer<MessageWebView> memoryWebView;

private:
    std::function<void()> m_settled;
    PublishSubject<QString> m_loads;
    CompositeDisposable m_subscriptions;
    // The view whose print runs.
    QPointer<MessageWebView> m_printingView;
};

} // namespace orvanta
