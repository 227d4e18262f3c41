/*
 * Gives the document-action tests an account whose service is loaded from a fixed seed of
 * documents, collections and access lists, synchronised once into the store before each test.
 * SetUp runs the steps in a fixed order: start the service, load the seed, open a session, run one
 * full synchronisation, then clear the service journal and the recorded notifications. Tests then
 * look up store records by resource id and run actions through the document manager, waiting on
 * the requester's call count. They read back what the service received through its journal or its
 * exported seed.
 */
#include "DocumentChangesFixture.h"

#include "model/TQMOCMaster.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace tavrel::test {

namespace {

// The user (demo@tavrel.test) owns alpha, beta, public (open to everyone with the link and to the
// domain), gamma (in the collection Box) and old (in the trash);
// bob's documents give the user the roles writer where writers may invite (shared), writer where they
// may not (closed) and reader (readonly).
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "folder:box", "kind": "folder", "title": "Box"},
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha",
     "acl": [{"scope": "user", "value": "ann@example.org", "role": "writer"},
             {"scope": "default", "role": "reader"},
             {"scope": "domain", "value": "tavrel.test", "role": "reader"}]},
    {"resourceId": "document:beta", "kind": "document", "title": "Beta",
     "acl": [{"scope": "user", "value": "ann@example.org", "role": "reader"}]},
    {"resourceId": "document:public", "kind": "document", "title": "Public",
     "acl": [{"scope": "user", "value": "ann@example.org", "role": "reader"},
             {"scope": "default", "role": "reader", "key": "k1"},
             {"scope": "domain", "value": "tavrel.test", "role": "writer"}]},
    {"resourceId": "spreadsheet:gamma", "kind": "spreadsheet", "title": "Gamma", "parents": ["folder:box"]},
    {"resourceId": "document:old", "kind": "document", "title": "Old", "labels": ["trashed"]},
    {"resourceId": "document:shared", "kind": "document", "title": "Shared", "owner": "bob@example.org",
     "writersCanInvite": true,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:closed", "kind": "document", "title": "Closed", "owner": "bob@example.org",
     "writersCanInvite": false,
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]},
    {"resourceId": "document:readonly", "kind": "document", "title": "Read only", "owner": "bob@example.org",
     "acl": [{"scope": "user", "value": "demo@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "ann@example.org", "role": "writer"}]}
  ]
})";

} // namespace

void DocumentChangesTest::SetUp()
{
    // The base set-up comes first, since the account and service used below belong to it.
    AccountTest::SetUp();
    startService(m_account, TestAccount::smallAccount());
    // A fatal failure inside startService ends only that helper, so the set-up must check for it
    // and stop here.
    ASSERT_FALSE(HasFatalFailure());
    QString error;
    ASSERT_TRUE(m_account.service.loadSeed(kSeed, &error)) << error.toStdString();
    m_account.useService();
    m_account.openSession();
    SyncRecorder recorder;
    // One full synchronisation fills the store with the seed; the recorder collects any error it
    // ends with.
    ASSERT_TRUE(m_account.runFull(recorder));
    ASSERT_TRUE(recorder.error.isNull()) << recorder.error.localizedDescription().toStdString();
    // Alpha stands for the seeded documents: if its record is absent, the synchronisation did not
    // reach the store.
    ASSERT_TRUE(record(QStringLiteral("document:alpha")));
    // Clearing the journal and taking the notifications only now keeps the set-up's own requests
    // and notifications out of what each test inspects.
    m_account.service.clearJournal();
    m_notifications.takeAll();
}

std::shared_ptr<FileEntryAbstract> DocumentChangesTest::record(const QString& resourceId) const
{
    return FileEntryAbstract::fileEntryAbstractWithIdentifier(
        FileEntryAbstract::identifierFromGDataResourceId(resourceId), master());
}

QVariant DocumentChangesTest::recordValue(const QString& resourceId) const
{
    // The record is wrapped as a ManagedObject pointer, the type that action parameters carry as
    // their values.
    return QVariant::fromValue(std::static_pointer_cast<ManagedObject>(record(resourceId)));
}

QVariantList DocumentChangesTest::recordValues(const QStringList& resourceIds) const
{
    QVariantList values;
    for (const QString& rid : resourceIds)
        values.append(recordValue(rid));
    return values;
}

bool DocumentChangesTest::runAction(const QString& action, ActionRequester& requester,
                                    const QVariantMap& parameters, int timeoutMs)
{
    // The count is taken before the call, so a callback left over from an earlier action cannot
    // end this wait. The result is false when the timeout passes before a new call arrives.
    const int before = requester.calls();
    documents()->executeAction(action, requester.callback(), parameters);
    return waitUntil([&] { return requester.calls() > before; }, timeoutMs);
}

bool DocumentChangesTest::runAction(const ActionRequest& request, ActionRequester& requester, int timeoutMs)
{
    const int before = requester.calls();
    documents()->executeRequest(request, requester.callback());
    return waitUntil([&] { return requester.calls() > before; }, timeoutMs);
}

QStringList DocumentChangesTest::requestLines() const
{
    QStringList lines;
    for (const localservice::JournalEntry& entry : journal()) {
        // section gives everything after the first '?', or an empty string when there is none. For
        // example, rawTarget "/feeds/x?a=1" with path "/feeds/x" becomes "GET /feeds/x?a=1".
        const QString query = entry.rawTarget.section(QLatin1Char('?'), 1);
        lines.append(entry.method + QLatin1Char(' ') + entry.path +
                     (query.isEmpty() ? QString() : QLatin1Char('?') + query));
    }
    return lines;
}

QStringList DocumentChangesTest::serviceAccessList(const QString& resourceId)
{
    return accessListOnService(m_account.service, resourceId);
}

QStringList accessListOnService(const localservice::LocalService& service, const QString& resourceId)
{
    QStringList list;
    // Reads the service's current state through its exported seed. An id that matches no document
    // gives an empty list, and an id that matches several documents gives all their rules.
    const QJsonObject seed = QJsonDocument::fromJson(service.exportSeed()).object();
    for (const QJsonValue& value : seed.value(QStringLiteral("documents")).toArray()) {
        const QJsonObject document = value.toObject();
        if (document.value(QStringLiteral("resourceId")).toString() != resourceId)
            continue;
        for (const QJsonValue& rule : document.value(QStringLiteral("acl")).toArray()) {
            const QJsonObject a = rule.toObject();
            // A user rule is named by its address; every other rule is named by its scope. For
            // example, {"scope":"domain","value":"tavrel.test","role":"reader"} becomes
            // "domain=reader".
            const QString who = a.value(QStringLiteral("scope")).toString() == QLatin1String("user")
                                    ? a.value(QStringLiteral("value")).toString()
                                    : a.value(QStringLiteral("scope")).toString();
            list.append(who + QLatin1Char('=') + a.value(QStringLiteral("role")).toString());
        }
    }
    return list;
}

} // namespace tavrel::test
