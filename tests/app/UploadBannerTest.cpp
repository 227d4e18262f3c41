#include "AppShellTest.h"
#include "actions/GDataDocumentManager.h"
#include "app/RealMainWindowController.h"
#include "model/TQLocalizedStrings.h"
#include "platform/gdata/GDataServiceGoogleDocs.h"
#include "platform/runtime/Timing.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "progress/TQProgressManager.h"
#include "session/TQSession.h"
#include "support/Unreadable.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"

#include <QAbstractItemView>
#include <QCryptographicHash>
#include <QDialogButtonBox>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QLocalServer>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <memory>
#include <sys/stat.h>

namespace tavrel::test {
namespace {

const QString kCreateSession = QStringLiteral("/feeds/upload/create-session/");

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

// Bytes that differ from file to file and at every offset.
QByteArray contentOf(qint64 size, int seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + seed * 17 + (i >> 11)) & 0xff);
    return bytes;
}

enum class FaultKind { CutWithoutProgress, Refused, Unreadable, LastAnswersLost, SessionForgotten };

struct Fault
{
    const char* name;
    FaultKind kind;
};

struct Position
{
    const char* name;
    int failing; // of the four files
};

class UploadBannerTest : public AppShellTest
{
protected:
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }

    static constexpr int kFiles = 4;
    IMainWindowController* controller() const { return m_delegate->existingMainController(); }
    QStringList titled(const QString& title) const
    {
        QStringList found;
        for (const QString& id : m_account.service.documentIds())
            if (m_account.service.documentTitle(id) == title)
                found.append(id);
        return found;
    }
    QList<localservice::JournalEntry> uploadRequests(const QString& method) const
    {
        return m_account.requests(method, kCreateSession);
    }
    // Drops the files on the window, as the desktop's file manager does.
    void drop(const QStringList& paths)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& path : paths)
            urls.append(QUrl::fromLocalFile(path));
        data.setUrls(urls);
        QWidget* window = controller()->window();
        QDropEvent dropped(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        static_cast<RealMainWindowController*>(controller())->eventFilter(window, &dropped);
        EXPECT_TRUE(dropped.isAccepted());
    }
};

// Four files dropped at once, one of them failing (first, middle or last) by each fault: the banner
// names that file with its own cause, the files not tried after it and those that arrived before it; Try
// Again (when something is left to send) sends only what did not arrive, resuming the session the
// service holds of the failed file, and afterwards every file is at the service once, with its bytes.
// A file that cannot be read stops nothing: it is said as not uploaded, the other three arrive, and Try
// Again, once it can be read, sends it alone.
// Run where file permissions count (as root, in a child without the override), so that a file can be
// unreadable.
TEST_F(UploadBannerTest, SeveralFilesOneFailingSayWhatDidNotArriveAndTryAgainSendsOnlyThat)
{
    if (Unreadable::runTestWherePermissionsCount())
        return;
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Timing::Override firstPause(QStringLiteral("uploadFinalAnswerFirstPause"), 20);
    Timing::Override longestPause(QStringLiteral("uploadFinalAnswerLongestPause"), 100);
    Timing::Override patience(QStringLiteral("uploadFinalAnswerPatience"), 1000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    auto* service = currentSession()->documentManager()->gdataManager()->service();
    service->setServiceRetryBaseInterval(0.01);
    service->setServiceMaxRetryInterval(0.02);
    service->setServiceUploadChunkSize(1024 * 1024);
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    const QString many = StringTable::format(QStringLiteral("SharingNItems"), kFiles);
    const QDir folder(home().path());

    const Fault faults[] = {
        {"a cut that never progresses", FaultKind::CutWithoutProgress},
        {"403", FaultKind::Refused},
        {"an unreadable file", FaultKind::Unreadable},
        {"the last answer lost with the status answers", FaultKind::LastAnswersLost},
        {"the last answer lost and the session forgotten", FaultKind::SessionForgotten},
    };
    const Position positions[] = {{"first", 0}, {"middle", 1}, {"last", kFiles - 1}};
    int round = 0;
    for (const Fault& fault : faults)
        for (const Position& position : positions) {
            SCOPED_TRACE(testing::Message() << fault.name << ", " << position.name);
            ++round;
            QStringList names, paths;
            QList<QByteArray> contents;
            for (int i = 0; i < kFiles; ++i) {
                names << QStringLiteral("r%1-%2.bin").arg(round).arg(i);
                contents << contentOf(1024 * 1024 + 4096 * (round * kFiles + i), round * kFiles + i);
                paths << folder.filePath(names.last());
                QFile file(paths.last());
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(contents.last());
            }
            const int failing = position.failing;
            const qint64 size = contents.at(failing).size();
            const QString second = QStringLiteral("^bytes 1048576-\\d+/%1$").arg(size);
            const QString last = QStringLiteral("-%1/%2$").arg(size - 1).arg(size);
            const QString status = QStringLiteral("^bytes \\*/%1$").arg(size);
            const auto onUpload = [](localservice::Fault::Kind kind, int count, const QString& range,
                                     int code = 0) {
                localservice::Fault made{kind, QStringLiteral("PUT"), kCreateSession, count, code};
                made.header = QStringLiteral("Content-Range");
                made.headerPattern = range;
                return made;
            };
            m_account.service.clearFaults();
            m_account.service.clearJournal();
            QString cause;
            switch (fault.kind) {
            case FaultKind::CutWithoutProgress:
                m_account.service.addFault(onUpload(localservice::Fault::CutChunk, 100000, second));
                cause = TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadFailedTriesError"))
                            .arg(6);
                break;
            case FaultKind::Refused:
                m_account.service.addFault(onUpload(localservice::Fault::Status, 1, second, 403));
                cause = TQLocalizedStrings::localizedStringForKey(QStringLiteral("ChangeDeniedError"));
                break;
            case FaultKind::Unreadable:
                QFile::setPermissions(paths.at(failing), {});
                if (QFile probe(paths.at(failing)); probe.open(QIODevice::ReadOnly))
                    GTEST_SKIP() << "a file of mode 000 can be read here";
                // The file is named before the cause, which does not name it again.
                cause =
                    TQLocalizedStrings::localizedStringForKey(QStringLiteral("TransferItUnreadableError"));
                break;
            case FaultKind::LastAnswersLost:
                m_account.service.addFault(onUpload(localservice::Fault::LoseAnswer, 1, last));
                m_account.service.addFault(onUpload(localservice::Fault::LoseAnswer, 100000, status));
                cause = TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadUnconfirmedError"));
                break;
            case FaultKind::SessionForgotten:
                m_account.service.addFault(onUpload(localservice::Fault::LoseAnswer, 1, last));
                m_account.service.addFault(onUpload(localservice::Fault::Status, 100000, status, 404));
                cause = TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadForgottenError"));
                break;
            }
            const bool mayBeThere =
                fault.kind == FaultKind::LastAnswersLost || fault.kind == FaultKind::SessionForgotten;
            const bool unreadable = fault.kind == FaultKind::Unreadable;
            QStringList arrived = names.mid(0, failing);
            const QStringList notTried = unreadable ? QStringList() : names.mid(failing + 1);
            if (unreadable)
                arrived += names.mid(failing + 1);
            const auto quoted = [](const QStringList& list) {
                QStringList each;
                for (const QString& name : list)
                    each << StringTable::format(QStringLiteral("FailedItem"), name);
                return each.join(QStringLiteral(", "));
            };
            QString said = unreadable
                               ? StringTable::format(
                                     QStringLiteral("UploadUnreadableItem"),
                                     StringTable::format(QStringLiteral("FailedItem"), names.at(failing)))
                               : StringTable::format(
                                     mayBeThere ? QStringLiteral("UnconfirmedUploadFiles")
                                                : QStringLiteral("FailedUploadFiles"),
                                     StringTable::format(QStringLiteral("FailedItem"), names.at(failing))) +
                                     QStringLiteral(": ") + cause;
            if (!notTried.isEmpty())
                said += QLatin1Char(' ') +
                        StringTable::format(QStringLiteral("UploadFilesNotTried"), quoted(notTried));
            if (!arrived.isEmpty())
                said += QLatin1Char(' ') +
                        StringTable::format(QStringLiteral("UploadFilesArrived"), quoted(arrived));
            // Try Again is offered while something can still be sent: not the file the service forgot
            // after all of it went out, which may be there.
            const bool offered = !(fault.kind == FaultKind::SessionForgotten && notTried.isEmpty());

            banner->hideNotificationArea();
            banner->setMessage(QStringLiteral("waiting"));
            drop(paths);
            ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
                << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
            const QString shown = banner->plainText();
            EXPECT_FALSE(shown.contains(many)) << shown.toStdString();
            EXPECT_EQ(shown.count(StringTable::format(QStringLiteral("FailedItem"), names.at(failing))), 1)
                << shown.toStdString();
            EXPECT_EQ(shown.contains(retry), offered) << shown.toStdString();
            for (int i = 0; i < kFiles; ++i)
                EXPECT_EQ(titled(names.at(i)).size(),
                          i < failing || (i == failing && mayBeThere) || (i > failing && unreadable) ? 1 : 0)
                    << names.at(i).toStdString();

            // Whatever failed is mended, and Try Again is clicked.
            m_account.service.clearFaults();
            m_account.service.clearJournal();
            if (fault.kind == FaultKind::Unreadable) {
                QFile::setPermissions(paths.at(failing), QFile::ReadOwner | QFile::WriteOwner);
                QFile file(paths.at(failing));
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(contents.at(failing));
            }
            if (offered) {
                ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction"))) << shown.toStdString();
                // The try again talks to the service, and ends with every file there.
                ASSERT_TRUE(
                    waitUntil([&] { return !uploadRequests(QStringLiteral("PUT")).isEmpty(); }, 10000));
                ASSERT_TRUE(waitUntil(
                    [&] {
                        for (const QString& name : names)
                            if (titled(name).isEmpty())
                                return false;
                        return !TQProgressManager::progressManager()->hasActivity();
                    },
                    30000));
            }
            // Every file once at the service, with its own bytes.
            for (int i = 0; i < kFiles; ++i) {
                const QStringList there = titled(names.at(i));
                ASSERT_EQ(there.size(), 1) << names.at(i).toStdString();
                EXPECT_EQ(md5(m_account.service.document(there.first()).content), md5(contents.at(i)))
                    << names.at(i).toStdString();
            }
            // Try Again opened sessions only for what the service did not hold: the files not tried,
            // and the failed one when it had no session to resume.
            QStringList opened;
            for (const auto& post : uploadRequests(QStringLiteral("POST")))
                opened << post.headers.value(QStringLiteral("slug"));
            QStringList expected = offered ? notTried : QStringList();
            if (fault.kind == FaultKind::Unreadable)
                expected.prepend(names.at(failing));
            opened.sort();
            expected.sort();
            EXPECT_EQ(opened, expected);
            // The failed file's session was asked first, and only what it lacked went.
            qint64 resent = 0;
            bool asked = false;
            for (const auto& put : uploadRequests(QStringLiteral("PUT"))) {
                const QString range = put.headers.value(QStringLiteral("content-range"));
                if (!range.endsWith(QStringLiteral("/%1").arg(size)))
                    continue;
                asked = asked || range.startsWith(QStringLiteral("bytes */"));
                resent += put.bodySize;
            }
            const bool resumed = fault.kind == FaultKind::CutWithoutProgress ||
                                 fault.kind == FaultKind::Refused || fault.kind == FaultKind::LastAnswersLost;
            EXPECT_EQ(asked, resumed);
            const qint64 resend = fault.kind == FaultKind::Unreadable ? size
                                  : mayBeThere                        ? 0
                                                                      : size - 1024 * 1024;
            EXPECT_EQ(resent, resend);
            // Nothing is left to try again.
            EXPECT_TRUE(
                waitUntil([&] { return !banner->plainText().contains(retry) || !banner->isShown(); }, 5000))
                << banner->plainText().toStdString();
        }
}

// A folder dropped with a file after it, a file inside it failing (in the folder itself, or in a folder
// within it): the banner names that file with its cause, the entries not tried and those that arrived;
// Try Again makes no collection again and sends only what did not arrive, into the collections the
// first try made, resuming the session of the file that failed. Afterwards every collection and every
// file is at the service once, in its place, with its bytes.
TEST_F(UploadBannerTest, FolderStoppedPartWayTryAgainSendsOnlyWhatDidNotArriveIntoItsCollections)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    auto* service = currentSession()->documentManager()->gdataManager()->service();
    service->setServiceRetryBaseInterval(0.01);
    service->setServiceMaxRetryInterval(0.02);
    service->setServiceUploadChunkSize(1024 * 1024);
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));

    struct Case
    {
        const char* name;
        const char* failing; // the path of the failing file inside the folder
        FaultKind kind;
    };
    const Case cases[] = {
        {"a file of the folder, cut without progress", "2.bin", FaultKind::CutWithoutProgress},
        {"a file of the folder, 403", "2.bin", FaultKind::Refused},
        {"a file of a folder within, cut without progress", "3-sub/b.bin", FaultKind::CutWithoutProgress},
        {"a file of a folder within, 403", "3-sub/b.bin", FaultKind::Refused},
    };
    // In the order the upload takes them; the folder within holds a, b and c.
    const QStringList files{QStringLiteral("1.bin"),       QStringLiteral("2.bin"),
                            QStringLiteral("3-sub/a.bin"), QStringLiteral("3-sub/b.bin"),
                            QStringLiteral("3-sub/c.bin"), QStringLiteral("4.bin")};
    int round = 0;
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        ++round;
        const QString prefix = QStringLiteral("f%1-").arg(round);
        QDir home(this->home().path());
        const QString top = prefix + QStringLiteral("top");
        const QString sub = prefix + QStringLiteral("3-sub");
        ASSERT_TRUE(home.mkpath(top + QStringLiteral("/") + sub));
        QMap<QString, QByteArray> contents; // by name
        QMap<QString, QString> parentOf;    // a file's collection, by name
        QStringList order;                  // file names, in the order they are taken
        QString failingName;
        for (int i = 0; i < files.size(); ++i) {
            const QString& relative = files.at(i);
            const bool within = relative.startsWith(QStringLiteral("3-sub/"));
            const QString name = prefix + relative.section(QLatin1Char('/'), -1);
            const QString path = home.filePath(top + QStringLiteral("/") +
                                               (within ? sub + QStringLiteral("/") : QString()) + name);
            contents.insert(name, contentOf(1024 * 1024 + 4096 * (round * 16 + i), round * 16 + i));
            parentOf.insert(name, within ? sub : top);
            order << name;
            if (relative == QLatin1String(row.failing))
                failingName = name;
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents.value(name));
        }
        const QString after = prefix + QStringLiteral("z.bin");
        contents.insert(after, contentOf(1024 * 1024 + 4096 * (round * 16 + 9), round * 16 + 9));
        parentOf.insert(after, QString());
        order << after;
        {
            QFile file(home.filePath(after));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(contents.value(after));
        }

        const qint64 size = contents.value(failingName).size();
        localservice::Fault fault{
            row.kind == FaultKind::Refused ? localservice::Fault::Status : localservice::Fault::CutChunk,
            QStringLiteral("PUT"), kCreateSession, row.kind == FaultKind::Refused ? 1 : 100000, 403};
        fault.header = QStringLiteral("Content-Range");
        fault.headerPattern = QStringLiteral("^bytes 1048576-\\d+/%1$").arg(size);
        const QString cause =
            row.kind == FaultKind::Refused
                ? TQLocalizedStrings::localizedStringForKey(QStringLiteral("ChangeDeniedError"))
                : TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadFailedTriesError")).arg(6);
        m_account.service.clearFaults();
        m_account.service.clearJournal();
        m_account.service.addFault(fault);

        // What did not arrive: the entries after the failing one, inside out, then the file after the
        // folder; a folder within that was not reached is named as one.
        const bool deep = parentOf.value(failingName) == sub;
        const qsizetype failingAt = order.indexOf(failingName);
        const QStringList arrived = order.mid(0, failingAt);
        QStringList notTried = order.mid(failingAt + 1);
        if (!deep)
            notTried = QStringList{sub, prefix + QStringLiteral("4.bin"), after};
        const auto quoted = [](const QStringList& list) {
            QStringList each;
            for (const QString& name : list)
                each << StringTable::format(QStringLiteral("FailedItem"), name);
            return each.join(QStringLiteral(", "));
        };
        const QString said =
            StringTable::format(QStringLiteral("FailedUploadFiles"),
                                StringTable::format(QStringLiteral("FailedItem"), failingName)) +
            QStringLiteral(": ") + cause + QLatin1Char(' ') +
            StringTable::format(QStringLiteral("UploadFilesNotTried"), quoted(notTried)) + QLatin1Char(' ') +
            StringTable::format(QStringLiteral("UploadFilesArrived"), quoted(arrived));

        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        drop({home.filePath(top), home.filePath(after)});
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
            << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
        const QString shown = banner->plainText();
        EXPECT_TRUE(shown.contains(retry)) << shown.toStdString();
        ASSERT_EQ(titled(top).size(), 1);
        for (const QString& name : arrived)
            EXPECT_EQ(titled(name).size(), 1) << name.toStdString();

        m_account.service.clearFaults();
        m_account.service.clearJournal();
        ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction"))) << shown.toStdString();
        ASSERT_TRUE(waitUntil([&] { return !uploadRequests(QStringLiteral("PUT")).isEmpty(); }, 10000));
        ASSERT_TRUE(waitUntil(
            [&] {
                for (const QString& name : order)
                    if (titled(name).isEmpty())
                        return false;
                return !TQProgressManager::progressManager()->hasActivity();
            },
            30000));

        // One collection each, the folder within inside the folder.
        const QStringList tops = titled(top);
        const QStringList subs = titled(sub);
        ASSERT_EQ(tops.size(), 1);
        ASSERT_EQ(subs.size(), 1);
        const QMap<QString, QString> collectionId{{top, tops.first()}, {sub, subs.first()}};
        EXPECT_EQ(m_account.service.document(subs.first()).parents, QStringList{tops.first()});
        // Every file once, with its bytes, in its collection.
        for (const QString& name : std::as_const(order)) {
            const QStringList there = titled(name);
            ASSERT_EQ(there.size(), 1) << name.toStdString();
            const localservice::DocumentSnapshot stored = m_account.service.document(there.first());
            EXPECT_EQ(md5(stored.content), md5(contents.value(name))) << name.toStdString();
            const QString parent = parentOf.value(name);
            EXPECT_EQ(stored.parents,
                      parent.isEmpty() ? QStringList() : QStringList{collectionId.value(parent)})
                << name.toStdString();
        }
        // Try Again opened sessions only for what was not tried, and resumed the failed file's.
        QStringList opened;
        for (const auto& post : uploadRequests(QStringLiteral("POST")))
            opened << post.headers.value(QStringLiteral("slug"));
        QStringList expected = order.mid(failingAt + 1);
        opened.sort();
        expected.sort();
        EXPECT_EQ(opened, expected);
        qint64 resent = 0;
        for (const auto& put : uploadRequests(QStringLiteral("PUT")))
            if (put.headers.value(QStringLiteral("content-range")).endsWith(QStringLiteral("/%1").arg(size)))
                resent += put.bodySize;
        EXPECT_EQ(resent, size - 1024 * 1024);
        EXPECT_TRUE(
            waitUntil([&] { return !banner->plainText().contains(retry) || !banner->isShown(); }, 5000))
            << banner->plainText().toStdString();
    }
}

// Dropped folders: one holding a folder that cannot be read says that folder was not uploaded, once by
// its name, with what arrived, and Try Again (once it can be read) sends only that folder into the
// collection made; a link to a folder is never followed, and is said as not uploaded, with no Try Again
// when nothing failed. Run where file permissions count (as root, in a child without the override).
TEST_F(UploadBannerTest, FoldersSayWhatCannotBeReadAndTheLinksNotFollowed)
{
    if (Unreadable::runTestWherePermissionsCount())
        return;
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    const QString details = StringTable::text(QStringLiteral("MoreDetail"));
    const auto item = [](const QString& name) {
        return StringTable::format(QStringLiteral("FailedItem"), name);
    };
    QDir home(this->home().path());
    const auto write = [&](const QString& relative, const QByteArray& bytes) {
        ASSERT_TRUE(home.mkpath(QFileInfo(home.filePath(relative)).path()));
        QFile file(home.filePath(relative));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    };
    write(QStringLiteral("W1/w1-a.bin"), contentOf(5000, 1));
    write(QStringLiteral("W1/w1-locked/w1-hidden.bin"), contentOf(7000, 2));
    ASSERT_TRUE(QFile::link(QStringLiteral("."), home.filePath(QStringLiteral("W1/w1-loop"))));
    write(QStringLiteral("W2/w2-file.bin"), contentOf(6000, 3));
    ASSERT_TRUE(QFile::link(QStringLiteral("."), home.filePath(QStringLiteral("W2/w2-loop"))));
    const QString locked = home.filePath(QStringLiteral("W1/w1-locked"));
    const auto open = qScopeGuard(
        [&] { QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner); });
    ASSERT_TRUE(QFile::setPermissions(locked, {}));
    if (QDir(locked).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size() > 0)
        GTEST_SKIP() << "a folder of mode 000 can be read here";

    // A folder within cannot be read.
    const QString notFollowed =
        StringTable::format(QStringLiteral("UploadLinkToFolderNotFollowed"), item(QStringLiteral("w1-loop")));
    const QString said =
        StringTable::format(QStringLiteral("UploadUnreadableItem"), item(QStringLiteral("w1-locked"))) +
        QLatin1Char(' ') +
        StringTable::format(QStringLiteral("UploadFilesArrived"), item(QStringLiteral("w1-a.bin"))) +
        QLatin1Char(' ') + notFollowed;
    banner->hideNotificationArea();
    banner->setMessage(QStringLiteral("waiting"));
    drop({home.filePath(QStringLiteral("W1"))});
    ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
        << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
    QString shown = banner->plainText();
    EXPECT_EQ(shown.count(item(QStringLiteral("w1-locked"))), 1) << shown.toStdString();
    EXPECT_TRUE(shown.contains(retry)) << shown.toStdString();
    ASSERT_EQ(titled(QStringLiteral("W1")).size(), 1);
    const QString w1 = titled(QStringLiteral("W1")).constFirst();
    EXPECT_EQ(titled(QStringLiteral("w1-a.bin")).size(), 1);
    EXPECT_TRUE(titled(QStringLiteral("w1-locked")).isEmpty());
    EXPECT_TRUE(titled(QStringLiteral("w1-loop")).isEmpty());

    // Readable again: Try Again sends the folder into the collection made, and nothing else.
    ASSERT_TRUE(QFile::setPermissions(locked, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    m_account.service.clearJournal();
    ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction"))) << shown.toStdString();
    ASSERT_TRUE(waitUntil(
        [&] {
            return !titled(QStringLiteral("w1-hidden.bin")).isEmpty() &&
                   !TQProgressManager::progressManager()->hasActivity();
        },
        30000));
    ASSERT_EQ(titled(QStringLiteral("w1-locked")).size(), 1);
    const QString lockedId = titled(QStringLiteral("w1-locked")).constFirst();
    EXPECT_EQ(m_account.service.document(lockedId).parents, QStringList{w1});
    ASSERT_EQ(titled(QStringLiteral("w1-hidden.bin")).size(), 1);
    EXPECT_EQ(m_account.service.document(titled(QStringLiteral("w1-hidden.bin")).constFirst()).parents,
              QStringList{lockedId});
    EXPECT_EQ(titled(QStringLiteral("W1")).size(), 1);
    EXPECT_EQ(titled(QStringLiteral("w1-a.bin")).size(), 1);
    QStringList opened;
    for (const auto& post : uploadRequests(QStringLiteral("POST")))
        opened << post.headers.value(QStringLiteral("slug"));
    EXPECT_EQ(opened, QStringList{QStringLiteral("w1-hidden.bin")});

    // Only a link left out: said alone, with nothing to try again.
    banner->hideNotificationArea();
    banner->setMessage(QStringLiteral("waiting"));
    drop({home.filePath(QStringLiteral("W2"))});
    const QString alone =
        StringTable::format(QStringLiteral("UploadLinkToFolderNotFollowed"), item(QStringLiteral("w2-loop")));
    ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(alone); }, 30000))
        << banner->plainText().toStdString() << "\nexpected: " << alone.toStdString();
    shown = banner->plainText();
    EXPECT_FALSE(shown.contains(retry)) << shown.toStdString();
    EXPECT_FALSE(shown.contains(details)) << shown.toStdString();
    EXPECT_EQ(titled(QStringLiteral("W2")).size(), 1);
    EXPECT_EQ(titled(QStringLiteral("w2-file.bin")).size(), 1);
    EXPECT_TRUE(titled(QStringLiteral("w2-loop")).isEmpty());
}

// A dropped folder holding a named pipe and a socket among its files: the banner names them as not
// uploaded, offers nothing to try again, and every file, before them and after, arrives once.
TEST_F(UploadBannerTest, APipeAndASocketInADroppedFolderAreSaidAndEveryFileArrives)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    QDir home(this->home().path());
    ASSERT_TRUE(home.mkpath(QStringLiteral("P")));
    for (const char* name : {"P/p-a.bin", "P/p-z.bin"}) {
        QFile file(home.filePath(QLatin1String(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contentOf(3000, 4));
    }
    ASSERT_EQ(::mkfifo(QFile::encodeName(home.filePath(QStringLiteral("P/p-pipe"))).constData(), 0600), 0);
    QLocalServer socket;
    socket.setSocketOptions(QLocalServer::UserAccessOption);
    ASSERT_TRUE(socket.listen(home.filePath(QStringLiteral("P/p-sock"))))
        << socket.errorString().toStdString();
    const auto item = [](const QString& name) {
        return StringTable::format(QStringLiteral("FailedItem"), name);
    };
    const QString said = StringTable::format(QStringLiteral("UploadNotFilesOrFolders"),
                                             item(QStringLiteral("p-pipe")) +
                                                 StringTable::text(QStringLiteral("UploadItemSeparator")) +
                                                 item(QStringLiteral("p-sock")));
    banner->hideNotificationArea();
    banner->setMessage(QStringLiteral("waiting"));
    drop({home.filePath(QStringLiteral("P"))});
    ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
        << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
    const QString shown = banner->plainText();
    EXPECT_FALSE(shown.contains(StringTable::text(QStringLiteral("Retry")))) << shown.toStdString();
    EXPECT_FALSE(shown.contains(StringTable::text(QStringLiteral("MoreDetail")))) << shown.toStdString();
    EXPECT_EQ(titled(QStringLiteral("P")).size(), 1);
    EXPECT_EQ(titled(QStringLiteral("p-a.bin")).size(), 1);
    EXPECT_EQ(titled(QStringLiteral("p-z.bin")).size(), 1);
    EXPECT_TRUE(titled(QStringLiteral("p-pipe")).isEmpty());
    EXPECT_TRUE(titled(QStringLiteral("p-sock")).isEmpty());
}

// Files dropped, one of them gone before the upload took it: the banner names it once, says that it no
// longer exists and what arrived, and offers no Try Again (there is nothing to send again).
TEST_F(UploadBannerTest, AFileNoLongerThereIsNamedOnceWithWhatArrived)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QDir folder(home().path());
    const QString there = folder.filePath(QStringLiteral("there.bin"));
    {
        QFile file(there);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(contentOf(4000, 5));
    }
    const auto item = [](const QString& name) {
        return StringTable::format(QStringLiteral("FailedItem"), name);
    };
    const QString said =
        StringTable::format(QStringLiteral("FailedUploadFiles"), item(QStringLiteral("gone.bin"))) +
        QStringLiteral(": ") + StringTable::text(QStringLiteral("TransferItMissingError")) +
        QLatin1Char(' ') +
        StringTable::format(QStringLiteral("UploadFilesArrived"), item(QStringLiteral("there.bin")));
    banner->hideNotificationArea();
    banner->setMessage(QStringLiteral("waiting"));
    drop({folder.filePath(QStringLiteral("gone.bin")), there});
    ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
        << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
    const QString shown = banner->plainText();
    EXPECT_EQ(shown.count(item(QStringLiteral("gone.bin"))), 1) << shown.toStdString();
    EXPECT_FALSE(shown.contains(StringTable::text(QStringLiteral("Retry")))) << shown.toStdString();
    EXPECT_EQ(titled(QStringLiteral("there.bin")).size(), 1);
}

// A named pipe chosen in the upload chooser (which lists none: its name typed, by the keys): the chooser
// closes and the banner says the pipe was not uploaded, as within a folder, with nothing to try again.
TEST_F(UploadBannerTest, APipeChosenInTheUploadChooserIsSaidAsNotUploaded)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    QWidget* window = controller()->window();
    ASSERT_TRUE(showAndExpose(window));
    auto* windowController = qobject_cast<TQMainWindowController*>(controller()->controllerObject());
    ASSERT_NE(windowController, nullptr);
    // A first start shows the tour over the window: the user skips it.
    if (auto* tour = window->findChild<QWidget*>(QStringLiteral("splashWindow")); tour && tour->isVisible()) {
        for (QPushButton* button : tour->findChildren<QPushButton*>())
            if (button->text() == StringTable::text(QStringLiteral("SkipTour")))
                QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !tour->isVisible(); }));
    }
    window->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return window->isActiveWindow(); }));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QDir documents(QDir(home().path()).filePath(QStringLiteral("Documents")));
    ASSERT_TRUE(documents.mkpath(QStringLiteral(".")));
    ASSERT_EQ(
        ::mkfifo(QFile::encodeName(documents.filePath(QStringLiteral("chosen-pipe"))).constData(), 0600), 0);
    const QString said =
        StringTable::format(QStringLiteral("UploadNotFileOrFolder"),
                            StringTable::format(QStringLiteral("FailedItem"), QStringLiteral("chosen-pipe")));
    banner->hideNotificationArea();
    banner->setMessage(QStringLiteral("waiting"));

    QMenu* menu = windowController->mainMenu();
    ASSERT_TRUE(menu);
    QAction* upload = nullptr;
    for (QAction* each : menu->actions())
        if (UserInterfaceItem::command(each) == Commands::uploadFilesOrFolder)
            upload = each;
    ASSERT_TRUE(upload);
    menu->popup(window->mapToGlobal(QPoint(40, 40)));
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); }));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(upload).center());
    QPointer<QFileDialog> panel;
    ASSERT_TRUE(waitUntil([&] {
        panel = window->findChild<QFileDialog*>(QStringLiteral("uploadPanel"));
        return panel && panel->isVisible();
    }));
    auto* name = panel->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_TRUE(name);
    name->setFocus();
    QTest::keyClicks(name, QStringLiteral("chosen-pipe"));
    auto* buttons = panel->findChild<QDialogButtonBox*>();
    ASSERT_TRUE(buttons);
    QPushButton* select = buttons->button(QDialogButtonBox::Open);
    ASSERT_TRUE(select && select->isEnabled());
    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return panel.isNull(); }));

    ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
        << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
    const QString shown = banner->plainText();
    EXPECT_FALSE(shown.contains(StringTable::text(QStringLiteral("Retry")))) << shown.toStdString();
    EXPECT_TRUE(titled(QStringLiteral("chosen-pipe")).isEmpty());
}

} // namespace
} // namespace tavrel::test
