#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>
#include <QVariant>
#include <QtGlobal>

namespace orvanta {

// Writes CBOR straight into a byte array, token by token, giving the bytes
// QCborStreamWriter gives for the same calls (definite lengths only) without
// a device write per token. The array is appended to, so a caller reusing
// one keeps its capacity.
class CborWriter {
public:
    explicit CborWriter(QByteArray *out)
        : m_out(out)
    {
    }

    void startArray(quint64 count) { head(4, count); }
    void startMap(quint64 count) { head(5, count); }
    // Definite lengths have no end token; kept so writers read as with Qt's.
    void endArray() { }
    void endMap() { }

    void append(QStringView text);
    void append(const QString &text) { append(QStringView(text)); }
    void append(QLatin1StringView text);
    // A bare C string would otherwise become a Boolean.
    void append(const char *) = delete;
    void append(bool value) { m_out->append(char(value ? 0xF5 : 0xF4)); }
    void append(qint64 value)
    {
        if (value < 0)
            head(1, quint64(-1 - value));
        else
            head(0, quint64(value));
    }
    void append(int value) { append(qint64(value)); }
    void append(quint32 value) { head(0, value); }

    // The bytes QCborValue::fromVariant(value).toCbor() gives, written
    // directly for strings, integers, Booleans, string lists, variant lists
    // and maps of them, through Qt for anything else.
    void appendVariant(const QVariant &value);

private:
    void head(int major, quint64 value);

    QByteArray *m_out;
};

} // namespace orvanta
