#include "GroupedFilesFixture.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

// The grouped provider, counting the fetched rows it arranges.
class CountingController : public TQTimeGroupedFilesController
{
public:
    using TQTimeGroupedFilesController::TQTimeGroupedFilesController;
    int arranged = 0;

protected:
    QList<ManagedObjectID> arrangeFetchedRows(const QList<ManagedObjectID>& ids,
                                              const ColumnValues& values) override
    {
        ++arranged;
        return TQTimeGroupedFilesController::arrangeFetchedRows(ids, values);
    }
};

// What a search typed on shows, against what a new list shows for the same text.
class SearchNarrowingTest : public test::GroupedFilesFixture
{
protected:
    // Documents of several owners (their documents interleaved in time), of several kinds and ages, in
    // and out of collections.
    void makeDocuments()
    {
        auto alice = mail(QStringLiteral("alice@example.org"), QStringLiteral("Alice"));
        auto bob = mail(QStringLiteral("bob@example.org"));
        auto me = mail(kMe);
        const std::shared_ptr<Mail> owners[] = {me, alice, bob, nullptr};
        const char* const kinds[] = {"document:", "spreadsheet:", "pdf:", "file:"};
        ManagedObjectPtr folder =
            doc(QStringLiteral("Reports folder"), 5 * kHour, alice, {}, QStringLiteral("Category"));
        for (int i = 0; i < 48; ++i) {
            const QString title = QStringLiteral("%1 report %2").arg(i % 3 ? "weekly" : "monthly").arg(i);
            ManagedObjectPtr record =
                doc(title, qint64(i) * i * kHour, owners[i % 4],
                    {{QStringLiteral("resourceId"), QString::fromLatin1(kinds[i % 4]) + QString::number(i)}});
            if (i % 5 == 0)
                record->setToMany(QStringLiteral("categories"), {folder});
        }
        save();
    }
    // What a new list answers for the search, by the key.
    QStringList searchedAfresh(const QString& key, bool ascending, const QString& search)
    {
        auto controller = makeController();
        controller->setSortDescriptors({SortDescriptor(key, ascending)});
        controller->setSearchString(search);
        controller->rearrangeObjects();
        return rows(*controller);
    }
};

// A character that adds to the text narrows the rows shown (the groups of the documents left, in
// their order) where each row's place depends on its own values; elsewhere the matches are arranged
// anew. Either way the rows are those a new list shows.
TEST_F(SearchNarrowingTest, TypingOnShowsWhatANewListShowsNarrowingWhereRowsGroupByThemselves)
{
    makeDocuments();
    // A document without a date ends the date groups: the rest follow it under its group.
    doc(QStringLiteral("weekly report undated"), -1);
    save();
    const struct
    {
        const char* key;
        bool ascending;
        bool narrows;
    } orders[] = {
        {"updatedDate", false, false}, // the undated document takes the rest
        {"owner", false, true},        {"owner", true, true},  {"visibility", false, true},
        {"sharings", false, true},     {"class", false, true}, {"collections", false, true},
        {"size", false, true},         {"title", true, true},
    };
    const QStringList typed = {QStringLiteral("r"),         QStringLiteral("re"),
                               QStringLiteral("report"),    QStringLiteral("report 1"),
                               QStringLiteral("report 12"), QStringLiteral("report 1"),
                               QStringLiteral("week"),      QStringLiteral("weekly r")};
    for (const auto& order : orders) {
        SCOPED_TRACE(std::string(order.key) + (order.ascending ? " ascending" : " descending"));
        auto controller = makeController<CountingController>();
        const QString key = QString::fromLatin1(order.key);
        controller->setSortDescriptors({SortDescriptor(key, order.ascending)});
        controller->rearrangeObjects();
        controller->setAutomaticallyPreparesContent(true);
        int arrangedAnew = 0;
        for (const QString& search : typed) {
            const int before = controller->arranged;
            controller->setSearchString(search);
            EXPECT_EQ(rows(*controller), searchedAfresh(key, order.ascending, search)) << qPrintable(search);
            arrangedAnew += controller->arranged - before;
        }
        // "report 1" after "report 12" and "week" after it take more rows: those are arranged anew.
        if (order.narrows)
            EXPECT_EQ(arrangedAnew, 2);
        else
            EXPECT_GT(arrangedAnew, 2);
    }

    // Dates oldest first put the oldest group first: the documents of a later group come under it
    // until one of their own, so the groups depend on the documents left.
    auto controller = makeController<CountingController>();
    const QString key = QStringLiteral("updatedDate");
    controller->setSortDescriptors({SortDescriptor(key, true)});
    controller->rearrangeObjects();
    controller->setAutomaticallyPreparesContent(true);
    for (const QString& search :
         {QStringLiteral("r"), QStringLiteral("report 4"), QStringLiteral("report 47")}) {
        controller->setSearchString(search);
        EXPECT_EQ(rows(*controller), searchedAfresh(key, true, search)) << qPrintable(search);
    }
}

// Another order or grouping of the same documents needs no second read of their titles: the first
// character typed right after it finds what it filters ready. A title saved elsewhere meanwhile makes
// them read again, and the search shows it.
TEST_F(SearchNarrowingTest, ARegroupedListSearchesTheTitlesItReadBeforeUnlessTheyChanged)
{
    makeDocuments();
    auto controller = makeController();
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("updatedDate"), false)});
    const ListFetchPtr rowsFetch = controller->makeFetch();
    ASSERT_TRUE(rowsFetch->run());
    controller->adoptFetch(*rowsFetch);
    controller->setAutomaticallyPreparesContent(true);
    controller->prepareSearchInBackground(rowsFetch);
    ASSERT_TRUE(test::waitUntil([&] { return controller->hasSearchBase(); }));

    for (const char* key : {"owner", "class", "size", "updatedDate"}) {
        SCOPED_TRACE(key);
        controller->setSortDescriptors({SortDescriptor(QString::fromLatin1(key), false)});
        EXPECT_TRUE(controller->hasSearchBase());
        for (const QString& search : {QStringLiteral("monthly"), QStringLiteral("report 3"), QString()}) {
            controller->setSearchString(search);
            EXPECT_EQ(rows(*controller), searchedAfresh(QString::fromLatin1(key), false, search))
                << qPrintable(search);
        }
    }

    // A title saved by another context, then a new grouping: the titles are read again.
    {
        ManagedObjectContext elsewhere(m_coordinator);
        FetchRequest request(QStringLiteral("File"));
        request.setPredicate(Predicate::format("title == %@", QStringLiteral("weekly report 7")));
        const QList<ManagedObjectPtr> found = elsewhere.executeFetchRequest(request);
        ASSERT_EQ(found.size(), 1);
        found.first()->setValueForKey(QStringLiteral("title"), QStringLiteral("renamed elsewhere"));
        ASSERT_TRUE(elsewhere.save());
    }
    controller->setSortDescriptors({SortDescriptor(QStringLiteral("owner"), false)});
    EXPECT_FALSE(controller->hasSearchBase());
    for (const QString& search : {QStringLiteral("elsewhere"), QStringLiteral("weekly report 7")}) {
        controller->setSearchString(search);
        EXPECT_EQ(rows(*controller), searchedAfresh(QStringLiteral("owner"), false, search))
            << qPrintable(search);
    }
    EXPECT_EQ(rows(*controller).size(), 0);
    controller->setSearchString(QStringLiteral("elsewhere"));
    EXPECT_EQ(rows(*controller).size(), 2);
}

} // namespace
} // namespace tavrel
