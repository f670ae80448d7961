#pragma once

#include "Base/Network/ReachabilityMonitor.h"
#include "Observables/Error.h"

#include <QNetworkReply>
#include <QString>

namespace orvanta {

// A request that failed before or without an acceptable answer: the cause the
// service client hands to its error handling. Codes are our own, fixed
// numbers (those of the URL-loading errors the service's error table speaks
// of); Qt's error enumeration is translated by fromReplyError() and never
// used as a code.
struct NetworkError {
    enum class Code : int {
        Unknown = -1,
        Cancelled = -999,
        BadURL = -1000, // the address text could not be made into a URL
        TimedOut = -1001,
        UnsupportedURL = -1002,
        CannotFindHost = -1003,
        CannotConnectToHost = -1004,
        NetworkConnectionLost = -1005,
        TooManyRedirects = -1007,
        NotConnectedToInternet = -1009,
        BadServerResponse = -1011, // includes a status outside 200-299
        UserAuthenticationRequired = -1013,
        ResponseTooLarge = -1103, // the answer's body is over the request's cap
        SecureConnectionFailed = -1200,
        CannotWriteToFile = -3003, // the answer could not be stored in its file
    };

    Code code = Code::Unknown;

    int value() const { return int(code); }
    ErrorCategory category() const;
    // A fixed text per code; it never repeats the address, which may carry
    // parameters.
    QString description() const;

    // The failure of a finished reply whose error is not NoError. A host
    // lookup or a connection that failed (to the host or to the proxy) while
    // the machine is not reachable is NotConnectedToInternet; reachable or
    // unknown, it keeps its own code. The one-argument form asks
    // machineReachability(), only for those errors.
    static NetworkError fromReplyError(QNetworkReply::NetworkError error);
    static NetworkError fromReplyError(QNetworkReply::NetworkError error, ReachabilityStatus reachability);
    // Whether Qt derived the error from the HTTP status alone (the answer
    // itself arrived whole).
    static bool isStatusError(QNetworkReply::NetworkError error);

    friend bool operator==(const NetworkError &, const NetworkError &) = default;
};

} // namespace orvanta
