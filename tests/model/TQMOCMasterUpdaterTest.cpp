/*
 * Checks the master updater, which takes entries and changes that arrive on worker threads and
 * writes them into the main store context. Each test builds records in the fixture's main context
 * and calls the updater from a thread started by onWorker, while the test thread keeps running
 * events. The test then checks records and counts in the main context. The didSave hook counts
 * saves and notes whether any save ran off the main thread, so tests can assert how many saves a
 * call caused and where they ran. The feeds loaded in SetUp supply document and contact entries,
 * looked up by resource id or identifier.
 */
#include "model/TQMOCMasterUpdater.h"

#include "RecordFixtures.h"
#include "model/Category.h"
#include "model/Contact.h"
#include "model/ContactCachedAvatar.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/FileCachedIcon.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/MailAdapter.h"
#include "platform/store/ManagedObjectContext.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Counts the objects of the named entity with an unfiltered fetch request, so a test can show that
// a call inserted or removed nothing it should not have.
qint64 countOf(ManagedObjectContext* context, const QString& entity)
{
    return context->countForFetchRequest(FetchRequest(entity));
}

class MasterUpdater : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        m_documents = loadRecordsFeed("documents-feed.xml", GDataObjectFactory::FeedHint::Documents);
        m_contacts = loadRecordsFeed("contacts-feed.xml", GDataObjectFactory::FeedHint::Contacts);
        // Passing moc() as the connection's context ties the slot's lifetime to the context. Both
        // counters are atomic because a save may run on any thread.
        QObject::connect(moc(), &ManagedObjectContext::didSave, moc(), [this](const SaveNotification&) {
            ++m_saves;
            // The OR keeps the flag set once any save has run off the main thread, so later
            // main-thread saves cannot hide it.
            m_savedOffMain =
                m_savedOffMain || QThread::currentThread() != QCoreApplication::instance()->thread();
        });
    }

    // Every updater call in these tests goes through the instance that the main context returns.
    TQMOCMasterUpdater* updater() { return moc()->updater(); }

    // Runs the work on a worker thread, as the action handlers do, while this thread runs events.
    void onWorker(const std::function<void()>& work)
    {
        // The first test shows that the updater's writes happen on the main thread before its
        // calls return. Calling thread->wait() before the work finishes would therefore leave no
        // one to run those writes, so this thread polls the flag instead.
        std::atomic<bool> done{false};
        QThread* thread = QThread::create([&] {
            work();
            done = true;
        });
        thread->start();
        // A ten-second limit makes a stuck worker fail the test instead of the poll hanging. The
        // join that follows still waits for the worker to finish.
        EXPECT_TRUE(waitUntil([&] { return done.load(); }, 10000));
        thread->wait();
        delete thread;
    }

    // The resource id takes the form the documents feed uses, so "doc1" gets "document:doc1" and
    // matches the feed's entry for it. The file is left unsaved; callers save when they need to.
    std::shared_ptr<File> insertFile(const QString& identifier)
    {
        auto file = moc()->insertNewObject<File>("File");
        file->setIdentifier(identifier);
        file->setResourceId("document:" + identifier);
        return file;
    }

    GDataFeedPtr m_documents;
    GDataFeedPtr m_contacts;
    std::atomic<int> m_saves{0};
    std::atomic<bool> m_savedOffMain{false};
};

TEST_F(MasterUpdater, WorkerCallWritesOnMainThreadAndSavesOnceBeforeReturning)
{
    insertFile("doc1");
    insertFile("doc2");
    save();
    // Resets the counter after the fixture's own save, so only the updater's saves are counted.
    m_saves = 0;

    int savesAtReturn = -1;
    // Reading the counter inside the worker, right after the call, proves the save finished before
    // documentsUpdated returned rather than later from queued events.
    onWorker([&] {
        // Two entries, one of another class, one without a record: one save for the whole list.
        updater()->documentsUpdated(QList<GDataEntryPtr>{
            // Four entries go in: two documents with records, one contact entry of another class,
            // and one spreadsheet with no record.
            entryOf(m_documents, "document:doc1"), entryOf(m_contacts, "465577d88b0afee8"),
            entryOf(m_documents, "document:doc2"), entryOf(m_documents, "spreadsheet:sheet1")});
        savesAtReturn = m_saves.load();
    });

    EXPECT_EQ(savesAtReturn, 1);
    EXPECT_EQ(m_saves.load(), 1);
    // Every save caused by the worker's call ran on the main thread.
    EXPECT_FALSE(m_savedOffMain.load());
    EXPECT_FALSE(moc()->hasChanges());
    auto doc1 = File::fileWithIdentifier("doc1", moc());
    ASSERT_TRUE(doc1);
    EXPECT_EQ(doc1->title(), "Quarterly Report");
    ASSERT_TRUE(doc1->owner());
    EXPECT_EQ(doc1->owner()->address(), "me@example.com");
    EXPECT_EQ(File::fileWithIdentifier("doc2", moc())->title(), "Notes without access list");
    // Updating inserts nothing.
    EXPECT_FALSE(File::fileWithIdentifier("sheet1", moc()));
    // Only the two inserted files exist, so the spreadsheet entry was not turned into a record.
    EXPECT_EQ(countOf(moc(), "FileEntryAbstract"), 2);
}

TEST_F(MasterUpdater, UpdateWithoutRecordChangesNothing)
{
    onWorker([&] {
        // The QVariantList form of the call, given an entry with no matching record, leaves the
        // store untouched.
        updater()->documentsUpdated(QVariantList{QVariant::fromValue(entryOf(m_documents, "document:doc1"))});
    });
    EXPECT_EQ(countOf(moc(), "FileEntryAbstract"), 0);
    EXPECT_EQ(m_saves.load(), 0); // nothing changed, nothing saved
}

TEST_F(MasterUpdater, DocumentCreatedInsertsOnceAndFillsAnExistingRecordInPlace)
{
    onWorker([&] {
        // The folder is created first, so the document that follows can be linked to it as its
        // category.
        updater()->documentCreated(entryOf(m_documents, "folder:fold1"));
        updater()->documentCreated(QVariant::fromValue(entryOf(m_documents, "document:doc1")));
        // The same document arriving again (the synchronisation brought it first) is no second record.
        updater()->documentCreated(entryOf(m_documents, "document:doc1"));
        updater()->documentCreated(entryOf(m_contacts, "465577d88b0afee8"));
    });
    // One save per call that changed something (the contact entry is skipped).
    EXPECT_EQ(m_saves.load(), 3);
    EXPECT_EQ(countOf(moc(), "File"), 1);
    EXPECT_EQ(countOf(moc(), "Category"), 1);
    // A single access permission shows the repeated arrival of doc1 added no second one.
    EXPECT_EQ(countOf(moc(), "GeneralACLPermission"), 1);
    auto doc1 = File::fileWithIdentifier("doc1", moc());
    ASSERT_TRUE(doc1);
    ASSERT_TRUE(Category::categoryWithIdentifier("fold1", moc()));
    // The collection was stored first, so the document is linked to it.
    ASSERT_EQ(doc1->categories().size(), 1);
    EXPECT_EQ(doc1->categories().first()->identifier(), "fold1");
}

// An answer that carries no access list (an upload into a collection, a new item there) still says
// who owns the new record: its author, or the account that made it when the answer names nobody.
TEST_F(MasterUpdater, ANewRecordKnowsItsOwnerWithoutAnAccessList)
{
    // Passed to documentCreated as the account that made the record; it is used as the owner only
    // when the entry names no author.
    const QString creator = QStringLiteral("uploader@example.com");
    QString text = entryOf(m_documents, "document:doc1")->XMLString();
    // The lazy .*? together with DotMatchesEverything removes only the access-list element, even
    // when it spans several lines.
    text.remove(
        QRegularExpression(QStringLiteral("<gd:feedLink[^>]*#accessControlList[^>]*>.*?</gd:feedLink>"),
                           QRegularExpression::DotMatchesEverythingOption));
    ASSERT_FALSE(text.contains(QStringLiteral("accessControlList")));
    // The second variant also loses its author, so the owner can only come from the creator
    // argument.
    QString anonymous = text;
    anonymous.remove(QRegularExpression(QStringLiteral("<author>.*?</author>"),
                                        QRegularExpression::DotMatchesEverythingOption));
    ASSERT_FALSE(anonymous.contains(QStringLiteral("<author")));
    const struct
    {
        const char* name;
        QString entry;
        QString owner;
    } rows[] = {
        {"the answer's author", text, QStringLiteral("me@example.com")},
        {"nobody named: the account that made it", anonymous, creator},
    };
    // Each row deletes doc1 and saves, so the next row's documentCreated inserts a fresh record.
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        onWorker([&] { updater()->documentCreated(entryFromText(row.entry), creator); });
        const auto doc1 = File::fileWithIdentifier("doc1", moc());
        ASSERT_TRUE(doc1);
        ASSERT_TRUE(doc1->owner());
        EXPECT_EQ(doc1->owner()->address(), row.owner);
        moc()->deleteObject(doc1);
        save();
    }
}

TEST_F(MasterUpdater, DocumentsDeletedMatchesTheServiceIdentifier)
{
    insertFile("doc1");
    insertFile("doc2");
    save();
    // doc2's entry with another service identifier: its resource id matches, its id does not.
    QString text = entryOf(m_documents, "document:doc2")->XMLString();
    // %3A is the URL-encoded colon. Only the service id changes, while the resource id still names
    // doc2.
    text.replace("feeds/id/document%3Adoc2", "feeds/id/document%3Aother");
    auto misnamed = entryFromText(text);
    onWorker([&] {
        // doc1's entry matches by service id and is deleted. The misnamed entry matches nothing,
        // so doc2 stays.
        updater()->documentsDeleted(QList<GDataEntryPtr>{entryOf(m_documents, "document:doc1"), misnamed});
    });
    EXPECT_FALSE(File::fileWithIdentifier("doc1", moc()));
    EXPECT_TRUE(File::fileWithIdentifier("doc2", moc()));
    // One cached file and one XmlInfo remain, so doc1's companion records went with it.
    EXPECT_EQ(countOf(moc(), "FileCachedFile"), 1);
    EXPECT_EQ(countOf(moc(), "XmlInfo"), 1);
}

TEST_F(MasterUpdater, SetIsViewedMarksViewedAndNotNew)
{
    const struct
    {
        bool flag;
        bool isViewed;
        bool isNew;
    } rows[] = {{true, true, false}, {false, false, true}};
    for (const auto& row : rows) {
        auto file = insertFile("doc1");
        file->setIsNew(row.flag);
        file->setIsViewed(!row.flag);
        save();
        // Records of the worker's own context are looked up again in the master context.
        onWorker([&] {
            // This context belongs to the worker thread. The updater is handed the worker's object
            // and must look the record up again in the master context.
            ManagedObjectContext* worker = manager().managedObjectContextForCurrentThread();
            auto own = File::fileWithIdentifier("doc1", worker);
            ASSERT_TRUE(own);
            // The string entry is not a managed object and is skipped without stopping the rest of
            // the list.
            updater()->documents(
                QVariantList{QVariant::fromValue(ManagedObjectPtr(own)), QVariant("skipped")}, row.flag);
        });
        // The main context's own object shows the change, because the write and save happened in
        // that context.
        EXPECT_EQ(file->isViewed(), row.isViewed) << row.flag;
        EXPECT_EQ(file->isNew(), row.isNew) << row.flag;
        EXPECT_FALSE(moc()->hasChanges());
        moc()->deleteObject(file);
        save();
    }
}

TEST_F(MasterUpdater, CachedFilesFollowDownloadsAndPreviews)
{
    auto file = insertFile("doc1");
    // Each cached value records the ETag last requested. A successful result makes that ETag the
    // copy's eTag.
    file->fileCachedFile()->setLastRequestedETag("\"v2\"");
    file->fileCachedIcon()->setLastRequestedETag("\"v2\"");
    auto contact = moc()->insertNewObject<Contact>("Contact");
    contact->contactCachedAvatar()->setLastRequestedETag("\"p1\"");
    save();
    const QUrl copy = QUrl::fromLocalFile("/tmp/cache/doc1.odt");
    const QUrl thumb = QUrl::fromLocalFile("/tmp/cache/doc1.png");
    const QUrl photo = QUrl::fromLocalFile("/tmp/cache/p1.jpg");
    onWorker([&] {
        // A default-constructed Error counts as success here.
        updater()->documentDownloadedFileAtURL(file, copy, Error());
        // The null object stands for no error.
        updater()->documentPreviewGeneratedAtURL(file, thumb, QVariant());
        updater()->contact(contact, photo, Error());
    });
    EXPECT_EQ(file->fileCachedFile()->value(), copy.toString());
    // The stored eTag is taken from the request made before the download.
    EXPECT_EQ(file->fileCachedFile()->eTag(), "\"v2\"");
    EXPECT_EQ(file->fileCachedIcon()->value(), thumb.toString());
    EXPECT_EQ(file->fileCachedIcon()->eTag(), "\"v2\"");
    EXPECT_EQ(contact->avatar(), photo.toString());
    EXPECT_FALSE(contact->hasDefaultAvatar());

    // A failed download forgets the request and keeps the copy.
    file->fileCachedFile()->setLastRequestedETag("\"v3\"");
    save();
    // After a failure, lastRequestedETag falls back to the eTag of the copy already held, and the
    // value is left alone.
    onWorker([&] { updater()->documentDownloadedFileAtURL(file, QUrl(), Error("Test", 5)); });
    EXPECT_EQ(file->fileCachedFile()->lastRequestedETag(), "\"v2\"");
    EXPECT_EQ(file->fileCachedFile()->value(), copy.toString());
}

TEST_F(MasterUpdater, ContactsCreatedUpdatedAndDeleted)
{
    // A contact already holding one of the entry's addresses is the one filled.
    auto existing = Contact::contactWithAddress("JOHN@work.example.com", true, moc());
    save();
    onWorker([&] { updater()->contactCreated(entryOf(m_contacts, "465577d88b0afee8")); });
    EXPECT_EQ(countOf(moc(), "Contact"), 1);
    EXPECT_EQ(existing->name(), "John Wilson");
    EXPECT_EQ(existing->identifier(), "465577d88b0afee8");
    // The entry supplies two addresses: one already held and one new, giving two Mail records.
    EXPECT_EQ(existing->mails().size(), 2);
    EXPECT_EQ(countOf(moc(), "Mail"), 2);

    // The QVariant-wrapped form of the call inserts a second, unmatched contact.
    onWorker(
        [&] { updater()->contactCreated(QVariant::fromValue(entryOf(m_contacts, "669aee080ec47f33"))); });
    EXPECT_EQ(countOf(moc(), "Contact"), 2);

    QString text = entryOf(m_contacts, "465577d88b0afee8")->XMLString();
    text.replace("<title>John Wilson</title>", "<title>John W. Wilson</title>");
    auto renamed = entryFromText(text);
    QString unknownText = text;
    // Changing the id makes an entry that no record has. Updating it must not insert anything, so
    // the count stays at two.
    unknownText.replace("465577d88b0afee8</id>", "ffff</id>");
    auto unknown = entryFromText(unknownText);
    onWorker([&] {
        updater()->contactUpdated(renamed);
        updater()->contactUpdated(unknown);
    });
    EXPECT_EQ(existing->name(), "John W. Wilson");
    EXPECT_EQ(countOf(moc(), "Contact"), 2);

    const int savesBefore = m_saves.load();
    onWorker([&] { updater()->contactsDeleted(QList<ManagedObjectPtr>{existing}); });
    // Deleting a list of contacts costs exactly one save.
    EXPECT_EQ(m_saves.load(), savesBefore + 1);
    EXPECT_EQ(countOf(moc(), "Contact"), 1);
    // Mails outlive their contact.
    EXPECT_TRUE(Mail::mailEntityWithAddress("john@home.example.com", moc()));
}

TEST_F(MasterUpdater, MailsCreatedUpdatedAndHidden)
{
    auto created = std::make_shared<MailAdapter>();
    created->setAddress("pat@example.com");
    created->setLabel("Pat");
    created->setFavorite(true);
    created->setVisible(true);
    auto file = insertFile("doc1");
    // The owner's address differs from the adapter's only in case. The count of one after
    // mailCreated shows the existing record was filled rather than a second one added.
    file->setOwner(Mail::mailEntityWithAddress("PAT@example.com", true, moc()));
    save();

    onWorker([&] { updater()->mailCreated(created); });
    EXPECT_EQ(countOf(moc(), "Mail"), 1);
    auto mail = Mail::mailEntityWithAddress("pat@example.com", moc());
    EXPECT_EQ(mail->label(), "Pat");
    EXPECT_EQ(mail->favorite(), QVariant(true));

    // A copy of the adapter with a new address and a null label, passed with the old address under
    // "mailAddress".
    auto renamed = std::make_shared<MailAdapter>(*created);
    renamed->setAddress("patricia@example.com");
    renamed->setLabel(QString());
    onWorker([&] {
        updater()->mailsUpdated(QVariantList{
            // Items that are not maps are skipped.
            QVariant("not a map"),
            QVariantMap{{"mailEntity", QVariant::fromValue(renamed)}, {"mailAddress", "pat@example.com"}},
            // Nothing under the adapter's own address: nothing is created.
            QVariantMap{{"mailEntity", QVariant::fromValue(std::make_shared<MailAdapter>())}}});
    });
    // The owner of doc1 keeps the address the service names; the address book's entry has the new one.
    EXPECT_EQ(countOf(moc(), "Mail"), 2);
    EXPECT_EQ(mail->address(), "pat@example.com");
    EXPECT_EQ(file->owner(), mail);
    EXPECT_TRUE(mail->label().isNull());
    // The old record loses its label and favourite mark, while the record under the new address
    // carries the favourite and a null label.
    EXPECT_FALSE(mail->favorite().toBool());
    const auto corrected = Mail::mailEntityWithAddress("patricia@example.com", moc());
    ASSERT_TRUE(corrected);
    EXPECT_TRUE(corrected->label().isNull());
    EXPECT_EQ(corrected->favorite(), QVariant(true));

    // Deleting only hides a mail; an address that has no record is ignored. Both records stay,
    // which the count of two confirms.
    onWorker([&] { updater()->mailsDeleted(QStringList{"patricia@example.com", "nobody@example.com"}); });
    EXPECT_EQ(corrected->visible(), QVariant(false));
    EXPECT_EQ(mail->visible(), QVariant(true));
    EXPECT_EQ(countOf(moc(), "Mail"), 2);
}

} // namespace
