/*
 * Checks the static helpers of SharingPermissions against files built with the SharingFixture. The
 * helpers cover role codes and the names, icons and tooltip keys they map to, a person's role on
 * one item and over several, ownership, the general access entry and its privacy index, who may
 * change visibility, the denial banners and status identifiers. Each test makes people with mail()
 * and files with file(), sets editors, viewers, commenters or an access entry, and compares the
 * helper's result with an expected value. Most tests use tables of rows, each traced with
 * SCOPED_TRACE so a failure names its row.
 */
#include "common/SharingPermissions.h"

#include "SharingFixture.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "platform/ui/StringTable.h"
#include "window/TQNotificationController.h"

#include <QWidget>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

using Items = SharingPermissions::Items;

// Adds five people to the fixture. The address of evil begins with Bob's whole address, so the
// tests can show that lookups compare whole addresses rather than prefixes.
class SharingPermissionsTest : public test::SharingFixture
{
protected:
    void SetUp() override
    {
        SharingFixture::SetUp();
        // The current user, under kUser, the address most tests pass as the person asking.
        me = mail(kUser);
        ann = mail(QStringLiteral("ann@example.com"), QStringLiteral("Ann Lee"));
        bob = mail(QStringLiteral("bob@x.com"));
        // Someone whose address only begins with Bob's.
        evil = mail(QStringLiteral("bob@x.com.evil.org"));
        omar = mail(QStringLiteral("omar@example.com"));
    }
    // Keeps the files in the order given, so a filtered list such as the one from shareableItems
    // can be compared with EXPECT_EQ.
    static Items items(std::initializer_list<std::shared_ptr<File>> files)
    {
        Items list;
        for (const auto& f : files)
            list.append(f);
        return list;
    }

    std::shared_ptr<Mail> me, ann, bob, evil, omar;
};

TEST_F(SharingPermissionsTest, RoleCodesMapToAccessListAndGeneralRoles)
{
    // Each row gives a role code and what it must map to: the access list role, the general role
    // string, the display name and the tooltip key. Code 5 is not one of the other codes and maps
    // like 0, except that it takes the viewing tooltip. Code 2 also takes the editor names, but
    // its tooltip key is SortOwner.
    const struct
    {
        int code;
        int aclRole;
        const char* generalRole;
        const char* name;
        const char* tooltip;
    } rows[] = {
        {1, 0, "reader", "Viewer", "CanView"},   {-1, 1, "commenter", "Commenter", "CanComment"},
        {0, 2, "writer", "Editor", "CanEdit"},   {5, 2, "writer", "Editor", "CanView"},
        {2, 2, "writer", "Editor", "SortOwner"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.code);
        EXPECT_EQ(SharingPermissions::aclRoleForRoleCode(row.code), row.aclRole);
        EXPECT_EQ(SharingPermissions::generalRoleForRoleCode(row.code), QLatin1String(row.generalRole));
        EXPECT_EQ(SharingPermissions::roleName(row.code), QLatin1String(row.name));
        EXPECT_EQ(SharingPermissions::tooltipKeyForRoleCode(row.code), QLatin1String(row.tooltip));
    }
    // The reverse mapping matches the table for 0, -1 and 1, while "owner" has no code and gives
    // an empty optional.
    EXPECT_EQ(SharingPermissions::roleCodeForGeneralRole(QStringLiteral("writer")), 0);
    EXPECT_EQ(SharingPermissions::roleCodeForGeneralRole(QStringLiteral("commenter")), -1);
    EXPECT_EQ(SharingPermissions::roleCodeForGeneralRole(QStringLiteral("reader")), 1);
    EXPECT_FALSE(SharingPermissions::roleCodeForGeneralRole(QStringLiteral("owner")).has_value());
    // Code -1 takes the comment icon and code 2 the owner icon.
    EXPECT_EQ(SharingPermissions::regularImageForRoleCode(-1), QStringLiteral("icon-comment-regular"));
    EXPECT_EQ(SharingPermissions::activeImageForRoleCode(2), QStringLiteral("icon-owner-active"));
}

// Ann is both an editor and a viewer of the same file and comes out as an editor (0), so editors
// are searched before viewers. The differently cased address of Omar still finds him as a viewer,
// so the comparison ignores case.
TEST_F(SharingPermissionsTest, APersonsRoleIsFoundEditorsFirstByWholeAddress)
{
    auto both = file(QStringLiteral("both"), me);
    both->setEditors({ann});
    both->setViewers({ann, omar});
    both->setCommenters({bob});
    // A file whose only editor is evil, used to show that neither Bob's full address nor the bare
    // name matches that longer address.
    auto prefix = file(QStringLiteral("prefix"), me);
    prefix->setEditors({evil});
    EXPECT_EQ(SharingPermissions::roleCodeForPerson(*both, QStringLiteral("ann@example.com")), 0);
    EXPECT_EQ(SharingPermissions::roleCodeForPerson(*both, QStringLiteral("OMAR@Example.com")), 1);
    EXPECT_EQ(SharingPermissions::roleCodeForPerson(*both, QStringLiteral("bob@x.com")), -1);
    EXPECT_FALSE(SharingPermissions::roleCodeForPerson(*both, QStringLiteral("zoe@example.com")).has_value());
    // "bob@x.com" is not an editor because "bob@x.com.evil.org" is one, nor is "bob" one.
    EXPECT_FALSE(SharingPermissions::roleCodeForPerson(*prefix, QStringLiteral("bob@x.com")).has_value());
    EXPECT_FALSE(SharingPermissions::roleCodeForPerson(*prefix, QStringLiteral("bob")).has_value());
}

// roleOverItems gives one code for a person across several items, and roleFlagsText lists which of
// four flags are set over them. For example, Ann edits a and owns c, so both O and E are set and
// the role is -1 instead of 0. Only when every item gives the same role, as Ann editing both a and
// b, does that role come back.
TEST_F(SharingPermissionsTest, RolesOverSeveralItems)
{
    auto a = file(QStringLiteral("a"), me);
    auto b = file(QStringLiteral("b"), omar);
    a->setEditors({ann});
    b->setEditors({ann, evil});
    b->setViewers({bob});
    // File c is owned by Ann, with Bob viewing it and Omar commenting on it.
    auto c = file(QStringLiteral("c"), ann);
    c->setViewers({bob});
    c->setCommenters({omar});
    const struct
    {
        const char* caption;
        Items items;
        QString address;
        int role;
        const char* flags;
    } rows[] = {
        {"edits both", items({a, b}), QStringLiteral("ann@example.com"), 0, "[O:- E:+ V:- N:-]"},
        {"views both", items({b, c}), QStringLiteral("bob@x.com"), 1, "[O:- E:- V:+ N:-]"},
        {"edits one, owns the other", items({a, c}), QStringLiteral("Ann@Example.com"), -1,
         "[O:+ E:+ V:- N:-]"},
        {"owns one, edits the other", items({b, a}), QStringLiteral("omar@example.com"), -1,
         "[O:+ E:- V:- N:+]"},
        {"comments on one", items({c, b}), QStringLiteral("omar@example.com"), -1, "[O:+ E:- V:- N:+]"},
        {"only a longer address edits", items({b}), QStringLiteral("bob@x.com"), 1, "[O:- E:- V:+ N:-]"},
        {"nobody", items({a}), QStringLiteral("zoe@example.com"), -1, "[O:- E:- V:- N:+]"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.caption);
        EXPECT_EQ(SharingPermissions::roleOverItems(row.items, row.address), row.role);
        EXPECT_EQ(SharingPermissions::roleFlagsText(row.items, row.address), QLatin1String(row.flags));
    }
}

// ownershipOverItems gives 2 when the address owns every item, 3 when it owns some of them and -1
// when it owns none. It gives 0 for an empty address or for an item without an owner. The check
// for Ann in upper case shows that ownership is also compared without regard to case.
TEST_F(SharingPermissionsTest, OwnershipOverSeveralItemsWithItsBadges)
{
    auto a = file(QStringLiteral("a"), me);
    auto b = file(QStringLiteral("b"), me);
    auto c = file(QStringLiteral("c"), ann);
    // No owner is given, which makes this file the case that yields 0.
    auto orphan = file(QStringLiteral("orphan"));
    EXPECT_EQ(SharingPermissions::ownershipOverItems(items({a, b}), kUser), 2);
    EXPECT_EQ(SharingPermissions::ownershipOverItems(items({a, c}), kUser), 3);
    EXPECT_EQ(SharingPermissions::ownershipOverItems(items({a, c}), QStringLiteral("ANN@example.com")), 3);
    EXPECT_EQ(SharingPermissions::ownershipOverItems(items({a, b}), QStringLiteral("ann@example.com")), -1);
    EXPECT_EQ(SharingPermissions::ownershipOverItems(items({a}), QString()), 0);
    EXPECT_EQ(SharingPermissions::ownershipOverItems(items({orphan}), kUser), 0);
    // ownershipTitle maps 2 and 3 to their string table texts, and -1 to an empty string.
    EXPECT_EQ(SharingPermissions::ownershipTitle(2), StringTable::text(QStringLiteral("OWNER")));
    EXPECT_EQ(SharingPermissions::ownershipTitle(3), StringTable::text(QStringLiteral("VARIES")));
    EXPECT_EQ(SharingPermissions::ownershipTitle(-1), QString());
}

// generalRoleOverItems takes the general entry's role over all items. A file without an entry
// counts as 0, as does the writer or commenter entry alone. Mixing no entry with a reader entry
// gives -1, while reader together with commenter gives 1.
TEST_F(SharingPermissionsTest, GeneralRoleOverSeveralItems)
{
    auto none = file(QStringLiteral("none"), me);
    auto reader = file(QStringLiteral("reader"), me);
    // The arguments are the entry type, its role and whether it comes with a link, as the privacy
    // rows below use them.
    access(reader, QStringLiteral("default"), QStringLiteral("reader"), true);
    auto writer = file(QStringLiteral("writer"), me);
    access(writer, QStringLiteral("domain"), QStringLiteral("writer"), false);
    auto commenter = file(QStringLiteral("commenter"), me);
    access(commenter, QStringLiteral("default"), QStringLiteral("commenter"), true);
    const struct
    {
        Items items;
        int role;
    } rows[] = {
        {items({none}), 0},
        {items({none, reader}), -1},
        {items({reader}), 1},
        {items({reader, writer}), -1},
        {items({writer}), 0},
        {items({commenter}), 0},
        {items({reader, commenter}), 1},
    };
    // The rows have no caption, so the trace shows the index of the row.
    for (qsizetype i = 0; i < qsizetype(std::size(rows)); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(SharingPermissions::generalRoleOverItems(rows[i].items), rows[i].role);
    }
    // Link row icons use the same codes as roleCodeForGeneralRole: writer 0, commenter -1, reader
    // 1.
    EXPECT_EQ(SharingPermissions::linkRowIconRole(QStringLiteral("writer")), 0);
    EXPECT_EQ(SharingPermissions::linkRowIconRole(QStringLiteral("commenter")), -1);
    EXPECT_EQ(SharingPermissions::linkRowIconRole(QStringLiteral("reader")), 1);
    EXPECT_EQ(SharingPermissions::rowIconRole(true, true, false), 2);
}

// Each row gives the privacy index read from a file's general entry, and the mode and popover
// title keys that entry gives. Default with a link is 1 and without is 2; domain with a link is 3
// and without is 4. A group entry gives index 0 and no title, though its mode key is
// DomainWithLink. hasLinkRow holds for every nonzero index.
TEST_F(SharingPermissionsTest, PrivacyIndexAndWhatEachIndexSends)
{
    const struct
    {
        const char* type;
        bool link;
        int index;
        const char* mode;
        const char* title; // nullptr: none
    } rows[] = {
        {"default", true, 1, "AnyoneWithLink", "DefaultACLWithLink"},
        {"default", false, 2, "PublicOnWeb", "DefaultACL"},
        {"domain", true, 3, "DomainWithLink", "DomainACLWithLink"},
        {"domain", false, 4, "AnyoneOnDomain", "DomainACL"},
        {"group", true, 0, "DomainWithLink", nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.index);
        // Each row's file is named after its entry type and owned by the current user.
        auto item = file(QString::fromLatin1(row.type), me);
        access(item, QString::fromLatin1(row.type), QStringLiteral("reader"), row.link);
        EXPECT_EQ(SharingPermissions::privacyIndex(*item), row.index);
        EXPECT_TRUE(SharingPermissions::hasLinkRow(row.index) == (row.index != 0));
        EXPECT_EQ(SharingPermissions::modeKey(*item->generalACL()), QLatin1String(row.mode));
        const auto title = SharingPermissions::popoverTitleKey(*item->generalACL());
        EXPECT_EQ(title.has_value(), row.title != nullptr);
        if (row.title && title) {
            EXPECT_EQ(*title, QLatin1String(row.title));
        }
        // Index 0 has nothing to send; the checks at the end of the test cover that.
        if (row.index == 0)
            continue;
        // The index sends what it was read from: a round trip.
        const auto sent =
            SharingPermissions::generalPermissionForPrivacyIndex(row.index, kUser, item->generalACL().get());
        ASSERT_TRUE(sent);
        EXPECT_EQ(sent->type(), QLatin1String(row.type));
        EXPECT_EQ(sent->hasLink().toBool(), row.link);
        EXPECT_EQ(sent->role(), QStringLiteral("reader"));
        // Reading the index back from the sent entry must give the row's index again.
        EXPECT_EQ(SharingPermissions::privacyIndex(sent.get()), row.index);
    }
    EXPECT_EQ(SharingPermissions::privacyIndex(*file(QStringLiteral("private"), me)), 0);
    // Neither 0 nor a negative index gives a permission.
    EXPECT_FALSE(SharingPermissions::generalPermissionForPrivacyIndex(0, kUser));
    EXPECT_FALSE(SharingPermissions::generalPermissionForPrivacyIndex(-1, kUser));
}

// An owner whose address is in that consumer domain is offered no domain entries on their own
// file. The same person is offered them on Ann's file, where they only edit, and the fixture user
// is offered them on their own file.
TEST_F(SharingPermissionsTest, ConsumerDomainOwnersAreOfferedNoDomainEntries)
{
    auto consumer = mail(QStringLiteral("me@gmail.com"));
    auto mine = file(QStringLiteral("mine"), consumer);
    auto theirs = file(QStringLiteral("theirs"), ann);
    theirs->setEditors({consumer});
    EXPECT_FALSE(SharingPermissions::offersDomainEntries(*mine, QStringLiteral("me@gmail.com")));
    EXPECT_TRUE(SharingPermissions::offersDomainEntries(*theirs, QStringLiteral("me@gmail.com")));
    auto business = file(QStringLiteral("business"), me);
    EXPECT_TRUE(SharingPermissions::offersDomainEntries(*business, kUser));
}

// Visibility may be changed by the owner, whatever the case of the address, and by an editor only
// where writers can invite. A viewer may not, even with invitations on, and neither may an address
// that only a longer editor's address begins with.
TEST_F(SharingPermissionsTest, WhoMayShareComparesWholeAddresses)
{
    auto mine = file(QStringLiteral("mine"), me);
    auto invite = file(QStringLiteral("invite"), ann);
    invite->setEditors({me});
    invite->setWritersCanInvite(true);
    auto noInvite = file(QStringLiteral("noInvite"), ann);
    noInvite->setEditors({me});
    auto viewer = file(QStringLiteral("viewer"), ann);
    viewer->setViewers({me});
    viewer->setWritersCanInvite(true);
    // The user is "bob@x.com"; only "bob@x.com.evil.org" edits.
    auto prefix = file(QStringLiteral("prefix"), ann);
    prefix->setEditors({evil});
    prefix->setWritersCanInvite(true);
    EXPECT_TRUE(SharingPermissions::mayChangeVisibility(*mine, kUser));
    EXPECT_TRUE(SharingPermissions::mayChangeVisibility(*mine, QStringLiteral("ME@example.com")));
    EXPECT_TRUE(SharingPermissions::mayChangeVisibility(*invite, kUser));
    EXPECT_FALSE(SharingPermissions::mayChangeVisibility(*noInvite, kUser));
    EXPECT_FALSE(SharingPermissions::mayChangeVisibility(*viewer, kUser));
    EXPECT_FALSE(SharingPermissions::mayChangeVisibility(*prefix, QStringLiteral("bob@x.com")));
    // shareableItems keeps the items for which mayChangeVisibility holds, in their order.
    const Items shareable =
        SharingPermissions::shareableItems(items({mine, noInvite, invite, viewer}), kUser);
    EXPECT_EQ(shareable, items({mine, invite}));
}

// Both refusals write their string table message into the shared banner; hiding it at the end
// keeps it from carrying into later tests.
TEST_F(SharingPermissionsTest, RefusalsAreToldInTheBanner)
{
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    SharingPermissions::showShareDenied();
    EXPECT_TRUE(banner->plainText().contains(StringTable::text(QStringLiteral("ShareDeniedMessage"))));
    SharingPermissions::showVisibilityDenied();
    EXPECT_TRUE(
        banner->plainText().contains(StringTable::text(QStringLiteral("ChangeVisibilityDeniedMessage"))));
    banner->hideNotificationArea();
}

// statusIdentifier appends the object's address, as an unsigned number, to the name, so two
// objects give two different identifiers for the same name.
TEST_F(SharingPermissionsTest, StatusIdentifiersNameTheObject)
{
    int first = 0;
    int second = 0;
    EXPECT_NE(SharingPermissions::statusIdentifier(QStringLiteral("setpermission"), &first),
              SharingPermissions::statusIdentifier(QStringLiteral("setpermission"), &second));
    EXPECT_EQ(SharingPermissions::statusIdentifier(QStringLiteral("genpermission"), &first),
              QStringLiteral("genpermission_%1").arg(quint64(quintptr(&first))));
}

} // namespace
} // namespace tavrel
