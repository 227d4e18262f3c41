/*
 * Tests the list controllers that sort documents and split them into header rows and document
 * rows. A test builds documents with the fixture's doc() from a title and an age in seconds, saves
 * them, sorts by one external key and compares the controller's rows, rendered as strings, with
 * expected sequences of headers and titles. The key chooses both the stored sort key and the
 * grouping, and the mail controller maps keys its own way. Later tests check typed searches
 * against a fresh controller asked the same search, held rows, fetches run on worker threads and
 * adopted afterwards, per-role change signals, background thumbnails, first-screen reads and
 * search bases read in the background.
 */
#include "GroupedFilesFixture.h"
#include "lists/DocumentRowRoles.h"
#include "lists/TQMailGroupedFilesController.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "model/TQUtility.h"
#include "support/WaitUntil.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QModelRoleDataSpan>
#include <QPersistentModelIndex>
#include <QPixmap>
#include <QScopeGuard>
#include <QSignalSpy>
#include <functional>
#include <gtest/gtest.h>
#include <thread>

namespace tavrel {
namespace {

using Groupper = TQTimeGroupedFilesController::Groupper;
// Ages in seconds, passed to doc() and to QDateTime::addSecs.
constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

class GroupedFilesTest : public test::GroupedFilesFixture
{
protected:
    // Sorts by the one key, fetches and returns the rows; a failed fetch is reported but its rows
    // are still returned, so later expectations show what was left.
    QStringList arranged(TQTimeGroupedFilesController& controller, const QString& key, bool ascending = false)
    {
        controller.setSortDescriptors({SortDescriptor(key, ascending)});
        Error error;
        EXPECT_TRUE(controller.fetchWithRequest(std::nullopt, false, &error))
            << error.localizedDescription().toStdString();
        return rows(controller);
    }

    // What a new list answers for the search, newest first by the key: what typing must match.
    QStringList searchedAfresh(const QString& key, const QString& search)
    {
        // A new controller carries no earlier fetch, search, filter or held rows, so what it shows
        // after one rearrange is the reference every typed search is compared with.
        auto controller = makeController();
        controller->setSortDescriptors({SortDescriptor(key, false)});
        controller->setSearchString(search);
        controller->rearrangeObjects();
        return rows(*controller);
    }

    // Gives the document a GeneralACLPermission of the given type and link flag and returns it, so
    // a test can change the entry later and watch which rows redraw.
    ManagedObjectPtr acl(const ManagedObjectPtr& document, const QString& type, bool hasLink)
    {
        ManagedObjectPtr permission = m_context->insertNewObject(QStringLiteral("GeneralACLPermission"));
        permission->setValueForKey(QStringLiteral("type"), type);
        permission->setValueForKey(QStringLiteral("hasLink"), hasLink);
        document->setToOne(QStringLiteral("generalACL"), permission);
        return permission;
    }
};

TEST_F(GroupedFilesTest, SortKeysAndGrouppersOfTheKeysAListAsksFor)
{
    // Each case pairs an external key with the base controller's sort key and grouping and with
    // the mail controller's sort key; the mail controller keeps visibility, class, size,
    // collections and title as names of its own.
    struct Case
    {
        const char* key;
        const char* sortKey;
        Groupper groupper;
        const char* mailSortKey;
    };
    const Case cases[] = {
        {"updatedDate", "updatedDate", Groupper::Time, "updatedDate"},
        {"owner", "owner.address", Groupper::Owner, "updatedDate"},
        {"visibility", "updatedDate", Groupper::Visibility, "visibility"},
        {"sharings", "updatedDate", Groupper::Sharings, "updatedDate"},
        {"class", "updatedDate", Groupper::Class, "class"},
        {"size", "quotaBytesUsed", Groupper::None, "size"},
        {"collections", "updatedDate", Groupper::Collection, "collections"},
        {"title", "title", Groupper::None, "title"},
    };
    for (const Case& c : cases) {
        const QString key = QLatin1String(c.key);
        // Keys that group by something other than a stored value, such as visibility or class,
        // sort by updatedDate in the base controller.
        EXPECT_EQ(TQTimeGroupedFilesController::sortKeyForExternalKey(key), QLatin1String(c.sortKey))
            << c.key;
        EXPECT_EQ(TQTimeGroupedFilesController::groupperForExternalKey(key), c.groupper) << c.key;
        EXPECT_EQ(TQMailGroupedFilesController::sortKeyForExternalKey(key), QLatin1String(c.mailSortKey))
            << c.key;
    }
    // The mail list's own keys that name no attribute sort as the base list would, rather than failing.
    auto mailList = makeController<TQMailGroupedFilesController>();
    // On the mail list, size still sorts by quotaBytesUsed and visibility by updatedDate with the
    // direction kept, while the grouping follows visibility.
    mailList->setSortDescriptors({SortDescriptor(QStringLiteral("size"), false)});
    EXPECT_EQ(mailList->sortDescriptors(),
              (QList<SortDescriptor>{SortDescriptor(QStringLiteral("quotaBytesUsed"), false)}));
    mailList->setSortDescriptors({SortDescriptor(QStringLiteral("visibility"))});
    EXPECT_EQ(mailList->sortDescriptors(),
              (QList<SortDescriptor>{SortDescriptor(QStringLiteral("updatedDate"))}));
    EXPECT_EQ(mailList->groupper(), Groupper::Visibility);
}

TEST_F(GroupedFilesTest, TimeGroupsFollowTheOrderOfTheDocuments)
{
    // One document per group newest first: 59 minutes today, one day yesterday, six days last
    // week, twenty days last month, 32 and 40 days in the past.
    doc(QStringLiteral("forty days"), 40 * kDay);
    doc(QStringLiteral("six days"), 6 * kDay);
    doc(QStringLiteral("59 minutes"), 59 * kMinute);
    doc(QStringLiteral("thirty-two days"), 32 * kDay);
    doc(QStringLiteral("twenty days"), 20 * kDay);
    doc(QStringLiteral("yesterday"), kDay);
    save();
    auto controller = makeController();
    EXPECT_EQ(arranged(*controller, QStringLiteral("updatedDate")),
              (QStringList{header("GroupModifiedToday"), QStringLiteral("59 minutes"),
                           header("GroupModifiedYesterday"), QStringLiteral("yesterday"),
                           header("GroupModifiedLastWeek"), QStringLiteral("six days"),
                           header("GroupModifiedLastMonth"), QStringLiteral("twenty days"),
                           header("GroupModifiedInPast"), QStringLiteral("thirty-two days"),
                           QStringLiteral("forty days")}));
    // Row 0 is the Today header and row 8 the InPast header, counting header, 59 minutes, header,
    // yesterday, header, six days, header, twenty days, header.
    EXPECT_EQ(controller->groupAtRow(0)->group(), TQGroupWrapper::Today);
    EXPECT_EQ(controller->groupAtRow(8)->group(), TQGroupWrapper::InPast);
    // Oldest first: the first document opens "in the past", which then holds every document.
    EXPECT_EQ(
        arranged(*controller, QStringLiteral("updatedDate"), true),
        (QStringList{header("GroupModifiedInPast"), QStringLiteral("forty days"),
                     QStringLiteral("thirty-two days"), QStringLiteral("twenty days"),
                     QStringLiteral("six days"), QStringLiteral("yesterday"), QStringLiteral("59 minutes")}));
}

TEST_F(GroupedFilesTest, TimeGroupsAtTheBoundariesOfDaysWeeksAndMonths)
{
    // Half an hour after midnight: 40 minutes ago was yesterday, 24 hours and 40 minutes ago the day
    // before, which is "last week".
    Clock::setNowForTesting(QDateTime(QDate(2026, 3, 10), QTime(0, 30), Qt::UTC));
    const QDateTime now = Clock::now();
    const auto at = [&](const QString& title, qint64 secondsAgo) {
        // doc(title, -1) makes an undated record, whose date is then set against the fixed now.
        ManagedObjectPtr record = doc(title, -1);
        record->setValueForKey(QStringLiteral("updatedDate"), now.addSecs(-secondsAgo));
    };
    at(QStringLiteral("20 minutes"), 20 * kMinute);
    at(QStringLiteral("40 minutes"), 40 * kMinute);
    at(QStringLiteral("day and 40 minutes"), kDay + 40 * kMinute);
    // Exactly 7 days stays in last week and exactly 31 days in last month, while one minute more
    // moves each to the next group, so both bounds are inclusive.
    at(QStringLiteral("exactly 7 days"), 7 * kDay);
    at(QStringLiteral("7 days 1 minute"), 7 * kDay + kMinute);
    at(QStringLiteral("exactly 31 days"), 31 * kDay);
    at(QStringLiteral("31 days 1 minute"), 31 * kDay + kMinute);
    save();
    auto controller = makeController();
    EXPECT_EQ(arranged(*controller, QStringLiteral("updatedDate")),
              (QStringList{header("GroupModifiedToday"), QStringLiteral("20 minutes"),
                           header("GroupModifiedYesterday"), QStringLiteral("40 minutes"),
                           header("GroupModifiedLastWeek"), QStringLiteral("day and 40 minutes"),
                           QStringLiteral("exactly 7 days"), header("GroupModifiedLastMonth"),
                           QStringLiteral("7 days 1 minute"), QStringLiteral("exactly 31 days"),
                           header("GroupModifiedInPast"), QStringLiteral("31 days 1 minute")}));
}

TEST_F(GroupedFilesTest, ADocumentWithoutDatesEndsTheTimeGroups)
{
    // Without a modification date the publication date counts; without either the grouping ends.
    doc(QStringLiteral("published"), -1, nullptr,
        {{QStringLiteral("publishedDate"), Clock::now().addSecs(-2 * kHour)}});
    doc(QStringLiteral("undated"), -1);
    doc(QStringLiteral("week"), 3 * kDay);
    doc(QStringLiteral("today"), kHour);
    save();
    auto controller = makeController();
    // Oldest first the undated records sort first; "published", dated by its publishedDate two
    // hours back, opens Today, and every later row, the three-day one included, stays under that
    // header.
    EXPECT_EQ(arranged(*controller, QStringLiteral("updatedDate"), true),
              (QStringList{header("GroupModifiedToday"), QStringLiteral("published"),
                           QStringLiteral("undated"), QStringLiteral("week"), QStringLiteral("today")}));
    // Row 4, "today", lies under the header at row 0.
    EXPECT_EQ(controller->groupOfRow(4), controller->groupAtRow(0));
    // Newest first the undated pair comes last under the last week header and gets none of its
    // own, though "published" is two hours old.
    EXPECT_EQ(
        arranged(*controller, QStringLiteral("updatedDate")),
        (QStringList{header("GroupModifiedToday"), QStringLiteral("today"), header("GroupModifiedLastWeek"),
                     QStringLiteral("week"), QStringLiteral("undated"), QStringLiteral("published")}));
}

TEST_F(GroupedFilesTest, RelativeDatesUnderEachKindOfHeader)
{
    const QDateTime now = Clock::now();
    // Each case renders a date secondsAgo before now under a header of the given kind; the label
    // depends on the kind as well as the age.
    struct Case
    {
        qint32 group;
        qint64 secondsAgo;
        QString expected;
    };
    // Under Today minutes and hours round down: 1 h 59 min reads as one hour and 30 s as now.
    // Under LastWeek a date one minute over two days back reads as three days, exactly two as two,
    // and one under a day counts hours. Yesterday shows a time, the older kinds and NoGroup a
    // short date.
    const QList<Case> cases = {
        {TQGroupWrapper::Today, 59 * kMinute, StringTable::format(QStringLiteral("GroupFormatMins"), 59)},
        {TQGroupWrapper::Today, 30, StringTable::text(QStringLiteral("GroupFormatNow"))},
        {TQGroupWrapper::Today, kMinute, StringTable::text(QStringLiteral("GroupFormatMin"))},
        {TQGroupWrapper::Today, kHour + 59 * kMinute, StringTable::text(QStringLiteral("GroupFormatHour"))},
        {TQGroupWrapper::Today, 2 * kHour, StringTable::format(QStringLiteral("GroupFormatHours"), 2)},
        // A date ahead of the clock reads as now, never as a negative count.
        {TQGroupWrapper::Today, -5 * kMinute, StringTable::text(QStringLiteral("GroupFormatNow"))},
        {TQGroupWrapper::LastWeek, 2 * kDay + kMinute,
         StringTable::format(QStringLiteral("GroupFormatDays"), 3)},
        {TQGroupWrapper::LastWeek, 2 * kDay, StringTable::format(QStringLiteral("GroupFormatDays"), 2)},
        {TQGroupWrapper::LastWeek, 6 * kDay, StringTable::format(QStringLiteral("GroupFormatDays"), 6)},
        {TQGroupWrapper::LastWeek, kDay, StringTable::text(QStringLiteral("GroupFormatDay"))},
        {TQGroupWrapper::LastWeek, 20 * kHour, StringTable::format(QStringLiteral("GroupFormatHours"), 20)},
        {TQGroupWrapper::Yesterday, kDay,
         StringTable::format(QStringLiteral("FileModifiedAt"),
                             TQUtility::sharedShortTimeFormatter().stringFromDate(now.addSecs(-kDay)))},
        {TQGroupWrapper::LastMonth, 20 * kDay,
         TQUtility::sharedShortDateFormatter().stringFromDate(now.addSecs(-20 * kDay))},
        {TQGroupWrapper::InPast, 32 * kDay,
         TQUtility::sharedShortDateFormatter().stringFromDate(now.addSecs(-32 * kDay))},
        {TQGroupWrapper::NoGroup, kHour,
         TQUtility::sharedShortDateFormatter().stringFromDate(now.addSecs(-kHour))},
    };
    for (const Case& c : cases) {
        const TQGroupWrapperPtr group = TQGroupWrapper::groupOf(c.group, QStringLiteral("title"));
        EXPECT_EQ(group->stringRepresentationOfDate(now.addSecs(-c.secondsAgo)), c.expected)
            << "group " << c.group << ", " << c.secondsAgo << " s";
    }
}

TEST_F(GroupedFilesTest, DaysAreCalendarDaysAcrossAClockChange)
{
    // Clocks go forward on 29 March 2026 in Berlin: noon to noon two days later is 47 hours.
    const QTimeZone berlin("Europe/Berlin");
    ASSERT_TRUE(berlin.isValid());
    // Days are counted in Berlin's calendar here, whatever zone the test process runs in.
    TQGroupWrapper::setCalendarTimeZoneForTesting(berlin);
    const QDateTime now(QDate(2026, 3, 30), QTime(12, 0), berlin);
    Clock::setNowForTesting(now);
    const TQGroupWrapperPtr week = TQGroupWrapper::groupOf(TQGroupWrapper::LastWeek, QString());
    // Noon two dates back is 47 hours ago yet reads as two days; an hour earlier that day, 48
    // hours ago, reads as three, so a part day counts whole while the hour lost to the clock
    // change does not.
    EXPECT_EQ(week->stringRepresentationOfDate(QDateTime(QDate(2026, 3, 28), QTime(12, 0), berlin)),
              StringTable::format(QStringLiteral("GroupFormatDays"), 2));
    EXPECT_EQ(week->stringRepresentationOfDate(QDateTime(QDate(2026, 3, 28), QTime(11, 0), berlin)),
              StringTable::format(QStringLiteral("GroupFormatDays"), 3));
}

TEST_F(GroupedFilesTest, OwnerGroupsPutMineFirstAndOrderEachOwnerNewestFirst)
{
    auto me = mail(kMe);
    auto alice = mail(QStringLiteral("alice@example.org"), QStringLiteral("Alice Smith"));
    // A name of its own, but no contact: the header shows the address.
    auto bob = mail(QStringLiteral("bob@example.org"));
    bob->setLabel(QStringLiteral("Bobby"));
    doc(QStringLiteral("mine old"), 10 * kDay, me);
    doc(QStringLiteral("a1"), 5 * kDay, alice);
    doc(QStringLiteral("b1"), 2 * kDay, bob);
    doc(QStringLiteral("orphan"), 3 * kDay);
    doc(QStringLiteral("a2"), kDay, alice);
    doc(QStringLiteral("mine new"), kHour, me);
    save();
    auto controller = makeController();
    const QString unknown = StringTable::text(QStringLiteral("UnknownUser"));
    // The user's documents open the list in either direction; the other owners follow by address,
    // ascending with the ownerless group first and descending with it last, and each owner's
    // documents stay newest first in both.
    EXPECT_EQ(arranged(*controller, QStringLiteral("owner"), true),
              (QStringList{header("owned by me"), QStringLiteral("mine new"), QStringLiteral("mine old"),
                           owned(unknown), QStringLiteral("orphan"), owned(QStringLiteral("Alice Smith")),
                           QStringLiteral("a2"), QStringLiteral("a1"),
                           owned(QStringLiteral("bob@example.org")), QStringLiteral("b1")}));
    EXPECT_EQ(arranged(*controller, QStringLiteral("owner"), false),
              (QStringList{header("owned by me"), QStringLiteral("mine new"), QStringLiteral("mine old"),
                           owned(QStringLiteral("bob@example.org")), QStringLiteral("b1"),
                           owned(QStringLiteral("Alice Smith")), QStringLiteral("a2"), QStringLiteral("a1"),
                           owned(unknown), QStringLiteral("orphan")}));
    // No row answers a time group: owner headers are of kind NoGroup, and document rows answer no
    // header at all.
    for (int row = 0; row < controller->count(); ++row)
        EXPECT_EQ(controller->groupAtRow(row) ? controller->groupAtRow(row)->group() : 0,
                  TQGroupWrapper::NoGroup);
}

TEST_F(GroupedFilesTest, OwnerGroupsPutDocumentsWithoutADateLastAndTheRestNewestFirst)
{
    auto me = mail(kMe);
    auto alice = mail(QStringLiteral("alice@example.org"), QStringLiteral("Alice Smith"));
    doc(QStringLiteral("mine undated"), -1, me);
    doc(QStringLiteral("mine old"), 10 * kDay, me);
    doc(QStringLiteral("mine new"), kHour, me);
    doc(QStringLiteral("a mid"), 5 * kDay, alice);
    doc(QStringLiteral("a undated"), -1, alice);
    doc(QStringLiteral("a new"), kDay, alice);
    doc(QStringLiteral("a old"), 20 * kDay, alice);
    save();
    auto controller = makeController();
    // Within an owner, undated documents come after the dated ones, which stay newest first
    // although the owners run ascending.
    EXPECT_EQ(arranged(*controller, QStringLiteral("owner"), true),
              (QStringList{header("owned by me"), QStringLiteral("mine new"), QStringLiteral("mine old"),
                           QStringLiteral("mine undated"), owned(QStringLiteral("Alice Smith")),
                           QStringLiteral("a new"), QStringLiteral("a mid"), QStringLiteral("a old"),
                           QStringLiteral("a undated")}));
}

TEST_F(GroupedFilesTest, VisibilityGroupsShowDomainAccessOnlyToDomainAccounts)
{
    acl(doc(QStringLiteral("link"), kHour), QStringLiteral("default"), true);
    acl(doc(QStringLiteral("web"), 2 * kHour), QStringLiteral("default"), false);
    acl(doc(QStringLiteral("domain link"), 3 * kHour), QStringLiteral("domain"), true);
    acl(doc(QStringLiteral("domain"), 4 * kHour), QStringLiteral("domain"), false);
    // The "anyone" type matches no visibility group, so that document appears in no row under
    // either username.
    acl(doc(QStringLiteral("strange"), 5 * kHour), QStringLiteral("anyone"), false);
    doc(QStringLiteral("private old"), 6 * kHour);
    doc(QStringLiteral("private new"), kMinute);
    save();
    auto controller = makeController();
    // Documents without an access entry are private; the default type splits by link into link and
    // web, the domain type into domain link and domain.
    EXPECT_EQ(arranged(*controller, QStringLiteral("visibility")),
              (QStringList{header("PrivateGroup"), QStringLiteral("private new"),
                           QStringLiteral("private old"), header("LinkGroup"), QStringLiteral("link"),
                           header("WebGroup"), QStringLiteral("web"), header("DomainLinkGroup"),
                           QStringLiteral("domain link"), header("DomainGroup"), QStringLiteral("domain")}));
    // With a gmail.com username the two domain groups and their documents drop out of the list.
    controller->setUsername(QStringLiteral("someone@gmail.com"));
    EXPECT_EQ(arranged(*controller, QStringLiteral("visibility")),
              (QStringList{header("PrivateGroup"), QStringLiteral("private new"),
                           QStringLiteral("private old"), header("LinkGroup"), QStringLiteral("link"),
                           header("WebGroup"), QStringLiteral("web")}));
}

TEST_F(GroupedFilesTest, SharingsGroupsAndSwitchingGroupsInTheSameOrderOnlyRegroups)
{
    auto me = mail(kMe);
    // Differs from the other addresses only in case; the document it edits must list under shared
    // with me.
    auto shout = mail(QStringLiteral("ME@EXAMPLE.ORG"));
    auto alice = mail(QStringLiteral("alice@example.org"));
    auto bob = mail(QStringLiteral("bob@example.org"));
    doc(QStringLiteral("shared by me"), kHour, me)->addToMany(QStringLiteral("commenters"), bob);
    doc(QStringLiteral("mine alone"), 2 * kHour, me);
    doc(QStringLiteral("i edit"), 3 * kHour, alice)->addToMany(QStringLiteral("editors"), shout);
    doc(QStringLiteral("i view"), 4 * kHour, alice)->addToMany(QStringLiteral("viewers"), me);
    doc(QStringLiteral("theirs"), 5 * kHour, alice)->addToMany(QStringLiteral("editors"), bob);
    save();
    auto controller = makeController();
    arranged(*controller, QStringLiteral("visibility"));
    const QList<SortDescriptor> order = controller->sortDescriptors();
    controller->setAutomaticallyPreparesContent(true);
    // The spy counts model resets from here on; the regroup below must cause none.
    QSignalSpy resets(controller.get(), &QAbstractItemModel::modelReset);
    // Visibility and sharings both sort by updatedDate, so the switch keeps the descriptors,
    // changes only the groupper and regroups the rows already held, which the automatic content
    // preparation makes visible without a fetch.
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("sharings"), false)});
    EXPECT_EQ(controller->sortDescriptors(), order);
    EXPECT_EQ(controller->groupper(), Groupper::Sharings);
    // Shared by me is the user's document with a commenter; shared with me holds others' documents
    // where the user edits or views; the user's unshared document and Alice's shared only with Bob
    // are not shared.
    EXPECT_EQ(rows(*controller),
              (QStringList{header("shared by me"), QStringLiteral("shared by me"), header("shared with me"),
                           QStringLiteral("i edit"), QStringLiteral("i view"), header("not shared"),
                           QStringLiteral("mine alone"), QStringLiteral("theirs")}));
    EXPECT_EQ(resets.count(), 0);
}

TEST_F(GroupedFilesTest, ClassGroupsByKindOfDocument)
{
    // The resource id's prefix names the kind; for file ids the filename's extension decides,
    // whatever its case.
    const QList<std::pair<QString, QString>> documents = {
        {QStringLiteral("document:1"), QStringLiteral("letter")},
        {QStringLiteral("file:2"), QStringLiteral("scan.PDF")},
        {QStringLiteral("presentation:3"), QStringLiteral("deck")},
        {QStringLiteral("form:4"), QStringLiteral("survey")},
        {QStringLiteral("spreadsheet:5"), QStringLiteral("budget")},
        {QStringLiteral("drawing:6"), QStringLiteral("sketch")},
        {QStringLiteral("pdf:7"), QStringLiteral("manual")},
        {QStringLiteral("file:8"), QStringLiteral("photo.JPG")},
        {QStringLiteral("file:9"), QStringLiteral("song.mp3")},
        {QStringLiteral("file:10"), QStringLiteral("clip.mov")},
        {QStringLiteral("file:11"), QStringLiteral("notes.txt")},
        {QStringLiteral("file:12"), QStringLiteral("archive.tar")},
    };
    // age += kMinute yields the new value, so the ages run 2, 3, … 13 minutes, all today, and each
    // group lists its documents newest first.
    qint64 age = kMinute;
    for (const auto& [resourceId, name] : documents)
        doc(name, age += kMinute, nullptr,
            {{QStringLiteral("resourceId"), resourceId}, {QStringLiteral("filename"), name}});
    doc(QStringLiteral("folder"), 30 * kMinute, nullptr,
        {{QStringLiteral("resourceId"), QStringLiteral("folder:1")}}, QStringLiteral("Category"));
    save();
    auto controller = makeController();
    // Headers follow a fixed order of kinds, not the documents' ages; scan.PDF, a file id, joins
    // the pdf id under PDF documents, and the folder, a Category, makes up collections.
    EXPECT_EQ(arranged(*controller, QStringLiteral("class")), (QStringList{header("documents"),
                                                                           QStringLiteral("letter"),
                                                                           header("presentations"),
                                                                           QStringLiteral("deck"),
                                                                           header("spreadsheets"),
                                                                           QStringLiteral("budget"),
                                                                           header("forms"),
                                                                           QStringLiteral("survey"),
                                                                           header("drawings"),
                                                                           QStringLiteral("sketch"),
                                                                           header("PDF documents"),
                                                                           QStringLiteral("scan.PDF"),
                                                                           QStringLiteral("manual"),
                                                                           header("images"),
                                                                           QStringLiteral("photo.JPG"),
                                                                           header("music"),
                                                                           QStringLiteral("song.mp3"),
                                                                           header("videos"),
                                                                           QStringLiteral("clip.mov"),
                                                                           header("collections"),
                                                                           QStringLiteral("folder"),
                                                                           header("others"),
                                                                           QStringLiteral("notes.txt"),
                                                                           QStringLiteral("archive.tar")}));
    // Exactly one log line for notes.txt, which falls under others.
    EXPECT_EQ(logCount("File: <notes.txt> UTI: "), 1);
}

TEST_F(GroupedFilesTest, CollectionGroupsAndListsWithoutGroups)
{
    auto folder = doc(QStringLiteral("folder"), 5 * kHour, nullptr, {}, QStringLiteral("Category"));
    doc(QStringLiteral("filed"), kHour, nullptr, {{QStringLiteral("quotaBytesUsed"), 300}})
        ->addToMany(QStringLiteral("categories"), folder);
    doc(QStringLiteral("loose"), 2 * kHour, nullptr, {{QStringLiteral("quotaBytesUsed"), 100}});
    doc(QStringLiteral("big"), 3 * kHour, nullptr, {{QStringLiteral("quotaBytesUsed"), 900}});
    save();
    auto controller = makeController();
    // Only "filed" sits in a collection; the folder itself lies in none.
    EXPECT_EQ(arranged(*controller, QStringLiteral("collections")),
              (QStringList{header("in collections"), QStringLiteral("filed"), header("not in collections"),
                           QStringLiteral("loose"), QStringLiteral("big"), QStringLiteral("folder")}));
    // Size, newest-first direction, puts the largest first: 900, 300, 100, then the folder, which
    // has no size.
    EXPECT_EQ(arranged(*controller, QStringLiteral("size")),
              (QStringList{QStringLiteral("big"), QStringLiteral("filed"), QStringLiteral("loose"),
                           QStringLiteral("folder")}));
    EXPECT_EQ(arranged(*controller, QStringLiteral("title"), true),
              (QStringList{QStringLiteral("big"), QStringLiteral("filed"), QStringLiteral("folder"),
                           QStringLiteral("loose")}));
    // Size and title make no groups, so after those arrangements the controller holds no header.
    EXPECT_TRUE(controller->groups().isEmpty());
}

TEST_F(GroupedFilesTest, AnEmptyListHasNoHeaders)
{
    auto controller = makeController();
    EXPECT_TRUE(arranged(*controller, QStringLiteral("updatedDate")).isEmpty());
    EXPECT_TRUE(arranged(*controller, QStringLiteral("owner")).isEmpty());
}

TEST_F(GroupedFilesTest, RowsAnswerTheirHeadersAndRecords)
{
    doc(QStringLiteral("today"), kHour);
    doc(QStringLiteral("also today"), 2 * kHour);
    doc(QStringLiteral("old"), 50 * kDay);
    save();
    auto controller = makeController();
    arranged(*controller, QStringLiteral("updatedDate"));
    // Two documents today and one 50 days old: header, today, also today, header, old, five rows.
    ASSERT_EQ(controller->count(), 5);
    EXPECT_TRUE(controller->isGroupRow(0));
    EXPECT_FALSE(controller->isGroupRow(1));
    // Rows out of range answer false or null rather than failing.
    EXPECT_FALSE(controller->isGroupRow(-1));
    EXPECT_FALSE(controller->isGroupRow(5));
    EXPECT_EQ(controller->objectAtRow(0), nullptr);
    EXPECT_EQ(controller->groupAtRow(1), nullptr);
    EXPECT_EQ(controller->groupOfRow(2), controller->groupAtRow(0));
    // A header row answers itself as its group, and row 4 the second header.
    EXPECT_EQ(controller->groupOfRow(0), controller->groupAtRow(0));
    EXPECT_EQ(controller->groupOfRow(4), controller->groupAtRow(3));
    EXPECT_EQ(controller->groupOfRow(7), nullptr);
    EXPECT_EQ(controller->groups(),
              (QList<TQGroupWrapperPtr>{controller->groupAtRow(0), controller->groupAtRow(3)}));
    const QModelIndex headerIndex = controller->index(0);
    EXPECT_EQ(controller->data(headerIndex).toString(),
              StringTable::text(QStringLiteral("GroupModifiedToday")));
    EXPECT_EQ(
        controller->data(headerIndex, TQTimeGroupedFilesController::GroupRole).value<TQGroupWrapperPtr>(),
        controller->groupAtRow(0));
    EXPECT_EQ(controller->data(controller->index(1)).toString(), QStringLiteral("today"));
    EXPECT_EQ(controller->data(controller->index(1), TQTimeGroupedFilesController::GroupRole)
                  .value<TQGroupWrapperPtr>(),
              nullptr);
    // Arranging again keeps the same header objects.
    const TQGroupWrapperPtr today = controller->groupAtRow(0);
    // Header objects are reused across arrangements; they are compared here by pointer.
    controller->rearrangeObjects();
    EXPECT_EQ(controller->groupAtRow(0), today);
}

// Groups by date, but leaves every document after the first without a header.
class OneHeaderController : public TQTimeGroupedFilesController
{
public:
    using TQTimeGroupedFilesController::TQTimeGroupedFilesController;

protected:
    // Puts the first row under a header titled first and every later row into one group with a
    // null header; rows must hold at least one row, since first() is read without a check.
    QList<Group> groupRows(Groupper, const QList<Row>& rows) override
    {
        QList<Group> groups{Group{header(0, QStringLiteral("first")), {rows.first().id}}};
        if (rows.size() > 1)
            groups.append(Group{nullptr, {}});
        for (qsizetype i = 1; i < rows.size(); ++i)
            groups.last().ids.append(rows.at(i).id);
        return groups;
    }
};

TEST_F(GroupedFilesTest, EachDocumentRowAnswersTheHeaderItLiesUnder)
{
    const ManagedObjectPtr moved = doc(QStringLiteral("moved"), kHour);
    doc(QStringLiteral("old"), 50 * kDay);
    save();
    auto controller = makeController();
    arranged(*controller, QStringLiteral("updatedDate"));
    // Today header, moved, InPast header, old.
    ASSERT_EQ(rows(*controller).size(), 4);
    EXPECT_EQ(controller->groupOfRow(1), controller->groupAtRow(0));
    EXPECT_EQ(controller->groupOfRow(3), controller->groupAtRow(2));

    // After another arrangement a row answers its new header.
    moved->setValueForKey(QStringLiteral("updatedDate"), kNow.addSecs(-60 * kDay));
    save();
    controller->rearrangeObjects();
    // At 60 days "moved" joins "old" under the one InPast header, and the rows shrink to three.
    ASSERT_EQ(rows(*controller).size(), 3);
    EXPECT_EQ(controller->groupOfRow(1), controller->groupAtRow(0));
    EXPECT_EQ(controller->groupOfRow(2), controller->groupAtRow(0));

    // Documents of a group without a header lie under none, not under the header above them.
    auto split = makeController<OneHeaderController>();
    arranged(*split, QStringLiteral("updatedDate"));
    // A header row renders as its title after "# ".
    ASSERT_EQ(rows(*split), (QStringList{"# first", "old", "moved"}));
    EXPECT_EQ(split->groupOfRow(1), split->groupAtRow(0));
    // The second group's header is null, so its row answers none rather than the header above it.
    EXPECT_EQ(split->groupOfRow(2), nullptr);
}

TEST_F(GroupedFilesTest, MailListGroupsByOwnerRelativeToTheContact)
{
    auto me = mail(kMe);
    auto carol = mail(QStringLiteral("carol@example.org"), QStringLiteral("Carol"));
    auto dave = mail(QStringLiteral("dave@example.org"));
    doc(QStringLiteral("mine"), kHour, me);
    doc(QStringLiteral("carol shares"), 2 * kHour, carol)->addToMany(QStringLiteral("viewers"), me);
    doc(QStringLiteral("carol keeps"), 3 * kHour, carol);
    const QVariantMap invite = {{QStringLiteral("writersCanInvite"), true}};
    auto open = doc(QStringLiteral("third open"), 4 * kHour, dave, invite);
    open->addToMany(QStringLiteral("editors"), me);
    open->addToMany(QStringLiteral("viewers"), carol);
    auto closed = doc(QStringLiteral("third closed"), 5 * kHour, dave);
    closed->addToMany(QStringLiteral("editors"), me);
    closed->addToMany(QStringLiteral("editors"), carol);
    doc(QStringLiteral("third without carol"), 6 * kHour, dave, invite)
        ->addToMany(QStringLiteral("editors"), me);
    save();
    auto controller = makeController<TQMailGroupedFilesController>();
    // setEmail picks the contact whose page the list shows; here Carol, not the user.
    controller->setEmail(carol);
    // Only documents between the user and Carol appear: the user's own, Carol's shared with the
    // user, and a third person's that the user edits, Carol views and writers may pass on; "third
    // closed", without invites, "third without carol" and "carol keeps" stay out.
    EXPECT_EQ(arranged(*controller, QStringLiteral("owner")),
              (QStringList{header("owned by me"), QStringLiteral("mine"), owned(QStringLiteral("Carol")),
                           QStringLiteral("carol shares"), header("owned by others"),
                           QStringLiteral("third open")}));
    // Grouping by owner sorts the mail list by updatedDate, newest first.
    EXPECT_EQ(controller->sortDescriptors(),
              (QList<SortDescriptor>{SortDescriptor(QStringLiteral("updatedDate"), false)}));

    // The user's own page: every owner that shares with the user, in order of address.
    auto zed = mail(QStringLiteral("zed@example.org"));
    // zed's address sorts after the others, so its header comes last.
    doc(QStringLiteral("zed shares"), 7 * kHour, zed)->addToMany(QStringLiteral("editors"), me);
    save();
    // On the user's own page every owner sharing with the user gets a header, Carol, Dave, Zed by
    // address, and all three of Dave's documents show.
    controller->setEmail(me);
    EXPECT_EQ(
        arranged(*controller, QStringLiteral("owner")),
        (QStringList{header("owned by me"), QStringLiteral("mine"), owned(carol->displayName()),
                     QStringLiteral("carol shares"), owned(dave->displayName()), QStringLiteral("third open"),
                     QStringLiteral("third closed"), QStringLiteral("third without carol"),
                     owned(zed->displayName()), QStringLiteral("zed shares")}));
}

TEST_F(GroupedFilesTest, ASearchFiltersTheRowsAndTheirHeaders)
{
    doc(QStringLiteral("Quarterly report"), kHour);
    doc(QStringLiteral("holiday photos"), 2 * kHour);
    doc(QStringLiteral("old report"), 40 * kDay);
    doc(QStringLiteral("yesterday's notes"), kDay);
    save();
    auto controller = makeController();
    arranged(*controller, QStringLiteral("updatedDate"));
    controller->setAutomaticallyPreparesContent(true);
    // Matching ignores case, and a group left without rows loses its header: yesterday's goes.
    controller->setSearchString(QStringLiteral("REPORT"));
    EXPECT_EQ(rows(*controller),
              (QStringList{header("GroupModifiedToday"), QStringLiteral("Quarterly report"),
                           header("GroupModifiedInPast"), QStringLiteral("old report")}));
    controller->setSearchString(QString());
    // Clearing brings back all four documents and their three headers.
    EXPECT_EQ(controller->count(), 7);
}

// Typing a search filters the list's last fetch in memory: each step must show what a fresh fetch of
// the same search shows, through record changes, other contexts' saves, regrouping and clearing.
TEST_F(GroupedFilesTest, ATypedSearchShowsWhatAFreshFetchShows)
{
    auto alice = mail(QStringLiteral("alice@example.org"));
    // Accents, a decomposed accent, a ligature, a dotted capital, sharp s, quotes, wildcards, a
    // backslash and an empty title, so the in-memory filter must agree with a fresh controller on
    // each; four rows match every spelling of café, the collection among them.
    const QStringList titles = {QStringLiteral("Café crème"),
                                QStringLiteral("CAFE menu"),
                                QStringLiteral("cafe\u0301 decomposed"),
                                QStringLiteral("naïve Ærø"),
                                QStringLiteral("O'Brien \"draft\""),
                                QStringLiteral("100% done"),
                                QStringLiteral("a*b and 50%*"),
                                QStringLiteral("straße"),
                                QStringLiteral("\uFB01le ligature"),
                                QStringLiteral("İstanbul"),
                                QStringLiteral("back\\slash"),
                                QStringLiteral("")};
    for (int i = 0; i < titles.size(); ++i)
        doc(titles.at(i), qint64(i) * 9 * kDay, i % 2 ? alice : nullptr);
    // An untitled document and a collection are listed too.
    doc(QString(), 3 * kHour);
    doc(QStringLiteral("Café collection"), 2 * kHour, nullptr, {}, QStringLiteral("Category"));
    save();

    QString key = QStringLiteral("updatedDate");
    // key is captured by reference, so fresh follows it when it changes to owner below.
    const auto fresh = [&](const QString& search) { return searchedAfresh(key, search); };
    auto typed = makeController();
    arranged(*typed, key);
    typed->setAutomaticallyPreparesContent(true);
    const auto typeEach = [&](const QStringList& searches) {
        for (const QString& search : searches) {
            // The typed controller filters rows it already holds; each step must equal a new
            // controller asked only that search.
            typed->setSearchString(search);
            EXPECT_EQ(rows(*typed), fresh(search)) << qPrintable(search);
        }
    };
    typeEach({QStringLiteral("c"),
              QStringLiteral("ca"),
              QStringLiteral("caf"),
              QStringLiteral("café"),
              QStringLiteral("CAFÉ"),
              QStringLiteral("cafe\u0301"),
              QStringLiteral("e\u0301"),
              QStringLiteral("\u0301"),
              QStringLiteral("NAIVE AERO"),
              QStringLiteral("ærø"),
              QStringLiteral("'"),
              QStringLiteral("\"draft\""),
              QStringLiteral("%"),
              QStringLiteral("100%"),
              QStringLiteral("*"),
              QStringLiteral("a*b"),
              QStringLiteral("%*"),
              QStringLiteral("\\"),
              QStringLiteral("STRASSE"),
              QStringLiteral("ß"),
              QStringLiteral("file"),
              QStringLiteral("i"),
              QStringLiteral("İ"),
              QStringLiteral("\u212A"),
              QString(),
              QStringLiteral("zzz"),
              QStringLiteral("")});
    // Every spelling of the word, and the collection.
    EXPECT_EQ(fresh(QStringLiteral("café")).filter(QStringLiteral("af"), Qt::CaseInsensitive).size(), 4);

    // A record of the list changes under a search, then the search goes on.
    typeEach({QStringLiteral("caf")});
    // The row of "CAFE menu" is found through the arranged ids and the context; the lambda answers
    // a null id if none matches, which the ASSERT below catches.
    const ManagedObjectPtr menu = typed->objectAtRow(typed->rowOfObjectID([&] {
        for (const ManagedObjectID& id : typed->arrangedObjectIDs())
            if (auto record = m_context->objectWithID(id);
                record && record->valueForKey(QStringLiteral("title")) == QStringLiteral("CAFE menu"))
                return id;
        return ManagedObjectID();
    }()));
    ASSERT_TRUE(menu);
    menu->setValueForKey(QStringLiteral("title"), QStringLiteral("Menu of the day"));
    save();
    // processPendingChanges announces the rename, so the list must drop the record from its match
    // under caf.
    m_context->processPendingChanges();
    EXPECT_EQ(rows(*typed), fresh(QStringLiteral("caf")));
    // The search goes on from the changed rows: the renamed record now matches menu, not cafe.
    typeEach({QStringLiteral("cafe"), QStringLiteral("menu"), QStringLiteral("")});

    // Another context's save reaches the store before this context hears of it.
    {
        // Another context on the same coordinator saves a new document this context has not
        // merged; the typed list must still show it.
        ManagedObjectContext other(m_coordinator);
        ManagedObjectPtr record = other.insertNewObject(QStringLiteral("File"));
        record->setValueForKey(QStringLiteral("title"), QStringLiteral("Café from elsewhere"));
        record->setValueForKey(QStringLiteral("updatedDate"), kNow.addSecs(-kMinute));
        ASSERT_TRUE(other.save());
    }
    typeEach({QStringLiteral("caf"), QStringLiteral("elsewhere")});

    // Regrouping and a filter of the list's own under a search, then clearing it.
    key = QStringLiteral("owner");
    // Regrouping by owner under a live search keeps the search, and the rows must match a fresh
    // list sorted by owner.
    typed->setSortDescriptors({SortDescriptor(key, false)});
    EXPECT_EQ(rows(*typed), fresh(QStringLiteral("elsewhere")));
    typeEach({QStringLiteral("c"), QStringLiteral("CAFÉ"), QString()});
    // The list's own predicate keeps only collections; a fresh list would not have it, so the
    // expected rows are written out.
    typed->setFilterPredicate(Predicate::format("entity.name == %@", QStringLiteral("Category")));
    typed->setSearchString(QStringLiteral("caf"));
    EXPECT_EQ(rows(*typed), (QStringList{owned(StringTable::text(QStringLiteral("UnknownUser"))),
                                         QStringLiteral("Café collection")}));
}

// Drawing rows leaves unsaved bookkeeping in records the list does not read; unsaved changes of the
// listed records themselves must still reach the search before the context announces them.
TEST_F(GroupedFilesTest, ATypedSearchSeesUnsavedChangesOfItsRecordsOnly)
{
    auto alice = mail(QStringLiteral("alice@example.org"));
    const QStringList titles = {QStringLiteral("Café crème"), QStringLiteral("CAFE menu"),
                                QStringLiteral("tea"), QStringLiteral("cake")};
    QList<ManagedObjectPtr> docs;
    for (int i = 0; i < titles.size(); ++i)
        docs << doc(titles.at(i), qint64(i) * kDay, i % 2 ? alice : nullptr);
    save();

    const QString key = QStringLiteral("owner");
    const auto fresh = [&](const QString& search) { return searchedAfresh(key, search); };
    auto typed = makeController();
    arranged(*typed, key);
    typed->setAutomaticallyPreparesContent(true);
    const auto type = [&](const QString& search) {
        typed->setSearchString(search);
        EXPECT_EQ(rows(*typed), fresh(search)) << qPrintable(search);
    };
    type(QStringLiteral("c"));

    // The cached file of a listed document asked for again, announced or not.
    const auto cached = std::dynamic_pointer_cast<File>(docs.at(0))->fileCachedFile();
    ASSERT_TRUE(cached);
    // An ETag recorded on a listed document's cached file leaves the context dirty without
    // touching any listed record.
    cached->setLastRequestedETag(QStringLiteral("\"asked\""));
    type(QStringLiteral("ca"));
    m_context->processPendingChanges();
    type(QStringLiteral("caf"));
    // The cached file's change is still unsaved, so the searches above ran beside pending changes.
    ASSERT_TRUE(m_context->hasChanges());

    // Each unsaved change of a listed record is seen by the next character, before it is announced.
    struct Row
    {
        const char* what;
        std::function<void()> change;
        QString search;
        QString title; // the changed row's title, and whether the search shows it
        bool shown;
    };
    // Each change is made to a listed record without saving: a title gains café, a match is
    // deleted, a matching document is inserted.
    const QList<Row> changes = {
        {"renamed", [&] { docs.at(2)->setValueForKey(QStringLiteral("title"), QStringLiteral("tea café")); },
         QStringLiteral("café"), QStringLiteral("tea café"), true},
        {"deleted", [&] { m_context->deleteObject(docs.at(1)); }, QStringLiteral("caf"),
         QStringLiteral("CAFE menu"), false},
        {"inserted", [&] { doc(QStringLiteral("new cafe"), kMinute); }, QStringLiteral("cafe"),
         QStringLiteral("new cafe"), true},
    };
    for (const Row& row : changes) {
        // The search runs before processPendingChanges, so the change must reach the filter
        // unannounced; then it is announced, saved and announced again and the search repeated, so
        // each row starts from a settled list.
        row.change();
        typed->setSearchString(row.search);
        EXPECT_EQ(rows(*typed).contains(row.title), row.shown) << row.what;
        EXPECT_EQ(rows(*typed), fresh(row.search)) << row.what;
        m_context->processPendingChanges();
        type(QStringLiteral("c"));
        save();
        m_context->processPendingChanges();
        type(row.search);
    }
}

TEST_F(GroupedFilesTest, AChangedRecordMovesToItsNewGroupInItsOwnRow)
{
    doc(QStringLiteral("fresh"), kHour);
    auto moving = doc(QStringLiteral("moving"), 20 * kDay);
    doc(QStringLiteral("ancient"), 100 * kDay);
    save();
    auto controller = makeController();
    arranged(*controller, QStringLiteral("updatedDate"));
    controller->setAutomaticallyPreparesContent(true);
    ASSERT_EQ(rows(*controller), (QStringList{header("GroupModifiedToday"), QStringLiteral("fresh"),
                                              header("GroupModifiedLastMonth"), QStringLiteral("moving"),
                                              header("GroupModifiedInPast"), QStringLiteral("ancient")}));
    // Persistent indexes stay valid only if their rows are moved rather than removed and inserted
    // again.
    const QPersistentModelIndex movingRow(controller->index(3));
    const QPersistentModelIndex todayHeader(controller->index(0));
    QSignalSpy resets(controller.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(controller.get(), &ListModel::arrangedObjectsChanged);

    moving->setValueForKey(QStringLiteral("updatedDate"), Clock::now().addSecs(-5 * kMinute));
    save();
    m_context->processPendingChanges();

    // Five minutes old, "moving" goes before "fresh" under Today, and the last month header, now
    // empty, goes.
    EXPECT_EQ(rows(*controller),
              (QStringList{header("GroupModifiedToday"), QStringLiteral("moving"), QStringLiteral("fresh"),
                           header("GroupModifiedInPast"), QStringLiteral("ancient")}));
    EXPECT_GE(changes.count(), 1);
    // The update arrives as arranged-object changes, with no model reset.
    EXPECT_EQ(resets.count(), 0);
    ASSERT_TRUE(movingRow.isValid());
    EXPECT_EQ(movingRow.row(), 1);
    EXPECT_EQ(todayHeader.row(), 0);
    EXPECT_EQ(controller->groupOfRow(1)->group(), TQGroupWrapper::Today);
}

// While the rows are held (the pointer is over them), a change of the store moves no row: a document
// that moved to another group stays, one that went stays as removed with its header, a new one comes
// last. A search the list asks for is never held; once let go, the rows take their own order.
TEST_F(GroupedFilesTest, HeldRowsStayInPlaceUntilLetGo)
{
    doc(QStringLiteral("fresh"), kHour);
    auto moving = doc(QStringLiteral("moving"), 20 * kDay);
    auto ancient = doc(QStringLiteral("ancient"), 100 * kDay);
    save();
    auto controller = makeController();
    arranged(*controller, QStringLiteral("updatedDate"));
    controller->setAutomaticallyPreparesContent(true);
    const QStringList before{header("GroupModifiedToday"),     QStringLiteral("fresh"),
                             header("GroupModifiedLastMonth"), QStringLiteral("moving"),
                             header("GroupModifiedInPast"),    QStringLiteral("ancient")};
    ASSERT_EQ(rows(*controller), before);
    bool held = true;
    // While the callback answers true the rows keep their places; flipping held and rearranging
    // lets them go.
    controller->setRowHold([&held] { return held; });
    QSignalSpy kept(controller.get(), &ListModel::heldOrderKept);
    const auto removedRows = [&] {
        QList<int> removed;
        for (int row = 0; row < controller->count(); ++row)
            if (controller->index(row).data(ListModel::RemovedRole).toBool()) {
                EXPECT_TRUE(controller->isRemovedRow(row));
                removed << row;
            }
        return removed;
    };

    moving->setValueForKey(QStringLiteral("updatedDate"), Clock::now().addSecs(-5 * kMinute));
    m_context->deleteObject(ancient);
    doc(QStringLiteral("newcomer"), kMinute);
    save();
    m_context->processPendingChanges();
    // With rows held, the rearrange keeps the old order and only appends the newcomer.
    controller->rearrangeObjects();

    // The deleted document keeps its place, with nothing of it left to show.
    QStringList shown = QStringList(before) << QStringLiteral("newcomer");
    // Row 5, the deleted "ancient", renders empty.
    shown[5].clear();
    EXPECT_EQ(rows(*controller), shown);
    // Removed are the last month header left without documents, the past header whose only
    // document went, and "ancient"; "moving" keeps row 3 and is not removed.
    EXPECT_EQ(removedRows(), (QList<int>{2, 4, 5}));
    EXPECT_GE(kept.count(), 1);

    // A search typed meanwhile shows its rows at once, and so does its end.
    controller->setSearchString(QStringLiteral("e"));
    // A search ignores the hold: only today's rows contain 'e', and no row is marked removed.
    EXPECT_EQ(rows(*controller), (QStringList{header("GroupModifiedToday"), QStringLiteral("newcomer"),
                                              QStringLiteral("fresh")}));
    EXPECT_TRUE(removedRows().isEmpty());
    controller->setSearchString(QString());

    // Let go: the rows take their own order.
    held = false;
    // Newcomer one minute old, moving five minutes, fresh one hour, all under today.
    controller->rearrangeObjects();
    EXPECT_EQ(rows(*controller), (QStringList{header("GroupModifiedToday"), QStringLiteral("newcomer"),
                                              QStringLiteral("moving"), QStringLiteral("fresh")}));
    EXPECT_TRUE(removedRows().isEmpty());
}

TEST_F(GroupedFilesTest, AFetchOnAnotherThreadGroupsTheSame)
{
    auto me = mail(kMe);
    auto alice = mail(QStringLiteral("alice@example.org"));
    doc(QStringLiteral("mine"), kHour, me);
    doc(QStringLiteral("hers"), 2 * kHour, alice);
    save();
    auto controller = makeController();
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("owner"))});
    // The fetch is made on the controller's thread, run on a worker and adopted back after join,
    // so the controller reads only a finished fetch.
    const ListFetchPtr fetch = controller->makeFetch();
    std::thread worker([fetch] { fetch->run(); });
    worker.join();
    // A failed fetch must not be adopted.
    ASSERT_TRUE(fetch->error().isNull());
    controller->adoptFetch(*fetch);
    EXPECT_EQ(rows(*controller),
              (QStringList{header("owned by me"), QStringLiteral("mine"),
                           owned(QStringLiteral("alice@example.org")), QStringLiteral("hers")}));
}

} // namespace
} // namespace tavrel

namespace tavrel {
namespace {

// What each row shows is a role, and a change reaches only the rows and roles it touches: a document's
// own change, its access entry's, and a person's shown in it (through the relationships back).
TEST_F(GroupedFilesTest, RowsShowTheirRolesAndAChangeRedrawsOnlyTheRowsAndRolesItTouches)
{
    auto ann = mail(QStringLiteral("ann@example.org"), QStringLiteral("Ann"));
    auto bob = mail(QStringLiteral("bob@example.org"));
    auto shared = doc(QStringLiteral("shared"), kHour, ann, {{QStringLiteral("isStarred"), true}});
    shared->setValueForKey(QStringLiteral("alternateLink"), QStringLiteral("http://127.0.0.1:1/shared"));
    const ManagedObjectPtr access = acl(shared, QStringLiteral("default"), true);
    auto plain = doc(QStringLiteral("plain"), 2 * kHour, nullptr, {{QStringLiteral("isNew"), true}});
    auto other = doc(QStringLiteral("other"), 3 * kHour, bob);
    save();
    auto controller = makeController();
    // The tester checks the model's consistency through every change in the test and aborts on the
    // first breach.
    QAbstractItemModelTester tester(controller.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    arranged(*controller, QStringLiteral("updatedDate"));
    controller->setAutomaticallyPreparesContent(true);
    ASSERT_EQ(rows(*controller), (QStringList{header("GroupModifiedToday"), QStringLiteral("shared"),
                                              QStringLiteral("plain"), QStringLiteral("other")}));
    const auto value = [&controller](int row, int role) {
        return controller->data(controller->index(row), role);
    };

    // The header row, then the documents' roles.
    EXPECT_TRUE(value(0, ListModel::GroupRowRole).toBool());
    EXPECT_EQ(value(0, ListModel::TitleRole).toString(),
              StringTable::text(QStringLiteral("GroupModifiedToday")));
    EXPECT_TRUE(value(0, ListModel::GroupRole).value<TQGroupWrapperPtr>());
    EXPECT_FALSE(value(1, ListModel::GroupRowRole).toBool());
    EXPECT_EQ(value(1, ListModel::TitleRole).toString(), QStringLiteral("shared"));
    // Access index 2 for the default type with a link, 1 without an access entry; it becomes 3
    // once the link goes.
    EXPECT_EQ(value(1, ListModel::AccessIndexRole).toInt(), 2);
    EXPECT_EQ(value(2, ListModel::AccessIndexRole).toInt(), 1);
    // Item state 4 for the starred document, 1 for the new one, 3 for neither; "plain" becomes 3
    // once it is no longer new.
    EXPECT_EQ(value(1, ListModel::ItemStateRole).toInt(), 4);
    EXPECT_EQ(value(2, ListModel::ItemStateRole).toInt(), 1);
    EXPECT_EQ(value(3, ListModel::ItemStateRole).toInt(), 3);
    // LinkRole answers the access entry itself and PeopleRole the owner; "plain" has neither.
    EXPECT_EQ(value(1, ListModel::LinkRole).value<ManagedObjectPtr>(), access);
    EXPECT_FALSE(value(2, ListModel::LinkRole).value<ManagedObjectPtr>());
    EXPECT_EQ(value(1, ListModel::PeopleRole).value<QList<ManagedObjectPtr>>(), QList<ManagedObjectPtr>{ann});
    EXPECT_TRUE(value(2, ListModel::PeopleRole).value<QList<ManagedObjectPtr>>().isEmpty());
    EXPECT_FALSE(value(1, ListModel::ThumbnailRole).value<QPixmap>().isNull());
    EXPECT_FALSE(value(1, ListModel::SubtitleRole).toString().isEmpty());
    // Every role at once reads the same.
    std::array<QModelRoleData, 2> both = {QModelRoleData(ListModel::TitleRole),
                                          QModelRoleData(ListModel::AccessIndexRole)};
    // multiData fills both roles in one call and must agree with data().
    controller->multiData(controller->index(1), both);
    EXPECT_EQ(both[0].data().toString(), QStringLiteral("shared"));
    EXPECT_EQ(both[1].data().toInt(), 2);

    struct Case
    {
        const char* name;
        std::function<void()> change;
        int row;
        QList<int> roles;
    };
    // Bob's address reaches row 3 through its owner, Ann's contact's name row 1 through Ann, the
    // access entry row 1; only the document's own change redraws every record role.
    const Case cases[] = {
        {"the access entry's own values",
         [&] { access->setValueForKey(QStringLiteral("hasLink"), false); },
         1,
         {ListModel::AccessIndexRole, ListModel::LinkRole}},
        {"a person shown in the row",
         [&] { bob->setAddress(QStringLiteral("robert@example.org")); },
         3,
         {ListModel::SubtitleRole, ListModel::PeopleRole}},
        {"the person's contact",
         [&] { ann->contact()->setName(QStringLiteral("Annie")); },
         1,
         {ListModel::SubtitleRole, ListModel::PeopleRole}},
        {"the document itself", [&] { plain->setValueForKey(QStringLiteral("isNew"), false); }, 2,
         DocumentRowRoles::recordRoles()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSignalSpy changed(controller.get(), &QAbstractItemModel::dataChanged);
        QSignalSpy resets(controller.get(), &QAbstractItemModel::modelReset);
        c.change();
        save();
        m_context->processPendingChanges();
        // Each change must give exactly one dataChanged, on its row alone and on exactly its
        // roles; both lists are sorted since the order of roles is free.
        ASSERT_EQ(changed.size(), 1);
        EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), c.row);
        EXPECT_EQ(changed.first().at(1).value<QModelIndex>().row(), c.row);
        QList<int> roles = changed.first().at(2).value<QList<int>>();
        QList<int> expected = c.roles;
        std::sort(roles.begin(), roles.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(roles, expected);
        EXPECT_EQ(resets.size(), 0);
    }
    // The final values carry the changes made above.
    EXPECT_EQ(value(1, ListModel::AccessIndexRole).toInt(), 3);
    EXPECT_EQ(value(2, ListModel::ItemStateRole).toInt(), 3);
}

// A thumbnail file is read in the background the first time its row asks; the kind's icon stands in,
// then the row is told its thumbnail changed.
TEST_F(GroupedFilesTest, AThumbnailIsReadInTheBackgroundAndItsRowToldWhenReady)
{
    // The process id in the name keeps parallel test runs apart; the guard removes the file on any
    // exit.
    const QString path =
        QDir(QDir::tempPath())
            .filePath(QStringLiteral("thumbnail-%1.png").arg(QCoreApplication::applicationPid()));
    QImage picture(200, 100, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(path));
    const auto removeFile = qScopeGuard([&path] { QFile::remove(path); });
    const ManagedObjectPtr document = doc(QStringLiteral("picture.png"), kHour, nullptr,
                                          {{QStringLiteral("filename"), QStringLiteral("picture.png")}});
    const ManagedObjectPtr icon = m_context->insertNewObject(QStringLiteral("FileCachedIcon"));
    icon->setValueForKey(QStringLiteral("value"), path);
    document->setToOne(QStringLiteral("fileCachedIcon"), icon);
    save();
    auto controller = makeController();
    arranged(*controller, QStringLiteral("title"));
    ASSERT_EQ(controller->count(), 1);
    QSignalSpy changed(controller.get(), &QAbstractItemModel::dataChanged);
    // The first read returns at once with a non-null pixmap while the file is read in the
    // background.
    const QPixmap first = controller->data(controller->index(0), ListModel::ThumbnailRole).value<QPixmap>();
    EXPECT_FALSE(first.isNull());
    // Exactly one dataChanged for the thumbnail, waited for since it comes from the background
    // read.
    ASSERT_TRUE(test::waitUntil([&changed] { return changed.size() == 1; }));
    EXPECT_EQ(changed.first().at(2).value<QList<int>>(), QList<int>{ListModel::ThumbnailRole});
    const QImage ready =
        controller->data(controller->index(0), ListModel::ThumbnailRole).value<QPixmap>().toImage();
    ASSERT_FALSE(ready.isNull());
    EXPECT_EQ(ready.pixelColor(ready.width() / 2, ready.height() / 2), QColor(Qt::red));
    // The 200-pixel-wide picture is scaled to at most kThumbnailEdge.
    EXPECT_LE(ready.deviceIndependentSize().width(), TQTimeGroupedFilesController::kThumbnailEdge);

    // Another cached icon: that row's thumbnail, and nothing else of it, is drawn again.
    controller->setAutomaticallyPreparesContent(true);
    changed.clear();
    // Pointing the icon at another path must redraw row 0's thumbnail and no other role of it.
    icon->setValueForKey(QStringLiteral("value"), path + QStringLiteral(".other"));
    save();
    m_context->processPendingChanges();
    ASSERT_GE(changed.size(), 1);
    EXPECT_EQ(changed.first().at(0).value<QModelIndex>().row(), 0);
    EXPECT_EQ(changed.first().at(2).value<QList<int>>(), QList<int>{ListModel::ThumbnailRole});
}

// The first screen is read alone only where its rows, arranged alone, are where the whole list puts
// them; then they are exactly the start of the whole list, headers included.
TEST_F(GroupedFilesTest, FirstRowsAreReadAloneOnlyWhereTheGroupingKeepsTheOrder)
{
    auto me = mail(kMe);
    auto alice = mail(QStringLiteral("alice@example.org"));
    // Ages 0, 9, … 99 hours; every third document, from i = 0, is the user's, the rest Alice's.
    for (int i = 0; i < 12; ++i)
        doc(QStringLiteral("doc %1").arg(i), i * 9 * kHour, i % 3 ? alice : me);
    save();
    // Only keys whose groups follow the sort order, time, title and size, allow a first screen;
    // the grouped keys place rows by group, so no first-rows fetch is made for them.
    const struct
    {
        const char* key;
        bool alone;
    } cases[] = {{"updatedDate", true}, {"title", true},     {"size", true},   {"owner", false},
                 {"visibility", false}, {"sharings", false}, {"class", false}, {"collections", false}};
    for (const auto& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        auto whole = makeController();
        const QStringList all = arranged(*whole, key);
        auto controller = makeController();
        controller->setSortDescriptors({SortDescriptor(key, false)});
        const ListFetchPtr first = controller->makeFirstRowsFetch(5);
        // A null fetch means the key reads no first screen, and the case ends there.
        ASSERT_EQ(first != nullptr, c.alone) << c.key;
        if (!first)
            continue;
        std::thread worker([first] { first->run(); });
        worker.join();
        ASSERT_TRUE(controller->adoptFirstRows(*first)) << c.key;
        const QStringList shown = rows(*controller);
        // Five document rows plus their headers, exactly the start of the whole list.
        EXPECT_EQ(shown.size() - int(controller->groups().size()), 5) << c.key;
        EXPECT_EQ(shown, all.mid(0, shown.size())) << c.key;
        // The whole list takes their place, and rows are never replaced by a first screen.
        ASSERT_TRUE(controller->fetchWithRequest(std::nullopt, false, nullptr));
        EXPECT_EQ(rows(*controller), all) << c.key;
        // Once the whole list is in, a first screen is refused.
        EXPECT_FALSE(controller->adoptFirstRows(*first)) << c.key;
        // A first screen of an order the list has left is not shown.
        auto changed = makeController();
        changed->setSortDescriptors({SortDescriptor(key, false)});
        const ListFetchPtr stale = changed->makeFirstRowsFetch(5);
        // Run on this thread; changing the sort afterwards leaves the fetch for an order the list
        // has left.
        stale->run();
        changed->setSortDescriptors({SortDescriptor(QStringLiteral("title"), true)});
        EXPECT_FALSE(changed->adoptFirstRows(*stale)) << c.key;
    }
}

// What a search filters is read on another thread from the rows of the list's own fetch; typing then
// shows what a fresh fetch shows, also while that read is under way, and a save meanwhile makes the
// read go unused rather than show what the store no longer holds.
TEST_F(GroupedFilesTest, ASearchPreparedInTheBackgroundShowsWhatAFreshFetchShows)
{
    auto alice = mail(QStringLiteral("alice@example.org"));
    const QStringList titles = {QStringLiteral("Report March"), QStringLiteral("report april"),
                                QStringLiteral("Café notes"),   QStringLiteral("REPORTS"),
                                QStringLiteral("holiday"),      QStringLiteral("naïve report")};
    for (int i = 0; i < titles.size(); ++i)
        doc(titles.at(i), qint64(i) * 5 * kDay, i % 2 ? alice : nullptr);
    doc(QStringLiteral("report folder"), kHour, nullptr, {}, QStringLiteral("Category"));
    save();
    const QString key = QStringLiteral("updatedDate");
    const auto fresh = [&](const QString& search) { return searchedAfresh(key, search); };
    const auto listed = [&] {
        auto controller = makeController();
        controller->setSortDescriptors({SortDescriptor(key, false)});
        const ListFetchPtr rowsFetch = controller->makeFetch();
        rowsFetch->run();
        controller->adoptFetch(*rowsFetch);
        controller->setAutomaticallyPreparesContent(true);
        return std::make_pair(std::move(controller), rowsFetch);
    };

    // Ready before the first character, and typed while it is read.
    for (const bool waited : {true, false}) {
        SCOPED_TRACE(waited ? "ready" : "under way");
        auto [controller, rowsFetch] = listed();
        // With waited the base is ready before typing; without, typing may start while the
        // background read runs and must still match a fresh list.
        controller->prepareSearchInBackground(rowsFetch);
        if (waited) {
            ASSERT_TRUE(test::waitUntil([&] { return controller->hasSearchBase(); }));
        }
        for (const QString& search : {QStringLiteral("r"), QStringLiteral("rep"), QStringLiteral("REPORT"),
                                      QStringLiteral("report m"), QStringLiteral("repo"),
                                      QStringLiteral("café"), QStringLiteral("zzz"), QString()}) {
            controller->setSearchString(search);
            EXPECT_EQ(rows(*controller), fresh(search)) << qPrintable(search);
        }
        // Either way the base has arrived by the end of the typing.
        EXPECT_TRUE(controller->hasSearchBase());
    }

    // A save of another context between the read and the first character.
    auto [controller, rowsFetch] = listed();
    // The search fetch reads the store before the other context's save, so adopting it afterwards
    // must fail.
    const ListFetchPtr search = controller->makeSearchFetch(rowsFetch);
    ASSERT_TRUE(search->run());
    {
        ManagedObjectContext other(m_coordinator);
        ManagedObjectPtr record = other.insertNewObject(QStringLiteral("File"));
        record->setValueForKey(QStringLiteral("title"), QStringLiteral("report from elsewhere"));
        record->setValueForKey(QStringLiteral("updatedDate"), kNow.addSecs(-kMinute));
        ASSERT_TRUE(other.save());
    }
    EXPECT_FALSE(controller->adoptSearchFetch(*search));
    controller->setSearchString(QStringLiteral("elsewhere"));
    EXPECT_EQ(rows(*controller), fresh(QStringLiteral("elsewhere")));
    // The new document's header and its row.
    EXPECT_EQ(rows(*controller).size(), 2);
}

// The rows being drawn record their cached files while what the search filters is still read: that
// read goes on and is taken, so the first character typed finds it; a change of the records it reads
// drops it.
TEST_F(GroupedFilesTest, AReadOfWhatTheSearchFiltersOutlivesChangesOfOtherRecords)
{
    for (int i = 0; i < 30; ++i)
        doc(QStringLiteral("Report %1").arg(i), qint64(i) * kHour);
    save();
    const QString key = QStringLiteral("updatedDate");
    // false inserts an unsaved cached file, a record the search does not read, so the background
    // read is still taken; true inserts an unsaved document, which drops it.
    for (const bool ofItsRecords : {false, true}) {
        SCOPED_TRACE(ofItsRecords ? "a document changed" : "a cached file recorded");
        auto controller = makeController();
        controller->setSortDescriptors({SortDescriptor(key, false)});
        const ListFetchPtr rowsFetch = controller->makeFetch();
        rowsFetch->run();
        controller->adoptFetch(*rowsFetch);
        controller->setAutomaticallyPreparesContent(true);
        controller->prepareSearchInBackground(rowsFetch);
        // Told before the read can be taken, which needs the event loop.
        if (ofItsRecords)
            doc(QStringLiteral("Report unsaved"), kMinute);
        else
            m_context->insertNewObject(QStringLiteral("FileCachedFile"));
        // The change is announced before the event loop can deliver the read.
        m_context->processPendingChanges();
        if (!ofItsRecords) {
            EXPECT_TRUE(test::waitUntil([&] { return controller->hasSearchBase(); }));
        }
        for (const QString& search : {QStringLiteral("report 2"), QStringLiteral("unsaved")}) {
            controller->setSearchString(search);
            EXPECT_EQ(rows(*controller), searchedAfresh(key, search)) << qPrintable(search);
        }
        // Saving settles the round, so the next one starts without pending changes.
        save();
    }
}

// Another context saves while what the search filters is read (the cached files of the rows being
// drawn, or a synchronisation's documents), which the list hears of only once the save is merged:
// the read is kept unless the save held records it reads, and a later save of those makes the next
// search read the store again.
TEST_F(GroupedFilesTest, SavesOfOtherRecordsLeaveWhatTheSearchFiltersCurrent)
{
    for (int i = 0; i < 30; ++i)
        doc(QStringLiteral("Report %1").arg(i), qint64(i) * kHour);
    save();
    const QString key = QStringLiteral("updatedDate");
    ManagedObjectContext elsewhere(m_coordinator);
    int saved = 0;
    // Each document saved elsewhere gets a title numbered by saved and the fixture's now as its
    // date.
    const auto saveElsewhere = [&](const QString& entity) {
        ManagedObjectPtr record = elsewhere.insertNewObject(entity);
        if (entity == QLatin1String("File")) {
            record->setValueForKey(QStringLiteral("title"),
                                   QStringLiteral("Report elsewhere %1").arg(++saved));
            record->setValueForKey(QStringLiteral("updatedDate"), kNow);
        }
        Error error;
        ASSERT_TRUE(elsewhere.save(&error)) << error.localizedDescription().toStdString();
    };
    struct Case
    {
        const char* entity;
        bool kept;
    };
    // A cached file saved elsewhere leaves the search fetch usable; a document saved elsewhere
    // makes it refused and leaves no base.
    for (const Case& c : {Case{"FileCachedFile", true}, Case{"File", false}}) {
        SCOPED_TRACE(c.entity);
        auto controller = makeController();
        controller->setSortDescriptors({SortDescriptor(key, false)});
        const ListFetchPtr rowsFetch = controller->makeFetch();
        rowsFetch->run();
        controller->adoptFetch(*rowsFetch);
        controller->setAutomaticallyPreparesContent(true);
        const ListFetchPtr searchFetch = controller->makeSearchFetch(rowsFetch);
        ASSERT_TRUE(searchFetch);
        searchFetch->run();
        saveElsewhere(QLatin1String(c.entity));
        EXPECT_EQ(controller->adoptSearchFetch(*searchFetch), c.kept);
        EXPECT_EQ(controller->hasSearchBase(), c.kept);
        if (!c.kept)
            continue;
        // After a kept base, a cached file and then a document are saved elsewhere; the document
        // must make the next search read the store again, so "elsewhere" finds it.
        saveElsewhere(QStringLiteral("FileCachedFile"));
        saveElsewhere(QStringLiteral("File"));
        for (const QString& search : {QStringLiteral("report 2"), QStringLiteral("elsewhere")}) {
            controller->setSearchString(search);
            EXPECT_EQ(rows(*controller), searchedAfresh(key, search)) << qPrintable(search);
        }
    }
}

// Each character typed that adds to the last text is matched among the last one's rows, and one that
// keeps the rows as they are changes nothing in the view.
TEST_F(GroupedFilesTest, TypingOnNarrowsTheLastMatchesAndKeepsUnchangedRowsAsTheyAre)
{
    // Every fourth document, i = 0, 4, … 36, is monthly: ten of forty, each a day older than the
    // last.
    for (int i = 0; i < 40; ++i)
        doc(QStringLiteral("%1 report %2")
                .arg(i % 4 ? QStringLiteral("weekly") : QStringLiteral("monthly"))
                .arg(i),
            qint64(i) * kDay);
    save();
    const QString key = QStringLiteral("updatedDate");
    auto controller = makeController();
    arranged(*controller, key);
    controller->setAutomaticallyPreparesContent(true);
    QAbstractItemModelTester tester(controller.get(),
                                    QAbstractItemModelTester::FailureReportingMode::Warning);
    controller->setSearchString(QStringLiteral("month"));
    EXPECT_EQ(rows(*controller), searchedAfresh(key, QStringLiteral("month")));
    // From here on "monthl", "monthly" and "monthly " match the same ten rows, so the view gets no
    // reset and no change signal.
    QSignalSpy resets(controller.get(), &QAbstractItemModel::modelReset);
    QSignalSpy changes(controller.get(), &ListModel::arrangedObjectsChanged);
    // The same rows match: nothing moves.
    for (const QString& search :
         {QStringLiteral("monthl"), QStringLiteral("monthly"), QStringLiteral("monthly ")}) {
        controller->setSearchString(search);
        EXPECT_EQ(rows(*controller), searchedAfresh(key, search)) << qPrintable(search);
    }
    EXPECT_EQ(resets.size(), 0);
    EXPECT_EQ(changes.size(), 0);
    // Fewer, then more again, then others.
    for (const QString& search : {QStringLiteral("monthly report 1"), QStringLiteral("monthly report 12"),
                                  QStringLiteral("monthly report 1"), QStringLiteral("weekly report 1"),
                                  QStringLiteral("report 3")}) {
        // "monthly report 1" matches 12 and 16, "monthly report 12" only 12; going back to
        // "monthly report 1" widens again, so it cannot narrow the last matches, and the weekly
        // and "report 3" searches match other rows.
        controller->setSearchString(search);
        EXPECT_EQ(rows(*controller), searchedAfresh(key, search)) << qPrintable(search);
    }
}

} // namespace
} // namespace tavrel
