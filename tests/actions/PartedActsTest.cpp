// Acts on many documents: batches of bounded size sent one after another, each read back; progress in
// documents; what the service did and refused said as it stands; Try Again sends only what remains; the
// acts that go one request per document keep a few in flight; a session closed during an act ends it.
#include "ActionsFixture.h"
#include "actions/DocumentActionSupport.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCMaster.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/Timing.h"
#include "progress/IProgressConsumer.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <functional>
#include <pugixml.hpp>

namespace tavrel::test {

namespace {

// The progress an act reports, from whichever thread it reports on; `onProgress` runs there first.
class ProgressLog : public QObject, public IProgressConsumer
{
    Q_OBJECT
public:
    void actionWillStart(const QString&, const QVariantMap&) override {}
    void actionDidFinish(const QString&, const QVariantMap&) override {}
    void actionDidProgress(const QString& action, const QVariantMap&, quint64 part, quint64 total) override
    {
        if (onProgress)
            onProgress(part);
        std::lock_guard lock(m_mutex);
        m_reports.append({action, part, total});
    }
    struct Report
    {
        QString action;
        quint64 part = 0;
        quint64 total = 0;
    };
    QList<Report> reports() const
    {
        std::lock_guard lock(m_mutex);
        return m_reports;
    }
    std::function<void(quint64 part)> onProgress;

private:
    mutable std::mutex m_mutex;
    QList<Report> m_reports;
};

// One batch the service received: its operation and the entries' identifiers, in order.
struct SentBatch
{
    QString operation;
    QStringList resourceIds;
    bool forGood = false;
};

const int kMine = 15;

QString mine(int i)
{
    return QStringLiteral("document:m%1").arg(i, 2, 10, QLatin1Char('0'));
}

QString othersReadOnly(int i)
{
    return QStringLiteral("document:r%1").arg(i);
}

// The user owns m01..m15 (a collection holds none of them); bob shares r1..r4 with the user to read.
QByteArray seed()
{
    QJsonArray documents;
    documents.append(QJsonObject{{"resourceId", "folder:box"}, {"kind", "folder"}, {"title", "Box"}});
    for (int i = 1; i <= kMine; ++i)
        documents.append(QJsonObject{
            {"resourceId", mine(i)}, {"kind", "document"}, {"title", QStringLiteral("Mine %1").arg(i)}});
    for (int i = 1; i <= 4; ++i)
        documents.append(QJsonObject{
            {"resourceId", othersReadOnly(i)},
            {"kind", "document"},
            {"title", QStringLiteral("Bob's %1").arg(i)},
            {"owner", "bob@example.org"},
            {"acl",
             QJsonArray{QJsonObject{{"scope", "user"}, {"value", "demo@tavrel.test"}, {"role", "reader"}}}}});
    return QJsonDocument(
               QJsonObject{{"owner", QJsonObject{{"email", "demo@tavrel.test"}, {"name", "Demo User"}}},
                           {"documents", documents}})
        .toJson();
}

} // namespace

class PartedActsTest : public AccountTest
{
protected:
    void SetUp() override
    {
        AccountTest::SetUp();
        startService(m_account, TestAccount::smallAccount());
        ASSERT_FALSE(HasFatalFailure());
        QString error;
        ASSERT_TRUE(m_account.service.loadSeed(seed(), &error)) << error.toStdString();
        m_account.useService();
        m_account.openSession();
        SyncRecorder recorder;
        ASSERT_TRUE(m_account.runFull(recorder));
        ASSERT_TRUE(recorder.error.isNull()) << recorder.error.localizedDescription().toStdString();
        m_account.service.clearJournal();
    }

    std::shared_ptr<FileEntryAbstract> record(const QString& resourceId) const
    {
        return FileEntryAbstract::fileEntryAbstractWithIdentifier(
            FileEntryAbstract::identifierFromGDataResourceId(resourceId), m_account.master());
    }
    QVariantList records(const QStringList& resourceIds) const
    {
        QVariantList values;
        for (const QString& rid : resourceIds)
            if (const auto one = record(rid))
                values.append(QVariant::fromValue(std::static_pointer_cast<ManagedObject>(one)));
        return values;
    }
    static QStringList allMine()
    {
        QStringList ids;
        for (int i = 1; i <= kMine; ++i)
            ids.append(mine(i));
        return ids;
    }
    QJsonObject stored(const QString& resourceId) const
    {
        const QJsonObject all = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
        for (const QJsonValue& value : all.value(QStringLiteral("documents")).toArray())
            if (value.toObject().value(QStringLiteral("resourceId")).toString() == resourceId)
                return value.toObject();
        return {};
    }
    bool labelled(const QString& resourceId, const QString& label) const
    {
        return stored(resourceId).value(QStringLiteral("labels")).toArray().contains(label);
    }
    // The document batches the service received since the journal was cleared, in order.
    QList<SentBatch> batches() const
    {
        QList<SentBatch> sent;
        for (const localservice::JournalEntry& entry : m_account.service.journal()) {
            if (entry.method != QLatin1String("POST") || !entry.path.endsWith(QLatin1String("/batch")) ||
                entry.path.contains(QLatin1String("/acl")))
                continue;
            SentBatch batch;
            batch.forGood = entry.query.value(QStringLiteral("delete")) == QLatin1String("true");
            pugi::xml_document doc;
            doc.load_buffer(entry.body.constData(), size_t(entry.body.size()));
            for (pugi::xml_node e = doc.document_element().first_child(); e; e = e.next_sibling()) {
                if (QString::fromUtf8(e.name()).section(QLatin1Char(':'), -1) != QLatin1String("entry"))
                    continue;
                for (pugi::xml_node c = e.first_child(); c; c = c.next_sibling()) {
                    const QString name = QString::fromUtf8(c.name());
                    if (name == QLatin1String("id"))
                        batch.resourceIds.append(QUrl::fromPercentEncoding(QByteArray(c.child_value()))
                                                     .section(QLatin1Char('/'), -1));
                    else if (name.endsWith(QLatin1String("operation")))
                        batch.operation = QString::fromUtf8(c.attribute("type").value());
                }
            }
            sent.append(batch);
        }
        return sent;
    }
    bool run(const QString& action, ActionRequester& requester, QVariantMap parameters, ProgressLog* progress,
             int timeoutMs = 20000)
    {
        if (progress)
            parameters.insert(TQOperation::kProgressConsumerKey, QVariant::fromValue<QObject*>(progress));
        const int before = requester.calls();
        m_account.documents()->executeAction(action, requester.callback(), parameters);
        return waitUntil([&] { return requester.calls() > before; }, timeoutMs);
    }
    // The progress reported counts up to the total and never past it.
    static void expectCountsUpTo(const ProgressLog& progress, quint64 total)
    {
        const QList<ProgressLog::Report> reports = progress.reports();
        ASSERT_FALSE(reports.isEmpty());
        quint64 last = 0;
        for (const ProgressLog::Report& report : reports) {
            EXPECT_EQ(report.total, total);
            EXPECT_LE(report.part, report.total);
            EXPECT_GE(report.part, last) << "progress never goes back";
            last = report.part;
        }
        EXPECT_EQ(last, total);
    }
};

// Every act of the user's marks on more documents than one batch holds: the parts go one after another,
// each at most the batch's size, in the order of the documents, each read back before the next is sent;
// the service does them all and nothing is said as failed.
TEST_F(PartedActsTest, ManyDocumentsGoInBoundedPartsOneAfterAnotherEachReadBack)
{
    Timing::Override small("batchEntries", 4);
    const QStringList ids = allMine();
    struct Act
    {
        const char* action;
        QVariantMap extra;
        QString operation;
        bool forGood;
        std::function<bool(const QString&)> holds; // at the service, of each document after the act
    };
    const QList<Act> acts{
        {"StarredDocuments",
         {{TransferKeys::kIsStarred, true}},
         QStringLiteral("update"),
         false,
         [&](const QString& id) {
             return labelled(id, QStringLiteral("starred")) && record(id)->isStarred();
         }},
        {"StarredDocuments",
         {{TransferKeys::kIsStarred, false}},
         QStringLiteral("update"),
         false,
         [&](const QString& id) {
             return !labelled(id, QStringLiteral("starred")) && !record(id)->isStarred();
         }},
        {"TrashDocuments",
         {},
         QStringLiteral("delete"),
         false,
         [&](const QString& id) {
             return labelled(id, QStringLiteral("trashed")) && record(id)->isTrashed();
         }},
        {"UntrashDocuments",
         {},
         QStringLiteral("update"),
         false,
         [&](const QString& id) {
             return !labelled(id, QStringLiteral("trashed")) && !record(id)->isTrashed();
         }},
        {"DeleteDocuments",
         {},
         QStringLiteral("delete"),
         true,
         [&](const QString& id) { return stored(id).isEmpty() && !record(id); }},
    };
    for (const Act& act : acts) {
        SCOPED_TRACE(act.action);
        m_account.service.clearJournal();
        ActionRequester requester;
        ProgressLog progress;
        QVariantMap parameters = act.extra;
        parameters.insert(TransferKeys::kDocumentEntities, records(ids));
        ASSERT_TRUE(run(QString::fromLatin1(act.action), requester, parameters, &progress));
        EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        for (const QString& id : ids)
            EXPECT_TRUE(act.holds(id)) << id.toStdString();
        expectCountsUpTo(progress, quint64(ids.size()));

        // Changes of at most four documents, in order, each followed by the read of what it did.
        QStringList changed;
        const QList<SentBatch> sent = batches();
        for (qsizetype i = 0; i < sent.size(); ++i) {
            const SentBatch& batch = sent.at(i);
            if (batch.operation == QLatin1String("query"))
                continue;
            EXPECT_EQ(batch.operation, act.operation);
            EXPECT_EQ(batch.forGood, act.forGood);
            EXPECT_LE(batch.resourceIds.size(), 4);
            changed += batch.resourceIds;
            if (act.forGood)
                continue;
            ASSERT_LT(i + 1, sent.size()) << "the last part is read back";
            EXPECT_EQ(sent.at(i + 1).operation, QStringLiteral("query"));
            EXPECT_EQ(sent.at(i + 1).resourceIds, batch.resourceIds)
                << "each part is read back before the next";
        }
        EXPECT_EQ(changed, ids);
    }
}

// The service refuses some documents, entry by entry: the act goes on with the other parts, says exactly
// those it refused with its reason, and Try Again sends only them. A part the service did not take at all
// stops the parts after it: they remain, with it, for Try Again.
TEST_F(PartedActsTest, WhatTheServiceDidNotDoIsNamedAndTryAgainSendsOnlyThat)
{
    Timing::Override small("batchEntries", 4);
    QStringList asked;
    QStringList refused;
    for (int i = 1; i <= 8; ++i) {
        asked.append(mine(i));
        if (i % 2 == 0) {
            asked.append(othersReadOnly(i / 2));
            refused.append(othersReadOnly(i / 2));
        }
    }
    struct Case
    {
        const char* name;
        bool partFails;      // the second part's request fails whole
        QStringList remains; // what Try Again sends
    };
    const QStringList fromThirdPart = asked.mid(4);
    QStringList refusedInFirst;
    for (const QString& id : asked.mid(0, 4))
        if (refused.contains(id))
            refusedInFirst.append(id);
    const QList<Case> cases{
        {"some refused in every part", false, refused},
        {"the second part not taken", true, refusedInFirst + fromThirdPart},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from nothing trashed.
        for (const QString& id : asked)
            if (labelled(id, QStringLiteral("trashed"))) {
                ActionRequester back;
                ASSERT_TRUE(run(QStringLiteral("UntrashDocuments"), back,
                                {{TransferKeys::kDocumentEntities, records({id})}}, nullptr));
            }
        m_account.service.clearJournal();
        ProgressLog progress;
        if (c.partFails) {
            // The first part's change and its read pass; the second part's change fails whole.
            localservice::Fault fault;
            fault.kind = localservice::Fault::Status;
            fault.status = 400;
            fault.method = QStringLiteral("POST");
            fault.pathPattern = QStringLiteral("/batch$");
            fault.passFirst = 2;
            m_account.service.addFault(fault);
        }
        ActionRequester requester;
        ASSERT_TRUE(run(QStringLiteral("TrashDocuments"), requester,
                        {{TransferKeys::kDocumentEntities, records(asked)}}, &progress));
        const Error error = requester.error();
        ASSERT_FALSE(error.isNull());
        if (!c.partFails) {
            EXPECT_EQ(error.code(), VUvodozuManager::kSomeFetchErrorCode);
            EXPECT_TRUE(error.userInfo().value(ServiceRefusal::kRefusedKey).toBool())
                << "the service's reason: it refused them";
        }
        const RequestRemainder rest = RequestRemainder::remainderOf(error);
        ASSERT_FALSE(rest.isEmpty());
        QStringList remaining;
        for (const QVariant& value : rest.parameters.value(TransferKeys::kDocumentEntities).toList())
            remaining.append(DocumentActionSupport::documentFrom(value)->gdataEntry()->resourceID());
        EXPECT_EQ(remaining, c.remains);
        QStringList done;
        for (const QVariant& value : RequestRemainder::doneOf(error))
            if (const auto one = DocumentActionSupport::documentFrom(value))
                done.append(one->gdataEntry()->resourceID());
        for (const QString& id : asked) {
            const bool didIt = !c.remains.contains(id) && !refused.contains(id);
            EXPECT_EQ(labelled(id, QStringLiteral("trashed")), didIt) << id.toStdString();
            EXPECT_EQ(done.contains(id), didIt) << id.toStdString();
        }
        const QList<ProgressLog::Report> reports = progress.reports();
        for (const ProgressLog::Report& report : reports)
            EXPECT_LE(report.part, report.total);

        // Try Again: only what remains goes.
        m_account.service.clearFaults();
        m_account.service.clearJournal();
        ActionRequester again;
        ASSERT_TRUE(run(rest.action, again, rest.parameters, nullptr));
        QStringList sent;
        for (const SentBatch& batch : batches())
            if (batch.operation == QLatin1String("delete"))
                sent += batch.resourceIds;
        EXPECT_EQ(sent, c.remains);
        for (const QString& id : asked)
            EXPECT_EQ(labelled(id, QStringLiteral("trashed")), !refused.contains(id)) << id.toStdString();
    }
}

// The acts of one request per document (or a few): every document is done once, its answer reaches the
// store, the results come in the order of the documents, and the progress counts them up to the total.
TEST_F(PartedActsTest, ActsOfARequestPerDocumentDoEachOnceAndCountThem)
{
    Timing::Override small("batchEntries", 4);
    const QStringList ids = allMine();
    const QVariant box =
        QVariant::fromValue(std::static_pointer_cast<ManagedObject>(record(QStringLiteral("folder:box"))));
    auto link = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(m_account.address());
    link->setRole(QStringLiteral("reader"));
    link->setType(QStringLiteral("default"));
    link->setHasLink(true);
    const auto accessOf = [&](const QString& id) {
        QStringList list;
        for (const QJsonValue& rule : stored(id).value(QStringLiteral("acl")).toArray()) {
            const QJsonObject a = rule.toObject();
            list.append((a.value(QStringLiteral("scope")).toString() == QLatin1String("user")
                             ? a.value(QStringLiteral("value")).toString()
                             : a.value(QStringLiteral("scope")).toString()) +
                        QLatin1Char('=') + a.value(QStringLiteral("role")).toString());
        }
        return list;
    };
    const auto addsToBox = [](const localservice::JournalEntry& entry, const QString& id) {
        return entry.method == QLatin1String("POST") &&
               entry.path.endsWith(QLatin1String("folder:box/contents")) &&
               entry.body.contains(QUrl::toPercentEncoding(id));
    };
    const auto takesFromBox = [](const localservice::JournalEntry& entry, const QString& id) {
        return entry.method == QLatin1String("DELETE") &&
               entry.path.endsWith(QLatin1String("/contents/") + id);
    };
    const auto writesAccess = [](const localservice::JournalEntry& entry, const QString& id) {
        return entry.method == QLatin1String("POST") && entry.path.contains(id + QLatin1String("/acl"));
    };
    const auto inBox = [&](const QString& id) {
        return stored(id).value(QStringLiteral("parents")).toArray().contains(QStringLiteral("folder:box"));
    };
    struct Act
    {
        const char* name;
        std::function<ActionRequest(const ActionRequest::Progress&)> request;
        std::function<bool(const QString&)> holds; // at the service and in the store, of each document
        // Whether a request the service answered changed the document (not a read of it).
        std::function<bool(const localservice::JournalEntry&, const QString&)> changes;
    };
    const QList<Act> acts{
        {"put into a collection",
         [&](const ActionRequest::Progress& p) {
             return DocumentActions::assignCollection(p, records(ids), box.value<ManagedObjectPtr>());
         },
         [&](const QString& id) { return inBox(id) && record(id)->gdataEntry()->parentLinks().size() == 1; },
         addsToBox},
        {"take out of it",
         [&](const ActionRequest::Progress& p) {
             return DocumentActions::unassignCollection(p, records(ids), box.value<ManagedObjectPtr>());
         },
         [&](const QString& id) { return !inBox(id) && record(id)->gdataEntry()->parentLinks().isEmpty(); },
         takesFromBox},
        {"open by link",
         [&](const ActionRequest::Progress& p) {
             return DocumentActions::setGeneralPermissions(p, records(ids), link);
         },
         [&](const QString& id) {
             return accessOf(id).contains(QStringLiteral("default=reader")) && record(id)->generalACL();
         },
         writesAccess},
        {"share with a person",
         [&](const ActionRequest::Progress& p) {
             return DocumentActions::setPermissions(
                 p, records(ids),
                 {TQACLEntry(TQACLEntry::User, TQACLEntry::Writer, QStringLiteral("eve@example.org"))});
         },
         [&](const QString& id) {
             return accessOf(id).contains(QStringLiteral("eve@example.org=writer")) &&
                    record(id)->xml().contains(QStringLiteral("eve@example.org"));
         },
         writesAccess},
    };
    for (const Act& act : acts) {
        SCOPED_TRACE(act.name);
        m_account.service.clearJournal();
        ProgressLog progress;
        ActionRequester requester;
        const ActionRequest request = act.request({QStringLiteral("act_1"), &progress});
        const int before = requester.calls();
        m_account.documents()->executeRequest(request, requester.callback());
        ASSERT_TRUE(waitUntil([&] { return requester.calls() > before; }, 30000));
        ASSERT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        QStringList answered;
        for (const QVariant& value : requester.result().toList())
            answered.append(DocumentActionSupport::documentFrom(value)->gdataEntry()->resourceID());
        EXPECT_EQ(answered, ids) << "every document, in order";
        for (const QString& id : ids) {
            EXPECT_TRUE(act.holds(id)) << id.toStdString();
            int changed = 0;
            for (const localservice::JournalEntry& entry : m_account.service.journal())
                changed += act.changes(entry, id) ? 1 : 0;
            EXPECT_EQ(changed, 1) << id.toStdString() << " changed once";
        }
        expectCountsUpTo(progress, quint64(ids.size()));
    }
}

// Quitting while an act waits for the service ends the act at once: the session closes without waiting
// for the answer, and the store holds what the service had done of it (the first part, read back), the
// rest as it was.
TEST_F(PartedActsTest, ClosingTheSessionDuringAnActEndsItWithTheStoreAsThePartsLeftIt)
{
    Timing::Override small("batchEntries", 4);
    const QStringList ids = allMine();
    localservice::Fault hang;
    hang.kind = localservice::Fault::Hang;
    hang.method = QStringLiteral("POST");
    hang.pathPattern = QStringLiteral("/batch$");
    hang.passFirst = 2; // the first part's change and its read-back
    m_account.service.addFault(hang);
    ActionRequester requester;
    m_account.documents()->executeAction(
        QStringLiteral("StarredDocuments"), requester.callback(),
        {{TransferKeys::kDocumentEntities, records(ids)}, {TransferKeys::kIsStarred, true}});
    ASSERT_TRUE(waitUntil([&] { return m_account.service.hangingRequests() == 1; }, 20000));

    // The session goes while the service holds the second part: nothing waits for it.
    m_account.session.reset();
    EXPECT_EQ(requester.calls(), 0) << "a quit is no answer";
    EXPECT_EQ(m_account.service.hangingRequests(), 1) << "closed before the service answered";
    m_account.service.clearFaults();

    m_account.openSession();
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(record(ids.at(i))->isStarred(), i < 4) << ids.at(i).toStdString();
}

} // namespace tavrel::test

#include "PartedActsTest.moc"
