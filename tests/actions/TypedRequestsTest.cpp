/*
 * A table of every typed request builder of DocumentActions and ContactActions, checked against
 * what its handler expects. For each row the fixture builds the request with fresh documents,
 * files, mails or permissions, so rows do not share state. It then finds the parameter keys
 * declared by the operation class or handler that the request's manager resolves the action to.
 * Every key the request writes must be declared there or be one of the pipeline's own keys. The
 * request is then run, and the test requires an answer that is not a missing-parameter refusal
 * and, for most rows, no error at all. A full synchronisation in SetUp comes before every row,
 * because the batch actions need addresses it stores.
 */
#include "TransferFixture.h"
#include "actions/ContactActions.h"
#include "actions/ContactManager.h"
#include "actions/DocumentActions.h"
#include "actions/DocumentManager.h"
#include "actions/FileMonitor.h"
#include "actions/TransferKeys.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQOperation.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/ClassRegistry.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <functional>

namespace tavrel::test {

namespace {

// What a request of the table is to come to once its handler ran it.
enum class Outcome {
    Answers, // no error
    Taken,   // some answer, but not a parameter refused (701)
};

} // namespace

// Every typed request function against the handler its manager resolves the action to: the keys the
// request writes are the ones the handler declares, and the handler's own entry point takes the map.
class TypedRequestsTest : public TransferTest
{
public:
    using Progress = ActionRequest::Progress;

    // A stored document of its own for each row, so that the rows leave each other alone.
    ManagedObjectPtr document(const QString& title, const QString& kind = QStringLiteral("file"))
    {
        // The stored copy's content is "content of " followed by the title.
        return record(addStoredDocument(title, kind, "content of " + title.toUtf8()));
    }
    QVariantList twoDocuments(const QString& title)
    {
        // Two fresh documents titled "<title> 1" and "<title> 2", wrapped as variants for the
        // list-taking builders.
        return {QVariant::fromValue(document(title + QStringLiteral(" 1"))),
                QVariant::fromValue(document(title + QStringLiteral(" 2")))};
    }
    QUrl localFile(const QString& name)
    {
        // Writes "local <name>" to a file in the test's area and returns it as a file URL.
        return QUrl::fromLocalFile(writeFile(name, "local " + name.toUtf8()));
    }
    ManagedObjectPtr mail(const QString& address)
    {
        ActionRequester requester;
        // The mail is created through the action first, so the lookup by address finds it; the
        // creation's error is not checked.
        run(ContactActions::createMail(progress(), address, QString(), false), requester);
        return Mail::mailEntityWithAddress(address, master());
    }
    // An application of the temporary home's desktop whose program only notes that it ran.
    QUrl application()
    {
        const QString script = home().path() + QStringLiteral("/tavrel-test-opener.sh");
        QFile program(script);
        EXPECT_TRUE(program.open(QIODevice::WriteOnly));
        // The script appends its arguments to opened.txt in the temporary home, so a run leaves a
        // trace there.
        program.write("#!/bin/sh\necho \"$@\" >> '" +
                      (home().path() + QStringLiteral("/opened.txt")).toUtf8() + "'\n");
        program.close();
        // The owner-execute bit is needed for the desktop entry's Exec line to run the script.
        program.setPermissions(program.permissions() | QFileDevice::ExeOwner);
        const QString folder = home().dataHome() + QStringLiteral("/applications");
        QDir().mkpath(folder);
        QFile desktop(folder + QStringLiteral("/tavrel-test-opener.desktop"));
        EXPECT_TRUE(desktop.open(QIODevice::WriteOnly));
        // Exec quotes the script's path and passes the opened file through %f.
        desktop.write("[Desktop Entry]\nType=Application\nName=Opener\nExec=\"" + script.toUtf8() +
                      "\" %f\n");
        return QUrl::fromLocalFile(desktop.fileName());
    }
    std::shared_ptr<GeneralACLPermissionAdapter> linkForAnyone()
    {
        // A reader link permission of type "default" for the session's user.
        auto access = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(username());
        access->setRole(QStringLiteral("reader"));
        access->setType(QStringLiteral("default"));
        access->setHasLink(true);
        return access;
    }
    static TQACLEntry reader(const QString& address)
    {
        return TQACLEntry(TQACLEntry::User, TQACLEntry::Reader, address);
    }
    bool run(const ActionRequest& request, ActionRequester& requester)
    {
        return runAction(request, requester, 20000);
    }
    // Each call gives a new id, "typed_1", "typed_2" and so on, while all requests share one
    // progress recorder.
    Progress progress() { return {QStringLiteral("typed_%1").arg(++m_requests), &m_progress}; }

protected:
    void SetUp() override
    {
        TransferTest::SetUp();
        // A fatal failure in the base setup stops here, before the synchronisation is tried.
        ASSERT_FALSE(HasFatalFailure());
        // The batch actions need the document list's addresses, which the first synchronisation stores.
        SyncRecorder synchronised;
        ASSERT_TRUE(m_account.runFull(synchronised));
        ASSERT_TRUE(synchronised.error.isNull()) << synchronised.error.localizedDescription().toStdString();
    }

    void TearDown() override
    {
        // Opening a document watches its copy.
        if (auto* manager = qobject_cast<DocumentManager*>(documents()); manager && manager->fileMonitor())
            manager->fileMonitor()->stop();
        // The file monitor is stopped before the base class tears the fixture down.
        TransferTest::TearDown();
    }

    QString username() const { return m_account.session->username(); }

    VUvodozuManager* managerOf(const ActionRequest& request) const
    {
        // Only contact requests go to the contact manager; every other request resolves to the
        // document manager.
        if (request.manager == ActionRequest::Manager::Contacts)
            return m_account.session->contactManager();
        return m_account.session->documentManager();
    }

    // The keys the class that the manager resolves the action to declares.
    QStringList declaredKeys(const ActionRequest& request) const
    {
        VUvodozuManager* manager = managerOf(request);
        // For a manager prefix P and action Rename, the class looked up is "TQPRenameOperation".
        const QString operation =
            QStringLiteral("TQ") + manager->handlerPrefix() + request.action + QStringLiteral("Operation");
        // A registered operation class is preferred; if it is not registered or cannot be made,
        // the action's handler is asked, and with no handler the empty list makes the row fail.
        if (ClassRegistry::instance().hasClass(operation))
            if (const auto made = ClassRegistry::instance().make<TQOperation>(operation))
                return made->parameterKeys();
        const auto handler = manager->handlerByActionName(request.action);
        return handler ? handler->parameterKeys() : QStringList();
    }

    ProgressRecorder m_progress;
    int m_requests = 0;
};

TEST_F(TypedRequestsTest, EveryRequestWritesTheKeysItsHandlerDeclaresAndTheHandlerTakesThem)
{
    using D = DocumentActions;
    using C = ContactActions;
    using T = TypedRequestsTest;
    struct Row
    {
        const char* name;
        std::function<ActionRequest(T&)> make;
        // Rows that give no outcome must answer without error.
        Outcome outcome = Outcome::Answers;
    };
    // The one address that the sharing, permission and upload rows share documents with.
    const QString other = QStringLiteral("friend@example.test");
    const Row rows[] = {
        {"open",
         [](T& t) { return D::open(t.progress(), t.document(QStringLiteral("Open")), t.application()); }},
        {"upload files",
         [&](T& t) {
             D::Upload upload;
             upload.files = {t.localFile(QStringLiteral("up.txt"))};
             // The upload goes into a new folder, starred and shared, so the collection, starring
             // and sharing keys are all written.
             upload.collection = t.document(QStringLiteral("Into"), QStringLiteral("folder"));
             upload.starred = true;
             upload.sharedWith = {reader(other)};
             return D::uploadFiles(t.progress(), upload);
         }},
        {"upload with a link",
         [](T& t) {
             D::Upload upload;
             upload.files = {t.localFile(QStringLiteral("link.txt"))};
             upload.link = t.linkForAnyone();
             return D::uploadFiles(t.progress(), upload);
         }},
        {"upload a revision",
         [](T& t) {
             return D::uploadRevision(t.progress(), t.document(QStringLiteral("Revised")),
                                      t.localFile(QStringLiteral("revised.txt")).toLocalFile());
         }},
        {"get a file", [](T& t) { return D::getFile(t.progress(), t.document(QStringLiteral("Fetched"))); }},
        {"get files",
         [](T& t) { return D::getFiles(t.progress(), t.twoDocuments(QStringLiteral("Fetched"))); }},
        {"get promised files",
         [](T& t) {
             const QUrl there = t.localFile(QStringLiteral("promised.txt"));
             return D::getPromisedFiles(
                 t.progress(), {QVariant::fromValue(t.document(QStringLiteral("Promised")))}, {there}, {});
         }},
        {"generate a thumbnail",
         [](T& t) {
             // Generating a thumbnail may answer with an error; it only must not refuse its
             // parameters.
             return D::generateThumbnail(t.progress(), t.document(QStringLiteral("Pictured")),
                                         t.localFile(QStringLiteral("pictured.txt")));
         },
         Outcome::Taken},
        {"create an empty document",
         [](T& t) {
             return D::createEmptyDocument(t.progress(), QStringLiteral("document"),
                                           t.document(QStringLiteral("Inside"), QStringLiteral("folder")),
                                           true, false);
         }},
        {"rename",
         [](T& t) {
             return D::rename(t.progress(), t.document(QStringLiteral("Old")), QStringLiteral("New"));
         }},
        {"star", [](T& t) { return D::star(t.progress(), t.twoDocuments(QStringLiteral("Starred")), true); }},
        {"mark as viewed",
         [](T& t) { return D::markAsViewed(t.progress(), t.twoDocuments(QStringLiteral("Viewed")), true); }},
        {"trash", [](T& t) { return D::trash(t.progress(), t.twoDocuments(QStringLiteral("Trashed"))); }},
        {"delete",
         [](T& t) { return D::deleteDocuments(t.progress(), t.twoDocuments(QStringLiteral("Deleted"))); }},
        {"untrash",
         [](T& t) { return D::untrash(t.progress(), t.twoDocuments(QStringLiteral("Restored"))); }},
        {"untrash and star",
         [](T& t) {
             return D::untrashAndStar(t.progress(), t.twoDocuments(QStringLiteral("Restored")), true);
         }},
        {"untrash and share",
         [&](T& t) {
             return D::untrashAndShare(t.progress(), t.twoDocuments(QStringLiteral("Restored")),
                                       {reader(other)});
         }},
        {"assign a collection",
         [](T& t) {
             return D::assignCollection(t.progress(), t.twoDocuments(QStringLiteral("Filed")),
                                        t.document(QStringLiteral("Box"), QStringLiteral("folder")));
         }},
        {"unassign a collection",
         [](T& t) {
             return D::unassignCollection(t.progress(), t.twoDocuments(QStringLiteral("Unfiled")),
                                          t.document(QStringLiteral("Box"), QStringLiteral("folder")));
         },
         Outcome::Taken},
        {"set permissions",
         [&](T& t) {
             // A change of the role of someone who has access to both.
             const QVariantList documents = t.twoDocuments(QStringLiteral("Shared"));
             for (const QVariant& document : documents) {
                 // The resource id that the service's shareDocument takes comes from the
                 // FileEntryAbstract side of the record.
                 const QString id =
                     std::dynamic_pointer_cast<FileEntryAbstract>(document.value<ManagedObjectPtr>())
                         ->resourceId();
                 m_account.service.shareDocument(id, other, QStringLiteral("writer"));
             }
             return D::setPermissions(t.progress(), documents, {reader(other)}, true);
         }},
        {"remove a permission",
         [&](T& t) {
             ActionRequester shared;
             const ManagedObjectPtr document = t.document(QStringLiteral("Unshared"));
             // The document is shared first so that the removal has an entry to take away; the
             // sharing's own outcome is not checked.
             t.run(D::setPermissions(t.progress(), {QVariant::fromValue(document)}, {reader(other)}), shared);
             return D::removePermission(t.progress(), document, other);
         }},
        {"remove permissions",
         [&](T& t) {
             ActionRequester shared;
             const QVariantList documents = t.twoDocuments(QStringLiteral("Unshared"));
             t.run(D::setPermissions(t.progress(), documents, {reader(other)}), shared);
             return D::removePermissions(t.progress(), documents, {other});
         }},
        {"set the general permission",
         [](T& t) {
             return D::setGeneralPermission(t.progress(), t.document(QStringLiteral("Linked")),
                                            t.linkForAnyone());
         }},
        {"take the general permission away",
         [](T& t) {
             // A null permission asks for the general permission to be taken away.
             return D::setGeneralPermission(t.progress(), t.document(QStringLiteral("Private")), nullptr);
         }},
        {"set general permissions",
         [](T& t) {
             return D::setGeneralPermissions(t.progress(), t.twoDocuments(QStringLiteral("Linked")),
                                             t.linkForAnyone());
         }},
        {"writers can invite",
         [](T& t) {
             return D::writersCanInvite(t.progress(), t.document(QStringLiteral("Invited")), false);
         }},
        {"fetch the access list",
         [](T& t) { return D::fetchAccessList(t.progress(), t.document(QStringLiteral("Listed"))); }},
        {"create a mail",
         [](T& t) {
             return C::createMail(t.progress(), QStringLiteral("new@example.test"), QStringLiteral("New"),
                                  true);
         }},
        {"update mails",
         [](T& t) {
             // Label, favorite and visibility are changed together, so one request writes all
             // their keys.
             C::MailChange change;
             change.label = QStringLiteral("Renamed");
             change.favorite = true;
             change.visible = true;
             return C::updateMails(
                 t.progress(), {QVariant::fromValue(t.mail(QStringLiteral("kept@example.test")))}, change);
         }},
        {"change a mail's address",
         [](T& t) {
             C::MailChange change;
             change.address = QStringLiteral("moved@example.test");
             return C::updateMails(
                 t.progress(), {QVariant::fromValue(t.mail(QStringLiteral("moving@example.test")))}, change);
         }},
    };
    // Keys that the pipeline itself fills, which a handler need not declare.
    const QStringList pipelineKeys{TQOperation::kStatusIDKey, TransferKeys::kProgressID,
                                   TQOperation::kProgressConsumerKey, TQOperation::kQueuePriorityKey,
                                   TQOperation::kManagedObjectContextKey};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const ActionRequest request = row.make(*this);
        const QStringList declared = declaredKeys(request);
        EXPECT_FALSE(declared.isEmpty())
            << "the handler of " << request.action.toStdString() << " declares no keys";
        // Each key the builder put in the parameter map is checked on its own, so the failure
        // message names the stray key.
        for (auto key = request.parameters.keyBegin(); key != request.parameters.keyEnd(); ++key)
            EXPECT_TRUE(declared.contains(*key) || pipelineKeys.contains(*key))
                << request.action.toStdString() << " writes \"" << key->toStdString()
                << "\", which its handler does not read";

        ActionRequester requester;
        // run returns false when the request was never answered.
        ASSERT_TRUE(run(request, requester)) << request.action.toStdString() << " was never answered";
        const Error error = requester.error();
        if (row.outcome == Outcome::Answers) {
            EXPECT_TRUE(error.isNull())
                << request.action.toStdString() << ": " << error.description().toStdString();
        }
        // Whatever the row's outcome, the manager's missing-parameter error means the handler
        // rejected the map the builder wrote.
        EXPECT_FALSE(error.domain() == VUvodozuManager::kErrorDomain &&
                     error.code() == VUvodozuManager::kMissingParameterErrorCode)
            << request.action.toStdString() << " refused its parameters";
    }
}

} // namespace tavrel::test
