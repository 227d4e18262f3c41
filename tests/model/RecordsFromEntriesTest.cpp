/*
 * Fills File, Category and Contact records from parsed feed entries, then checks the attributes,
 * access lists, collection links and mail records that result, and that each record's stored entry
 * text rebuilds an equal entry. Both feeds are loaded from test files in SetUp. fill and fillNew
 * call fillAttributeFromGDataEntry and then fillRelationshipFromGdataEntry on the fixture's
 * context. fillFeed stores the folder before the documents. Mail records are shared between
 * documents and contacts by address, whatever its letter case, so several tests count Mail rows to
 * catch duplicates. expandedTree turns an XML element into a list of lines that compare equal
 * whatever prefixes the markup used, so a stored and re-read entry can be checked against the one
 * that came in.
 */
#include "RecordFixtures.h"
#include "model/Category.h"
#include "model/Contact.h"
#include "model/ContactAdapter.h"
#include "model/ContactList.h"
#include "model/File.h"
#include "model/FileList.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "platform/gdata/GDataEntryContact.h"
#include "platform/gdata/GDataEntryFolderDoc.h"
#include "platform/gdata/GDataEntrySpreadsheetDoc.h"
#include "platform/gdata/GDataEntryStandardDoc.h"
#include "platform/gdata/GDataXMLDocument.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/Paths.h"
#include "platform/system/TQLogger.h"

#include <QFile>
#include <QStringEncoder>
#include <gtest/gtest.h>

using namespace tavrel;
using namespace tavrel::test;

namespace {

// Counts the records of an entity through the context, used to catch duplicates left by repeated
// fills.
qint64 countOf(ManagedObjectContext* context, const QString& entity)
{
    return context->countForFetchRequest(FetchRequest(entity));
}

// Addresses are lower-cased and sorted, so a comparison ignores letter case and the order of a
// to-many relationship.
QStringList addresses(const QList<std::shared_ptr<Mail>>& mails)
{
    QStringList list;
    for (const auto& mail : mails)
        list.append(mail->address().toLower());
    list.sort();
    return list;
}

class RecordsFromEntries : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // Both feeds are loaded in SetUp, before any test body runs.
        m_documents = loadRecordsFeed("documents-feed.xml", GDataObjectFactory::FeedHint::Documents);
        m_contacts = loadRecordsFeed("contacts-feed.xml", GDataObjectFactory::FeedHint::Contacts);
    }

    // Inserts a record of the given entity and fills it from the documents feed entry with that
    // resource id.
    template <class T> std::shared_ptr<T> fillNew(const char* entity, const QString& resourceId)
    {
        auto record = moc()->insertNewObject<T>(entity);
        fill(*record, resourceId);
        return record;
    }
    void fill(FileEntryAbstract& record, const QString& resourceId)
    {
        const auto entry = entryOf(m_documents, resourceId);
        // Attributes first, then relationships, which look up or make other records in the context
        // such as mails and collections.
        record.fillAttributeFromGDataEntry(entry);
        record.fillRelationshipFromGdataEntry(entry, moc());
    }
    // Contacts take the entry itself, so a test can pass one it changed or built from text.
    void fill(Contact& record, const GDataEntryPtr& entry)
    {
        record.fillAttributeFromGDataEntry(entry);
        record.fillRelationshipFromGdataEntry(entry, moc());
    }
    // The whole feed the way a full refresh stores it: collections first.
    void fillFeed()
    {
        // The folder goes in first because doc1's collection link can only point at a collection
        // the context already holds.
        m_folder = fillNew<Category>("Category", "folder:fold1");
        m_doc1 = fillNew<File>("File", "document:doc1");
        m_sheet = fillNew<File>("File", "spreadsheet:sheet1");
        m_doc2 = fillNew<File>("File", "document:doc2");
        // Saved, so the tests compare stored records and counts.
        save();
    }

    GDataFeedPtr m_documents;
    GDataFeedPtr m_contacts;
    std::shared_ptr<Category> m_folder;
    std::shared_ptr<File> m_doc1, m_sheet, m_doc2;
};

TEST_F(RecordsFromEntries, DocumentAttributes)
{
    fillFeed();
    EXPECT_EQ(m_doc1->identifier(), "doc1");
    EXPECT_EQ(m_doc1->resourceId(), "document:doc1");
    EXPECT_EQ(m_doc1->kind(), "document");
    EXPECT_EQ(m_doc1->title(), "Quarterly Report");
    EXPECT_EQ(m_doc1->eTag(), "\"DOC1eyt7ImBk\"");
    EXPECT_EQ(m_doc1->alternateLink(), "http://127.0.0.1/document/d/doc1/edit");
    // Compared to the millisecond, so fractional seconds must survive the fill.
    EXPECT_EQ(m_doc1->editedDate(), QDateTime::fromString("2013-07-30T14:51:56.318Z", Qt::ISODateWithMs));
    EXPECT_EQ(m_doc1->publishedDate(), QDateTime::fromString("2013-07-30T14:51:55.336Z", Qt::ISODateWithMs));
    EXPECT_EQ(m_doc1->lastViewed(), QDateTime::fromString("2013-07-30T14:51:55.766Z", Qt::ISODateWithMs));
    // quotaBytesUsed comes back as a variant and is read as a 64-bit number.
    EXPECT_EQ(m_doc1->quotaBytesUsed().toLongLong(), 1234);
    EXPECT_TRUE(m_doc1->isStarred());
    EXPECT_TRUE(m_doc1->isViewed());
    EXPECT_FALSE(m_doc1->isTrashed());
    EXPECT_TRUE(m_doc1->writersCanInvite());
    EXPECT_TRUE(m_doc1->hasCommenterSupport());

    EXPECT_EQ(m_sheet->kind(), "spreadsheet");
    // The spreadsheet's flags differ from doc1's, which shows each record's flags come from its
    // own entry.
    EXPECT_TRUE(m_sheet->isTrashed());
    EXPECT_FALSE(m_sheet->isViewed());
    EXPECT_FALSE(m_sheet->hasCommenterSupport());
    EXPECT_EQ(m_folder->kind(), "folder");

    // A value the entry lacks leaves what the record holds; the label flags are always written.
    m_doc2->setFilename("kept.odt");
    m_doc2->setIsStarred(true);
    fill(*m_doc2, "document:doc2");
    EXPECT_EQ(m_doc2->filename(), "kept.odt");
    EXPECT_FALSE(m_doc2->isStarred());
}

TEST_F(RecordsFromEntries, AccessListGivesPeopleAndGeneralAccess)
{
    fillFeed();
    ASSERT_TRUE(m_doc1->owner());
    // The owner's address comes from the access list's owner rule.
    EXPECT_EQ(m_doc1->owner()->address(), "me@example.com");
    // The group is passed over; a scope value that is no mail address is kept as the list writes it.
    EXPECT_EQ(addresses(m_doc1->editors()), (QStringList{"ann@example.com", "not-an-address"}));
    EXPECT_EQ(addresses(m_doc1->viewers()), QStringList{"carol@example.com"});
    EXPECT_EQ(addresses(m_doc1->commenters()), QStringList{"bob@example.com"});
    // The access-list address and the last modifier's differ in letter case only: one record.
    ASSERT_TRUE(m_doc1->lastModifiedBy());
    // The same record, not an equal one: the shared pointers are compared.
    EXPECT_EQ(m_doc1->lastModifiedBy(), m_doc1->editors().first());
    // visible is set for mails met in access lists. Mails met in the address book are left unset,
    // as ContactWithMailsFilledAndRefreshed checks.
    EXPECT_EQ(m_doc1->lastModifiedBy()->visible(), QVariant(true));
    // "default" then "domain": the later one is the general access.
    auto general = m_doc1->generalACL();
    ASSERT_TRUE(general);
    EXPECT_EQ(general->type(), "domain");
    EXPECT_EQ(general->role(), "commenter");
    EXPECT_EQ(general->hasLink(), QVariant(true));
    // Only collections the store holds are linked.
    ASSERT_EQ(m_doc1->categories().size(), 1);
    EXPECT_EQ(m_doc1->categories().first(), m_folder);

    // Spreadsheets have no commenters: a reader with the additional role is a viewer.
    EXPECT_EQ(m_sheet->owner(), m_doc1->lastModifiedBy());
    EXPECT_EQ(addresses(m_sheet->viewers()), QStringList{"dave@example.com"});
    EXPECT_EQ(addresses(m_sheet->editors()), QStringList{"me@example.com"});
    EXPECT_TRUE(m_sheet->commenters().isEmpty());
    ASSERT_TRUE(m_sheet->generalACL());
    EXPECT_EQ(m_sheet->generalACL()->type(), "default");
    EXPECT_EQ(m_sheet->generalACL()->role(), "reader");
    EXPECT_EQ(m_sheet->generalACL()->hasLink(), QVariant(true));
    EXPECT_TRUE(m_sheet->categories().isEmpty());

    EXPECT_FALSE(m_doc2->generalACL());
    // Six mails in all: a person met in several entries, or under another letter case, is one
    // record.
    EXPECT_EQ(countOf(moc(), "Mail"), 6);
    // One general access for doc1 and one for the spreadsheet. doc2 has none.
    EXPECT_EQ(countOf(moc(), "GeneralACLPermission"), 2);
}

TEST_F(RecordsFromEntries, RefreshingKeepsOneGeneralAccessAndNoDuplicateMail)
{
    fillFeed();
    // Kept to show that a refill replaces the general access record instead of updating it in
    // place.
    auto first = m_doc1->generalACL();
    // Filled twice with a save between, then the spreadsheet too, to catch records left over
    // across saves.
    fill(*m_doc1, "document:doc1");
    save();
    fill(*m_doc1, "document:doc1");
    fill(*m_sheet, "spreadsheet:sheet1");
    save();
    EXPECT_EQ(countOf(moc(), "GeneralACLPermission"), 2);
    EXPECT_NE(m_doc1->generalACL(), first);
    // After the save, the old general access is either marked deleted or no longer belongs to a
    // context.
    EXPECT_TRUE(first->isDeleted() || !first->managedObjectContext());
    EXPECT_EQ(m_doc1->generalACL()->type(), "domain");
    EXPECT_EQ(countOf(moc(), "Mail"), 6);
    // Every XmlInfo still belongs to a record: 4 entries and 2 general accesses.
    EXPECT_EQ(countOf(moc(), "XmlInfo"), 6);
    // Still two editors: the refill replaces the list rather than adding to it.
    EXPECT_EQ(m_doc1->editors().size(), 2);
}

TEST_F(RecordsFromEntries, EveryPersonOfTheAccessListIsKeptOnceWithTheirHighestRole)
{
    // Builds one access rule. A null role leaves the rule without a role, commenter adds the
    // additional commenter role, and the scope type defaults to user.
    const auto rule = [](const QString& address, const QString& role, bool commenter = false,
                         const QString& scope = QStringLiteral("user")) {
        auto entry = GDataEntryACL::ACLEntry();
        entry->setScope(GDataACLScope(scope, address));
        if (!role.isNull())
            entry->setRole(GDataACLRole(role));
        if (commenter)
            entry->setAdditionalRoles({GDataACLAdditionalRole(QStringLiteral("commenter"))});
        return entry;
    };
    fillFeed();
    // dee comes three times, the last as owner under another spelling, and ends as owner. Eve
    // comes as writer, then as reader with commenter, and stays an editor under the writer rule's
    // spelling. fay's unknown role places nobody, so the reader-with-commenter rule makes FAY a
    // commenter. The rule with role other does not move ünicöde out of the viewers, and others
    // stays empty.
    const QList<GDataEntryACLPtr> list = {
        rule(QStringLiteral("dee@example.org"), QStringLiteral("reader")),
        rule(QStringLiteral("ünicöde@exámple.org"), QStringLiteral("reader")),
        rule(QStringLiteral("\"quoted local\"@example.org"), QStringLiteral("writer")),
        rule(QStringLiteral("odd@example.org"), QStringLiteral("peeker")),
        rule(QStringLiteral("nobody@example.org"), QString()),
        rule(QStringLiteral("dee@example.org"), QStringLiteral("writer")),
        rule(QStringLiteral("DEE@Example.org"), QStringLiteral("owner")),
        rule(QStringLiteral("Eve@example.org"), QStringLiteral("writer")),
        rule(QStringLiteral("eve@EXAMPLE.org"), QStringLiteral("reader"), true),
        rule(QStringLiteral("fay@example.org"), QStringLiteral("peeker")),
        rule(QStringLiteral("FAY@example.org"), QStringLiteral("reader"), true),
        rule(QStringLiteral("ÜNICÖDE@EXÁMPLE.ORG"), QStringLiteral("other")),
        // Scopes and roles the program does not know, and entries without an address, place nobody.
        rule(QStringLiteral("star@andromeda.example"), QStringLiteral("writer"), false,
             QStringLiteral("galaxy")),
        rule(QString(), QStringLiteral("reader"), false, QStringLiteral("galaxy")),
        rule(QString(), QStringLiteral("writer")),
    };
    // doc1's people are set from this list alone, then saved.
    m_doc1->setUserPermissionWithGDataEntryACLArray(list, moc());
    save();
    const auto exact = [](const QList<std::shared_ptr<Mail>>& mails) {
        QStringList out;
        for (const auto& mail : mails)
            out.append(mail->address());
        out.sort();
        return out;
    };
    ASSERT_TRUE(m_doc1->owner());
    // Compared lower-cased, since the test does not fix which of dee's spellings is kept.
    EXPECT_EQ(m_doc1->owner()->address().toLower(), "dee@example.org");
    EXPECT_EQ(exact(m_doc1->editors()), (QStringList{"\"quoted local\"@example.org", "Eve@example.org"}));
    EXPECT_EQ(exact(m_doc1->viewers()), QStringList{"ünicöde@exámple.org"});
    EXPECT_EQ(exact(m_doc1->commenters()), QStringList{"FAY@example.org"});
    EXPECT_TRUE(m_doc1->others().isEmpty());
    // No Mail may exist for the scope type strings or for the people named only by unknown or
    // missing roles and scopes.
    for (const char* unknown :
         {"galaxy", "user", "star@andromeda.example", "odd@example.org", "nobody@example.org"})
        EXPECT_FALSE(Mail::mailEntityWithAddress(QString::fromUtf8(unknown), false, moc())) << unknown;
    // Each person once: no one stands in two roles.
    QSet<ManagedObjectID> seen{m_doc1->owner()->objectID()};
    for (const auto& people : {m_doc1->editors(), m_doc1->viewers(), m_doc1->commenters(), m_doc1->others()})
        for (const auto& person : people) {
            EXPECT_FALSE(seen.contains(person->objectID())) << person->address().toStdString();
            seen.insert(person->objectID());
        }

    // Someone under a role the program does not know alone leaves the document shared with nobody.
    m_doc1->setUserPermissionWithGDataEntryACLArray({rule(QStringLiteral("odd@example.org"), "peeker")},
                                                    moc());
    EXPECT_TRUE(m_doc1->editors().isEmpty());
    EXPECT_FALSE(SharingRoles::isSharedWithPeople(*m_doc1));
}

// An entry of a scope type or a role the program does not know gives nobody a place, not even the owner
// it names, and what it says is logged. The owner holds that role alone, also when the list names them
// otherwise and no one as owner: as the author, or as the owner the store kept.
TEST_F(RecordsFromEntries, EveryOneHoldsOneRoleAndEntriesOfAScopeOrRoleNotKnownPlaceNobody)
{
    // Each row puts the same scope type and role on the rules for me and ann. The scope types
    // differ from user only by a trailing byte or space, and the roles by a leading comma or a
    // capital; all of these count as unknown. logged names the kind of unknown value the log must
    // mention, or is null when both values are known.
    const struct
    {
        const char* scope;
        const char* role;
        QStringList editors;
        const char* logged;
    } rows[] = {
        {"user\x01", "owner", {}, "scope type"},
        {"user ", "owner", {}, "scope type"},
        {"galaxy", "writer", {}, "scope type"},
        {"user", ",owner", {}, "role"},
        {"user", "Owner", {}, "role"},
        {"user", "peeker", {}, "role"},
        {"user", "writer", {"ann@example.com"}, nullptr},
    };
    // The log is reset once, and each row then reads only what was appended after its starting
    // size.
    TQLogger::resetForTesting();
    QFile log(Paths::logFile());
    for (const auto& row : rows) {
        // The scope may hold a control byte, so it is percent-encoded for the trace.
        SCOPED_TRACE(QByteArray(row.scope).toPercentEncoding().constData());
        SCOPED_TRACE(row.role);
        const auto record = moc()->insertNewObject<File>("File");
        // me is also the entry's author. The third rule, a known reader, shows that rules with
        // unknown values do not drop the others.
        const QString text =
            QStringLiteral(
                "<entry xmlns='http://www.w3.org/2005/Atom' xmlns:gd='http://schemas.google.com/g/2005' "
                "xmlns:gAcl='http://schemas.google.com/acl/2007'>"
                "<category scheme='http://schemas.google.com/g/2005#kind' "
                "term='http://schemas.google.com/docs/2007#document'/>"
                "<author><name>me</name><email>me@example.com</email></author>"
                "<gd:resourceId>document:unknown</gd:resourceId>"
                "<gd:feedLink rel='http://schemas.google.com/acl/2007#accessControlList' href='x'><feed>"
                "<entry><gAcl:role value='%1'/><gAcl:scope type='%2' value='me@example.com'/></entry>"
                "<entry><gAcl:role value='%1'/><gAcl:scope type='%2' value='ann@example.com'/></entry>"
                "<entry><gAcl:role value='reader'/><gAcl:scope type='user' "
                "value='carol@example.com'/></entry>"
                "</feed></gd:feedLink></entry>")
                .arg(QString::fromUtf8(row.role), QString::fromUtf8(row.scope));
        const auto entry = entryFromText(text);
        // The log's size before the fill, or 0 when the file does not exist yet.
        const qint64 logged = log.exists() ? log.size() : 0;
        record->fillAttributeFromGDataEntry(entry);
        record->fillRelationshipFromGdataEntry(entry, moc());
        ASSERT_TRUE(record->owner());
        EXPECT_EQ(record->owner()->address(), "me@example.com");
        EXPECT_EQ(addresses(record->editors()), row.editors);
        EXPECT_TRUE(record->commenters().isEmpty());
        EXPECT_EQ(addresses(record->viewers()), QStringList{"carol@example.com"});
        EXPECT_TRUE(record->others().isEmpty());
        ASSERT_TRUE(log.open(QIODevice::ReadOnly));
        log.seek(logged);
        const QByteArray lines = log.readAll();
        log.close();
        // Two lines for each bad row, one for each of the two rules that carry the unknown value.
        EXPECT_EQ(lines.count("which this program does not know"), row.logged ? 2 : 0) << lines.constData();
        if (row.logged) {
            EXPECT_TRUE(lines.contains(row.logged)) << lines.constData();
        }
        // Each row uses its own record, which is deleted before the next row.
        moc()->deleteObject(record);
    }

    // A list naming no owner leaves the owner the store kept, in no other role.
    const auto kept = moc()->insertNewObject<File>("File");
    // The store's owner is set first. The list then names the same address in other letter case,
    // and only as reader.
    kept->setOwner(Mail::mailEntityWithAddress(QStringLiteral("me@example.com"), true, moc()));
    auto reader = GDataEntryACL::ACLEntry();
    reader->setScope(GDataACLScope(QStringLiteral("user"), QStringLiteral("ME@example.com")));
    reader->setRole(GDataACLRole(QStringLiteral("reader")));
    kept->setUserPermissionWithGDataEntryACLArray({reader}, moc());
    ASSERT_TRUE(kept->owner());
    EXPECT_EQ(kept->owner()->address(), "me@example.com");
    // The owner is not also made a viewer, although the list names them as reader.
    EXPECT_TRUE(kept->viewers().isEmpty());
    save();
}

// The answers of changes other than access (a collection's, a rename's) link to the access list without
// holding it: they say nothing of who has access, and the stored access stands.
TEST_F(RecordsFromEntries, EntryWithoutInlineAccessListKeepsTheStoredAccess)
{
    fillFeed();
    // doc1's access before the plain entry is applied, to compare with afterwards.
    auto owner = m_doc1->owner();
    auto modifier = m_doc1->lastModifiedBy();
    const auto general = m_doc1->generalACL();
    const auto editors = m_doc1->editors();
    const auto viewers = m_doc1->viewers();
    const auto commenters = m_doc1->commenters();
    const qsizetype accessRecords = countOf(moc(), "GeneralACLPermission");
    // doc1 as the plain projection answers it: the access-list link without the list.
    QString text = entryOf(m_documents, "document:doc2")->XMLString();
    text.replace("document:doc2", "document:doc1");
    const auto plain = entryFromText(text);
    m_doc1->fillAttributeFromGDataEntry(plain);
    m_doc1->fillRelationshipFromGdataEntry(plain, moc());
    save();
    // The same general access record, and the count below confirms that no new one was made.
    EXPECT_EQ(m_doc1->generalACL(), general);
    EXPECT_EQ(m_doc1->editors(), editors);
    EXPECT_EQ(m_doc1->viewers(), viewers);
    EXPECT_EQ(m_doc1->commenters(), commenters);
    EXPECT_EQ(m_doc1->owner(), owner);
    EXPECT_EQ(m_doc1->lastModifiedBy(), modifier);
    EXPECT_EQ(countOf(moc(), "GeneralACLPermission"), accessRecords);
}

TEST_F(RecordsFromEntries, CollectionParentStaysUntilAKnownCollectionIsNamed)
{
    // The log is reset so it holds only this test's lines.
    TQLogger::resetForTesting();
    auto top = moc()->insertNewObject<Category>("Category");
    top->setIdentifier("top");
    auto folder = fillNew<Category>("Category", "folder:fold1");
    // fold1's entry names a parent collection the store does not hold, so the first fill links
    // none.
    EXPECT_FALSE(folder->parent());
    // A parent set locally survives a refill from the same entry.
    folder->setParent(top);
    fill(*folder, "folder:fold1");
    EXPECT_EQ(folder->parent(), top);

    QFile log(Paths::logFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The parent the store lacks is logged.
    EXPECT_TRUE(log.readAll().contains("E: Category founded in XML but not on CoreData"));

    QString text = entryOf(m_documents, "folder:fold1")->XMLString();
    // The parent link is pointed at a collection the store now holds, and only the relationships
    // are refilled, so the folder moves under it.
    text.replace("folder%3Agone", "folder%3Aother");
    auto other = moc()->insertNewObject<Category>("Category");
    other->setIdentifier("other");
    const auto moved = entryFromText(text);
    folder->fillRelationshipFromGdataEntry(moved, moc());
    EXPECT_EQ(folder->parent(), other);
}

TEST_F(RecordsFromEntries, WrongEntryClassLeavesTheRecordUntouched)
{
    auto file = moc()->insertNewObject<File>("File");
    file->setTitle("mine");
    const auto contactEntry = entryOf(m_contacts, "465577d88b0afee8");
    // A contact entry given to a file changes nothing, not even the stored text.
    file->fillAttributeFromGDataEntry(contactEntry);
    file->fillRelationshipFromGdataEntry(contactEntry, moc());
    EXPECT_EQ(file->title(), "mine");
    EXPECT_TRUE(file->xml().isNull());

    auto contact = moc()->insertNewObject<Contact>("Contact");
    contact->setName("kept");
    const auto docEntry = entryOf(m_documents, "document:doc1");
    // A document entry given to a contact neither changes it nor makes mails from its access list.
    contact->fillAttributeFromGDataEntry(docEntry);
    contact->fillRelationshipFromGdataEntry(docEntry, moc());
    EXPECT_EQ(contact->name(), "kept");
    EXPECT_EQ(countOf(moc(), "Mail"), 0);
}

TEST_F(RecordsFromEntries, ContactWithMailsFilledAndRefreshed)
{
    // An address met before in an access list, spelled differently, is the same mail.
    auto known = Mail::mailEntityWithAddress("JOHN@WORK.example.com", true, moc());
    known->setVisible(true);
    auto john = moc()->insertNewObject<Contact>("Contact");
    const auto entry = entryOf(m_contacts, "465577d88b0afee8");
    fill(*john, entry);
    save();
    EXPECT_EQ(john->name(), "John Wilson");
    EXPECT_EQ(john->identifier(), "465577d88b0afee8");
    EXPECT_EQ(john->eTag(), "\"QXw_eDVSLit7I2A9WhFWEkgJQAU.\"");
    EXPECT_EQ(john->avatarETag(), "\"PHOTO1\"");
    // The entry holds three addresses, since removing one below leaves two, yet only two become
    // mails. The work mail is the record made earlier, matched regardless of letter case.
    EXPECT_EQ(addresses(john->mails()), (QStringList{"john@home.example.com", "john@work.example.com"}));
    ASSERT_TRUE(john->primaryMail());
    // The primary mail keeps the entry's own spelling.
    EXPECT_EQ(john->primaryMail()->address(), "John@Home.Example.com");
    EXPECT_EQ(known->contact(), john);
    EXPECT_EQ(known->displayName(), "John Wilson");
    // Mails met in the address book are not made visible.
    EXPECT_FALSE(john->primaryMail()->visible().isValid());
    // The entry just filled reports no change.
    EXPECT_FALSE(john->hasChangedAccordingToGDataContact(entry));

    // The same entry again, then one without the work address.
    fill(*john, entryOf(m_contacts, "465577d88b0afee8"));
    // A copy, so the loaded entry stays as it was for the steps below.
    const auto changed = std::dynamic_pointer_cast<GDataEntryContact>(entry->copyObject());
    changed->removeEmailAddress("john@work.example.com");
    changed->setETag("\"NEWTAG\"");
    ASSERT_EQ(changed->emailAddresses().size(), 2);
    EXPECT_TRUE(john->hasChangedAccordingToGDataContact(changed));
    fill(*john, changed);
    save();
    // The work mail leaves the contact but stays in the store, so there are still two Mail records
    // and the contact lists only home.
    EXPECT_EQ(countOf(moc(), "Mail"), 2);
    EXPECT_EQ(addresses(john->mails()), QStringList{"john@home.example.com"});
    EXPECT_FALSE(known->contact());

    // Another contact listing John's home address takes that mail over.
    auto other = moc()->insertNewObject<Contact>("Contact");
    // The same entry under another identifier, listing the same addresses.
    QString otherText = entry->XMLString();
    otherText.replace("465577d88b0afee8", "other01");
    fill(*other, entryFromText(otherText));
    // The mails move to the other contact, work included, rather than being shared or copied, so
    // the count stays two.
    EXPECT_TRUE(john->mails().isEmpty());
    EXPECT_EQ(other->mails().size(), 2);
    EXPECT_EQ(countOf(moc(), "Mail"), 2);
}

TEST_F(RecordsFromEntries, ContactNameAndPrimaryMailFallBacks)
{
    // Empty title: the primary address names the contact; that address is invalid, so another one is
    // the primary mail.
    auto liz = moc()->insertNewObject<Contact>("Contact");
    fill(*liz, entryOf(m_contacts, "669aee080ec47f33"));
    EXPECT_EQ(liz->name(), "liz at home");
    ASSERT_TRUE(liz->primaryMail());
    EXPECT_EQ(liz->primaryMail()->address(), "liz@example.org");
    EXPECT_EQ(liz->mails().size(), 1);
    // The entry has no photo ETag, so the value stays null.
    EXPECT_TRUE(liz->avatarETag().isNull());

    auto nobody = moc()->insertNewObject<Contact>("Contact");
    // An entry with neither a name nor a usable address gives a contact with neither.
    fill(*nobody, entryOf(m_contacts, "0000nobody"));
    EXPECT_TRUE(nobody->name().isNull());
    EXPECT_FALSE(nobody->primaryMail());
    EXPECT_TRUE(nobody->mails().isEmpty());
}

TEST_F(RecordsFromEntries, FeedRecords)
{
    auto files = FileList::fileListFromContext(moc());
    files->fillWithGDataEntry(m_documents);
    EXPECT_EQ(files->eTag(), "W/\"FEED0eyt7ImA9WhFWEUQ.\"");
    // The feed's batch link is stored on the file list.
    EXPECT_EQ(files->batchLinkAddress(), "http://127.0.0.1/feeds/default/private/expandAcl/batch");
    // The text content, not the markup.
    EXPECT_TRUE(files->xml().contains("Quarterly Report"));
    EXPECT_FALSE(files->xml().contains("<entry"));

    auto contacts = ContactList::contactListFromContext(moc());
    contacts->fillWithGDataEntry(m_contacts);
    EXPECT_EQ(contacts->eTag(), "W/\"CONTACTSFEED.\"");
    EXPECT_TRUE(contacts->xml().contains("John Wilson"));
    save();
    // Exactly one record each after the save.
    EXPECT_EQ(countOf(moc(), "FileList"), 1);
    EXPECT_EQ(countOf(moc(), "ContactList"), 1);
}

TEST_F(RecordsFromEntries, EntriesRebuiltFromStoredText)
{
    fillFeed();
    auto contact = moc()->insertNewObject<Contact>("Contact");
    fill(*contact, entryOf(m_contacts, "465577d88b0afee8"));
    save();
    // Read back through a fresh context, from the stored text alone.
    moc()->reset();
    auto doc1 = File::fileWithIdentifier("doc1", moc());
    auto sheet = File::fileWithIdentifier("sheet1", moc());
    auto folder = Category::categoryWithIdentifier("fold1", moc());
    contact = Contact::contactWithIdentifier("465577d88b0afee8", moc());
    ASSERT_TRUE(doc1 && sheet && folder && contact);

    const auto rebuilt = doc1->gdataEntry();
    // The rebuilt entry has the class for its kind: document, spreadsheet and folder each get
    // their own.
    ASSERT_TRUE(std::dynamic_pointer_cast<GDataEntryStandardDoc>(rebuilt));
    EXPECT_EQ(rebuilt->resourceID(), "document:doc1");
    EXPECT_EQ(rebuilt->title(), "Quarterly Report");
    EXPECT_EQ(rebuilt->ETag(), "\"DOC1eyt7ImBk\"");
    EXPECT_EQ(rebuilt->parentLinks().size(), 2);
    // What the client does not model travels back unchanged.
    EXPECT_TRUE(rebuilt->XMLString().contains("urn:example:unknown"));
    EXPECT_TRUE(std::dynamic_pointer_cast<GDataEntrySpreadsheetDoc>(sheet->gdataEntry()));
    const auto folderEntry = folder->gdataEntry();
    ASSERT_TRUE(std::dynamic_pointer_cast<GDataEntryFolderDoc>(folderEntry));
    EXPECT_EQ(folderEntry->resourceID(), "folder:fold1");

    // The general access keeps an entry of its own, with its scope and key.
    const auto acl = doc1->generalACL()->gdataEntry();
    ASSERT_TRUE(acl);
    EXPECT_EQ(acl->scope()->type(), "domain");
    EXPECT_EQ(acl->keyedRole()->key(), "k3y");

    const auto person = contact->gdataEntry();
    ASSERT_TRUE(person);
    EXPECT_EQ(person->fullName(), "John Wilson");
    // All three addresses come back, including the one that made no mail, because the rebuild
    // reads the stored text rather than the Mail records.
    EXPECT_EQ(person->emailAddresses().size(), 3);
    EXPECT_EQ(person->photoLink().ETag(), "\"PHOTO1\"");
    EXPECT_TRUE(person->XMLString().contains("Test Contact Esq."));

    // Nothing stored, or text that does not parse: nothing rebuilt.
    auto blank = moc()->insertNewObject<File>("File");
    // No stored text gives no entry, and neither does text that fails to parse.
    EXPECT_FALSE(blank->gdataEntry());
    blank->setXml("<entry><title>unclosed");
    EXPECT_FALSE(blank->gdataEntry());
    auto blankContact = moc()->insertNewObject<Contact>("Contact");
    blankContact->setXml("not xml at all");
    EXPECT_FALSE(blankContact->gdataEntry());

    // The detached contact answers its stored entry, whatever its name says, and falls back to a new
    // entry named after it.
    auto adapter = contact->adapterObject();
    // Renaming the adapter does not change the entry rebuilt from its stored text.
    adapter->setName("Someone Else");
    ASSERT_TRUE(adapter->gdataEntry());
    EXPECT_EQ(adapter->gdataEntry()->fullName(), "John Wilson");
    // Only once its text is unusable does the adapter build a new entry from its name.
    adapter->setXml("not xml at all");
    ASSERT_TRUE(adapter->gdataEntry());
    EXPECT_EQ(adapter->gdataEntry()->fullName(), "Someone Else");
}

} // namespace

namespace {

// An element's tree as namespace URIs and local names, attributes and texts: equal for equal trees
// whatever prefixes their documents chose.
QStringList expandedTree(const GDataXMLDocument& document, pugi::xml_node node)
{
    // Turns prefix:name into {uri}local through the document's prefix bindings. A name without a
    // colon looks up the empty prefix and keeps its whole text, because mid(0) is the whole name.
    // For example, g:etag with g bound to U becomes {U}etag.
    const auto expanded = [&](const char* name) {
        const QString qualified = QString::fromUtf8(name);
        const qsizetype colon = qualified.indexOf(QLatin1Char(':'));
        const QString prefix = colon < 0 ? QString() : qualified.left(colon);
        return QLatin1Char('{') + document.uriForPrefix(prefix) + QLatin1Char('}') + qualified.mid(colon + 1);
    };
    QStringList lines;
    // Every node other than an element, such as text, CDATA or a comment, is written as text plus
    // its value.
    if (node.type() != pugi::node_element) {
        lines.append(QStringLiteral("text ") + QString::fromUtf8(node.value()));
        return lines;
    }
    lines.append(expanded(node.name()));
    QStringList attributes;
    for (pugi::xml_attribute attr = node.first_attribute(); attr; attr = attr.next_attribute())
        attributes.append(expanded(attr.name()) + QLatin1Char('=') + QString::fromUtf8(attr.value()));
    // Sorted so that the order of attributes in the markup does not matter.
    attributes.sort();
    lines += attributes;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
        lines += expandedTree(document, child);
    // The end marker keeps a child's lines apart from those of a following sibling, which would
    // otherwise read alike.
    lines.append(QStringLiteral("end"));
    return lines;
}

} // namespace

// An entry stored from its page keeps the text it came in, with the declarations it took from the feed,
// and reads back as the same entry; one changed before it is stored is written out as it now is.
TEST_F(RecordsFromEntries, EntriesAreStoredAsTheyCameInTheirPage)
{
    // The first entry holds a comment and CDATA containing the end tag, plus attributes with >, so
    // only a parser finds where it really ends. The second rebinds x to a namespace of its own.
    // The third is changed before it is stored.
    const QByteArray page =
        "<?xml version='1.0' encoding='UTF-8'?>\n"
        "<feed xmlns='http://www.w3.org/2005/Atom' xmlns:g='http://schemas.google.com/g/2005' "
        "xmlns:d='http://schemas.google.com/docs/2007' xmlns:x='urn:tavrel:test:feed'>\n"
        "<entry g:etag='\"P1\"'><category scheme='http://schemas.google.com/g/2005#kind' "
        "term='http://schemas.google.com/docs/2007#document'/><title>Plain</title>"
        "<g:resourceId>document:plain</g:resourceId><d:writersCanInvite value='true'/>"
        "<x:note when='1 &gt; 0' why=\"a '>' &amp; more\">kept<!-- </entry> --><![CDATA[</entry>]]></x:note>"
        "<x:empty/></entry><!-- <entry> </entry> -->\n"
        "<entry xmlns:x='urn:tavrel:test:own'><category scheme='http://schemas.google.com/g/2005#kind' "
        "term='http://schemas.google.com/docs/2007#document'/><title>Own</title>"
        "<g:resourceId>document:own</g:resourceId><x:note>its own</x:note></entry>\n"
        "<entry><category scheme='http://schemas.google.com/g/2005#kind' "
        "term='http://schemas.google.com/docs/2007#document'/><title>Before</title>"
        "<g:resourceId>document:changed</g:resourceId></entry>\n"
        "</feed>\n";
    Error error;
    const auto feed = std::dynamic_pointer_cast<GDataFeedBase>(
        GDataObjectFactory::objectWithXMLData(page, &error, GDataObjectFactory::FeedHint::Documents));
    ASSERT_TRUE(feed) << error.description().toStdString();
    const QList<GDataEntryPtr> entries = feed->entries();
    ASSERT_EQ(entries.size(), 3);
    // received is a piece of the page's markup that must appear verbatim in the stored text. For
    // the changed entry the text is written out anew, which shows as the gd prefix instead of the
    // page's g.
    const struct
    {
        const char* identifier;
        const char* title;    // set before storing when given
        const char* received; // text the stored copy holds as it came; null when written out
        const char* uri;      // of the note's namespace as read back
    } cases[] = {
        {"plain", nullptr, "<g:resourceId>document:plain</g:resourceId>", "urn:tavrel:test:feed"},
        {"own", nullptr, "xmlns:x='urn:tavrel:test:own'><category", "urn:tavrel:test:own"},
        {"changed", "After", nullptr, nullptr},
    };
    QList<QStringList> written;
    for (int i = 0; i < 3; ++i) {
        const auto entry = std::dynamic_pointer_cast<GDataEntryDocBase>(entries[i]);
        ASSERT_TRUE(entry);
        // Only the third case changes its title, after parsing and before the fill.
        if (cases[i].title)
            entry->setTitleWithString(QString::fromUtf8(cases[i].title));
        auto file = moc()->insertNewObject<File>("File");
        file->fillAttributeFromGDataEntry(entry);
        const QString stored = file->xml();
        if (cases[i].received)
            EXPECT_TRUE(stored.contains(QLatin1String(cases[i].received))) << stored.toStdString();
        else
            EXPECT_TRUE(stored.contains(QLatin1String("<gd:resourceId>"))) << stored.toStdString();
        // The tree taken before the save is the reference the read-back entry must match.
        written.append(expandedTree(*entry->XMLDocument(), entry->XMLElement()));
    }
    save();
    // Reset so the records are read from the store.
    moc()->reset();
    for (int i = 0; i < 3; ++i) {
        const auto file = File::fileWithIdentifier(QString::fromUtf8(cases[i].identifier), moc());
        ASSERT_TRUE(file) << cases[i].identifier;
        const auto back = file->gdataEntry();
        ASSERT_TRUE(back) << file->xml().toStdString();
        // The same tree as the entry had when it was stored, namespaces and all.
        EXPECT_EQ(expandedTree(*back->XMLDocument(), back->XMLElement()), written[i]) << cases[i].identifier;
        if (cases[i].uri) {
            EXPECT_TRUE(back->XMLString().contains(QLatin1String(cases[i].uri))) << cases[i].identifier;
        }
    }
    // The changed entry reads back with its new title, and the plain one with its flag.
    EXPECT_EQ(File::fileWithIdentifier("changed", moc())->gdataEntry()->title(), "After");
    EXPECT_EQ(File::fileWithIdentifier("plain", moc())->gdataEntry()->writersCanInvite(), true);

    // Pages of other shapes: Atom under a prefix, text after the root, a page in UTF-16. Each entry
    // reads back as it was.
    const QString kind = QStringLiteral("category scheme='http://schemas.google.com/g/2005#kind' "
                                        "term='http://schemas.google.com/docs/2007#document'/>");
    const QString gd = QStringLiteral("xmlns:g='http://schemas.google.com/g/2005'");
    // UTF-16 little-endian with a byte-order mark, so the encoding must be found from the bytes.
    QStringEncoder wide(QStringConverter::Utf16LE, QStringConverter::Flag::WriteBom);
    // prefixed binds Atom to a prefix. tail has a space in its end tag and comments after the
    // root. wide is the encoded UTF-16 page.
    const QList<std::pair<QString, QByteArray>> shapes = {
        {"prefixed",
         QStringLiteral("<a:feed xmlns:a='http://www.w3.org/2005/Atom' %1><a:entry><a:%2<a:title>A"
                        "</a:title><g:resourceId>document:prefixed</g:resourceId></a:entry></a:feed>")
             .arg(gd, kind)
             .toUtf8()},
        {"tail",
         QStringLiteral("<feed xmlns='http://www.w3.org/2005/Atom' %1><entry><%2<g:resourceId>document:tail"
                        "</g:resourceId><g:x/></entry >\n<!-- </entry> --></feed>\n<!-- after -->\n")
             .arg(gd, kind)
             .toUtf8()},
        {"wide", wide(QStringLiteral("<feed xmlns='http://www.w3.org/2005/Atom' %1><entry><%2<title>W\u00e9"
                                     "</title><g:resourceId>document:wide</g:resourceId></entry></feed>")
                          .arg(gd, kind))},
    };
    for (const auto& [identifier, bytes] : shapes) {
        const auto shaped = std::dynamic_pointer_cast<GDataFeedBase>(
            GDataObjectFactory::objectWithXMLData(bytes, &error, GDataObjectFactory::FeedHint::Documents));
        // Each page holds exactly one entry.
        ASSERT_TRUE(shaped && shaped->entries().size() == 1) << identifier.toStdString();
        const GDataEntryPtr entry = shaped->entries().first();
        const QStringList tree = expandedTree(*entry->XMLDocument(), entry->XMLElement());
        // Each page's entry is stored, saved and read back on its own, then looked up by the part
        // of its resource id after the colon.
        moc()->insertNewObject<File>("File")->fillAttributeFromGDataEntry(entry);
        save();
        moc()->reset();
        const auto file = File::fileWithIdentifier(identifier, moc());
        ASSERT_TRUE(file) << identifier.toStdString();
        const auto back = file->gdataEntry();
        ASSERT_TRUE(back) << file->xml().toStdString();
        EXPECT_EQ(expandedTree(*back->XMLDocument(), back->XMLElement()), tree) << identifier.toStdString();
    }
}
