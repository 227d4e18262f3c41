/*
 * Builds the world the sharing-dialog tests run in. SetUp starts a local service, loads the seed
 * into it, fully syncs an account from it, makes that session current with the application online,
 * and routes action errors to BannerErrors. TearDown undoes those steps in reverse order, after
 * closing the floating windows a test left open. The helpers read the service's state back by
 * exporting its seed as JSON, so tests compare against what the service holds now. The request
 * journal is cleared at the end of SetUp, so it lists what the test sent and nothing from the
 * sync.
 */
#include "SharingDialogsFixture.h"

#include "common/QuickShareDialogs.h"
#include "controls/TQFloatingWindow.h"
#include "model/TQMOCMaster.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "session/ApplicationServices.h"
#include "session/ConnectionStatus.h"
#include "session/TQSessionManager.h"
#include "sharing/SharingClasses.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionError.h"
#include "window/TQFloatingContentController.h"

#include <QApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <gtest/gtest.h>

namespace tavrel {

// Each call appends one error. Nothing here removes entries, so waitForError returns as soon as a
// test's first error arrives.
void BannerErrors::processActionError(QObject* sender)
{
    errors.append(ActionError::error(sender));
}

const CommandTable& BannerErrors::commandTable() const
{
    // The table is built once, on the first call, and shared by every instance. It binds the
    // processActionError command to the method, so the responder chain can deliver that command
    // here.
    static const CommandTable table =
        CommandTableOf<BannerErrors>().on(Commands::processActionError, &BannerErrors::processActionError);
    return table;
}

namespace test {

namespace {

// Five documents. The user owns the first three; the last two have another owner and give the user
// writer and reader access respectively. Only some documents set writersCanInvite or an acl, so
// serviceDocument and serviceRole must cope with missing keys.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha", "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "writer"},
             {"scope": "user", "value": "eve@example.org", "role": "reader"}]},
    {"resourceId": "document:beta", "kind": "document", "title": "Beta",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:gamma", "kind": "document", "title": "Gamma", "writersCanInvite": false},
    {"resourceId": "document:shared", "kind": "document", "title": "Shared", "owner": "bob@example.org",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:readonly", "kind": "document", "title": "Read only", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"}]}
  ]
})";

} // namespace

void SharingDialogsFixture::SetUp()
{
    AccountTest::SetUp();
    startService(m_account, TestAccount::smallAccount());
    // A fatal failure inside startService returns only from that helper, so SetUp has to stop here
    // itself.
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    // loadSeed fills error with its reason, and the reason is streamed into the failure message.
    ASSERT_TRUE(m_account.service.loadSeed(seed(), &error)) << error.toStdString();
    m_account.useService();
    m_account.openSession();
    SyncRecorder recorder;
    // A full sync fills the master, so that entry() finds every seeded document. The recorder may
    // hold an error even when runFull succeeds, so both are checked.
    ASSERT_TRUE(m_account.runFull(recorder));
    ASSERT_TRUE(recorder.error.isNull());
    TQSessionManager::sharedManager()->setCurrentSession(m_account.session.get());
    ApplicationServices::instance()->mainApplicationWindowWillShow(nullptr);
    ApplicationServices::instance()->connectionStatus()->setOnline(true);
    // Errors that reach the end of the responder chain land in m_banner.
    ResponderChain::setApplicationDelegate(&m_banner);
    SharingClasses::registerClasses();
    // The sync's own requests are dropped here, so changingRequests starts empty in each test.
    m_account.service.clearJournal();
}

const char* SharingDialogsFixture::seed() const
{
    return kSeed;
}

void SharingDialogsFixture::TearDown()
{
    // The dialogs a test left open go with their windows.
    test::closeFloatingWindows();
    // The closed windows are deleted here, before the classes are unregistered and the services
    // reset, so that the dialogs go while what they use still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SharingClasses::unregisterClasses();
    ResponderChain::setApplicationDelegate(nullptr);
    ApplicationServices::instance()->resetForTesting();
    TQSessionManager::sharedManager()->setCurrentSession(nullptr);
    AccountTest::TearDown();
}

std::shared_ptr<FileEntryAbstract> SharingDialogsFixture::entry(const QString& resourceId) const
{
    // Returns null when the master has no entry for the identifier, or when the entry it has is
    // not a FileEntryAbstract.
    return std::dynamic_pointer_cast<FileEntryAbstract>(FileEntryAbstract::fileEntryAbstractWithIdentifier(
        FileEntryAbstract::identifierFromGDataResourceId(resourceId), m_account.master()));
}

QJsonObject SharingDialogsFixture::serviceDocument(const QString& resourceId) const
{
    // The state is re-exported on each call, so changes the service made after SetUp show up. The
    // result is an empty object when no document has the id.
    const QJsonObject seed = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
    for (const QJsonValue& document : seed.value(QStringLiteral("documents")).toArray())
        if (document.toObject().value(QStringLiteral("resourceId")).toString() == resourceId)
            return document.toObject();
    return {};
}

QString SharingDialogsFixture::serviceRole(const QString& resourceId, const QString& address) const
{
    const QJsonObject document = serviceDocument(resourceId);
    // A matching owner field wins. Otherwise the first acl entry for the address decides, and
    // commenter in its additionalRoles outranks its base role. For example, the first document
    // with its seeded writer gives "writer".
    if (document.value(QStringLiteral("owner")).toString() == address)
        return QStringLiteral("owner");
    for (const QJsonValue& each : document.value(QStringLiteral("acl")).toArray()) {
        const QJsonObject acl = each.toObject();
        if (acl.value(QStringLiteral("value")).toString() != address)
            continue;
        if (acl.value(QStringLiteral("additionalRoles")).toArray().contains(QStringLiteral("commenter")))
            return QStringLiteral("commenter");
        return acl.value(QStringLiteral("role")).toString();
    }
    return {};
}

QStringList SharingDialogsFixture::changingRequests() const
{
    QStringList lines;
    for (const auto& sent : m_account.service.journal())
        if (sent.method != QLatin1String("GET"))
            lines << sent.method + QLatin1Char(' ') + sent.path;
    return lines;
}

QWidget* SharingDialogsFixture::show(TQFloatingContentController* dialog)
{
    // The window is returned even when it was not exposed in time; that failure is recorded and
    // not fatal.
    QWidget* window = QuickShareDialogs::showCentred(nullptr, dialog);
    EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
    return window;
}

bool SharingDialogsFixture::waitForError(int timeoutMs)
{
    // Polls until m_banner holds an error, or until the timeout ends, which is 20 s by default.
    return waitUntil([this] { return !m_banner.errors.isEmpty(); }, timeoutMs);
}

} // namespace test
} // namespace tavrel
