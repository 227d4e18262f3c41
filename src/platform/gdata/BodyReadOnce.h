#pragma once

#include <QByteArray>
#include <QIODevice>
#include <QNetworkRequest>

namespace tavrel {

// A request body that goes out once. Qt sends a request again, from its first byte, when its connection
// closes while the body is written (for any method), unless the body cannot be rewound: then the reply
// fails with ContentReSendError instead, and the caller decides what to send next (an upload asks the
// service what it holds). Rewinding before any byte was read, as Qt may do when it starts, is fine.
class BodyReadOnce : public QIODevice
{
public:
    // Set (true) on a request that the fetcher is to send with its body read once; a ContentReSendError
    // of such a request is then reported as the closed connection it is.
    static constexpr QNetworkRequest::Attribute kRequestAttribute =
        QNetworkRequest::Attribute(QNetworkRequest::User + 1);

    explicit BodyReadOnce(QByteArray data);

    bool isSequential() const override { return false; }
    qint64 size() const override { return m_data.size(); }
    bool seek(qint64 position) override;
    bool reset() override { return seek(0); }

protected:
    qint64 readData(char* data, qint64 maxSize) override;
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_data;
    qint64 m_offset = 0;
    qint64 m_furthest = 0; // bytes already handed out
};

} // namespace tavrel
