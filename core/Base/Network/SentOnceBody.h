#pragma once

#include <QByteArray>
#include <QIODevice>

namespace orvanta {

// The body of a request that changes something. Qt sends a request again on
// a new connection when the one it went out on closes before an answer, and
// rewinds its body to do so; a body that cannot be rewound fails the request
// instead. Once any of the body has been read out the server may well have
// acted on it (a draft sent, a change applied), so from then on the body is
// rewound only once an answer's head came, one rewind per head: a redirect
// that keeps the method, or a challenge, is the server asking for the
// request again. Before a byte of a non-empty body is read nothing of it has
// left, and a server cannot act on a request whose body it never got: going
// again then is safe (a connection that closed just as the request was put
// on it). An empty body gives no such sign and is never rewound unasked.
class SentOnceBody final : public QIODevice {
public:
    SentOnceBody(QByteArray bytes, QObject *parent);

    void answerArrived() { ++m_rewindsAllowed; }
    // Whether a sending again was refused: the connection was lost.
    bool refusedRewind() const { return m_refused; }

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_bytes.size(); }

    // Qt seeks only to send the body again (an empty one too).
    bool seek(qint64 position) override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    const QByteArray m_bytes;
    int m_rewindsAllowed = 0;
    bool m_readFrom = false; // some of the body was handed out
    bool m_refused = false;
};

} // namespace orvanta
