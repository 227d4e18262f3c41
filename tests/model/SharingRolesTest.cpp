#include "model/SharingRoles.h"

#include "StoreFixture.h"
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

} // namespace
