#pragma once

#include "Base/Runtime/Worker.h"

#include <QList>

namespace orvanta {

// A single-use worker that pumps pages of records. run(page) subscribes to one
// page stream and files the subscription in cancelable(); then
//  - a page with records is emitted to the worker's subscribers;
//  - the first empty page completes the worker;
//  - an error ends the worker with that error, unchanged;
//  - the page stream's own completion does nothing.
// Events reach subscribers on the thread the page stream delivers them on.
// The driver subscribes, calls run() with the first page, and from its page
// handler calls run() again with the next one. cancel() ends every page
// subscription, so a late page is never delivered; the worker's own stream
// stays open. Only the number of records in a page is looked at.
template<class Model> class RecursiveSync : public Worker<QList<Model>> {
public:
    RecursiveSync() = default;

    void run(const Observable<QList<Model>> &page)
    {
        // The handlers hold the subject, not the worker, so that a page that
        // races with the worker's destruction touches nothing freed.
        const PublishSubject<QList<Model>> subject = this->subject();
        page.subscribe(
                [subject](const QList<Model> &records) {
                    if (records.isEmpty())
                        subject.onCompleted();
                    else
                        subject.onNext(records);
                },
                [subject](const Error &error) { subject.onError(error); })
            .addTo(this->cancelable());
    }
};

} // namespace orvanta
