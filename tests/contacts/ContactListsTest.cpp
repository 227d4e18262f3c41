/*
 * Exercises the contacts lists over a store filled by ContactsFixture. It covers the
 * letter-grouped model, the favourites ordered by documents shared, each person's shared count and
 * how it agrees with their page, automatic favourites, the delete and star commands, the
 * permission flyer shown when a document is dragged over a person, opening a page by clicking a
 * name, and vCard export. makeList installs a list filtered to visible people, optionally only
 * favourites, and fetches its rows. Commands are observed as action requests captured by the
 * fixture and read through requestsOf. Most tests add people and documents, save, make a list and
 * compare its rows, roles or requests.
 */
#include "ContactsFixture.h"
#include "actions/ContactActions.h"
#include "actions/DocumentActions.h"
#include "actions/TransferKeys.h"
#include "actions/cmhUpdateMails.h"
#include "contacts/ContactVCards.h"
#include "contacts/TQAllContactsController.h"
#include "contacts/TQAlphaGroupedContactsController.h"
#include "contacts/TQContactFavoritesController.h"
#include "contacts/TQContactViewController.h"
#include "controls/TQBigContactTableCell.h"
#include "controls/TQDraggingMatrix.h"
#include "controls/TQFlyerTableView.h"
#include "controls/TQTableView.h"
#include "documents/TQContactSharedFilesController3.h"
#include "model/Category.h"
#include "model/TQACLEntry.h"
#include "pipeline/TQOperation.h"
#include "platform/ui/Animations.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "support/WaitUntil.h"
#include "window/TQMainWindowController.h"
#include "window/TQNavigationController.h"
#include "window/ViewClasses.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QImage>
#include <QMimeData>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel {
namespace {

class ContactListsTest : public test::ContactsFixture
{
protected:
    // A list over the store, its rows fetched, with the filter of the contacts list.
    template <typename List> std::unique_ptr<List> makeList(bool favoritesOnly = false)
    {
        auto list = std::make_unique<List>();
        // The filter is a callable returning the predicate: visible people, plus favourite ones
        // when favoritesOnly is set.
        list->setFilter([favoritesOnly] {
            QList<Predicate> parts{Predicate::format(QStringLiteral("visible == %@"), true)};
            if (favoritesOnly)
                parts.append(Predicate::format(QStringLiteral("favorite == %@"), true));
            return Predicate::andPredicate(parts);
        });
        install(list.get());
        // Rows are fetched here, so callers get a filled model straight away.
        list->dataProvider()->rearrangeObjects();
        return list;
    }
    // The row of the person with the address; -1 for none.
    static int rowOfAddress(TQAllContactsController* list, const QString& address)
    {
        // Header rows give no mail, so they never match and are skipped.
        for (int row = 0; row < list->contacts()->count(); ++row)
            if (auto mail = list->mailAtRow(row); mail && mail->address() == address)
                return row;
        return -1;
    }
    static QStringList titles(const ListModel* model)
    {
        // Header rows return their letter as the title, so the list mixes letters and names.
        QStringList shown;
        for (int row = 0; row < model->count(); ++row)
            shown.append(model->data(model->index(row), ListModel::TitleRole).toString());
        return shown;
    }
    QList<ActionRequests::Request> requestsOf(const QString& action) const
    {
        return m_requests->requestsOf(action);
    }
};

TEST_F(ContactListsTest, LettersHeadTheirPeopleAndTheModelKeepsItsPromises)
{
    // The lower-case "ann" shows grouping and order ignore case: Abe Ray sorts before it under a
    // single A header.
    person(QStringLiteral("ann@x.org"), QStringLiteral("ann Lee"));
    person(QStringLiteral("abe@x.org"), QStringLiteral("Abe Ray"));
    person(QStringLiteral("zed@x.org"), QStringLiteral("Zed"));
    person(QStringLiteral("nameless@x.org"));
    save();
    auto list = makeList<TQAllContactsController>();
    TQAlphaGroupedContactsController* model = list->contacts();
    // Fatal mode stops the test at the first model rule the grouped model breaks, through every
    // change made while the tester lives.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    // A person without a name shows the address and sits under "#"... or under the address's letter
    // when the store names the person by address: either way every person has a header above.
    const QStringList shown = titles(model);
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_TRUE(model->isGroupRow(0));
    EXPECT_EQ(shown.indexOf(QStringLiteral("A")), 0);
    EXPECT_LT(shown.indexOf(QStringLiteral("Abe Ray")), shown.indexOf(QStringLiteral("ann Lee")));
    EXPECT_EQ(shown.indexOf(QStringLiteral("Z")) + 1, shown.indexOf(QStringLiteral("Zed")));
    EXPECT_EQ(shown.count(QStringLiteral("A")), 1);
    // A list whose first row is a header opens on the first person.
    list->reactivate();
    // Row 0 is the A header, so the first person sits at row 1.
    EXPECT_EQ(list->selectedRows(), QList<int>{1});

    // Another A name is added after the first arrangement; it must join the existing A group.
    person(QStringLiteral("amy@x.org"), QStringLiteral("Amy"));
    save();
    list->dataProvider()->rearrangeObjects();
    EXPECT_EQ(titles(model).count(QStringLiteral("A")), 1);
}

TEST_F(ContactListsTest, HeaderLettersAndRepeatedLettersKeepRowsApart)
{
    // Empty or blank names fall under #; a lower-case accented letter is upper-cased with its
    // accent kept.
    EXPECT_EQ(TQAlphaGroupedContactsController::headerLetter(QString()), QStringLiteral("#"));
    EXPECT_EQ(TQAlphaGroupedContactsController::headerLetter(QStringLiteral("  ")), QStringLiteral("#"));
    EXPECT_EQ(TQAlphaGroupedContactsController::headerLetter(QStringLiteral("émile")), QStringLiteral("É"));
    // Names whose first letters alternate under one sort bring a letter back: each header is a row of
    // its own.
    person(QStringLiteral("e1@x.org"), QStringLiteral("Eve"));
    person(QStringLiteral("e2@x.org"), QStringLiteral("émile"));
    person(QStringLiteral("e3@x.org"), QStringLiteral("Ezra"));
    save();
    auto list = makeList<TQAllContactsController>();
    QAbstractItemModelTester tester(list->contacts(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Building a set drops duplicates, so equal sizes mean no two rows share an ID.
    const QList<ManagedObjectID>& ids = list->contacts()->arrangedObjectIDs();
    EXPECT_EQ(QSet<ManagedObjectID>(ids.begin(), ids.end()).size(), ids.size());
}

TEST_F(ContactListsTest, FavouritesSortByDocumentsSharedAndTiesByName)
{
    // The user owns every document; Dee is not a favourite and so is filtered out of this list.
    const auto me = person(kUser);
    const auto bob = person(QStringLiteral("bob@x.org"), QStringLiteral("Bob"), true);
    const auto amy = person(QStringLiteral("amy@x.org"), QStringLiteral("Amy"), true);
    const auto cy = person(QStringLiteral("cy@x.org"), QStringLiteral("Cy"), true);
    person(QStringLiteral("dee@x.org"), QStringLiteral("Dee"), false);
    // Bob edits one and two, Amy two, and Cy one, three and four.
    document(QStringLiteral("one"), me, {bob, cy});
    document(QStringLiteral("two"), me, {bob, amy});
    document(QStringLiteral("three"), me, {cy});
    document(QStringLiteral("four"), me, {cy});
    save();
    auto list = makeList<TQContactFavoritesController>(true);
    list->dataProvider()->rearrangeObjects();
    QAbstractItemModelTester tester(list->contacts(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Cy 3, Bob 2, Amy 1 (once the counts are read behind the rows); no headers.
    EXPECT_TRUE(test::waitUntil([&] {
        return titles(list->contacts()) ==
               QStringList{QStringLiteral("Cy"), QStringLiteral("Bob"), QStringLiteral("Amy")};
    })) << titles(list->contacts()).join(u',').toStdString();
    // The store's first rows are not the list's: no first screen is read alone.
    EXPECT_EQ(list->contacts()->makeFirstRowsFetch(2), nullptr);
    // The sort menu cannot change that order.
    list->setSortDescriptor(SortDescriptor(QStringLiteral("address"), false));
    list->dataProvider()->rearrangeObjects();
    EXPECT_EQ(titles(list->contacts()).first(), QStringLiteral("Cy"));
    // A tie is settled by name.
    document(QStringLiteral("five"), me, {amy});
    save();
    list->dataProvider()->rearrangeObjects();
    EXPECT_TRUE(test::waitUntil([&] {
        return titles(list->contacts()) ==
               QStringList{QStringLiteral("Cy"), QStringLiteral("Amy"), QStringLiteral("Bob")};
    })) << titles(list->contacts()).join(u',').toStdString();
    // The first row is Cy's, with no header above since favourites have none, and SharedCountRole
    // gives her 3.
    EXPECT_EQ(
        list->contacts()->data(list->contacts()->index(0), TQAlphaGroupedContactsController::SharedCountRole),
        3);
}

// A person's row counts what their page lists, in each of the page's orders: the items both can reach,
// whoever owns them (a third owner's only while its writers may invite), collections included, the
// trash left out.
TEST_F(ContactListsTest, ARowCountsWhatThePersonsPageLists)
{
    const auto me = person(kUser);
    const auto dave = person(QStringLiteral("dave@x.org"), QStringLiteral("Dave"));
    // Marks a file so that its writers may invite, then returns it so the call can be chained.
    const auto inviting = [](const std::shared_ptr<File>& file) {
        file->setWritersCanInvite(true);
        return file;
    };
    using Share = std::function<void(const std::shared_ptr<Mail>&)>;
    // The person's address, how many items their row and page must show, and the sharing to set up
    // for them, or null for none.
    struct Case
    {
        QString address;
        int listed;
        Share share;
    };
    const Case cases[] = {
        {QStringLiteral("ann@x.org"), 3,
         [&](const std::shared_ptr<Mail>& ann) {
             document(QStringLiteral("mine, Ann edits"), me, {ann});
             document(QStringLiteral("mine, Ann reads"), me)->setViewers({ann});
             document(QStringLiteral("mine, Ann comments"), me)->setCommenters({ann});
         }},
        {QStringLiteral("ben@x.org"), 1,
         [&](const std::shared_ptr<Mail>& ben) {
             document(QStringLiteral("Ben's, I edit"), ben, {me});
             document(QStringLiteral("Ben's, I comment"), ben)->setCommenters({me});
         }},
        {QStringLiteral("cy@x.org"), 1,
         [&](const std::shared_ptr<Mail>& cy) {
             inviting(document(QStringLiteral("Dave's open, Cy reads"), dave, {me}))->setViewers({cy});
             document(QStringLiteral("Dave's closed, Cy edits"), dave, {me, cy});
         }},
        {QStringLiteral("di@x.org"), 1,
         [&](const std::shared_ptr<Mail>& di) {
             document(QStringLiteral("mine for Di"), me, {di});
             document(QStringLiteral("trashed for Di"), me, {di})->setIsTrashed(true);
         }},
        {QStringLiteral("ed@x.org"), 2,
         [&](const std::shared_ptr<Mail>& ed) {
             auto folder = moc()->insertNewObject<Category>(QStringLiteral("Category"));
             folder->setTitle(QStringLiteral("Ed's folder"));
             folder->setResourceId(QStringLiteral("folder:ed"));
             folder->setIdentifier(QStringLiteral("ed"));
             folder->setUpdatedDate(QDateTime::currentDateTimeUtc());
             folder->setOwner(me);
             folder->setViewers({ed});
             document(QStringLiteral("mine for Ed"), me, {ed});
         }},
        {QStringLiteral("fay@x.org"), 0,
         [&](const std::shared_ptr<Mail>& fay) {
             inviting(document(QStringLiteral("Dave's open, Fay comments"), dave, {me}))
                 ->setCommenters({fay});
         }},
        {QStringLiteral("dave@x.org"), 3, nullptr},
        // The user's own page: what the user owns, reads or edits.
        {kUser, 10, nullptr},
    };
    QList<std::shared_ptr<Mail>> people;
    for (const Case& each : cases) {
        // The user and Dave already exist; anyone else is made with the part of the address before
        // the @ as name.
        auto someone = each.address == kUser ? me
                       : each.address == dave->address()
                           ? dave
                           : person(each.address, each.address.section(u'@', 0, 0));
        if (each.share)
            each.share(someone);
        people.append(someone);
    }
    save();
    auto list = makeList<TQAllContactsController>();
    const TQAlphaGroupedContactsController* model = list->contacts();
    const auto countOf = [model](const QString& address) {
        for (int row = 0; row < model->count(); ++row)
            if (model->data(model->index(row), TQAlphaGroupedContactsController::AddressRole) == address)
                return model->data(model->index(row), TQAlphaGroupedContactsController::SharedCountRole);
        return QVariant();
    };
    // The counts are read behind the rows, every row's in one read.
    const quint64 reads = TQAlphaGroupedContactsController::countReads();
    for (const Case& each : cases)
        countOf(each.address);
    // Waiting for the user's 10 and Ann's 3 shows that the counts have come in.
    EXPECT_TRUE(
        test::waitUntil([&] { return countOf(kUser) == 10 && countOf(QStringLiteral("ann@x.org")) == 3; }));
    // One read covered every row asked about above.
    EXPECT_EQ(TQAlphaGroupedContactsController::countReads() - reads, 1u);
    const SortDescriptor orders[] = {SortDescriptor(QStringLiteral("owner"), true),
                                     SortDescriptor(QStringLiteral("updatedDate"), false),
                                     SortDescriptor(QStringLiteral("sharings"), false)};
    // people and cases share indices, so cases[i] describes people[i].
    for (qsizetype i = 0; i < people.size(); ++i) {
        const Case& each = cases[i];
        SCOPED_TRACE(each.address.toStdString());
        EXPECT_EQ(countOf(each.address), each.listed);
        TQContactSharedFilesController3 page;
        page.setEmail(people.at(i));
        // A sort is set before installing, so the page starts with one.
        page.setSortDescriptor(orders[0]);
        install(&page);
        for (const SortDescriptor& order : orders) {
            page.setSortDescriptor(order);
            // Each new order rebinds the page, so the items are counted only once it is bound
            // again.
            ASSERT_TRUE(waitUntilBound(&page));
            int listed = 0;
            for (int row = 0; row < page.dataProvider()->count(); ++row)
                listed += page.isGroupRow(row) ? 0 : 1;
            EXPECT_EQ(listed, each.listed) << order.key().toStdString();
        }
    }
}

TEST_F(ContactListsTest, AutomaticChoiceStarsTheTopFiveVisiblePeopleNeverTheUser)
{
    const auto me = person(kUser);
    // Shares: 9, 7, 7, 5, 3, 2, 1, a hidden person with 20, and the user on everything.
    struct Someone
    {
        const char* address;
        const char* name;
        int shares;
        bool visible;
    };
    const Someone people[] = {{"p9@x.org", "Nine", 9, true},     {"p7b@x.org", "Seven B", 7, true},
                              {"p7a@x.org", "Seven A", 7, true}, {"p5@x.org", "Five", 5, true},
                              {"p3@x.org", "Three", 3, true},    {"p2@x.org", "Two", 2, true},
                              {"p1@x.org", "One", 1, true},      {"hidden@x.org", "Hidden", 20, false}};
    QList<std::shared_ptr<Mail>> made;
    for (const Someone& someone : people) {
        auto mail = person(QLatin1String(someone.address), QLatin1String(someone.name));
        mail->setVisible(someone.visible);
        made.append(mail);
    }
    // Document i lists the user and each person whose shares exceed i, so a person edits exactly
    // their shares' worth of documents: Nine edits documents 0 to 8.
    for (int i = 0; i < 20; ++i) {
        QList<std::shared_ptr<Mail>> editors{me};
        for (qsizetype p = 0; p < made.size(); ++p)
            if (i < people[p].shares)
                editors.append(made.at(p));
        document(QStringLiteral("doc %1").arg(i), me, editors);
    }
    save();
    auto list = makeList<TQContactFavoritesController>(true);
    // Hidden has the most documents but is filtered out, so the five visible people with the most
    // shares go out in one request; of the two sevens, p7a comes first even though p7b was made
    // first.
    list->createFavoritesAutomatically(nullptr);
    const auto sent = requestsOf(ContactActions::kUpdateMails);
    ASSERT_EQ(sent.size(), 1);
    EXPECT_EQ(addressesOf(sent.first()), (QStringList{QStringLiteral("p9@x.org"), QStringLiteral("p7a@x.org"),
                                                      QStringLiteral("p7b@x.org"), QStringLiteral("p5@x.org"),
                                                      QStringLiteral("p3@x.org")}));
    EXPECT_EQ(sent.first().parameters.value(cmhUpdateMails::kIsFavoriteKey), true);
    // The request carries a status ID whose prefix marks it as a favourites update.
    EXPECT_TRUE(sent.first().parameters.value(TQOperation::kStatusIDKey).toString().startsWith("favorites_"));
    EXPECT_EQ(sent.first().manager, ActionRequests::Manager::Contacts);
}

TEST_F(ContactListsTest, AutomaticChoiceSendsNothingWithoutDocumentsOfTheUser)
{
    const auto other = person(QStringLiteral("other@x.org"), QStringLiteral("Other"));
    const auto amy = person(QStringLiteral("amy@x.org"), QStringLiteral("Amy"));
    // Owned by someone else, or by an address that merely starts with the user's.
    document(QStringLiteral("theirs"), other, {amy});
    document(QStringLiteral("lookalike"), person(kUser + QStringLiteral(".evil.org")), {amy});
    save();
    auto list = makeList<TQContactFavoritesController>(true);
    list->createFavoritesAutomatically(nullptr);
    EXPECT_TRUE(requestsOf(ContactActions::kUpdateMails).isEmpty());
}

TEST_F(ContactListsTest, DeleteHidesInTheListAndUnstarsInTheFavourites)
{
    person(QStringLiteral("amy@x.org"), QStringLiteral("Amy"), true);
    person(QStringLiteral("bob@x.org"), QStringLiteral("Bob"), true);
    save();
    // favourites picks the list type, and fromMenu picks the deleteContact command over
    // deleteEntity; flag is the parameter expected to become false, and status the expected prefix
    // of the status ID.
    struct Case
    {
        bool favourites;
        bool fromMenu;
        const char* flag;
        const char* status;
    };
    // Only deleteEntity in the favourites list unstars; the menu command hides the person even
    // there.
    const Case cases[] = {{false, false, "isVisible", "delete_"},
                          {false, true, "isVisible", "delete_"},
                          {true, false, "isFavorite", "unstar_"},
                          {true, true, "isVisible", "delete_"}};
    for (const Case& c : cases) {
        // Requests are cleared for each case, so each case sees only its own.
        m_requests->requests.clear();
        std::unique_ptr<TQAllContactsController> list;
        if (c.favourites)
            list = makeList<TQContactFavoritesController>(true);
        else
            list = makeList<TQAllContactsController>();
        list->dataProvider()->rearrangeObjects();
        // The list may open with a header row, in which case the first person is at row 1.
        const int row = list->isGroupRow(0) ? 1 : 0;
        list->selectRow(row);
        QAction item;
        UserInterfaceItem::setCommand(&item, Commands::deleteContact);
        if (c.fromMenu)
            list->deleteContact(&item);
        else
            list->deleteEntity(static_cast<QObject*>(nullptr));
        const auto sent = requestsOf(ContactActions::kUpdateMails);
        ASSERT_EQ(sent.size(), 1) << c.favourites << c.fromMenu;
        EXPECT_EQ(sent.first().parameters.value(QLatin1String(c.flag)), false) << c.favourites << c.fromMenu;
        EXPECT_TRUE(sent.first().parameters.value(TQOperation::kStatusIDKey).toString().startsWith(c.status));
        // The request names exactly the person on the selected row.
        EXPECT_EQ(addressesOf(sent.first()), QStringList{list->mailAtRow(row)->address()});
    }
}

TEST_F(ContactListsTest, TheStarCommandStarsAMixedSelectionAndUnstarsAnAllFavouriteOne)
{
    person(QStringLiteral("amy@x.org"), QStringLiteral("Amy"), true);
    person(QStringLiteral("bob@x.org"), QStringLiteral("Bob"), false);
    save();
    auto list = makeList<TQAllContactsController>();
    list->dataProvider()->rearrangeObjects();
    // No headers in the way: select every person.
    QList<int> people;
    for (int row = 0; row < list->contacts()->count(); ++row)
        if (!list->isGroupRow(row))
            people.append(row);
    ASSERT_EQ(people.size(), 2);
    // Builds the view, so the table and its selection model exist before rows are selected.
    list->view();
    QAction item;
    UserInterfaceItem::setCommand(&item, Commands::toggleFavoriteState);
    struct Case
    {
        QList<int> rows;
        const char* title;
        bool starred;
    };
    // With both people selected, only one of them a favourite, the command offers Add and stars
    // both; with the first person alone, Amy, already a favourite, it offers Remove and unstars
    // her.
    const Case cases[] = {{people, "AddToFavorites", true}, {{people.first()}, "RemoveFromFavorites", false}};
    for (const Case& c : cases) {
        m_requests->requests.clear();
        // Clears any selection left by the previous case before this case's rows are selected.
        list->selectRow(-1);
        for (const int row : c.rows)
            list->table()->selectionModel()->select(list->contacts()->index(row),
                                                    QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // Validation sets the item's title before the command runs.
        ResponderChain::validate(Commands::toggleFavoriteState, &item, list.get());
        EXPECT_EQ(item.text(), StringTable::text(QLatin1String(c.title)));
        list->toggleFavoriteState(&item);
        const auto sent = requestsOf(ContactActions::kUpdateMails);
        ASSERT_EQ(sent.size(), 1);
        EXPECT_EQ(sent.first().parameters.value(cmhUpdateMails::kIsFavoriteKey), c.starred);
        EXPECT_EQ(addressesOf(sent.first()).size(), c.rows.size());
    }
}

TEST_F(ContactListsTest, ADocumentOverAPersonShowsEveryRoleAcrossTheRowAndLightsTheOneUnderIt)
{
    const auto me = person(kUser);
    person(QStringLiteral("amy@x.org"), QStringLiteral("Amy"));
    const auto notes = document(QStringLiteral("Notes"), me);
    notes->setHasCommenterSupport(true);
    save();
    auto list = makeList<TQAllContactsController>();
    const int amyRow = rowOfAddress(list.get(), QStringLiteral("amy@x.org"));
    ASSERT_GE(amyRow, 0);
    TQFlyerTableView* table = list->flyerTable();
    TQDraggingMatrix* matrix = list->permissionFlyer();
    // Factor 0 makes animations finish at once within this scope, so geometry can be read right
    // after the events.
    Animations::FactorOverride instant{0};

    // The document dragged over the person's row brings the flyer over that row.
    QMimeData data;
    DragBus::setFileItems(&data, {notes->identifier()});
    const QPoint over = table->rectOfRow(amyRow).center();
    QDragEnterEvent enter(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Enter, then move, both sent to the viewport at the row's centre, as a real drag delivers
    // them.
    QApplication::sendEvent(table->viewport(), &enter);
    QDragMoveEvent move(over, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(table->viewport(), &move);
    QWidget* flyer = table->flyer();
    ASSERT_TRUE(table->isFlyerShown());
    EXPECT_EQ(flyer->geometry(), table->rectOfRow(amyRow));
    // Three columns, because Notes supports commenters; the document without that support gets two
    // in the next test.
    ASSERT_EQ(matrix->numberOfColumns(), 3);
    ASSERT_TRUE(test::waitUntil([&] { return matrix->geometry() == flyer->rect(); }))
        << matrix->geometry().width() << "x" << matrix->geometry().height();

    // Each role shows its icon and title in its own third of the row, dark on the flyer's light ground;
    // the one under the drag turns its icon blue.
    const auto inkIn = [&](int column, bool blue) {
        const QImage picture = flyer->grab().toImage();
        const QRect frame = matrix->frameOfColumn(column).toRect().translated(matrix->pos());
        int count = 0;
        for (int y = frame.top(); y <= frame.bottom(); ++y)
            for (int x = frame.left(); x <= frame.right(); ++x) {
                const QColor pixel = picture.pixelColor(x * picture.width() / flyer->width(),
                                                        y * picture.height() / flyer->height());
                count += blue ? pixel.blue() > pixel.red() + 40 : qGray(pixel.rgb()) < 110;
            }
        return count;
    };
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        EXPECT_GT(inkIn(column, false), 20);
        EXPECT_EQ(inkIn(column, true), 0);
    }
    const QPoint middle = matrix->frameOfColumn(1).center().toPoint();
    QDragEnterEvent onto(middle, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    // Entering the matrix over column 1 must light that column's icon alone.
    QApplication::sendEvent(matrix, &onto);
    EXPECT_TRUE(onto.isAccepted());
    EXPECT_GT(inkIn(1, true), 5);
    EXPECT_EQ(inkIn(0, true), 0);
    EXPECT_EQ(inkIn(2, true), 0);
}

// A click on a person's name opens their page, as the name's link look promises.
TEST_F(ContactListsTest, AClickOnAPersonsNameOpensTheirPage)
{
    person(QStringLiteral("amy@x.org"), QStringLiteral("Amy"));
    person(QStringLiteral("bob@x.org"), QStringLiteral("Bob"));
    save();
    // Registered for this test only; the guard unregisters it even when an assertion returns
    // early.
    ViewClasses::registerClass<TQContactViewController>(TQMainWindowController::kContactViewClass);
    const auto unregister =
        qScopeGuard([] { ViewClasses::unregisterClass(TQMainWindowController::kContactViewClass); });
    auto list = makeList<TQAllContactsController>();
    QWidget window;
    TQNavigationController stack;
    stack.view()->setParent(&window);
    // Gives the stack a bottom controller before the list pushes a page onto it.
    auto* root = new TQViewController;
    root->setParent(&window);
    stack.installControllerFromBottom(root);
    list->setNavigationController(&stack);
    // Guards run in reverse order of declaration, so this one detaches the list before stack,
    // declared earlier, is destroyed.
    const auto away = qScopeGuard([&list] { list->setNavigationController(nullptr); });
    auto* table = qobject_cast<TQTableView*>(list->table());
    ASSERT_TRUE(table);
    const int row = rowOfAddress(list.get(), QStringLiteral("bob@x.org"));
    ASSERT_GE(row, 0);
    auto* cell = dynamic_cast<TQBigContactTableCell*>(table->preparedCell(row));
    ASSERT_TRUE(cell);
    // Clicks the centre of the title area, where the name is drawn, not just anywhere on the row.
    const QRectF title = cell->titleRectForBounds(QRectF(table->rectOfRow(row)));
    ASSERT_GT(title.width(), 10);
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, title.center().toPoint());
    auto* page = qobject_cast<TQContactViewController*>(stack.topController());
    ASSERT_TRUE(page);
    ASSERT_TRUE(page->email());
    EXPECT_EQ(page->email()->address(), QStringLiteral("bob@x.org"));
}

TEST_F(ContactListsTest, TheFlyerMapsItsButtonsToRolesAndSendsTheShare)
{
    // Flyer columns map in order to writer, reader and commenter.
    EXPECT_EQ(TQAllContactsController::roleForFlyerColumn(0), TQACLEntry::Writer);
    EXPECT_EQ(TQAllContactsController::roleForFlyerColumn(1), TQACLEntry::Reader);
    EXPECT_EQ(TQAllContactsController::roleForFlyerColumn(2), TQACLEntry::Commenter);

    const auto me = person(kUser);
    person(QStringLiteral("amy@x.org"), QStringLiteral("Amy"));
    const auto commented = document(QStringLiteral("Notes"), me);
    commented->setHasCommenterSupport(true);
    const auto plain = document(QStringLiteral("Photo"), me);
    // The photo lacks commenter support, so its flyer drops the commenter column.
    plain->setResourceId(QStringLiteral("file:photo"));
    plain->setHasCommenterSupport(false);
    save();
    auto list = makeList<TQAllContactsController>();
    list->dataProvider()->rearrangeObjects();
    const int amyRow = rowOfAddress(list.get(), QStringLiteral("amy@x.org"));
    ASSERT_GE(amyRow, 0);
    TQFlyerTableView* table = list->flyerTable();
    TQDraggingMatrix* matrix = list->permissionFlyer();
    // A width of 300 gives three columns of 100, so x of 50, 150 and 250 hit columns 0, 1 and 2;
    // with two columns of 150, x 225 falls in the second, Reader.
    matrix->setGeometry(0, 0, 300, 48);
    Animations::FactorOverride instant{0};

    struct Case
    {
        std::shared_ptr<File> document;
        int columns;
        QPoint at;
        int role;
    };
    const Case cases[] = {{commented, 3, {50, 20}, TQACLEntry::Writer},
                          {commented, 3, {150, 20}, TQACLEntry::Reader},
                          {commented, 3, {250, 20}, TQACLEntry::Commenter},
                          {plain, 2, {225, 20}, TQACLEntry::Reader}};
    for (const Case& c : cases) {
        m_requests->requests.clear();
        QMimeData data;
        DragBus::setFileItems(&data, {c.document->identifier()});
        table->setDropRow(amyRow);
        QDropEvent moving(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // With the drop row on Amy the table accepts the drag, and the flyer's columns, checked
        // right after, must suit the document.
        EXPECT_TRUE(list->acceptorCanAcceptDraggingInfo(table, &moving));
        ASSERT_EQ(matrix->numberOfColumns(), c.columns);
        // Only a drop on the flyer's buttons counts.
        EXPECT_FALSE(list->acceptorValidateDraggingInfo(table, &moving));
        QDropEvent drop(QPointF(c.at), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        table->setDropRow(amyRow);
        QDragEnterEvent enter(c.at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        // Enter before drop, both sent to the matrix itself, so the drop lands on the button under
        // c.at.
        QApplication::sendEvent(matrix, &enter);
        QApplication::sendEvent(matrix, &drop);
        // The selected column must be the one whose role was expected.
        EXPECT_EQ(matrix->selectedColumn(), c.role == TQACLEntry::Writer   ? 0
                                            : c.role == TQACLEntry::Reader ? 1
                                                                           : 2);
        const auto sent = requestsOf(DocumentActions::kSetPermissions);
        ASSERT_EQ(sent.size(), 1) << c.columns << c.role;
        // One ACL entry, for Amy with the chosen role, on one document.
        const auto entries = sent.first().parameters.value(TransferKeys::kACLEntries).toList();
        ASSERT_EQ(entries.size(), 1);
        const TQACLEntry entry = entries.first().value<TQACLEntry>();
        EXPECT_EQ(entry.role(), c.role);
        EXPECT_EQ(entry.value(), QStringLiteral("amy@x.org"));
        EXPECT_EQ(sent.first().parameters.value(TransferKeys::kDocumentEntities).toList().size(), 1);
    }

    // Files from the desktop are uploaded and shared in one action.
    m_requests->requests.clear();
    QMimeData files;
    // A local file URL rather than a store item makes the drop an upload; only the request count
    // is checked.
    DragBus::setFileURLs(&files, {QUrl::fromLocalFile(QDir::temp().filePath(QStringLiteral("a.txt")))});
    table->setDropRow(amyRow);
    QDragEnterEvent enter(QPoint(50, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(matrix, &enter);
    QDropEvent drop(QPointF(50, 20), Qt::CopyAction, &files, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(matrix, &drop);
    ASSERT_EQ(requestsOf(DocumentActions::kUploadFiles).size(), 1);
}

TEST_F(ContactListsTest, VCardExportStaysInsideTheFolderAndOverwritesNothing)
{
    QTemporaryDir outer;
    ASSERT_TRUE(outer.isValid());
    const QString folder = QDir(outer.path()).filePath(QStringLiteral("chosen"));
    ASSERT_TRUE(QDir().mkpath(folder));
    // An existing Ann.vcf must survive, so both Anns get numbered names instead.
    QFile existing(QDir(folder).filePath(QStringLiteral("Ann.vcf")));
    ASSERT_TRUE(existing.open(QIODevice::WriteOnly));
    existing.write("keep me");
    existing.close();
    // The names contain a slash, a parent-folder step, a duplicate and a leading dot, each a way
    // for a file to go astray or clash.
    const QList<std::shared_ptr<Mail>> people{
        person(QStringLiteral("ab@x.org"), QStringLiteral("a/b")),
        person(QStringLiteral("up@x.org"), QStringLiteral("../x")),
        person(QStringLiteral("ann1@x.org"), QStringLiteral("Ann")),
        person(QStringLiteral("ann2@x.org"), QStringLiteral("Ann")),
        person(QStringLiteral("hidden@x.org"), QStringLiteral(".hidden"))};
    save();
    auto list = makeList<TQAllContactsController>();
    const QStringList written = list->exportVCards(people, folder);
    ASSERT_EQ(written.size(), people.size());
    for (const QString& path : written) {
        EXPECT_EQ(QFileInfo(path).absolutePath(), QFileInfo(folder).absoluteFilePath()) << path.toStdString();
        // No written file may be hidden by a leading dot.
        EXPECT_FALSE(QFileInfo(path).fileName().startsWith(QLatin1Char('.'))) << path.toStdString();
    }
    EXPECT_EQ(QSet<QString>(written.begin(), written.end()).size(), written.size());
    // Nothing landed beside the chosen folder, and the file that was there is as it was.
    EXPECT_EQ(QDir(outer.path()).entryList(QDir::Files).size(), 0);
    ASSERT_TRUE(existing.open(QIODevice::ReadOnly));
    EXPECT_EQ(existing.readAll(), QByteArray("keep me"));
    // The two Anns become "Ann (1)" and "Ann (2)", leaving the existing Ann.vcf alone.
    EXPECT_TRUE(written.contains(QDir(folder).filePath(QStringLiteral("Ann (1).vcf"))));
    EXPECT_TRUE(written.contains(QDir(folder).filePath(QStringLiteral("Ann (2).vcf"))));
    QFile card(written.first());
    ASSERT_TRUE(card.open(QIODevice::ReadOnly));
    EXPECT_TRUE(card.readAll().startsWith("BEGIN:VCARD"));

    // Dragged out, people become vCard files of the same names in a private folder.
    QModelIndexList rows;
    for (int row = 0; row < list->contacts()->count(); ++row)
        if (list->mailAtRow(row))
            rows.append(list->contacts()->index(row));
    ASSERT_EQ(rows.size(), people.size());
    // The model's drag data for every person row must carry one file URL per person.
    std::unique_ptr<QMimeData> dragged(list->contacts()->mimeData(rows));
    ASSERT_TRUE(dragged);
    const QList<QUrl> urls = DragBus::fileURLs(dragged.get());
    ASSERT_EQ(urls.size(), people.size());
    QStringList names;
    for (const QUrl& url : urls) {
        EXPECT_TRUE(QFileInfo::exists(url.toLocalFile()));
        names.append(url.fileName());
    }
    // The slash in "a/b" becomes a colon in the dragged file's name, as in the export.
    EXPECT_TRUE(names.contains(QStringLiteral("a:b.vcf")));
    EXPECT_EQ(QFileInfo(urls.first().toLocalFile()).absolutePath(),
              QFileInfo(urls.last().toLocalFile()).absolutePath());

    // An empty name gives "#.vcf", the same sign that heads nameless people in the list.
    EXPECT_EQ(ContactVCards::fileNameFor(QString()), QStringLiteral("#.vcf"));
    EXPECT_EQ(ContactVCards::fileNameFor(QStringLiteral("a/b")), QStringLiteral("a:b.vcf"));
}

} // namespace
} // namespace tavrel
