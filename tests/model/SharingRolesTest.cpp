#include "model/SharingRoles.h"

#include "StoreFixture.h"
#include "model/Category.h"
#include "model/DocumentFacts.h"
#include "model/DocumentRights.h"
#include "model/File.h"
#include "model/Mail.h"
#include "platform/store/ManagedObjectContext.h"

#include <gtest/gtest.h>

using namespace tavrel;
using tavrel::test::StoreFixture;

namespace {

class SharingRolesTest : public StoreFixture
{
protected:
    std::shared_ptr<Mail> mail(const char* address)
    {
        return Mail::mailEntityWithAddress(address, true, moc());
    }
};

TEST_F(SharingRolesTest, RolesCompareWholeAddressesWithoutLetterCase)
{
    auto file = moc()->insertNewObject<File>("File");
    file->setOwner(mail("owner@x.com"));
    file->setEditors({mail("bob@x.com.evil.org")});
    file->setViewers({mail("Ann@X.com")});
    file->setCommenters({mail("cy@x.com")});

    const struct
    {
        const char* who;
        bool owner, editor, viewer, commenter;
    } rows[] = {
        {"owner@x.com", true, false, false, false},
        {"OWNER@x.COM", true, false, false, false},
        {"owner@x.co", false, false, false, false},
        {"bob@x.com", false, false, false, false},
        {"bob@x.com.evil.org", false, true, false, false},
        {"ann@x.com", false, false, true, false},
        {"ann@x.com ", false, false, false, false},
        {"cy@x.com", false, false, false, true},
        {"", false, false, false, false},
    };
    for (const auto& row : rows) {
        const QString who = QString::fromLatin1(row.who);
        EXPECT_EQ(SharingRoles::isOwner(*file, who), row.owner) << row.who;
        EXPECT_EQ(SharingRoles::isEditor(*file, who), row.editor) << row.who;
        EXPECT_EQ(SharingRoles::isViewer(*file, who), row.viewer) << row.who;
        EXPECT_EQ(SharingRoles::isCommenter(*file, who), row.commenter) << row.who;
    }
    EXPECT_TRUE(SharingRoles::isSharedWithPeople(*file));
}

// What each role may do with a document, as the service decides it: the owner everything; a writer
// whose writers may invite shares (people, link and domain) but never hands the document over; other
// writers, commenters and readers change nobody's access but their own, and nobody removes the owner.
TEST_F(SharingRolesTest, EachRoleMayDoWhatTheServiceAllowsIt)
{
    auto file = moc()->insertNewObject<File>("File");
    file->setOwner(mail("owner@x.com"));
    file->setEditors({mail("ed@x.com")});
    file->setViewers({mail("vi@x.com"), mail("ann@x.com")});
    file->setCommenters({mail("co@x.com")});
    EXPECT_FALSE(SharingRoles::isSharedWithPeople(*moc()->insertNewObject<File>("File")));

    const struct
    {
        const char* who;
        bool invite;
        // share, general access, remove ann, remove oneself, remove the owner, change owner, rename
        const char* may;
    } rows[] = {
        {"OWNER@x.com", false, "1110011"}, {"owner@x.com", true, "1110011"},
        {"ed@x.com", true, "1111001"},     {"ed@x.com", false, "0001000"},
        {"co@x.com", true, "0001000"},     {"vi@x.com", true, "0001000"},
        {"nobody@x.com", true, "0001000"}, {"", true, "0000000"},
    };
    for (const auto& row : rows) {
        file->setWritersCanInvite(row.invite);
        const QString who = QString::fromLatin1(row.who);
        const DocumentRights rights = DocumentRights::of(*file, who);
        const bool got[] = {
            rights.mayShare(),     rights.mayChangeGeneralAccess(), rights.mayRemove("ANN@x.com"),
            rights.mayRemove(who), rights.mayRemove("owner@x.com"), rights.mayChangeOwner(),
            rights.mayRename()};
        for (int each = 0; each < 7; ++each)
            EXPECT_EQ(got[each], row.may[each] == '1') << row.who << " invite " << row.invite << " #" << each;
        EXPECT_EQ(rights.mayRemoveOthers(), rights.mayShare());
    }
    // No document: nothing; a document whose access is not read yet offers no visibility to choose.
    EXPECT_FALSE(DocumentRights::of(std::shared_ptr<File>(), "owner@x.com").mayShare());
    file->setAccessListUnavailable(true);
    EXPECT_FALSE(DocumentRights::of(*file, "owner@x.com").mayChooseVisibility());
    EXPECT_TRUE(DocumentRights::of(*file, "owner@x.com").mayShare());
    file->setAccessListUnavailable(false);
    EXPECT_TRUE(DocumentRights::of(*file, "owner@x.com").mayChooseVisibility());
}

// What a list keeps of each document (read in SQL with its rows, in one number) is what the record
// says, and gives the rights the record gives, for the user and for no user; with an unsaved change
// the store reads the records instead, with the same answers.
TEST_F(SharingRolesTest, TheFactsAListKeepsOfADocumentAreWhatItsRecordSays)
{
    using F = DocumentFacts;
    const auto document = [&](const char* resourceId, const char* owner) {
        auto file = moc()->insertNewObject<File>("File");
        file->setResourceId(QString::fromLatin1(resourceId));
        if (owner)
            file->setOwner(mail(owner));
        return file;
    };
    auto mine = document("document:mine", kUser);
    mine->setIsStarred(true);
    mine->setIsNew(true);
    mine->setEditors({mail("ed@x.com")});
    auto shouted = document("pdf:shouted", "ME@Example.COM");
    shouted->setAccessListUnavailable(true);
    auto inviting = document("document:inviting", "bob@x.com");
    inviting->setWritersCanInvite(true);
    inviting->setEditors({mail("ed@x.com"), mail(kUser)});
    auto writer = document("spreadsheet:writer", "bob@x.com");
    writer->setEditors({mail(kUser)});
    auto reader = document("file:reader", "bob@x.com");
    reader->setWritersCanInvite(true);
    reader->setViewers({mail(kUser)});
    auto nobodys = document("drawing:nobodys", nullptr);
    nobodys->setCommenters({mail("co@x.com")});
    auto box = moc()->insertNewObject<Category>("Category");
    box->setResourceId(QStringLiteral("folder:box"));
    box->setOwner(mail(kUser));
    save();

    const struct
    {
        std::shared_ptr<FileEntryAbstract> record;
        DocumentFacts::Facts facts; // for the user
    } rows[] = {
        {mine, F::Starred | F::New | F::Owned | F::OwnerChangeable | F::People},
        {shouted, F::Owned | F::AccessUnknown},
        {inviting, F::InvitingWriter | F::OwnerChangeable | F::People},
        {writer, F::OwnerChangeable | F::People},
        {reader, F::People},
        {nobodys, F::OwnerChangeable | F::People},
        {box, F::Collection | F::Owned},
    };
    const auto read = [&](ManagedObjectContext& context, const QString& user) {
        Error error;
        const auto fetched = context.executeFetchRequestForValues(
            FetchRequest(QStringLiteral("FileEntryAbstract")), {F::column(user)}, &error);
        EXPECT_TRUE(error.isNull()) << error.description().toStdString();
        QHash<ManagedObjectID, F::Facts> facts;
        for (qsizetype at = 0; at < fetched.ids.size(); ++at)
            facts.insert(fetched.ids.at(at),
                         F::fromColumn(fetched.values.integer(at, 0), fetched.ids.at(at)));
        return facts;
    };
    for (const QString& user : {QString::fromLatin1(kUser), QString()}) {
        SCOPED_TRACE(user.toStdString());
        // A context of its own reads them in SQL: it holds no record after.
        ManagedObjectContext fresh(moc()->coordinator());
        const auto inSql = read(fresh, user);
        EXPECT_TRUE(fresh.registeredObjects().isEmpty());
        for (const auto& row : rows) {
            SCOPED_TRACE(row.record->resourceId().toStdString());
            const F::Facts expected =
                user.isEmpty() ? F::Facts(row.facts & ~(F::Owned | F::InvitingWriter)) : row.facts;
            EXPECT_EQ(F::of(*row.record, user), expected);
            EXPECT_EQ(inSql.value(row.record->objectID()), expected);
            const DocumentRights fromFacts = F::rights(expected);
            const DocumentRights fromRecord = DocumentRights::of(*row.record, user);
            EXPECT_EQ(fromFacts.isOwner(), fromRecord.isOwner());
            EXPECT_EQ(fromFacts.mayShare(), fromRecord.mayShare());
            EXPECT_EQ(fromFacts.mayChooseVisibility(), fromRecord.mayChooseVisibility());
            EXPECT_EQ(fromFacts.mayChangeOwner(), fromRecord.mayChangeOwner());
        }
    }
    // Unsaved: the star taken off one, the user made a writer who may invite of another.
    mine->setIsStarred(false);
    writer->setWritersCanInvite(true);
    const auto inMemory = read(*moc(), QString::fromLatin1(kUser));
    EXPECT_EQ(inMemory.value(mine->objectID()), F::New | F::Owned | F::OwnerChangeable | F::People);
    EXPECT_EQ(inMemory.value(writer->objectID()), F::InvitingWriter | F::OwnerChangeable | F::People);
    EXPECT_EQ(inMemory.value(box->objectID()), F::Collection | F::Owned);
}

} // namespace
