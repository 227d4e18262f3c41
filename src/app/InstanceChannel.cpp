#include "app/InstanceChannel.h"

#include "platform/system/Paths.h"
#include "platform/system/TQLog.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UiPlatform.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QThread>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tavrel {

namespace {

constexpr QByteArrayView kAcknowledgement = "ok\n";
// Followed by the reason and a line's end.
constexpr QByteArrayView kRefusal = "refused ";
// A line longer than this is no command of ours.
constexpr qint64 kMaximumCommandSize = 1024 * 1024;

// Whether the folder is a real folder (no symbolic link) of this user that nobody else may enter. Made,
// private, when `create` and it does not exist.
bool isPrivateFolder(const QString& path, bool create)
{
    const QByteArray native = QFile::encodeName(path);
    if (create) {
        QDir().mkpath(QFileInfo(path).path());
        ::mkdir(native.constData(), 0700);
    }
    struct stat info;
    if (::lstat(native.constData(), &info) != 0)
        return false;
    if (S_ISDIR(info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0)
        return true;
    TQLog("E: InstanceChannel: %@ is no private folder of this user: not used", path);
    return false;
}

// The longest path a Unix socket may have: its address holds it with a terminating zero.
constexpr qsizetype kLongestSocketPath = sizeof(sockaddr_un::sun_path) - 1;

// The socket's own name in its folder, after the data folder.
QString socketFileName()
{
    const QByteArray home =
        QCryptographicHash::hash(QDir::cleanPath(Paths::dataHome()).toUtf8(), QCryptographicHash::Sha1);
    return QStringLiteral("tavrel-") + QString::fromLatin1(home.toHex().left(12)) + QStringLiteral(".socket");
}

bool fits(const QString& folder)
{
    return QFile::encodeName(folder + QLatin1Char('/') + socketFileName()).size() <= kLongestSocketPath;
}

// The folder of the socket: the runtime folder, else one of our own below the temporary folder, else
// one in the data folder; each only when it is ours alone, so that nobody else can listen in our place,
// and when the socket's path fits there. Null when none is; `tooLong` then names the first folder
// passed over for its length, if any.
QString runtimeFolder(QString* tooLong)
{
    const auto passOver = [tooLong](const QString& folder) {
        if (tooLong && tooLong->isNull())
            *tooLong = folder;
        TQLog("E: InstanceChannel: a socket in %@ would pass %@ bytes: not used", folder,
              QString::number(kLongestSocketPath));
    };
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && runtime.startsWith('/') && isPrivateFolder(QFile::decodeName(runtime), false)) {
        if (fits(QFile::decodeName(runtime)))
            return QFile::decodeName(runtime);
        passOver(QFile::decodeName(runtime));
    }
    // The others are made where the socket fits only.
    for (const QString& folder : {Paths::tempFolder() + QStringLiteral("/tavrel-%1").arg(::getuid()),
                                  Paths::dataHome() + QStringLiteral("/tavrel-instance")}) {
        if (!fits(folder))
            passOver(folder);
        else if (isPrivateFolder(folder, true))
            return folder;
    }
    return QString();
}

} // namespace

InstanceChannel::InstanceChannel(QObject* parent) : QObject(parent)
{
    qRegisterMetaType<tavrel::LaunchCommand>();
}

InstanceChannel::~InstanceChannel()
{
    close();
}

QString InstanceChannel::serverName(QString* problem)
{
    QString tooLong;
    const QString folder = runtimeFolder(&tooLong);
    if (folder.isNull()) {
        if (problem) {
            // The words come from the interface's texts, which the main thread loads.
            if (QCoreApplication::instance() &&
                QThread::currentThread() == QCoreApplication::instance()->thread())
                UiPlatform::initialize();
            *problem = tooLong.isNull() ? StringTable::text(QStringLiteral("InstanceSocketNoFolder"))
                                        : StringTable::format(QStringLiteral("InstanceSocketPathTooLong"),
                                                              QDir::toNativeSeparators(tooLong),
                                                              QString::number(kLongestSocketPath));
        }
        return QString();
    }
    return folder + QLatin1Char('/') + socketFileName();
}

bool InstanceChannel::sendToRunningInstance(const LaunchCommand& command, int timeoutMs, QString* error,
                                            bool* refused)
{
    if (refused)
        *refused = false;
    const QString name = serverName(error);
    // Where no socket can be, no Tavrel listens.
    if (name.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(name);
    if (!socket.waitForConnected(timeoutMs)) {
        if (error)
            *error = socket.errorString();
        return false;
    }
    socket.write(command.encoded());
    if (!socket.waitForBytesWritten(timeoutMs)) {
        if (error)
            *error = socket.errorString();
        return false;
    }
    QByteArray answer;
    while (!answer.contains('\n') && socket.waitForReadyRead(timeoutMs))
        answer += socket.readAll();
    if (answer.startsWith(kRefusal) && answer.endsWith('\n')) {
        if (refused)
            *refused = true;
        if (error)
            *error = QString::fromUtf8(answer.mid(kRefusal.size()).chopped(1));
        return false;
    }
    if (answer != kAcknowledgement) {
        if (error)
            *error = QStringLiteral("the running Tavrel did not take the command");
        return false;
    }
    return true;
}

bool InstanceChannel::listen(QString* error)
{
    if (isListening())
        return true;
    const QString name = serverName(error);
    if (name.isEmpty())
        return false;
    // Two starts at the same moment: the lock makes one of them look, find none and listen, and the
    // other find it listening.
    QLockFile lock(name + QStringLiteral(".lock"));
    lock.setStaleLockTime(10000);
    if (!lock.tryLock(kSendTimeoutMs)) {
        if (error)
            *error = QStringLiteral("cannot lock %1").arg(lock.fileName());
        return false;
    }
    {
        QLocalSocket probe;
        probe.connectToServer(name);
        if (probe.waitForConnected(1000)) {
            probe.disconnectFromServer();
            if (error)
                *error = QStringLiteral("Tavrel is already running");
            return false;
        }
    }
    // Nobody answers: a socket left behind by an instance that ended without closing it.
    QLocalServer::removeServer(name);
    auto* server = new QLocalServer(this);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(name)) {
        if (error)
            *error = server->errorString();
        delete server;
        return false;
    }
    m_server = server;
    connect(server, &QLocalServer::newConnection, this, &InstanceChannel::acceptConnections);
    TQLog("InstanceChannel: listening on %@", name);
    return true;
}

bool InstanceChannel::isListening() const
{
    return m_server && m_server->isListening();
}

void InstanceChannel::close()
{
    if (!m_server)
        return;
    const QString name = m_server->fullServerName();
    m_server->close();
    delete m_server.data();
    QLocalServer::removeServer(name);
}

void InstanceChannel::acceptConnections()
{
    while (QLocalSocket* socket = m_server ? m_server->nextPendingConnection() : nullptr) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            if (socket->bytesAvailable() > kMaximumCommandSize) {
                TQLog("E: InstanceChannel: a command over %@ bytes, dropped",
                      QString::number(kMaximumCommandSize));
                socket->abort();
                return;
            }
            if (!socket->canReadLine())
                return;
            const QByteArray line = socket->readLine();
            const std::optional<LaunchCommand> command = LaunchCommand::decoded(line);
            if (!command) {
                TQLog("E: InstanceChannel: not a command: %@", QString::fromUtf8(line.trimmed().left(200)));
                socket->disconnectFromServer();
                return;
            }
            if (!m_refusal.isEmpty()) {
                QString reason = m_refusal;
                reason.replace(QLatin1Char('\n'), QLatin1Char(' '));
                socket->write(kRefusal.toByteArray() + reason.toUtf8() + '\n');
                socket->flush();
                socket->disconnectFromServer();
                TQLog("E: InstanceChannel: refused %@ with %@ files: %@",
                      LaunchCommand::nameOfVerb(command->verb()), QString::number(command->files().size()),
                      m_refusal);
                return;
            }
            socket->write(kAcknowledgement.data(), kAcknowledgement.size());
            socket->flush();
            socket->disconnectFromServer();
            TQLog("InstanceChannel: received %@ with %@ files", LaunchCommand::nameOfVerb(command->verb()),
                  QString::number(command->files().size()));
            emit commandReceived(*command);
        });
    }
}

} // namespace tavrel
