#pragma once

#include "Base/Network/HttpTask.h"
#include "Base/Network/MultipartBatchResponse.h"
#include "Observables/Observable.h"

#include <QString>

namespace orvanta {

// Sends a multipart batch request on the scheduler and reads its answer: a
// transport failure as it came, a status outside 2xx as HTTPStatusError, an
// answer that cannot be taken apart as the parser's APIError (with
// errorPrefix), else the parts.
Observable<MultipartBatchResponse> postMultipartBatch(
    HttpTaskRequest request, Scheduler scheduler, const QString &errorPrefix);

} // namespace orvanta
