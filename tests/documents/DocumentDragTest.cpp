/*
 * Tests the document list's drag and drop on a seeded account: what the list puts on a drag, how a
 * press-and-move starts one, which drops the table viewport takes, and which names promised files
 * get. SetUp loads the five seeded records before each test. Each test then builds mime data,
 * either through the list's own dragging helper or by hand with DragBus setters, and delivers it
 * with synthetic enter, move and drop events. Results are checked on the selection, the drag
 * payload, the fake service's records and the file system, with asynchronous work given up to
 * twenty seconds.
 */
#include "DocumentViewsFixture.h"
#include "StartedDrags.h"
#include "documents/TQAllItemsDragging.h"
#include "documents/TQAllItemsQuickLook.h"
#include "documents/TQPreviewPanel.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/FileCachedFile.h"
#include "platform/ui/DragBus.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QTemporaryDir>

namespace tavrel {
namespace {

// Rows by title: Alpha, Archive, Box, Gone (trashed), Notes.txt.
const char* const kSeed = R"({
  "owner": {"email": "demo@tavrel.test", "name": "Demo User"},
  "documents": [
    {"resourceId": "folder:box", "kind": "folder", "title": "Box"},
    {"resourceId": "folder:archive", "kind": "folder", "title": "Archive"},
    {"resourceId": "document:alpha", "kind": "document", "title": "Alpha"},
    {"resourceId": "document:gone", "kind": "document", "title": "Gone", "labels": ["trashed"]},
    {"resourceId": "file:notes", "kind": "file", "title": "Notes.txt", "content": "first notes\n"}
  ]
})";

class DocumentDragTest : public test::DocumentViewsFixture
{
protected:
    void SetUp() override
    {
        DocumentViewsFixture::SetUp();
        // The 5 matches the five records of kSeed, the trashed one included; the upload test later
        // waits for the count to reach six.
        startWithSeed(kSeed, 5);
    }
    TQAllItemsDragging* dragging() { return list->dragging(); }
    QPoint pointOfRow(int row) const
    {
        // The centre of the row's first-column cell, in viewport coordinates, which is where
        // drop() delivers its events.
        return list->tableView()->visualRect(list->tableView()->model()->index(row, 0)).center();
    }
    // A drag that enters the table, moves to the point and is released there; answers whether the drop
    // was taken, and whether the moves were accepted.
    bool drop(QMimeData* data, const QPoint& point, bool* acceptedOnMove = nullptr)
    {
        QWidget* viewport = list->tableView()->viewport();
        // The enter goes first so the viewport sees a drag in progress before the move, whose
        // answer decides whether the spot is a valid target.
        QDragEnterEvent enter(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(point, Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        // A move can be accepted while its action is set to IgnoreAction, so both are checked
        // before calling the move taken.
        if (acceptedOnMove)
            *acceptedOnMove = move.isAccepted() && move.dropAction() != Qt::IgnoreAction;
        QDropEvent dropping(QPointF(point), Qt::CopyAction | Qt::MoveAction, data, Qt::LeftButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &dropping);
        // Only the drop's acceptance is returned; the move's result reaches the caller through
        // acceptedOnMove alone.
        return dropping.isAccepted();
    }
    // The list's own drag of the rows, as its table starts it.
    std::unique_ptr<QMimeData> ownDrag(const QList<int>& rows)
    {
        std::unique_ptr<QMimeData> data(dragging()->mimeDataForRows(rows));
        // Posting the begin with the table as source makes this drag count as the list's own rows.
        // Hand-built data with no begin, as in the trash test, is refused.
        DragBus::postBegin(list->tableView(), data.get());
        // The caller keeps the data alive for as long as drop() uses it.
        return data;
    }
    void downloadNotes()
    {
        select({QStringLiteral("file:notes")});
        // Quick Look fetches the file; the wait ends once the cached copy's path is consistent,
        // and the panel is then closed so it does not stay open for the drag.
        list->quickLook()->activateQuickLook();
        ASSERT_TRUE(test::waitUntil(
            [&] {
                const auto file = std::dynamic_pointer_cast<File>(entry(QStringLiteral("file:notes")));
                return file && file->isFilePathConsistent();
            },
            20000));
        TQPreviewPanel::existingPreviewPanel()->closePanel();
    }
};

TEST_F(DocumentDragTest, ADragCarriesIdentifiersWithTheProcessAndTheCurrentCopiesOnly)
{
    // Notes must have a local copy, or no file URL could be carried.
    downloadNotes();
    const QList<int> rows{rowOf(QStringLiteral("document:alpha")), rowOf(QStringLiteral("folder:box")),
                          rowOf(QStringLiteral("file:notes"))};
    std::unique_ptr<QMimeData> data(dragging()->mimeDataForRows(rows));
    // The dragged rows become the selection.
    EXPECT_EQ(list->selectedRows(), rows);
    const QStringList expected{entry(QStringLiteral("document:alpha"))->identifier(),
                               entry(QStringLiteral("folder:box"))->identifier(),
                               entry(QStringLiteral("file:notes"))->identifier()};
    // Identifiers appear in the order of the rows passed, not in row order.
    EXPECT_EQ(DragBus::fileItems(data.get()), expected);
    const auto notes = std::dynamic_pointer_cast<File>(entry(QStringLiteral("file:notes")));
    // Three rows are dragged but only one file URL is carried, because only Notes.txt has a
    // downloaded copy.
    EXPECT_EQ(DragBus::fileURLs(data.get()), QList<QUrl>{QUrl(notes->filePath())});
    // The payload names records, never memory: what another process reads of it is nothing.
    const QString type = DragBus::mimeType(DragBus::kFileItemsPboardType);
    QJsonObject payload = QJsonDocument::fromJson(data->data(type)).object();
    EXPECT_EQ(payload.value(QStringLiteral("pid")).toInteger(), QCoreApplication::applicationPid());
    // Bumping the pid by one makes the payload look written by another process; draggedRecords
    // then resolves none of its identifiers.
    payload.insert(QStringLiteral("pid"), QCoreApplication::applicationPid() + 1);
    QMimeData foreign;
    foreign.setData(type, QJsonDocument(payload).toJson());
    EXPECT_TRUE(dragging()->draggedRecords(&foreign).isEmpty());

    // Nothing cached: the file list is there and empty.
    std::unique_ptr<QMimeData> uncached(
        dragging()->mimeDataForRows({rowOf(QStringLiteral("document:alpha"))}));
    // An empty URL list still means the drag carries no files, even though the row is a document.
    EXPECT_TRUE(DragBus::fileURLs(uncached.get()).isEmpty());

    // A newer version at the service: the copy is not carried, and the drag asks for no download (a
    // drag of every row of a long list asked for each of them).
    const QString held = notes->fileCachedFile()->lastRequestedETag();
    // The changed ETag makes the held copy out of date. The drag then leaves out its URL, and the
    // unchanged lastRequestedETag shows that no download was asked for.
    notes->setETag(QStringLiteral("\"newer\""));
    std::unique_ptr<QMimeData> stale(dragging()->mimeDataForRows({rowOf(QStringLiteral("file:notes"))}));
    EXPECT_TRUE(DragBus::fileURLs(stale.get()).isEmpty());
    EXPECT_EQ(notes->fileCachedFile()->lastRequestedETag(), held);
}

TEST_F(DocumentDragTest, APressAndMoveDragsThePressedRowsAndSelectsNoneOfTheRowsPassed)
{
    downloadNotes();
    test::StartedDrags started;
    QWidget* viewport = list->tableView()->viewport();
    const int alpha = rowOf(QStringLiteral("document:alpha"));
    const int notes = rowOf(QStringLiteral("file:notes"));
    // Pressed on its picture, outside the row's buttons and title link.
    const auto picture = [&](int row) {
        const QRect rect = list->tableView()->rectOfRow(row);
        return QPoint(rect.left() + 60, rect.center().y());
    };
    const auto items = [&](const test::StartedDrags::Drag& drag) {
        QStringList titles;
        for (const QString& identifier : DragBus::fileItems(drag.data.get()))
            titles << FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, m_account.master())
                          ->title();
        return titles;
    };

    // An unselected row, moved down over every row below it.
    list->selectRow(-1);
    // The move from Alpha to Notes passes over every row between them. Only the pressed row is
    // dragged and becomes the selection; the rows passed over are not selected.
    test::pressMoveRelease(viewport, picture(alpha), picture(notes), 8, started.since(0));
    ASSERT_EQ(started.drags.size(), 1);
    EXPECT_EQ(started.drags.at(0).source, list->tableView());
    EXPECT_EQ(items(started.drags.at(0)), QStringList{QStringLiteral("Alpha")});
    EXPECT_TRUE(DragBus::fileURLs(started.drags.at(0).data.get()).isEmpty());
    EXPECT_EQ(list->selectedRows(), QList<int>{alpha});

    // Pressed on one of several selected rows: they all go, in row order, the downloaded copy's file
    // with them, and stay selected.
    select({QStringLiteral("document:alpha"), QStringLiteral("file:notes")});
    // Pressed on Notes but moved up to Alpha: the payload still lists Alpha first, because rows go
    // in row order and not in press order.
    test::pressMoveRelease(viewport, picture(notes), picture(alpha), 8, started.since(1));
    ASSERT_EQ(started.drags.size(), 2);
    EXPECT_EQ(items(started.drags.at(1)),
              (QStringList{QStringLiteral("Alpha"), QStringLiteral("Notes.txt")}));
    const auto file = std::dynamic_pointer_cast<File>(entry(QStringLiteral("file:notes")));
    EXPECT_EQ(DragBus::fileURLs(started.drags.at(1).data.get()), QList<QUrl>{QUrl(file->filePath())});
    // The press on an already selected row keeps both rows selected instead of narrowing the
    // selection to the pressed one.
    EXPECT_EQ(list->selectedRows(), (QList<int>{alpha, notes}));
}

TEST_F(DocumentDragTest, OwnRowsGoOnlyOntoAnUnselectedCollectionRowWhichTheyJoin)
{
    const int alpha = rowOf(QStringLiteral("document:alpha"));
    const int box = rowOf(QStringLiteral("folder:box"));
    const int notes = rowOf(QStringLiteral("file:notes"));
    struct Refused
    {
        const char* name;
        QPoint point;
    };
    // Three refused spots: the dragged row itself, a row that is not a collection, and empty space
    // below the last row. Each gets a fresh drag, and both the move and the drop must fail.
    const Refused refused[] = {
        {"a dragged row", pointOfRow(alpha)},
        {"a document row", pointOfRow(notes)},
        {"below the rows", QPoint(20, list->tableView()->viewport()->height() - 2)},
    };
    for (const Refused& row : refused) {
        SCOPED_TRACE(row.name);
        auto data = ownDrag({alpha});
        bool accepted = true;
        EXPECT_FALSE(drop(data.get(), row.point, &accepted));
        EXPECT_FALSE(accepted);
    }
    m_account.service.clearJournal();
    auto data = ownDrag({alpha});
    bool accepted = false;
    // Box is an unselected collection row, so the move is accepted and the drop puts Alpha into
    // it.
    EXPECT_TRUE(drop(data.get(), pointOfRow(box), &accepted));
    EXPECT_TRUE(accepted);
    // The filing happens asynchronously: the test waits for Alpha to list Box among its
    // categories, then checks that the service records Box as a parent.
    ASSERT_TRUE(test::waitUntil(
        [&] {
            const auto file = std::dynamic_pointer_cast<File>(entry(QStringLiteral("document:alpha")));
            return file && file->categories().contains(
                               std::dynamic_pointer_cast<Category>(entry(QStringLiteral("folder:box"))));
        },
        20000));
    EXPECT_TRUE(m_account.service.document(QStringLiteral("document:alpha"))
                    .parents.contains(QStringLiteral("folder:box")));
}

TEST_F(DocumentDragTest, TrashedRecordsAreRestoredAndOthersFromElsewhereAreRefused)
{
    // Records of this program from another list that is not the trash: nothing they could mean here.
    QMimeData other;
    // Identifiers with no posted begin and no trash mark are refused. dropTarget staying
    // DropNowhere shows that no row was even marked as a target.
    DragBus::setFileItems(&other, {entry(QStringLiteral("document:alpha"))->identifier()});
    bool accepted = true;
    EXPECT_FALSE(drop(&other, pointOfRow(rowOf(QStringLiteral("folder:box"))), &accepted));
    EXPECT_FALSE(accepted);
    EXPECT_EQ(list->tableView()->dropTarget(), TQTableView::DropNowhere);

    QMimeData trashed;
    DragBus::setFileItems(&trashed, {entry(QStringLiteral("document:gone"))->identifier()});
    // With the trash mark, the drop is accepted on Notes, a row that refuses the list's own drags;
    // restoring does not depend on the row under the pointer.
    DragBus::setTrashedItems(&trashed);
    EXPECT_TRUE(drop(&trashed, pointOfRow(rowOf(QStringLiteral("file:notes"))), &accepted));
    EXPECT_TRUE(accepted);
    ASSERT_TRUE(test::waitUntil([&] { return !entry(QStringLiteral("document:gone"))->isTrashed(); }, 20000));

    // Nothing of ours and no files: refused.
    QMimeData text;
    text.setText(QStringLiteral("words"));
    // Plain text carries neither record identifiers nor file URLs.
    EXPECT_FALSE(drop(&text, pointOfRow(0), &accepted));
    EXPECT_FALSE(accepted);
}

TEST_F(DocumentDragTest, FilesFromTheFileManagerAreUploaded)
{
    QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QStringLiteral("Dropped.txt"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("dropped\n");
    file.close();
    QMimeData data;
    // A local file URL, as a file manager supplies, is accepted on any row.
    DragBus::setFileURLs(&data, {QUrl::fromLocalFile(path)});
    bool accepted = false;
    EXPECT_TRUE(drop(&data, pointOfRow(0), &accepted));
    EXPECT_TRUE(accepted);
    // The upload shows up as a sixth entry in the list; the service is then searched by title,
    // since the new record's id is not known in advance.
    ASSERT_TRUE(test::waitUntil([&] { return list->dataProvider()->count() == 6; }, 20000));
    bool found = false;
    for (const QString& rid : m_account.service.documentIds())
        found = found || m_account.service.documentTitle(rid) == QStringLiteral("Dropped.txt");
    EXPECT_TRUE(found);
}

TEST_F(DocumentDragTest, PromisedNamesStayInsideTheFolderTheyWereDroppedOn)
{
    const auto alpha = entry(QStringLiteral("document:alpha"));
    // Alpha's title climbs parent directories and Notes' title is a bare "..". Each promised name
    // must still be a plain, non-hidden name of a file created inside the folder.
    alpha->setValueForKey(QStringLiteral("title"), QStringLiteral("../../etc/evil"));
    const auto notes = entry(QStringLiteral("file:notes"));
    notes->setValueForKey(QStringLiteral("title"), QStringLiteral(".."));
    QTemporaryDir folder;
    const QStringList names = dragging()->namesOfPromisedFilesDroppedAtDestination(
        folder.path(), {rowOf(QStringLiteral("document:alpha")), rowOf(QStringLiteral("file:notes"))});
    ASSERT_EQ(names.size(), 2);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_FALSE(name.contains(QLatin1Char('/')));
        EXPECT_NE(name, QStringLiteral(".."));
        EXPECT_NE(name, QStringLiteral("."));
        EXPECT_FALSE(name.startsWith(QLatin1Char('.')));
        EXPECT_TRUE(QFileInfo::exists(QDir(folder.path()).filePath(name)));
    }
    // Nothing was written outside the folder.
    QDir parent(folder.path());
    parent.cdUp();
    // The parent folder must hold no file named after the last step of Alpha's title.
    EXPECT_FALSE(QFileInfo::exists(parent.filePath(QStringLiteral("evil.doc"))));
}

} // namespace
} // namespace tavrel
