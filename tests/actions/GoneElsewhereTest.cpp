#include "DocumentChangesFixture.h"
#include "actions/DocumentActions.h"
#include "actions/DocumentManager.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/RequestRemainder.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <iostream>

namespace tavrel::test {

namespace {

const QString kFull = QStringLiteral("/feeds/default/private/full/");

// A request of another client of the owner, over the service's own request handling; its status.
int sendElsewhere(localservice::LocalService& service, const QByteArray& method, const QString& target,
                  const QByteArray& body = {})
{
    QByteArray message = method + ' ' + target.toUtf8() +
                         " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\nIf-Match: *\r\n"
                         "Authorization: Bearer " +
                         service.issueAccessToken().toUtf8() + "\r\n";
    if (!body.isEmpty())
        message +=
            "Content-Type: application/atom+xml\r\nContent-Length: " + QByteArray::number(body.size()) +
            "\r\n";
    return service.handleMessage(message + "\r\n" + body).status;
}

// Deletes the document or collection for good, as another client does.
int deleteElsewhere(localservice::LocalService& service, const QString& id)
{
    return sendElsewhere(service, "DELETE", kFull + id + QStringLiteral("?delete=true"));
}

// Takes a person's access to the document away, as another client of the owner does.
int unshareElsewhere(localservice::LocalService& service, const QString& id, const QString& address)
{
    return sendElsewhere(service, "DELETE", kFull + id + QStringLiteral("/acl/user:") + address);
}

// Whether the service holds the document with the label ("trashed", "starred").
bool labelledOnService(const localservice::LocalService& service, const QString& id, const QString& label)
{
    const QJsonObject seed = QJsonDocument::fromJson(service.exportSeed()).object();
    for (const QJsonValue& value : seed.value(QStringLiteral("documents")).toArray())
        if (value.toObject().value(QStringLiteral("resourceId")).toString() == id)
            return value.toObject().value(QStringLiteral("labels")).toArray().contains(label);
    return false;
}

TQACLEntry person(TQACLEntry::Role role, const QString& address)
{
    return TQACLEntry(TQACLEntry::User, role, address);
}

// The people the record lists as having access, with their roles ("ann@example.org=writer").
QStringList storedAccess(const std::shared_ptr<FileEntryAbstract>& document)
{
    QStringList people;
    if (!document)
        return people;
    for (const auto& mail : document->editors())
        people << mail->address() + QStringLiteral("=writer");
    for (const auto& mail : document->viewers())
        people << mail->address() + QStringLiteral("=reader");
    for (const auto& mail : document->commenters())
        people << mail->address() + QStringLiteral("=commenter");
    people.sort();
    return people;
}

} // namespace

using GoneElsewhereTest = DocumentChangesTest;

// Every write on a document or collection that another client deleted for good a moment before (by a
// real request, before any synchronisation read it): the service answers 404 once, nothing more is sent
// for it, the error says it is gone with nothing to send again, the item leaves the store, and the other
// items of the request are each sent and done.
TEST_F(GoneElsewhereTest, AWriteOnAnItemDeletedElsewhereSaysItIsGoneAndTheOthersAreDone)
{
    localservice::LocalService& service = m_account.service;
    const QString gone = TQLocalizedStrings::localizedStringForKey(QStringLiteral("DocumentGoneError"));
    const QString folderGone = TQLocalizedStrings::localizedStringForKey(QStringLiteral("FolderGoneError"));
    const QString ann = QStringLiteral("ann@example.org");
    const auto link = [this] {
        auto adapter = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(
            QStringLiteral("demo@tavrel.test"));
        adapter->setType(QStringLiteral("default"));
        adapter->setRole(QStringLiteral("reader"));
        adapter->setHasLink(true);
        return adapter;
    };

    struct Row
    {
        const char* name;
        QStringList made; // titles of the documents the row makes ("Box/..." a collection)
        int deleted;      // which of them is deleted elsewhere
        bool trashed;     // the row's documents are in the trash first
        std::function<ActionRequest(const QVariantList& records)> request;
        QString words;
        // What stands at the service afterwards for the documents not deleted (their resource ids).
        std::function<bool(const QStringList& ids)> othersDone = {};
        bool inCollection = false; // the documents after the first (a collection) are in it
        // Whether the answer says what is gone: a 404 of a document's removal from a collection does
        // not (the collection is gone, or the document is no longer in it), and the poll takes it out.
        bool saysWhatIsGone = true;
    };
    const QList<Row> rows{
        {"rename a document",
         {QStringLiteral("Renamed")},
         0,
         false,
         [](const QVariantList& r) {
             return DocumentActions::rename({}, r.at(0).value<ManagedObjectPtr>(), QStringLiteral("New"));
         },
         gone},
        {"rename a collection",
         {QStringLiteral("Box/Renamed")},
         0,
         false,
         [](const QVariantList& r) {
             return DocumentActions::rename({}, r.at(0).value<ManagedObjectPtr>(), QStringLiteral("New"));
         },
         gone},
        {"restore three, the second deleted",
         {QStringLiteral("Restore A"), QStringLiteral("Restore B"), QStringLiteral("Restore C")},
         1,
         true,
         [](const QVariantList& r) { return DocumentActions::untrash({}, r); },
         gone,
         [&](const QStringList& ids) {
             return std::none_of(ids.cbegin(), ids.cend(), [&](const QString& id) {
                 return labelledOnService(service, id, QStringLiteral("trashed")) || !record(id) ||
                        record(id)->isTrashed();
             });
         }},
        {"restore two and star them, the first deleted",
         {QStringLiteral("Back A"), QStringLiteral("Back B")},
         0,
         true,
         [](const QVariantList& r) { return DocumentActions::untrashAndStar({}, r, true); },
         gone,
         [&](const QStringList& ids) {
             return labelledOnService(service, ids.at(0), QStringLiteral("starred")) &&
                    !labelledOnService(service, ids.at(0), QStringLiteral("trashed"));
         }},
        {"share a document",
         {QStringLiteral("Shared")},
         0,
         false,
         [&](const QVariantList& r) {
             return DocumentActions::setPermissions({}, r, {person(TQACLEntry::Writer, ann)});
         },
         gone},
        {"share a collection",
         {QStringLiteral("Box/Shared")},
         0,
         false,
         [&](const QVariantList& r) {
             return DocumentActions::setPermissions({}, r, {person(TQACLEntry::Writer, ann)});
         },
         gone},
        {"share two, the first deleted",
         {QStringLiteral("Share A"), QStringLiteral("Share B")},
         0,
         false,
         [&](const QVariantList& r) {
             return DocumentActions::setPermissions({}, r, {person(TQACLEntry::Reader, ann)});
         },
         gone,
         [&](const QStringList& ids) {
             return accessListOnService(service, ids.at(0)).contains(ann + QStringLiteral("=reader"));
         }},
        {"change a role",
         {QStringLiteral("Role")},
         0,
         false,
         [&](const QVariantList& r) {
             return DocumentActions::setPermissions({}, r, {person(TQACLEntry::Reader, ann)}, true);
         },
         gone},
        {"remove a person",
         {QStringLiteral("Unshared")},
         0,
         false,
         [&](const QVariantList& r) { return DocumentActions::removePermissions({}, r, {ann}); },
         gone},
        {"writers may no longer share",
         {QStringLiteral("Settings")},
         0,
         false,
         [](const QVariantList& r) {
             return DocumentActions::writersCanInvite({}, r.at(0).value<ManagedObjectPtr>(), false);
         },
         gone},
        {"open by link",
         {QStringLiteral("Linked")},
         0,
         false,
         [&](const QVariantList& r) {
             return DocumentActions::setGeneralPermission({}, r.at(0).value<ManagedObjectPtr>(), link());
         },
         gone},
        {"open by link, two",
         {QStringLiteral("Linked A"), QStringLiteral("Linked B")},
         1,
         false,
         [&](const QVariantList& r) { return DocumentActions::setGeneralPermissions({}, r, link()); },
         gone,
         [&](const QStringList& ids) {
             return accessListOnService(service, ids.at(0)).contains(QStringLiteral("default=reader"));
         }},
        {"change the owner",
         {QStringLiteral("Given")},
         0,
         false,
         [&](const QVariantList& r) {
             return DocumentActions::setPermissions(
                 {}, r,
                 {person(TQACLEntry::Owner, ann),
                  person(TQACLEntry::Writer, QStringLiteral("demo@tavrel.test"))});
         },
         gone},
        // The collection is what is gone; the documents are there, and nothing is sent for the second.
        {"put two into a deleted collection",
         {QStringLiteral("Box/Shelf"), QStringLiteral("Put A"), QStringLiteral("Put B")},
         0,
         false,
         [](const QVariantList& r) {
             return DocumentActions::assignCollection({}, r.mid(1), r.at(0).value<ManagedObjectPtr>());
         },
         folderGone,
         [&](const QStringList& ids) { return record(ids.at(0)) && record(ids.at(1)); }},
        {"make a document in a deleted collection",
         {QStringLiteral("Box/Nursery")},
         0,
         false,
         [](const QVariantList& r) {
             return DocumentActions::createEmptyDocument({}, QStringLiteral("document"),
                                                         r.at(0).value<ManagedObjectPtr>(), false, false);
         },
         folderGone},
        // Out of a collection that is gone, the document is out of it: done, and read again.
        {"take a document out of a deleted collection",
         {QStringLiteral("Box/Emptied"), QStringLiteral("Taken")},
         0,
         false,
         [](const QVariantList& r) {
             return DocumentActions::unassignCollection({}, r.mid(1), r.at(0).value<ManagedObjectPtr>());
         },
         QString(),
         [&](const QStringList& ids) {
             const auto taken = record(ids.at(0));
             return taken && taken->gdataEntry()->parentLinks().isEmpty();
         },
         true,
         false},
    };

    struct Made
    {
        const Row* row;
        QStringList ids;
    };
    QList<Made> made;
    for (const Row& row : rows) {
        QStringList ids;
        for (const QString& title : row.made) {
            const bool folder = title.startsWith(QLatin1String("Box/"));
            const QString id = service.addDocument(
                folder ? title.mid(4) : title, folder ? QStringLiteral("folder") : QStringLiteral("document"),
                {}, row.inCollection && !ids.isEmpty() ? ids.constFirst() : QString());
            ASSERT_FALSE(id.isEmpty());
            service.shareDocument(id, ann, QStringLiteral("writer"));
            if (row.trashed) {
                ASSERT_TRUE(service.trashDocument(id));
            }
            ids.append(id);
        }
        made.append({&row, ids});
    }
    SyncRecorder poll;
    ASSERT_TRUE(m_account.runFast(poll));
    ASSERT_TRUE(poll.error.isNull()) << poll.error.localizedDescription().toStdString();

    for (const Made& m : made) {
        const Row& row = *m.row;
        SCOPED_TRACE(row.name);
        QVariantList records;
        for (const QString& id : m.ids) {
            ASSERT_TRUE(record(id)) << id.toStdString();
            records.append(recordValue(id));
        }
        const QString deleted = m.ids.at(row.deleted);
        ASSERT_EQ(deleteElsewhere(service, deleted), 200);
        service.clearJournal();

        ActionRequester requester;
        ASSERT_TRUE(runAction(row.request(records), requester));
        const Error error = requester.error();
        EXPECT_EQ(error.isNull() ? QString() : error.localizedDescription(), row.words);
        // Nothing of it is to be sent again.
        EXPECT_TRUE(RequestRemainder::remainderOf(error).isEmpty());
        EXPECT_NE(bool(record(deleted)), row.saysWhatIsGone);
        // Nobody is told of a share that failed in part.
        EXPECT_TRUE(m_notifications.takeAll().isEmpty());

        // The service answered 404 once for it (an entry of a batch, whose request is answered 200), and
        // nothing more went to it.
        QStringList sent;
        int naming = 0;
        const QString local = deleted.section(QLatin1Char(':'), 1);
        for (const localservice::JournalEntry& request : journal()) {
            sent << request.method + QLatin1Char(' ') + request.rawTarget + QLatin1Char(' ') +
                        QString::number(request.status);
            if (request.path.contains(local) || request.body.contains(local.toUtf8())) {
                ++naming;
                EXPECT_EQ(request.status, request.path.endsWith(QLatin1String("/batch")) ? 200 : 404)
                    << request.rawTarget.toStdString();
            }
        }
        EXPECT_EQ(naming, 1) << sent.join(QLatin1Char('\n')).toStdString();
        QStringList others = m.ids;
        others.removeAt(row.deleted);
        if (row.othersDone) {
            EXPECT_TRUE(row.othersDone(others)) << sent.join(QLatin1Char('\n')).toStdString();
        }
        std::cout << row.name << "\n  sent:\n    " << sent.join(QStringLiteral("\n    ")).toStdString()
                  << "\n  said: " << (error.isNull() ? "nothing" : error.localizedDescription().toStdString())
                  << "\n"
                  << std::flush;
    }
}

// A change of a person's role after another client of the owner took the person's access away (a real
// DELETE of their rule), before any synchronisation read it: the access list read shows them gone, so
// nothing is sent for them and they get no access back; the error says their access was removed
// elsewhere, with nothing to send again, and the store holds the access as the service does. The
// others of the same request are changed.
TEST_F(GoneElsewhereTest, ARoleChangeOfAPersonWhoseAccessWasRemovedElsewhereSendsNothingForThem)
{
    localservice::LocalService& service = m_account.service;
    const QString ivy = QStringLiteral("ivy@example.org");
    const QString jo = QStringLiteral("jo@example.org");
    const QString removed =
        TQLocalizedStrings::localizedStringForKey(QStringLiteral("AccessRemovedElsewhereError")).arg(ivy);
    const struct
    {
        const char* name;
        int documents;           // each shared with Ivy and Jo as writers
        QList<int> removedOn;    // the documents Ivy's access was removed from elsewhere
        QList<TQACLEntry> asked; // the new roles
        QList<int> batchesTo;    // the documents an access-list batch went to
        QStringList after;       // the access list of every document afterwards
    } rows[] = {
        {"one person on one document",
         1,
         {0},
         {person(TQACLEntry::Reader, ivy)},
         {},
         {jo + QStringLiteral("=writer")}},
        {"one person on two documents, removed from the first",
         2,
         {0},
         {person(TQACLEntry::Reader, ivy)},
         {1},
         {}},
        {"two people on one document, one removed",
         1,
         {0},
         {person(TQACLEntry::Reader, ivy), person(TQACLEntry::Reader, jo)},
         {0},
         {jo + QStringLiteral("=reader")}},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList ids;
        for (int i = 0; i < row.documents; ++i) {
            const QString id = service.addDocument(QStringLiteral("Roles %1").arg(++made));
            service.shareDocument(id, ivy, QStringLiteral("writer"));
            service.shareDocument(id, jo, QStringLiteral("writer"));
            ids.append(id);
        }
        SyncRecorder poll;
        ASSERT_TRUE(m_account.runFast(poll));
        for (const QString& id : ids)
            ASSERT_TRUE(storedAccess(record(id)).contains(ivy + QStringLiteral("=writer")));
        for (int i : row.removedOn)
            ASSERT_EQ(unshareElsewhere(service, ids.at(i), ivy), 200);
        service.clearJournal();

        ActionRequester requester;
        ASSERT_TRUE(runAction(
            DocumentActions::setPermissions({}, recordValues(ids), QList<TQACLEntry>(row.asked), true),
            requester));
        EXPECT_EQ(requester.error().localizedDescription(), removed);
        EXPECT_TRUE(RequestRemainder::carriesRemainder(requester.error()));
        EXPECT_TRUE(RequestRemainder::remainderOf(requester.error()).isEmpty());

        QList<int> batches;
        for (const localservice::JournalEntry& request : journal())
            for (int i = 0; i < ids.size(); ++i)
                if (request.method == QLatin1String("POST") &&
                    request.path.endsWith(ids.at(i) + QStringLiteral("/acl/batch")))
                    batches.append(i);
        EXPECT_EQ(batches, row.batchesTo) << requestLines().join(QLatin1Char('\n')).toStdString();
        for (int i = 0; i < ids.size(); ++i) {
            SCOPED_TRACE(ids.at(i).toStdString());
            QStringList people = serviceAccessList(ids.at(i)).filter(QStringLiteral("@example.org"));
            people.sort();
            if (row.removedOn.contains(i)) {
                EXPECT_FALSE(people.join(u' ').contains(ivy));
                if (!row.after.isEmpty()) {
                    EXPECT_EQ(people, row.after);
                }
            } else {
                EXPECT_TRUE(people.contains(ivy + QStringLiteral("=reader")))
                    << people.join(u' ').toStdString();
            }
            // The store shows the access as the service holds it, at once.
            EXPECT_EQ(storedAccess(record(ids.at(i))), people);
        }
    }
}

// The service refuses a write as changed elsewhere twice: the document was changed again while the
// program read it. Said so in the words of a change made elsewhere (not as an unexpected error), for a
// write of one document and for a mark of several; what the read showed (a title given elsewhere) is in
// the store at once, so that the list and the words name the document as the service holds it.
TEST_F(GoneElsewhereTest, ASecondRefusalIsSaidAsChangedElsewhereAndWhatTheReadShowedIsStored)
{
    localservice::LocalService& service = m_account.service;
    const QString changedElsewhere =
        TQLocalizedStrings::localizedStringForKey(QStringLiteral("ChangedElsewhereError"));
    const QString retitled = QStringLiteral("Retitled elsewhere");
    const struct
    {
        const char* name;
        std::function<ActionRequest(const QVariantList&)> request;
        QString held; // the method and path pattern of the program's send made of what it read
    } rows[] = {
        {"rename",
         [](const QVariantList& r) {
             return DocumentActions::rename({}, r.at(0).value<ManagedObjectPtr>(), QStringLiteral("Mine"));
         },
         QStringLiteral("PUT")},
        {"writers may no longer share",
         [](const QVariantList& r) {
             return DocumentActions::writersCanInvite({}, r.at(0).value<ManagedObjectPtr>(), false);
         },
         QStringLiteral("PUT")},
        {"star two", [](const QVariantList& r) { return DocumentActions::star({}, r, true); },
         QStringLiteral("POST")},
    };
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const QString first = service.addDocument(QStringLiteral("Twice %1").arg(++made));
        const QString other = service.addDocument(QStringLiteral("Beside %1").arg(made));
        SyncRecorder poll;
        ASSERT_TRUE(m_account.runFast(poll));
        ASSERT_TRUE(service.renameDocument(first, retitled));
        service.clearJournal();
        // The program's send made of what it read is held until the document changed again.
        localservice::Fault hold{localservice::Fault::Hang, row.held,
                                 row.held == QLatin1String("PUT")
                                     ? QStringLiteral("^/feeds/default/private/expandAcl/")
                                     : QStringLiteral("/batch$"),
                                 1};
        hold.passFirst = row.held == QLatin1String("PUT") ? 1 : 2;
        service.addFault(hold);
        const QVariantList records =
            row.held == QLatin1String("PUT") ? recordValues({first}) : recordValues({other, first});
        ActionRequester requester;
        documents()->executeRequest(row.request(records), requester.callback());
        ASSERT_TRUE(waitUntil([&] { return service.hangingRequests() == 1; }, 15000));
        ASSERT_TRUE(service.setDocumentContent(first, "changed again while it was read"));
        service.clearFaults();
        ASSERT_TRUE(waitUntil([&] { return requester.calls() == 1; }, 15000));

        EXPECT_EQ(requester.error().localizedDescription(), changedElsewhere);
        EXPECT_EQ(record(first)->title(), retitled);
        std::cout << row.name << ": " << requestLines().join(QStringLiteral("; ")).toStdString() << "\n"
                  << std::flush;
    }
}

} // namespace tavrel::test
