#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace orvanta::test {

// One address field of a received message, as each route hands it over: the
// header line's value as an IMAP server sends it, and the value Gmail's JSON
// gives (encoded words decoded, control characters kept).
struct AddressField {
    QByteArray imap; // empty: no such field
    QString gmail;
};

// From, To and Cc headers that try to cut a name with a control character or
// pass part of a header off as the sender's address, with well-formed ones
// beside them, and what the library keeps of each whichever route they came
// by.
struct HostileAddressCase {
    const char *name;
    AddressField from, to, cc;
    QString expectedFrom;
    QStringList expectedTo, expectedCc;
};

QList<HostileAddressCase> hostileAddressCases();

// The whole message of a case, as an IMAP server would hold it.
QByteArray hostileAddressMessage(const HostileAddressCase &c, int index);

} // namespace orvanta::test
