#pragma once

#include "app/LaunchCommand.h"

#include <QObject>
#include <QPointer>

class QLocalServer;

namespace tavrel {

// One running Tavrel per user: the first start listens on a local socket, and every later start hands
// its command there and ends. The socket lives in the user's runtime folder and is named after the
// data folder, so that a program run with another home (a test, a second user) has its own.
//
// The client side blocks and needs no event loop; the server side answers on the main thread's loop.
class InstanceChannel : public QObject
{
    Q_OBJECT
public:
    // How long a start waits for the running instance to take its command.
    static constexpr int kSendTimeoutMs = 5000;

    explicit InstanceChannel(QObject* parent = nullptr);
    ~InstanceChannel() override;

    // The socket's path: in the first private folder where a socket's path fits (a runtime folder of
    // a long path is passed over). Empty when there is none, the reason in words in problem.
    static QString serverName(QString* problem = nullptr);

    // Hands the command to the running instance; false when none answers (none runs, a stale socket
    // of one that ended without closing it, or no folder for a socket), or when it refuses the command
    // (refused set, its reason in error).
    static bool sendToRunningInstance(const LaunchCommand& command, int timeoutMs = kSendTimeoutMs,
                                      QString* error = nullptr, bool* refused = nullptr);

    // Becomes the running instance. False when another one already is (nothing was sent to it) or
    // the socket cannot be opened (the reason in error).
    bool listen(QString* error = nullptr);
    bool isListening() const;
    // Stops listening and removes the socket, so that a new start can take over (a relaunch).
    void close();
    // While set, every command is answered with this reason and dropped: a start that was refused its
    // data folder holds the channel of its session while it says so, and runs nothing.
    void setRefusal(const QString& reason) { m_refusal = reason; }

signals:
    // A later start's command, on the main thread.
    void commandReceived(const tavrel::LaunchCommand& command);

private:
    void acceptConnections();

    QPointer<QLocalServer> m_server;
    QString m_refusal;
};

} // namespace tavrel

Q_DECLARE_METATYPE(tavrel::LaunchCommand)
