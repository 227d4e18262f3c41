#include "SharingDialogsFixture.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQContactTableCell.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQTableView.h"
#include "documents/TQContactSharedFilesController3.h"
#include "lists/ListModel.h"
#include "model/Mail.h"
#include "model/TQMOCMaster.h"
#include "pipeline/TQQueueManager.h"
#include "platform/runtime/OperationQueue.h"
#include "platform/store/SortDescriptor.h"
#include "sharing/PermissionRowsModel.h"
#include "sharing/TQSharingContactsController3.h"
#include "sharing/TQSharingDetailsController.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace tavrel {
namespace {

// The user owns Team and Crew (open to anyone with the link; Pat, Quinn and Rae read them), One, Two,
// Three and Four (open with the link; Ivy, Jack and Kim read them), Apple, Berry and Cherry, which
// Ann reads, Dog, Elk and Fox, which Bea reads, and Gnu, Hen and Ibis, which Cal reads. Bob owns Theirs, open
// with the link, where the user writes and writers may invite.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "contacts": [{"id": "c1", "name": "Ann Lee", "emails": [{"address": "ann@tavrel.test"}]}],
  "documents": [
    {"resourceId": "document:team", "kind": "document", "title": "Team",
     "acl": [{"scope": "default", "role": "reader", "key": "k1"},
             {"scope": "user", "value": "pat@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "quinn@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "rae@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:crew", "kind": "document", "title": "Crew",
     "acl": [{"scope": "default", "role": "reader", "key": "k2"},
             {"scope": "user", "value": "pat@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "quinn@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "rae@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:one", "kind": "document", "title": "One",
     "acl": [{"scope": "default", "role": "reader", "key": "k3"},
             {"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "kim@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:two", "kind": "document", "title": "Two",
     "acl": [{"scope": "default", "role": "reader", "key": "k4"},
             {"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "kim@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:three", "kind": "document", "title": "Three",
     "acl": [{"scope": "default", "role": "reader", "key": "k5"},
             {"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "kim@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:four", "kind": "document", "title": "Four",
     "acl": [{"scope": "default", "role": "reader", "key": "k6"},
             {"scope": "user", "value": "ivy@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "jack@tavrel.test", "role": "reader"},
             {"scope": "user", "value": "kim@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:apple", "kind": "document", "title": "Apple",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:berry", "kind": "document", "title": "Berry",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:cherry", "kind": "document", "title": "Cherry",
     "acl": [{"scope": "user", "value": "ann@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:dog", "kind": "document", "title": "Dog",
     "acl": [{"scope": "user", "value": "bea@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:elk", "kind": "document", "title": "Elk",
     "acl": [{"scope": "user", "value": "bea@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:fox", "kind": "document", "title": "Fox",
     "acl": [{"scope": "user", "value": "bea@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:gnu", "kind": "document", "title": "Gnu",
     "acl": [{"scope": "user", "value": "cal@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:hen", "kind": "document", "title": "Hen",
     "acl": [{"scope": "user", "value": "cal@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:ibis", "kind": "document", "title": "Ibis",
     "acl": [{"scope": "user", "value": "cal@tavrel.test", "role": "reader"}]},
    {"resourceId": "document:theirs", "kind": "document", "title": "Theirs", "owner": "bob@example.org",
     "writersCanInvite": true,
     "acl": [{"scope": "default", "role": "reader", "key": "k7"},
             {"scope": "user", "value": "demo@tavrel.test", "role": "writer"}]}
  ]
})";

const QString kAnn = QStringLiteral("ann@tavrel.test");

// A double click as the window system hands it to a widget: a press and its release, then the second
// press, which Qt delivers as a press and then a double click, and its release, all within the
// double-click interval. In between, `between` runs (what the first click sent has been answered and
// taken in, as it is when a user double-clicks against a quick service, or reached a service that
// holds its answer), and the hand has trembled by a point and back.
void doubleClickAnsweredBetween(QWidget* widget, const QPoint& point, const std::function<void()>& between)
{
    int timestamp = QTest::lastMouseTimestamp + QTest::mouseDoubleClickInterval;
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons, const QPoint& at) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier, QPointingDevice::primaryPointingDevice());
        event.setTimestamp(ulong(timestamp += 10));
        QSpontaneKeyEvent::setSpontaneous(&event);
        qApp->notify(widget, &event);
    };
    send(QEvent::MouseButtonPress, Qt::LeftButton, point);
    send(QEvent::MouseButtonRelease, Qt::NoButton, point);
    between();
    send(QEvent::MouseMove, Qt::NoButton, point + QPoint(1, 0));
    send(QEvent::MouseMove, Qt::NoButton, point);
    send(QEvent::MouseButtonPress, Qt::LeftButton, point);
    send(QEvent::MouseButtonDblClick, Qt::LeftButton, point);
    send(QEvent::MouseButtonRelease, Qt::NoButton, point);
    QTest::lastMouseTimestamp = timestamp + QTest::mouseDoubleClickInterval;
}

// A remove button double-clicked against the local service, on each surface that shows people or
// documents with one: the service receives one removal, of the row aimed at. The second click finds
// the removed row where it stood, faded and without its button, not the next row moved up under the
// pointer; the row goes once the pointer leaves the rows.
class DoubleClickedRemovalsTest : public test::SharingDialogsFixture
{
protected:
    const char* seed() const override { return kSeed; }

    void TearDown() override
    {
        for (QWidget* shown : m_shown)
            delete shown;
        SharingDialogsFixture::TearDown();
    }
    template <class List> List* showList(List* list, QWidget* view)
    {
        view->resize(560, 520);
        EXPECT_TRUE(test::showAndExpose(view));
        list->viewDidInstall();
        m_shown.append(view);
        return list;
    }
    TQSharingContactsController3* peopleOf(const QString& resourceId)
    {
        auto* list = new TQSharingContactsController3;
        list->setItem(entry(resourceId));
        return showList(list, list->view());
    }
    TQSharingDetailsController* detailsOf(const QStringList& resourceIds)
    {
        auto* details = new TQSharingDetailsController;
        SharingPermissions::Items items;
        for (const QString& id : resourceIds)
            items.append(entry(id));
        details->setItems(items);
        return showList(details, details->view());
    }
    static QStringList rowNames(const TQSharingContactsController* list)
    {
        QStringList names;
        for (const auto& row : list->container())
            names << (row.isLink() ? QStringLiteral("link") : row.person->address());
        return names;
    }
    // The middle of a row's remove button in the table's viewport.
    static QPoint removeButtonOf(TQSharingContactsController* list, int row)
    {
        TQDynamicTableView* table = list->dynamicTable();
        auto* cell = dynamic_cast<TQContactTableCell*>(table->preparedCell(row));
        EXPECT_TRUE(cell);
        return cell ? cell->frameForActionCellInBounds(QRectF(table->rectOfRow(row))).center().toPoint()
                    : QPoint();
    }
    // Every request sent is answered and the views took the answers in.
    void settle(const TQViewController* view)
    {
        TQQueueManager* queue = m_account.session->queueManager();
        EXPECT_TRUE(test::waitUntil(
            [&] {
                return queue->heavyQueue()->operationCount() + queue->lightQueue()->operationCount() == 0 &&
                       view->runningActions() == 0;
            },
            20000));
        QCoreApplication::processEvents();
    }
    // The requests that changed the service.
    QStringList changes() const { return changingRequests(); }
    static bool anAlertIsOpen()
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (qobject_cast<QMessageBox*>(top) && top->isVisible())
                return true;
        return false;
    }
    QStringList peopleAtService(const QString& resourceId, const QStringList& addresses) const
    {
        QStringList kept;
        for (const QString& address : addresses)
            if (!serviceRole(resourceId, address).isEmpty())
                kept << address;
        return kept;
    }
    bool linkAtService(const QString& resourceId) const
    {
        for (const QJsonValue& each : serviceDocument(resourceId).value(QStringLiteral("acl")).toArray())
            if (each.toObject().value(QStringLiteral("scope")).toString() == QLatin1String("default"))
                return true;
        return false;
    }

    // A person's page, grouped by owner as the page shows it.
    TQContactSharedFilesController3* pageOf(const QString& address)
    {
        auto person = Mail::mailEntityWithAddress(address, m_account.master());
        EXPECT_TRUE(person);
        auto* list = new TQContactSharedFilesController3;
        list->setEmail(person);
        list->setSortDescriptor(SortDescriptor(QStringLiteral("owner")));
        return showList(list, list->view());
    }
    // The rows of a person's page as shown: a header's title, or a document's with "removed" when it
    // shows so.
    static QStringList pageRows(const TQContactSharedFilesController3* list)
    {
        const ListModel* rows = list->dataProvider();
        QStringList names;
        for (int row = 0; row < rows->count(); ++row) {
            const QModelIndex index = rows->index(row);
            QString name = index.data(ListModel::TitleRole).toString();
            if (index.data(ListModel::GroupRowRole).toBool())
                name.prepend(u'#');
            if (index.data(ListModel::RemovedRole).toBool())
                name.append(QStringLiteral(" removed"));
            names << name;
        }
        return names;
    }
    // The middle of the button of a document's row on a person's page that stops sharing it.
    static QPoint stopButtonOf(TQTableView* table, int row)
    {
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(table->preparedCell(row));
        return cell ? cell->frameForStaticActionCellInBounds(QRectF(table->rectOfRow(row))).center().toPoint()
                    : QPoint();
    }
    // Takes the person's rule off the document as another client of the owner does.
    int removeAtTheService(const QString& resourceId, const QString& address)
    {
        const QByteArray message = "DELETE /feeds/default/private/full/" + resourceId.toUtf8() +
                                   "/acl/user:" + address.toUtf8() +
                                   " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\n" +
                                   "If-Match: *\r\nAuthorization: Bearer " +
                                   m_account.service.issueAccessToken().toUtf8() + "\r\n\r\n";
        return m_account.service.handleMessage(message).status;
    }

    QList<QPointer<QWidget>> m_shown;
};

// The people of one document or of two: the link's button and a person's, each double-clicked.
TEST_F(DoubleClickedRemovalsTest, APeopleListsRemoveButtonRemovesOnlyTheRowAimedAt)
{
    const struct
    {
        const char* name;
        QStringList documents;
        bool link;
    } cases[] = {
        {"detail view, the link", {QStringLiteral("document:team")}, true},
        {"detail view, a person", {QStringLiteral("document:crew")}, false},
        {"several documents, the link",
         {QStringLiteral("document:one"), QStringLiteral("document:two")},
         true},
        {"several documents, a person",
         {QStringLiteral("document:three"), QStringLiteral("document:four")},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TQSharingContactsController* list = nullptr;
        if (c.documents.size() == 1)
            list = peopleOf(c.documents.constFirst());
        else
            list = detailsOf(c.documents);
        ASSERT_TRUE(test::waitUntil([&] { return rowNames(list).size() == 5; }, 5000))
            << rowNames(list).join(u' ').toStdString();
        const QStringList before = rowNames(list);
        // The link, or the first reader: the row after either holds someone's remove button (in the
        // window for several documents, the link's is the owner's, which has none).
        const int aimed = c.link ? int(before.indexOf(QStringLiteral("link"))) : 2;
        ASSERT_GE(aimed, 0);
        const QString removed = before.at(aimed);
        const QStringList readers = before.mid(2);
        m_account.service.clearJournal();
        QWidget* viewport = list->dynamicTable()->viewport();
        test::enterWidget(viewport, QPoint(5, 5));
        QStringList afterFirst;
        doubleClickAnsweredBetween(viewport, removeButtonOf(list, aimed), [&] {
            settle(list);
            afterFirst = changes();
        });
        settle(list);

        // The second click sent nothing; the first removed the row aimed at, and no one else.
        EXPECT_FALSE(afterFirst.isEmpty());
        EXPECT_EQ(changes(), afterFirst) << changes().join(u'\n').toStdString();
        for (const QString& document : c.documents) {
            EXPECT_NE(linkAtService(document), c.link) << document.toStdString();
            QStringList kept = readers;
            kept.removeAll(removed);
            EXPECT_EQ(peopleAtService(document, readers).join(u' ').toStdString(),
                      kept.join(u' ').toStdString())
                << document.toStdString();
        }
        EXPECT_FALSE(anAlertIsOpen());

        // Under the pointer the rows stand as they were, the removed one faded and without its button.
        EXPECT_EQ(rowNames(list).join(u' ').toStdString(), before.join(u' ').toStdString());
        const PermissionRowsModel::Row shown = list->rowsModel()->rows().value(aimed);
        EXPECT_TRUE(shown.removed);
        EXPECT_FALSE(shown.removable);
        EXPECT_EQ(list->rowControl(aimed), nullptr);

        // The pointer leaves: the row goes.
        test::leaveWidget(viewport);
        EXPECT_TRUE(test::waitUntil([&] { return !rowNames(list).contains(removed); }, 5000))
            << rowNames(list).join(u' ').toStdString();
        EXPECT_EQ(rowNames(list).size(), before.size() - 1);
        for (const auto& row : list->rowsModel()->rows())
            EXPECT_FALSE(row.removed);
    }
}

// The row shows removed from the click on, while the answer is on its way; a refused removal gives the
// row back its button.
TEST_F(DoubleClickedRemovalsTest, ARemovedRowWaitsForTheAnswerAndComesBackWhenRefused)
{
    const QString team = QStringLiteral("document:team");
    TQSharingContactsController3* list = peopleOf(team);
    ASSERT_TRUE(test::waitUntil([&] { return rowNames(list).size() == 5; }, 5000));
    QWidget* viewport = list->dynamicTable()->viewport();
    const auto removals = [&](const QString& address) {
        return int(changes().filter(QStringLiteral("DELETE")).filter(address).size());
    };
    localservice::Fault fault;
    fault.method = QStringLiteral("DELETE");
    fault.pathPattern = QStringLiteral("/acl/");

    // The answer is held back: the row is removed at once, and a click on it again sends nothing.
    fault.kind = localservice::Fault::Hang;
    m_account.service.addFault(fault);
    const QString held = rowNames(list).at(2);
    const QPoint button = removeButtonOf(list, 2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, button);
    ASSERT_TRUE(test::waitUntil([&] { return m_account.service.hangingRequests() == 1; }, 10000));
    EXPECT_TRUE(list->rowsModel()->rows().value(2).removed);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, button);
    m_account.service.clearFaults();
    settle(list);
    EXPECT_EQ(removals(held), 1) << changes().join(u'\n').toStdString();
    EXPECT_TRUE(serviceRole(team, held).isEmpty());

    // Refused: the person stays, with the button, and the refusal is said.
    test::leaveWidget(viewport);
    ASSERT_TRUE(test::waitUntil([&] { return rowNames(list).size() == 4; }, 5000));
    fault.kind = localservice::Fault::Status;
    fault.status = 403;
    m_account.service.addFault(fault);
    const QString refused = rowNames(list).at(2);
    QTest::mouseClick(viewport, Qt::LeftButton, {}, removeButtonOf(list, 2));
    settle(list);
    EXPECT_TRUE(waitForError());
    EXPECT_FALSE(serviceRole(team, refused).isEmpty());
    EXPECT_EQ(rowNames(list).at(2), refused);
    EXPECT_FALSE(list->rowsModel()->rows().value(2).removed);
    EXPECT_TRUE(list->rowsModel()->rows().value(2).removable);
    test::leaveWidget(viewport);
}

// The link removed, then given again from the pop-up while the rows are held: its row comes back where
// it stood, with its button.
TEST_F(DoubleClickedRemovalsTest, ALinkGivenBackWhileTheRowsAreHeldComesBackInPlace)
{
    const QString team = QStringLiteral("document:team");
    TQSharingContactsController3* list = peopleOf(team);
    ASSERT_TRUE(test::waitUntil([&] { return rowNames(list).size() == 5; }, 5000));
    const QStringList before = rowNames(list);
    ASSERT_EQ(before.at(1), QStringLiteral("link"));
    QWidget* viewport = list->dynamicTable()->viewport();
    QTest::mouseClick(viewport, Qt::LeftButton, {}, removeButtonOf(list, 1));
    settle(list);
    ASSERT_FALSE(linkAtService(team));
    ASSERT_TRUE(list->rowsModel()->rows().value(1).removed);

    BasicPopUpButton* privacy = list->privacySettings();
    QTest::mouseClick(privacy, Qt::LeftButton, {}, privacy->rect().center());
    QMenu* menu = privacy->menu();
    ASSERT_TRUE(test::waitUntil([&] { return menu->isVisible(); }, 5000));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(menu->actions().at(1)).center());
    // At once, as a link chosen always shows.
    EXPECT_FALSE(list->rowsModel()->rows().value(1).removed);
    settle(list);

    EXPECT_TRUE(linkAtService(team));
    EXPECT_EQ(rowNames(list).join(u' ').toStdString(), before.join(u' ').toStdString());
    const PermissionRowsModel::Row link = list->rowsModel()->rows().value(1);
    EXPECT_TRUE(link.isLink());
    EXPECT_FALSE(link.removed);
    EXPECT_TRUE(link.removable);
    test::leaveWidget(viewport);
}

// Someone else's document: removing its link must not put the user's own leave button under the
// pointer, whose second click would ask the user to leave the document.
TEST_F(DoubleClickedRemovalsTest, RemovingTheLinkOfSomeoneElsesDocumentLeavesTheUsersOwnRowAlone)
{
    TQSharingContactsController3* list = peopleOf(QStringLiteral("document:theirs"));
    ASSERT_TRUE(test::waitUntil([&] { return rowNames(list).size() == 3; }, 5000))
        << rowNames(list).join(u' ').toStdString();
    ASSERT_EQ(rowNames(list),
              (QStringList{QStringLiteral("bob@example.org"), QStringLiteral("link"), kUser}));
    QWidget* viewport = list->dynamicTable()->viewport();
    test::enterWidget(viewport, QPoint(5, 5));
    QStringList afterFirst;
    doubleClickAnsweredBetween(viewport, removeButtonOf(list, 1), [&] {
        settle(list);
        afterFirst = changes();
    });
    settle(list);

    EXPECT_FALSE(anAlertIsOpen());
    EXPECT_FALSE(afterFirst.isEmpty());
    EXPECT_EQ(changes(), afterFirst) << changes().join(u'\n').toStdString();
    EXPECT_FALSE(linkAtService(QStringLiteral("document:theirs")));
    EXPECT_EQ(serviceRole(QStringLiteral("document:theirs"), kUser), QStringLiteral("writer"));
    EXPECT_EQ(rowNames(list).indexOf(kUser), 2);
}

// A person's page, grouped by owner as the page shows it: the button that stops sharing a document with
// the person, double-clicked on the first, the middle and the last document. One removal goes out; the
// row stays under the pointer, removed and without its controls, and no row moves until the pointer
// leaves the rows.
TEST_F(DoubleClickedRemovalsTest, APersonsPageStopsSharingOnlyTheDocumentAimedAt)
{
    const struct
    {
        const char* person;
        QStringList documents;
        int aimed;
    } cases[] = {
        {"ann@tavrel.test",
         {QStringLiteral("document:apple"), QStringLiteral("document:berry"),
          QStringLiteral("document:cherry")},
         0},
        {"bea@tavrel.test",
         {QStringLiteral("document:dog"), QStringLiteral("document:elk"), QStringLiteral("document:fox")},
         1},
        {"cal@tavrel.test",
         {QStringLiteral("document:gnu"), QStringLiteral("document:hen"), QStringLiteral("document:ibis")},
         2},
    };
    for (const auto& c : cases) {
        const QString address = QLatin1String(c.person);
        SCOPED_TRACE(c.person);
        TQContactSharedFilesController3* list = pageOf(address);
        ListModel* rows = list->dataProvider();
        const auto shown = [&] { return pageRows(list); };
        ASSERT_TRUE(test::waitUntil([&] { return shown().size() == 4; }, 10000))
            << shown().join(u' ').toStdString();
        ASSERT_TRUE(list->isGroupRow(0)) << shown().join(u' ').toStdString();
        const QStringList before = shown();
        TQTableView* table = list->tableView();
        const int aimed = c.aimed + 1;
        const ManagedObjectPtr aimedDocument = rows->objectAtRow(aimed);
        ASSERT_TRUE(aimedDocument);
        const int next = aimed == 3 ? 2 : aimed + 1;
        const ManagedObjectPtr nextDocument = rows->objectAtRow(next);
        const QPoint button = stopButtonOf(table, aimed);
        ASSERT_FALSE(button.isNull());
        const auto inkAt = [&](int row) {
            auto* cell = dynamic_cast<TQBigDocumentTableCell*>(table->preparedCell(row));
            const QRect frame =
                cell ? cell->frameForStaticActionCellInBounds(QRectF(table->rectOfRow(row))).toAlignedRect()
                     : QRect();
            table->viewport()->repaint();
            const QImage picture = table->viewport()->grab(frame).toImage();
            qint64 ink = 0;
            const QRgb background = picture.isNull() ? 0 : picture.pixel(0, 0);
            for (int y = 0; y < picture.height(); ++y)
                for (int x = 0; x < picture.width(); ++x)
                    ink += qAbs(qGray(picture.pixel(x, y)) - qGray(background));
            return ink;
        };
        const qint64 buttonInk = inkAt(aimed);
        m_account.service.clearJournal();
        test::enterWidget(table->viewport(), QPoint(5, 5));

        QStringList afterFirst;
        doubleClickAnsweredBetween(table->viewport(), button, [&] {
            settle(list);
            afterFirst = changes();
        });
        settle(list);

        // One removal, of the document aimed at.
        EXPECT_EQ(afterFirst.filter(QStringLiteral("DELETE")).size(), 1)
            << afterFirst.join(u'\n').toStdString();
        EXPECT_EQ(changes(), afterFirst) << changes().join(u'\n').toStdString();
        for (const QString& document : c.documents)
            EXPECT_EQ(serviceRole(document, address).isEmpty(), entry(document) == aimedDocument)
                << document.toStdString();
        EXPECT_FALSE(anAlertIsOpen());

        // Under the pointer the rows stand as they were: the aimed one removed, with nothing to press,
        // the next one where it was.
        QStringList expected = before;
        expected[aimed].append(QStringLiteral(" removed"));
        EXPECT_EQ(shown().join(u' ').toStdString(), expected.join(u' ').toStdString());
        EXPECT_EQ(list->rowOfRecord(nextDocument), next);
        EXPECT_EQ(list->recordAtRow(aimed), nullptr);
        EXPECT_FALSE(list->selectedRows().contains(aimed));
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(table->preparedCell(aimed));
        ASSERT_TRUE(cell);
        EXPECT_TRUE(cell->isRemoved());
        EXPECT_EQ(cell->menu(), nullptr);
        EXPECT_EQ(cell->hitTest(QPointF(button), QRectF(table->rectOfRow(aimed))),
                  Cell::HitResults(Cell::ContentArea));
        EXPECT_LT(inkAt(aimed), buttonInk / 4) << "the removed row still shows its button";
        EXPECT_GT(inkAt(next), buttonInk / 2) << "the next row lost its button";

        // The pointer leaves: the row goes, the others take their own order.
        test::leaveWidget(table->viewport());
        EXPECT_TRUE(test::waitUntil([&] { return shown().size() == 3; }, 5000))
            << shown().join(u' ').toStdString();
        EXPECT_FALSE(shown().join(u' ').contains(QStringLiteral("removed")));
        EXPECT_EQ(list->rowOfRecord(aimedDocument), -1);
    }
}

// A person's page while the service holds its answers: the × double-clicked, or Delete pressed twice,
// on a document's row. The row shows removed from the first click or key on, so the second finds
// nothing to send: one removal goes out, the service answers it, and nothing is said to have failed. A
// refused removal gives the row back its button and says so; an access that went at the service before
// the click is removed without a failure.
TEST_F(DoubleClickedRemovalsTest, APersonsPageSendsOneRemovalBeforeTheAnswerAndAGoneAccessIsNoFailure)
{
    enum class Gesture { DoubleClick, ClickTwice, DeleteTwice, ClickRefused, ClickGoneElsewhere };
    const struct
    {
        const char* name;
        Gesture gesture;
        const char* person;
        const char* document;
    } cases[] = {
        {"the × double-clicked", Gesture::DoubleClick, "ann@tavrel.test", "document:berry"},
        {"the × clicked, then clicked again", Gesture::ClickTwice, "ann@tavrel.test", "document:cherry"},
        {"Delete pressed twice", Gesture::DeleteTwice, "bea@tavrel.test", "document:elk"},
        {"the ×, refused", Gesture::ClickRefused, "cal@tavrel.test", "document:hen"},
        {"the × of an access gone at the service", Gesture::ClickGoneElsewhere, "cal@tavrel.test",
         "document:gnu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString address = QLatin1String(c.person);
        const QString document = QLatin1String(c.document);
        m_banner.errors.clear();
        TQContactSharedFilesController3* list = pageOf(address);
        ASSERT_TRUE(test::waitUntil([&] { return list->rowOfRecord(entry(document)) > 0; }, 10000))
            << pageRows(list).join(u' ').toStdString();
        const qsizetype rowsBefore = pageRows(list).size();
        const int aimed = list->rowOfRecord(entry(document));
        const QString title = entry(document)->title();
        TQTableView* table = list->tableView();
        QWidget* viewport = table->viewport();
        const QPoint button = stopButtonOf(table, aimed);
        ASSERT_FALSE(button.isNull());
        if (c.gesture == Gesture::ClickGoneElsewhere) {
            ASSERT_EQ(removeAtTheService(document, address), 200);
        }
        m_account.service.clearJournal();

        localservice::Fault fault;
        fault.method = QStringLiteral("DELETE");
        fault.pathPattern = QStringLiteral("/acl/");
        fault.count = 10;
        fault.kind =
            c.gesture == Gesture::ClickRefused ? localservice::Fault::Status : localservice::Fault::Hang;
        fault.status = 403;
        if (c.gesture != Gesture::ClickGoneElsewhere)
            m_account.service.addFault(fault);
        test::enterWidget(viewport, QPoint(5, 5));
        // The first removal has reached the service, which holds its answer.
        const auto held = [&] {
            ASSERT_TRUE(test::waitUntil([&] { return m_account.service.hangingRequests() >= 1; }, 10000));
        };
        switch (c.gesture) {
        case Gesture::DoubleClick:
            doubleClickAnsweredBetween(viewport, button, held);
            break;
        case Gesture::ClickTwice:
            QTest::mouseClick(viewport, Qt::LeftButton, {}, button);
            held();
            QTest::mouseClick(viewport, Qt::LeftButton, {}, button);
            break;
        case Gesture::DeleteTwice:
            // The row is selected by a click beside its controls, then Delete, and Delete again.
            QTest::mouseClick(viewport, Qt::LeftButton, {}, QPoint(3, table->rectOfRow(aimed).center().y()));
            ASSERT_EQ(list->selectedRows(), QList<int>{aimed});
            table->setFocus(Qt::OtherFocusReason);
            QTest::keyClick(table, Qt::Key_Delete);
            QTest::keyClick(table, Qt::Key_Delete);
            break;
        case Gesture::ClickRefused:
        case Gesture::ClickGoneElsewhere:
            QTest::mouseClick(viewport, Qt::LeftButton, {}, button);
            break;
        }
        if (fault.kind == localservice::Fault::Hang && c.gesture != Gesture::ClickGoneElsewhere) {
            // The removal waits at the service: its row shows removed, in its place, without its button.
            ASSERT_TRUE(test::waitUntil([&] { return m_account.service.hangingRequests() >= 1; }, 10000));
            EXPECT_EQ(pageRows(list).value(aimed), title + QStringLiteral(" removed"));
            auto* cell = dynamic_cast<TQBigDocumentTableCell*>(table->preparedCell(aimed));
            ASSERT_TRUE(cell);
            EXPECT_TRUE(cell->isRemoved());
            EXPECT_EQ(cell->hitTest(QPointF(button), QRectF(table->rectOfRow(aimed))),
                      Cell::HitResults(Cell::ContentArea));
            EXPECT_TRUE(list->selectedRows().isEmpty());
            m_account.service.clearFaults();
        }
        settle(list);
        m_account.service.clearFaults();

        const QStringList sent = changes();
        int reads = 0;
        for (const auto& request : m_account.service.journal())
            reads += request.method == QLatin1String("GET") && request.path.endsWith(QLatin1String("/acl"));
        if (c.gesture == Gesture::ClickGoneElsewhere) {
            // The list read names the person no more: nothing to delete.
            EXPECT_EQ(sent.filter(QStringLiteral("DELETE")).size(), 0) << sent.join(u'\n').toStdString();
        } else {
            EXPECT_EQ(sent.filter(QStringLiteral("DELETE")).size(), 1) << sent.join(u'\n').toStdString();
        }
        EXPECT_EQ(reads, 1);
        if (c.gesture == Gesture::ClickRefused) {
            // Said, and the row is back as it was, with its button.
            EXPECT_FALSE(m_banner.errors.isEmpty());
            EXPECT_EQ(serviceRole(document, address), QStringLiteral("reader"));
            EXPECT_EQ(pageRows(list).value(aimed), title);
            auto* cell = dynamic_cast<TQBigDocumentTableCell*>(table->preparedCell(aimed));
            ASSERT_TRUE(cell);
            EXPECT_FALSE(cell->isRemoved());
            EXPECT_EQ(stopButtonOf(table, aimed), button);
            test::leaveWidget(viewport);
            continue;
        }
        EXPECT_TRUE(m_banner.errors.isEmpty())
            << m_banner.errors.value(0).localizedDescription().toStdString();
        EXPECT_TRUE(serviceRole(document, address).isEmpty());
        // Gone from the store too: the row goes once the pointer leaves the rows.
        test::leaveWidget(viewport);
        EXPECT_TRUE(test::waitUntil([&] { return pageRows(list).size() == rowsBefore - 1; }, 5000))
            << pageRows(list).join(u' ').toStdString();
        EXPECT_EQ(list->rowOfRecord(entry(document)), -1);
    }
}

} // namespace
} // namespace tavrel
