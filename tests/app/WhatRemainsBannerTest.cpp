/*
 * Drives the real main window against a local service to check how document requests made of
 * several steps recover when one step fails. The fixture reads state from two sides: the program's
 * store (records, stored entity tags, marks) and the service (its exported seed for labels,
 * parents and access rules, and its journal of requests). Each table-driven case clears the
 * journal, installs a fault, starts a request the way the views do, and waits for the answer and
 * the banner text. It then clears the faults, clears the journal again and clicks Try Again, so
 * the second look at the journal holds only what Try Again sent. Batch bodies are parsed as XML
 * into per-document entries so the order of operations and the entity tag each one carried can be
 * compared across both phases.
 */
#include "AppShellTest.h"
#include "actions/DocumentActions.h"
#include "actions/GDataDocumentManager.h"
#include "app/RealMainWindowController.h"
#include "chrome/TQFilteringViewController.h"
#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQTableView.h"
#include "documents/DocumentCommandSupport.h"
#include "documents/TQAllItemsCommands.h"
#include "documents/TQAllItemsController.h"
#include "documents/TQAllItemsDragging.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/TQACLEntry.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "platform/gdata/GDataServiceGoogleDocs.h"
#include "platform/runtime/Timing.h"
#include "platform/system/Paths.h"
#include "platform/ui/Animations.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "session/TQSession.h"
#include "support/WaitUntil.h"
#include "support/ui/WidgetTesting.h"
#include "window/ActionRequests.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QDropEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMimeData>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QXmlStreamReader>
#include <functional>
#include <iostream>
#include <optional>

namespace tavrel::test {
namespace {

// Formats the "FailedItem" table entry around one title, the form the banner uses when a single
// document is named; the cases build their expected banner openings from it.
QString item(const QString& title)
{
    return StringTable::format(QStringLiteral("FailedItem"), title);
}

// The counted form of the same wording; cases where two or more documents remain expect this
// instead of a title, e.g. items(2) for two of three.
QString items(int count)
{
    return StringTable::format(QStringLiteral("SharingNItems"), count);
}

// Every file below a folder, as paths relative to it (not the hidden ones of copies being made).
QStringList filesBelow(const QString& folder)
{
    // Paths are made relative to the folder and sorted, so a comparison with a literal list does
    // not depend on the order the walk visits entries; QDir::Files without QDir::Hidden leaves
    // hidden files out.
    QStringList found;
    // Subdirectories makes the walk recurse, so a downloaded tree shows up as entries like
    // "Tree/Branch/Leaf C.bin".
    QDirIterator walk(folder, QDir::Files, QDirIterator::Subdirectories);
    while (walk.hasNext())
        found.append(QDir(folder).relativeFilePath(walk.next()));
    found.sort();
    return found;
}

// How many folders named "Tree" lie below a folder.
int treesBelow(const QString& folder)
{
    // Counts every directory named exactly "Tree" at any depth; on the temporary folder this tells
    // whether a staged tree copy is waiting (1) or has been removed (0).
    int trees = 0;
    QDirIterator walk(folder, QDir::Dirs | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext())
        trees += QFileInfo(walk.next()).fileName() == QLatin1String("Tree") ? 1 : 0;
    return trees;
}

// Fixture for the banner cases, built on the app shell test with the real main window, plus
// helpers that read the program's store, the service's seed and the service's request journal.
class WhatRemainsBannerTest : public AppShellTest
{
protected:
    // Makes the launched shell build the real main window controller, whose all-items list and
    // notification banner the cases drive.
    MainWindowFactory windowFactory() const override { return RealMainWindowController::factory(); }

    IMainWindowController* controller() const { return m_delegate->existingMainController(); }
    TQAllItemsController* allItemsList() const
    {
        // Each step of this chain may yield null; the chain then returns null instead of
        // dereferencing, and callers turn that into an ASSERT_NE failure.
        auto* window = qobject_cast<TQMainWindowController*>(controller()->controllerObject());
        auto* filtering =
            window ? qobject_cast<TQFilteringViewController*>(window->allItemsController()) : nullptr;
        return filtering ? qobject_cast<TQAllItemsController*>(filtering->controller()) : nullptr;
    }
    // All record lookups below read the current session's master context, so they see what the
    // program has stored, not what the service holds.
    TQMOCMaster* master() const { return currentSession()->mocManager()->masterMOC(); }
    QVariant record(const QString& resourceId) const
    {
        // A service resource id is turned into the store's identifier before lookup; the found
        // object is wrapped as a ManagedObjectPtr in a QVariant because action requests take their
        // documents as a QVariantList.
        const QString identifier = FileEntryAbstract::identifierFromGDataResourceId(resourceId);
        return QVariant::fromValue(
            ManagedObjectPtr(FileEntryAbstract::fileEntryAbstractWithIdentifier(identifier, master())));
    }
    QVariantList records(const QStringList& resourceIds) const
    {
        // One entry per id, in the order given, so the order of documents in a request follows the
        // order the case lists them.
        QVariantList found;
        for (const QString& id : resourceIds)
            found.append(record(id));
        return found;
    }
    // A document as the service holds it in its seed: its labels, its access rules ("who=role") and
    // whether it is there at all.
    QJsonObject stored(const QString& resourceId) const
    {
        // The seed is exported and parsed on each call, so every query sees the service as it is
        // now; a document the service no longer has yields an empty object, making labelled false
        // and accessList empty.
        const QJsonObject seed = QJsonDocument::fromJson(m_account.service.exportSeed()).object();
        for (const QJsonValue& value : seed.value(QStringLiteral("documents")).toArray())
            if (value.toObject().value(QStringLiteral("resourceId")).toString() == resourceId)
                return value.toObject();
        return {};
    }
    bool labelled(const QString& resourceId, const QString& label) const
    {
        // True only when the document's label array holds the exact label string, such as
        // "trashed" or "starred".
        return stored(resourceId).value(QStringLiteral("labels")).toArray().contains(label);
    }
    QStringList accessList(const QString& resourceId) const
    {
        QStringList list;
        // Each access rule becomes "who=role": a user-scoped rule uses the user's address as who,
        // any other scope uses the scope's own name, so the link rule reads "default=reader".
        for (const QJsonValue& rule : stored(resourceId).value(QStringLiteral("acl")).toArray()) {
            const QJsonObject a = rule.toObject();
            const QString who = a.value(QStringLiteral("scope")).toString() == QLatin1String("user")
                                    ? a.value(QStringLiteral("value")).toString()
                                    : a.value(QStringLiteral("scope")).toString();
            list.append(who + QLatin1Char('=') + a.value(QStringLiteral("role")).toString());
        }
        return list;
    }
    // The requests since the journal was last cleared, of a method, whose path matches.
    QList<localservice::JournalEntry> sent(const QString& method, const QString& pattern) const
    {
        // The pattern is searched, not matched whole, unless it anchors itself; "." therefore
        // matches any path, which is how a case checks that no PUT at all was sent.
        QList<localservice::JournalEntry> found;
        const QRegularExpression path(pattern);
        for (const auto& entry : m_account.service.journal())
            if (entry.method == method && path.match(entry.path).hasMatch())
                found.append(entry);
        return found;
    }
    // How many requests of a method went to paths naming the document, or carried it in their bodies.
    int naming(const QString& method, const QString& resourceId) const
    {
        // The part after the first colon of the resource id is what appears in paths and bodies; a
        // request counts once however many times it names the document.
        const QString local = resourceId.section(QLatin1Char(':'), 1);
        int count = 0;
        for (const auto& entry : m_account.service.journal())
            if (entry.method == method && (entry.path.contains(local) || entry.body.contains(local.toUtf8())))
                ++count;
        return count;
    }
    // The documents' rows dragged within the list and dropped on the collection's row.
    void dropOnCollection(TQAllItemsController* list, const QStringList& documents, const QString& collection)
    {
        // Row numbers are looked up per document before the drag so the mime data covers exactly
        // those rows.
        QList<int> rows;
        for (const QString& id : documents)
            rows << list->rowOfRecord(record(id).value<ManagedObjectPtr>());
        // The mime data stays owned here and only lent to the drag bus and the events; postBegin
        // and postEnd pair up on the same drag number so the bus sees a whole drag with the drop's
        // action.
        std::unique_ptr<QMimeData> data(list->dragging()->mimeDataForRows(rows));
        const quint64 drag = DragBus::postBegin(list->tableView(), data.get());
        QTableView* table = list->tableView();
        // Column 0 of the collection's row; scrolled into view first so its visual rect lies
        // inside the viewport and the centre point is a real drop spot.
        const QModelIndex target =
            table->model()->index(list->rowOfRecord(record(collection).value<ManagedObjectPtr>()), 0);
        table->scrollTo(target);
        const QPoint at = table->visualRect(target).center();
        // Enter, move and drop are delivered in that order and synchronously to the viewport, as a
        // real drag delivers them; a view that refused any step would leave the drop unaccepted.
        QDragEnterEvent enter(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                              Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &enter);
        QDragMoveEvent move(at, Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &move);
        QDropEvent drop(QPointF(at), Qt::CopyAction | Qt::MoveAction, data.get(), Qt::LeftButton,
                        Qt::NoModifier);
        QApplication::sendEvent(table->viewport(), &drop);
        EXPECT_TRUE(drop.isAccepted());
        DragBus::postEnd(list->tableView(), drag, drop.dropAction());
    }
    static QString exact(const QString& resourceId)
    {
        // Escapes the id and anchors only the end, so a path ending in this document's id matches
        // but one that goes on past it, like its access list, does not.
        return QRegularExpression::escape(resourceId) + QLatin1Char('$');
    }
    // One entry of the document list's batches the program sent: what it asked of which document, with
    // which entity tag (none for a query).
    struct SentEntry
    {
        // The batch operation's type attribute, such as "query", "update" or "delete".
        QString operation;
        // Taken from the last path segment of the entry's Atom id, percent-decoded.
        QString resourceId;
        // The entry's gd:etag attribute, empty when the entry carries none.
        QString etag;
        bool taken = true; // the service took its batch (a batch answered with an error saw no entry)
    };
    static QList<SentEntry> entriesOfBatch(const QByteArray& body)
    {
        // Attributes and the id element are matched by namespace URI, so only the Atom id of an
        // entry sets the resource id.
        static const QString atom = QStringLiteral("http://www.w3.org/2005/Atom");
        static const QString gd = QStringLiteral("http://schemas.google.com/g/2005");
        QList<SentEntry> found;
        QXmlStreamReader xml(body);
        // One entry is reused: reset at each entry start so nothing leaks from the previous one,
        // appended at each entry end, so values read outside any entry are discarded at the next
        // reset.
        SentEntry entry;
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("entry")) {
                entry = {};
                entry.etag = xml.attributes().value(gd, QStringLiteral("etag")).toString();
            } else if (xml.isStartElement() && xml.name() == QLatin1String("id") &&
                       xml.namespaceUri() == atom) {
                // The id's text is split at slashes and its last segment decoded, so a
                // percent-encoded colon in the id becomes the colon the resource ids use.
                entry.resourceId =
                    QUrl::fromPercentEncoding(xml.readElementText().section(QLatin1Char('/'), -1).toUtf8());
            } else if (xml.isStartElement() && xml.name() == QLatin1String("operation")) {
                entry.operation = xml.attributes().value(QStringLiteral("type")).toString();
            } else if (xml.isEndElement() && xml.name() == QLatin1String("entry")) {
                found.append(entry);
            }
        }
        return found;
    }
    static bool isListBatch(const localservice::JournalEntry& request)
    {
        // Only POSTs to /feeds/default/private/<one segment>/batch count; an access-list batch has
        // more segments after the document id and never matches.
        static const QRegularExpression path(QStringLiteral("^/feeds/default/private/[^/]+/batch$"));
        return request.method == QLatin1String("POST") && path.match(request.path).hasMatch();
    }
    // The entries of the document list's batches since the journal was last cleared, in order.
    QList<SentEntry> listBatchEntries() const
    {
        // Entries keep request order and in-batch order; each is marked taken only when its whole
        // batch answered below 300, so entries of a batch refused outright are skipped by the tag
        // check.
        QList<SentEntry> found;
        for (const auto& request : m_account.service.journal())
            if (isListBatch(request))
                for (SentEntry entry : entriesOfBatch(request.body)) {
                    entry.taken = request.status < 300;
                    found.append(entry);
                }
        return found;
    }
    // The entries of a document among them, in order.
    static QList<SentEntry> entriesOf(const QList<SentEntry>& entries, const QString& resourceId)
    {
        // Keeps the given order, so index 0 is the first entry sent for the document, index 1 the
        // next, and so on.
        QList<SentEntry> found;
        for (const SentEntry& entry : entries)
            if (entry.resourceId == resourceId)
                found.append(entry);
        return found;
    }
    // A change never goes twice with the same entity tag: one the service refused would be refused again.
    static void expectNoEntityTagSentTwice(const QList<SentEntry>& entries)
    {
        // Keyed as "resourceId etag"; queries, untagged entries and entries of refused batches are
        // ignored, so the check fires only when one tag goes with a change twice, e.g. (update,
        // T1) followed later by (update, T1) again.
        QSet<QString> seen;
        for (const SentEntry& entry : entries) {
            if (entry.operation == QLatin1String("query") || entry.etag.isEmpty() || !entry.taken)
                continue;
            const QString key = entry.resourceId + QLatin1Char(' ') + entry.etag;
            EXPECT_FALSE(seen.contains(key)) << key.toStdString() << " sent twice";
            seen.insert(key);
        }
    }
    // The requests since the journal was cleared, for whoever reads the run: each with its status, the
    // document list's batches with what each entry asked, of which document, with which entity tag.
    QString describeSent() const
    {
        // One line per request with method, raw target and status, plus its If-Match header when
        // present; list batches get an indented line per entry.
        QStringList lines;
        for (const auto& request : m_account.service.journal()) {
            QString line = request.method + QLatin1Char(' ') + request.rawTarget + QLatin1Char(' ') +
                           QString::number(request.status);
            if (const QString ifMatch = request.headers.value(QStringLiteral("if-match")); !ifMatch.isEmpty())
                line += QStringLiteral(" If-Match ") + ifMatch;
            lines.append(line);
            if (!isListBatch(request))
                continue;
            for (const SentEntry& entry : entriesOfBatch(request.body)) {
                // Uses the document's title while the service still has one and falls back to the
                // resource id, so entries for documents deleted for good still print.
                const QString title = m_account.service.document(entry.resourceId).title;
                lines.append(QStringLiteral("  ") + entry.operation + QLatin1Char(' ') +
                             (title.isEmpty() ? entry.resourceId : title) +
                             (entry.etag.isEmpty() ? QString() : QStringLiteral(" gd:etag ") + entry.etag));
            }
        }
        // Joined with a newline and four spaces to line up under the "first sent:" and "Try Again
        // sent:" headings printed by the cases.
        return lines.join(QStringLiteral("\n    "));
    }
    // The document's record in the store, or nothing.
    std::shared_ptr<FileEntryAbstract> storedDocument(const QString& resourceId) const
    {
        // Null when the store has no record for the id or the record is not a FileEntryAbstract.
        return std::dynamic_pointer_cast<FileEntryAbstract>(record(resourceId).value<ManagedObjectPtr>());
    }
    // Whether the store holds the document as the service does now: its entity tag, and the mark.
    bool storedAsAtTheService(const QString& resourceId, bool (FileEntryAbstract::*mark)() const) const
    {
        // All three must hold: a record exists, the mark method returns true, and the stored tag
        // equals the service's current tag; a mark set locally but never read back leaves the tags
        // apart and fails.
        const auto document = storedDocument(resourceId);
        return document && (document.get()->*mark)() &&
               storedETag(resourceId) == m_account.service.document(resourceId).etag;
    }
    // The entity tag the program would send for the document: its stored entry's.
    QString storedETag(const QString& resourceId) const
    {
        // Empty when there is no record or the record has no service entry; callers assert it is
        // not empty before using it as the held tag.
        const auto document =
            std::dynamic_pointer_cast<FileEntryAbstract>(record(resourceId).value<ManagedObjectPtr>());
        const auto entry = document ? document->gdataEntry() : nullptr;
        return entry ? entry->ETag() : QString();
    }
    // A click on the star of the document's row, where it is drawn.
    void clickRowStar(const QString& resourceId)
    {
        // ASSERTs here return only from this helper; callers check HasFatalFailure afterwards to
        // stop their own loop.
        TQAllItemsController* list = allItemsList();
        ASSERT_NE(list, nullptr);
        TQTableView* table = list->tableView();
        const ManagedObjectPtr document = record(resourceId).value<ManagedObjectPtr>();
        // A freshly uploaded document's row appears asynchronously, so its row is waited for up to
        // ten seconds before the click.
        ASSERT_TRUE(waitUntil([&] { return list->rowOfRecord(document) >= 0; }, 10000));
        const int row = list->rowOfRecord(document);
        // Scrolled first so the row's rect, and the star inside it, lie in the viewport.
        table->scrollTo(table->model()->index(row, 0));
        auto* cell = dynamic_cast<TQBigDocumentTableCell*>(list->dataCellForRow(row));
        ASSERT_NE(cell, nullptr);
        // The star's frame is asked of the row's cell within the row's rect, so the click lands
        // where the cell draws it; an empty rect means no star is drawn and the helper stops.
        const QRect star = cell->frameForStateCellInBounds(QRectF(table->rectOfRow(row))).toAlignedRect();
        ASSERT_FALSE(star.isEmpty());
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, star.center());
    }
};

// Requests carried out in steps, each with one step failing. The banner names what failed, Try Again
// sends only what remains of the request, and afterwards every change stands at the service once and
// every download lies once on disk.
TEST_F(WhatRemainsBannerTest, OneStepFailingTryAgainSendsOnlyWhatRemains)
{
    // The banner stays up far longer than any case takes, so its text and Try Again link are still
    // there when the loop reads and clicks them.
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    // Only the rows' own requests reach the service: no synchronisation reads what they changed.
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    // Held long like the active timer, so no background update reads the documents between a
    // case's failure and its Try Again.
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    const auto add = [&service](const QString& title, const QString& kind = QStringLiteral("document"),
                                const QString& parent = {}) {
        // Every document is made at the service before launch, so the first synchronisation stores
        // them all with the tags the cases later make stale.
        return service.addDocument(title, kind, {}, parent);
    };
    const auto file = [&](const QString& title, const QString& parent = {}) {
        const QString id = add(title, QStringLiteral("file"), parent);
        // Each file's content is "bytes of " plus its title, which the download case compares
        // against the copy on disk.
        service.setDocumentContent(id, "bytes of " + title.toUtf8());
        return id;
    };
    // The documents of every case, made before the first synchronisation stores them.
    const QString ta = add(QStringLiteral("Trash A")), tb = add(QStringLiteral("Trash B"));
    const QString sa = add(QStringLiteral("Star A")), sb = add(QStringLiteral("Star B"));
    const QString da = add(QStringLiteral("Delete A")), db = add(QStringLiteral("Delete B"));
    const QString ua = add(QStringLiteral("Restore A")), ub = add(QStringLiteral("Restore B")),
                  uc = add(QStringLiteral("Restore C"));
    const QString ra = add(QStringLiteral("Star Back A")), rb = add(QStringLiteral("Star Back B"));
    const QString ha = add(QStringLiteral("Share Back A")), hb = add(QStringLiteral("Share Back B"));
    const QString pa = add(QStringLiteral("Share A")), pb = add(QStringLiteral("Share B"));
    const QString ps = add(QStringLiteral("Share Alone"));
    const QString va = add(QStringLiteral("Link A")), vb = add(QStringLiteral("Link B"));
    const QString box = add(QStringLiteral("Box"), QStringLiteral("folder"));
    const QString ka = add(QStringLiteral("Boxed A"), QStringLiteral("document"), box),
                  kb = add(QStringLiteral("Boxed B"), QStringLiteral("document"), box),
                  kc = add(QStringLiteral("Boxed C"), QStringLiteral("document"), box);
    const QString ga = file(QStringLiteral("Get A.bin")), gb = file(QStringLiteral("Get B.bin")),
                  gc = file(QStringLiteral("Get C.bin"));
    const QString shelf = add(QStringLiteral("Shelf"), QStringLiteral("folder"));
    const QString ca = add(QStringLiteral("Shelved A")), cb = add(QStringLiteral("Shelved B")),
                  cc = add(QStringLiteral("Shelved C"));
    const QString ma = add(QStringLiteral("Unshare A")), mb = add(QStringLiteral("Unshare B")),
                  mc = add(QStringLiteral("Unshare C"));
    const QString oa = add(QStringLiteral("Role A")), ob = add(QStringLiteral("Role B"));
    const QString xa = add(QStringLiteral("Trash Back A")), xb = add(QStringLiteral("Trash Back B"));
    const QString ya = add(QStringLiteral("Star Read A")), yb = add(QStringLiteral("Star Read B"));
    // One shared address used both for the documents shared before launch and for the role change.
    const QString ivy = QStringLiteral("ivy@example.org");
    // The three given write access here are the ones a later case takes the address off; the two
    // given read access are the ones whose role it changes.
    for (const QString& id : {ma, mb, mc})
        service.shareDocument(id, ivy, QStringLiteral("writer"));
    for (const QString& id : {oa, ob})
        service.shareDocument(id, ivy, QStringLiteral("reader"));
    // A tree of Tree holding Leaf A, Leaf B and Branch, with Leaf C inside Branch; only Leaf B's
    // id is kept, for its failing download.
    const QString tree = add(QStringLiteral("Tree"), QStringLiteral("folder"));
    const QString branch = add(QStringLiteral("Branch"), QStringLiteral("folder"), tree);
    file(QStringLiteral("Leaf A.bin"), tree);
    const QString wb = file(QStringLiteral("Leaf B.bin"), tree);
    file(QStringLiteral("Leaf C.bin"), branch);
    // Trashed before launch so the restore and restore-and-mark cases start from documents the
    // store already holds as trashed.
    for (const QString& id : {da, db, ua, ub, uc, ra, rb, ha, hb})
        service.trashDocument(id);
    // Builds a Status fault on a method and path pattern; every failing step in this test uses the
    // same numbers.
    const auto failing = [](const QString& method, const QString& pattern) {
        return localservice::Fault{localservice::Fault::Status, method, pattern, 100000, 500};
    };
    // The download path prefix plus the escaped local part of the id, unanchored at the end so any
    // suffix of that download path matches.
    const auto downloadOf = [](const QString& id) {
        return QStringLiteral("^/feeds/download/files/") +
               QRegularExpression::escape(id.section(QLatin1Char(':'), 1));
    };
    // Installed before launch because the list fetches copies of the files it shows; with the
    // fault in place those fetches fail from the start too.
    service.addFault(failing(QStringLiteral("GET"), downloadOf(gb)));
    service.addFault(failing(QStringLiteral("GET"), downloadOf(wb)));

    launchSignedIn();
    // launchSignedIn reports through ASSERTs that cannot end this test, so a fatal failure is
    // checked and the test returns.
    if (HasFatalFailure())
        return;
    auto* client = currentSession()->documentManager()->gdataManager()->service();
    // Tiny retry intervals let the client's own retries of a failing request run out quickly, so
    // the failure reaches the banner within the waits below.
    client->setServiceRetryBaseInterval(0.01);
    client->setServiceMaxRetryInterval(0.02);
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    // The one shared banner, read and clicked by every case in turn.
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    const QString unexpected = StringTable::text(QStringLiteral("UnexpectedError"));
    const QString someFetch = StringTable::text(QStringLiteral("SomeFetchError"));
    // A writer rule for another user's address, given by the sharing cases; accessList shows it as
    // that address "=writer".
    const TQACLEntry writer(TQACLEntry::User, TQACLEntry::Writer, QStringLiteral("pat@example.org"));
    // The link rule: default scope, reader role, with a link, which accessList shows as
    // "default=reader".
    auto link = GeneralACLPermissionAdapter::generalACLPermissionAdapterWithUsername(m_account.address());
    link->setType(QStringLiteral("default"));
    link->setRole(QStringLiteral("reader"));
    link->setHasLink(true);
    // Made before any download case so copies have a folder to land in.
    const QString downloads = Paths::downloadsFolder();
    QDir().mkpath(downloads);

    // The views' answers, counted: a request and its try again are over once their answers came.
    int answers = 0;
    // Wraps a view's callback: the answer's first two arguments are copied onto it and it is
    // invoked, so the list still reacts as it would, then answers is bumped; the loop waits for 1
    // after the request and 2 after Try Again, which only works if Try Again answers the same
    // wrapper.
    const auto counted = [&answers](const InvocationPtr& view) {
        return Invocation::invocationWithFunction(
            QString(), [&answers, view](Invocation& answer) -> QVariant {
                view->setArgument(Invocation::kFirstArgument, answer.argument(Invocation::kFirstArgument));
                view->setArgument(Invocation::kFirstArgument + 1,
                                  answer.argument(Invocation::kFirstArgument + 1));
                view->invoke();
                ++answers;
                return {};
            });
    };
    // Mark and sharing requests answer the list's operation callback, as the list's own commands
    // do.
    const auto ask = [&](const ActionRequest& request) {
        ActionRequests::execute(request, counted(DocumentCommandSupport::callback(
                                             list, &TQAllItemsController::operationDidFinishWithResult)));
    };
    // Downloads answer the document commands' download callback instead, the one that places and
    // reports the copies.
    const auto download = [&](const ActionRequest& request) {
        ActionRequests::execute(
            request, counted(DocumentCommandSupport::callback(
                         list->documentCommands(), &TQAllItemsCommands::downloadDidFinishWithResult)));
    };
    // The same list-batch path isListBatch recognises, anchored at both ends for fault patterns
    // and journal searches.
    const QString batch = QStringLiteral("^/feeds/default/private/[^/]+/batch$");
    // The request after the first of its kind fails, every try of it.
    const auto failingAfterFirst = [&failing](const QString& method, const QString& pattern) {
        // With passFirst 1 the first matching request goes through and every later one fails, e.g.
        // the change batch passes and its read-back fails.
        localservice::Fault fault = failing(method, pattern);
        fault.passFirst = 1;
        return fault;
    };
    // The service holds the request after the first `passing` of its kind until the test clears it.
    const auto heldAfter = [](int passing, const QString& pattern) {
        // A Hang fault on POSTs matching the pattern; passFirst lets the first `passing` matching
        // requests through before holding one.
        localservice::Fault fault{localservice::Fault::Hang, QStringLiteral("POST"), pattern, 1};
        fault.passFirst = passing;
        return fault;
    };
    // The document changes elsewhere again while the program's request is held, then the request goes on.
    const auto changeWhileHeld = [&service](const QString& id) {
        // Waits until exactly one request is held, changes the document so its tag moves again,
        // then clears every fault so the held request goes on with a tag the service no longer
        // has.
        ASSERT_TRUE(waitUntil([&] { return service.hangingRequests() == 1; }, 30000));
        service.setDocumentContent(id, "changed again by someone else");
        service.clearFaults();
    };
    // The error text the banner uses for a refusal as changed elsewhere, appended after ": " in
    // the expected opening.
    const QString changedElsewhere = StringTable::text(QStringLiteral("ChangedElsewhereError"));
    // The entity tag the service held for a document before Try Again.
    QString current;
    // Try Again read the document first, then sent its change once, with the tag it read, and nothing of
    // the documents done before.
    const auto expectReadThenSent = [&](const QString& id, const QString& operation,
                                        const QStringList& done) {
        // Only the Try Again phase is in the journal here, since the loop clears it after mending.
        const QList<SentEntry> entries = listBatchEntries();
        const QList<SentEntry> named = entriesOf(entries, id);
        // Example: with the service holding T3 for the document, a passing Try Again shows
        // (query), then (delete or update, T3), then optionally more queries.
        ASSERT_GE(named.size(), 2);
        EXPECT_EQ(named.at(0).operation, QStringLiteral("query"));
        EXPECT_EQ(named.at(1).operation, operation);
        EXPECT_EQ(named.at(1).etag, current);
        // Then at most reading it back.
        for (qsizetype i = 2; i < named.size(); ++i)
            EXPECT_EQ(named.at(i).operation, QStringLiteral("query"));
        // A document already done in the first try must not appear in any Try Again batch, not
        // even as a query.
        for (const QString& other : done)
            EXPECT_TRUE(entriesOf(entries, other).isEmpty());
    };
    // The collection's contents feed, anchored at both ends; each POST there adds documents to it.
    const QString shelfContents = QStringLiteral("^/feeds/default/private/full/") +
                                  QRegularExpression::escape(shelf) + QStringLiteral("/contents$");
    // A writer rule for the shared address, used with the role-change request so its reader rule
    // becomes writer.
    const TQACLEntry ivyWrites(TQACLEntry::User, TQACLEntry::Writer, ivy);
    // A document's access-list batch path, anchored at the end; its POSTs carry sharing and link
    // changes.
    const auto accessBatch = [](const QString& id) {
        return QRegularExpression::escape(id) + QStringLiteral("/acl/batch$");
    };

    // Written by the add-to-collection case's afterFailure and read by its tryAgainSent, so those
    // two steps must run in that order.
    QStringList shelved; // the documents a row found already in the collection
    // The loop calls a case's steps in field order: fault, start, wait for the banner,
    // afterFailure, clear faults, mend, clear journal, Try Again, tryAgainSent, afterwards.
    struct Case
    {
        const char* name;
        std::function<void()> fault;        // makes the step fail
        std::function<void()> start;        // the request, as the views send it
        QString said;                       // the banner's first words
        std::function<void()> afterFailure; // what stands after the failure
        std::function<void()> mend;         // whatever failed is mended (beyond clearing faults)
        std::function<void()> tryAgainSent; // what Try Again sent
        std::function<void()> afterwards;   // what stands once it ran
        // A gesture's request answers the view that took it: whether its Try Again is over.
        std::function<bool()> gestureTriedAgain = {};
    };
    // Placeholder for steps a case does not need.
    const auto nothing = [] {};
    const QList<Case> cases{
        // The list fetches copies of the files it shows for their thumbnails: the failing downloads fail
        // from the start.
        {"download three, the second fails", nothing,
         [&] {
             // Get B fails at every try by the fault installed before launch; the banner is
             // expected to speak of two items.
             download(DocumentActions::getFiles({QStringLiteral("download_1"), list}, records({ga, gb, gc})));
         },
         StringTable::format(QStringLiteral("FailedGetFiles"), items(2)) + QStringLiteral(": "),
         [&] {
             // What arrived before the failure is copied already.
             EXPECT_TRUE(waitUntil([&] { return QFile::exists(downloads + QStringLiteral("/Get A.bin")); }));
             // Only Get A has arrived; nothing after the failing file has been copied yet.
             EXPECT_EQ(filesBelow(downloads), QStringList{QStringLiteral("Get A.bin")});
         },
         [&] { service.addFault(failing(QStringLiteral("GET"), downloadOf(wb))); }, nothing,
         [&] {
             // Waits for three files, then requires exactly those names, so a second copy of Get A
             // would show up as an extra entry.
             EXPECT_TRUE(waitUntil([&] { return filesBelow(downloads).size() == 3; }));
             // Each once: what arrived the first time is not copied again.
             EXPECT_EQ(filesBelow(downloads),
                       (QStringList{QStringLiteral("Get A.bin"), QStringLiteral("Get B.bin"),
                                    QStringLiteral("Get C.bin")}));
             // The retried file must carry the service's bytes, not an empty or partial copy.
             QFile copy(downloads + QStringLiteral("/Get B.bin"));
             ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
             EXPECT_EQ(copy.readAll(), QByteArray("bytes of Get B.bin"));
         }},
        {"download a collection as a tree, a file in it fails",
         [&] {
             // Removes only the top-level files the previous case left, so the tree case can
             // require the downloads folder to be empty after its failure.
             for (const QString& name : QDir(downloads).entryList(QDir::Files))
                 QFile::remove(QDir(downloads).filePath(name));
         },
         [&] {
             // One record, the folder, downloaded as a tree; Leaf B's fault fails it part way.
             download(DocumentActions::getFiles({QStringLiteral("download_2"), list}, records({tree})));
         },
         StringTable::format(QStringLiteral("FailedGetFiles"), item(QStringLiteral("Tree"))) +
             QStringLiteral(": "),
         [&] {
             // Nothing of an unfinished tree lies in the downloads yet; it waits in the temporary
             // folder for the try again.
             EXPECT_TRUE(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
             EXPECT_EQ(treesBelow(Paths::tempFolder()), 1);
         },
         nothing, nothing,
         [&] {
             // Waits for the first file to arrive, then checks the whole tree landed as one folder
             // with each of its three files once.
             EXPECT_TRUE(waitUntil([&] { return !filesBelow(downloads).isEmpty(); }));
             // One folder, with every file of the tree once.
             EXPECT_EQ(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                       QStringList{QStringLiteral("Tree")});
             EXPECT_EQ(filesBelow(downloads),
                       (QStringList{QStringLiteral("Tree/Branch/Leaf C.bin"),
                                    QStringLiteral("Tree/Leaf A.bin"), QStringLiteral("Tree/Leaf B.bin")}));
             // The try again filled the tree the first try began (another would leave the first
             // behind), and once in the downloads the staged tree went.
             EXPECT_TRUE(waitUntil([] { return treesBelow(Paths::tempFolder()) == 0; }, 20000));
         }},
        // The star and the trash are read and sent once more by themselves: what fails is a second
        // change elsewhere while the document was read. A delete for good is not sent again unasked.
        {"trash two, one changed elsewhere, and again while it was read (412 twice)",
         [&] {
             // Moves tb's tag at the service so the program's held tag is stale; with heldAfter(2,
             // batch) the first two list batches pass and the third is held.
             service.setDocumentContent(tb, "changed by someone else");
             service.addFault(heldAfter(2, batch));
         },
         [&] {
             // changeWhileHeld runs inside start because the held batch has to be released before
             // the request can answer.
             ask(DocumentActions::trash({}, records({ta, tb})));
             changeWhileHeld(tb);
         },
         StringTable::format(QStringLiteral("FailedTrashDocuments"), item(QStringLiteral("Trash B"))) +
             QStringLiteral(": ") + changedElsewhere,
         [&] {
             // Trash A went through; Trash B is not trashed at the service.
             EXPECT_TRUE(labelled(ta, QStringLiteral("trashed")));
             EXPECT_FALSE(labelled(tb, QStringLiteral("trashed")));
             // What the batch did is in the store at once, not at the next poll.
             EXPECT_TRUE(storedAsAtTheService(ta, &FileEntryAbstract::isTrashed));
             // What the batch did is already in the store, not waiting for a later poll.
             EXPECT_FALSE(storedDocument(tb)->isTrashed());
         },
         [&] { current = service.document(tb).etag; },
         [&] { expectReadThenSent(tb, QStringLiteral("delete"), {ta}); },
         [&] {
             EXPECT_TRUE(labelled(ta, QStringLiteral("trashed")));
             EXPECT_TRUE(labelled(tb, QStringLiteral("trashed")));
         }},
        {"star two, one changed elsewhere, and again while it was read (412 twice)",
         [&] {
             // The same two refusals as the trash case, for a star, an update operation.
             service.setDocumentContent(sb, "changed by someone else");
             service.addFault(heldAfter(2, batch));
         },
         [&] {
             ask(DocumentActions::star({}, records({sa, sb}), true));
             changeWhileHeld(sb);
         },
         StringTable::format(QStringLiteral("FailedStarDocuments"), item(QStringLiteral("Star B"))) +
             QStringLiteral(": ") + changedElsewhere,
         [&] {
             EXPECT_TRUE(labelled(sa, QStringLiteral("starred")));
             EXPECT_FALSE(labelled(sb, QStringLiteral("starred")));
             EXPECT_TRUE(storedAsAtTheService(sa, &FileEntryAbstract::isStarred));
             EXPECT_FALSE(storedDocument(sb)->isStarred());
         },
         [&] { current = service.document(sb).etag; },
         [&] { expectReadThenSent(sb, QStringLiteral("update"), {sa}); },
         [&] {
             EXPECT_TRUE(labelled(sa, QStringLiteral("starred")));
             EXPECT_TRUE(labelled(sb, QStringLiteral("starred")));
         }},
        {"delete two for good, one changed elsewhere (412)",
         [&] { service.setDocumentContent(db, "changed by someone else"); },
         [&] {
             // No hang here: one refusal as changed elsewhere, and a delete for good is not sent
             // again by itself.
             ask(DocumentActions::deleteDocuments({}, records({da, db})));
         },
         StringTable::format(QStringLiteral("FailedDeleteDocuments"), item(QStringLiteral("Delete B"))) +
             QStringLiteral(": ") + changedElsewhere,
         [&] {
             // Delete A is gone at the service; Delete B still has its title.
             EXPECT_TRUE(service.documentTitle(da).isEmpty());
             EXPECT_FALSE(service.documentTitle(db).isEmpty());
             // Read to see what changed, and not sent again unasked.
             const QList<SentEntry> named = entriesOf(listBatchEntries(), db);
             // Exactly a delete and then a query for Delete B: read to see what changed, with no
             // second delete.
             ASSERT_EQ(named.size(), 2);
             EXPECT_EQ(named.at(0).operation, QStringLiteral("delete"));
             EXPECT_EQ(named.at(1).operation, QStringLiteral("query"));
         },
         [&] { current = service.document(db).etag; },
         [&] { expectReadThenSent(db, QStringLiteral("delete"), {da}); },
         [&] {
             EXPECT_TRUE(service.documentTitle(da).isEmpty());
             EXPECT_TRUE(service.documentTitle(db).isEmpty());
         }},
        // Restore goes in one batch of updates.
        {"restore three, their batch fails",
         [&] { service.addFault(failing(QStringLiteral("POST"), batch)); },
         [&] {
             ask(DocumentActions::untrash({}, records({ua, ub, uc})));
         },
         StringTable::format(QStringLiteral("FailedUntrashDocuments"), items(3)) + QStringLiteral(": ") +
             unexpected,
         [&] {
             for (const QString& id : {ua, ub, uc})
                 EXPECT_TRUE(labelled(id, QStringLiteral("trashed")));
         },
         nothing,
         [&] {
             // Each restored document's first Try Again entry is its update; anything after it is
             // only a read-back query.
             const QList<SentEntry> entries = listBatchEntries();
             for (const QString& id : {ua, ub, uc}) {
                 const QList<SentEntry> named = entriesOf(entries, id);
                 ASSERT_FALSE(named.isEmpty());
                 EXPECT_EQ(named.first().operation, QStringLiteral("update"));
                 for (qsizetype i = 1; i < named.size(); ++i)
                     EXPECT_EQ(named.at(i).operation, QStringLiteral("query"));
             }
         },
         [&] {
             for (const QString& id : {ua, ub, uc})
                 EXPECT_FALSE(labelled(id, QStringLiteral("trashed")));
         }},
        {"restore and star two, the star fails after the restore",
         [&] {
             // The third list batch on, the star, fails; the two before it pass.
             localservice::Fault fault = failing(QStringLiteral("POST"), batch);
             fault.passFirst = 2; // the restore and its read-back
             service.addFault(fault);
         },
         [&] {
             ask(DocumentActions::untrashAndStar({}, records({ra, rb}), true));
         },
         StringTable::format(QStringLiteral("FailedStarDocuments"), items(2)) + QStringLiteral(": ") +
             unexpected,
         [&] {
             // After the failure all are restored but none starred.
             for (const QString& id : {ra, rb}) {
                 EXPECT_FALSE(labelled(id, QStringLiteral("trashed")));
                 EXPECT_FALSE(labelled(id, QStringLiteral("starred")));
             }
         },
         nothing,
         [&] {
             // Nothing is restored again: only the star goes, then the read-back.
             const QList<SentEntry> entries = listBatchEntries();
             for (const QString& id : {ra, rb}) {
                 const QList<SentEntry> named = entriesOf(entries, id);
                 ASSERT_FALSE(named.isEmpty());
                 EXPECT_EQ(named.size(), 2);
                 EXPECT_EQ(named.first().operation, QStringLiteral("update"));
                 EXPECT_EQ(named.last().operation, QStringLiteral("query"));
             }
         },
         [&] {
             for (const QString& id : {ra, rb}) {
                 EXPECT_FALSE(labelled(id, QStringLiteral("trashed")));
                 EXPECT_TRUE(labelled(id, QStringLiteral("starred")));
             }
         }},
        {"restore and share two, the second's sharing fails",
         [&] { service.addFault(failing(QStringLiteral("POST"), accessBatch(hb))); },
         [&] {
             ask(DocumentActions::untrashAndShare({}, records({ha, hb}), {writer}));
         },
         StringTable::format(QStringLiteral("FailedSetPermissions"), item(QStringLiteral("Share Back B"))) +
             QStringLiteral(": ") + unexpected,
         [&] {
             EXPECT_FALSE(labelled(hb, QStringLiteral("trashed")));
             EXPECT_TRUE(accessList(ha).contains(QStringLiteral("pat@example.org=writer")));
             EXPECT_FALSE(accessList(hb).contains(QStringLiteral("pat@example.org=writer")));
         },
         nothing,
         [&] {
             // Nothing restored again, the first not shared again.
             EXPECT_TRUE(sent(QStringLiteral("PUT"), QStringLiteral(".")).isEmpty());
             EXPECT_EQ(sent(QStringLiteral("POST"), accessBatch(ha)).size(), 0);
             EXPECT_EQ(sent(QStringLiteral("POST"), accessBatch(hb)).size(), 1);
         },
         [&] {
             for (const QString& id : {ha, hb})
                 EXPECT_TRUE(accessList(id).contains(QStringLiteral("pat@example.org=writer")));
         }},
        // Both are shared at once; neither is sent again, both are only read back.
        {"share two, their re-reads fail after their changes",
         [&] { service.addFault(failing(QStringLiteral("POST"), batch)); },
         [&] {
             ask(DocumentActions::setPermissions({}, records({pa, pb}), {writer}));
         },
         StringTable::format(QStringLiteral("FailedReadBackItems"), items(2)) + QStringLiteral(": ") +
             unexpected,
         [&] {
             for (const QString& id : {pa, pb})
                 EXPECT_TRUE(accessList(id).contains(QStringLiteral("pat@example.org=writer")));
         },
         nothing,
         [&] {
             // No access batch goes again; each document is still named by at least one POST, its
             // read-back.
             for (const QString& id : {pa, pb}) {
                 EXPECT_EQ(sent(QStringLiteral("POST"), accessBatch(id)).size(), 0);
                 EXPECT_GE(naming(QStringLiteral("POST"), id), 1);
             }
         },
         [&] {
             for (const QString& id : {pa, pb})
                 EXPECT_TRUE(accessList(id).contains(QStringLiteral("pat@example.org=writer")));
         }},
        {"share one, its re-read fails after its change",
         [&] { service.addFault(failing(QStringLiteral("POST"), batch)); },
         [&] { ask(DocumentActions::setPermissions({}, records({ps}), {writer})); },
         StringTable::format(QStringLiteral("FailedReadBack"), item(QStringLiteral("Share Alone"))) +
             QStringLiteral(": ") + unexpected,
         [&] { EXPECT_TRUE(accessList(ps).contains(QStringLiteral("pat@example.org=writer"))); }, nothing,
         [&] {
             // Only read back.
             EXPECT_EQ(sent(QStringLiteral("POST"), accessBatch(ps)).size(), 0);
             // Exactly one list batch, the read-back, and no access batch.
             EXPECT_EQ(sent(QStringLiteral("POST"), batch).size(), 1);
         },
         [&] { EXPECT_TRUE(accessList(ps).contains(QStringLiteral("pat@example.org=writer"))); }},
        {"anyone with the link for two, the second fails",
         [&] { service.addFault(failing(QStringLiteral("POST"), accessBatch(vb))); },
         [&] {
             ask(DocumentActions::setGeneralPermissions({}, records({va, vb}), link));
         },
         StringTable::format(QStringLiteral("FailedSetGeneralACLPermissions"),
                             item(QStringLiteral("Link B"))) +
             QStringLiteral(": ") + unexpected,
         [&] {
             EXPECT_TRUE(accessList(va).contains(QStringLiteral("default=reader")));
             EXPECT_FALSE(accessList(vb).contains(QStringLiteral("default=reader")));
         },
         nothing,
         [&] {
             EXPECT_EQ(sent(QStringLiteral("POST"), accessBatch(va)).size(), 0);
             EXPECT_EQ(sent(QStringLiteral("POST"), accessBatch(vb)).size(), 1);
         },
         [&] {
             for (const QString& id : {va, vb})
                 EXPECT_TRUE(accessList(id).contains(QStringLiteral("default=reader")));
         }},
        // The others go on past the one refused: only it is said, and Try Again sends only it.
        {"take three out of a collection, the second fails",
         [&] { service.addFault(failing(QStringLiteral("DELETE"), exact(kb))); },
         [&] {
             ask(DocumentActions::unassignCollection({}, records({ka, kb, kc}),
                                                     record(box).value<ManagedObjectPtr>()));
         },
         StringTable::format(QStringLiteral("FailedUnassignCollections"), item(QStringLiteral("Boxed B"))) +
             QStringLiteral(": ") + unexpected,
         [&] {
             // Boxed A and C left the collection at the service; Boxed B still has it as its only
             // parent.
             EXPECT_TRUE(service.document(ka).parents.isEmpty());
             EXPECT_EQ(service.document(kb).parents, QStringList{box});
             EXPECT_TRUE(service.document(kc).parents.isEmpty());
         },
         nothing,
         [&] {
             // Try Again sends one removal, for Boxed B alone.
             EXPECT_EQ(naming(QStringLiteral("DELETE"), ka), 0);
             EXPECT_EQ(naming(QStringLiteral("DELETE"), kb), 1);
             EXPECT_EQ(naming(QStringLiteral("DELETE"), kc), 0);
         },
         [&] {
             for (const QString& id : {ka, kb, kc})
                 EXPECT_TRUE(service.document(id).parents.isEmpty());
         }},
        // The adds go at once: one is taken, the other two fail, and Try Again sends only those.
        {"put three in a collection, all adds but one fail",
         [&] { service.addFault(failingAfterFirst(QStringLiteral("POST"), shelfContents)); },
         [&] {
             // The request goes through the list's drop handling, which answers no counted
             // wrapper, hence gestureTriedAgain below.
             dropOnCollection(list, {ca, cb, cc}, shelf);
         },
         StringTable::format(QStringLiteral("FailedAssignCollections"), items(2)) + QStringLiteral(": ") +
             unexpected,
         [&] {
             // Cleared first so the recorded document is only this run's; each document is either
             // in Shelf or has no parent at all.
             shelved.clear();
             for (const QString& id : {ca, cb, cc})
                 if (service.document(id).parents == QStringList{shelf})
                     shelved.append(id);
                 else
                     EXPECT_TRUE(service.document(id).parents.isEmpty()) << id.toStdString();
             EXPECT_EQ(shelved.size(), 1);
         },
         nothing,
         [&] {
             // Two adds during Try Again and neither body names the document that already landed.
             const auto added = sent(QStringLiteral("POST"), shelfContents);
             ASSERT_EQ(added.size(), 2);
             for (const auto& entry : added)
                 for (const QString& id : shelved)
                     EXPECT_FALSE(entry.body.contains(id.section(QLatin1Char(':'), 1).toUtf8()));
         },
         [&] {
             for (const QString& id : {ca, cb, cc})
                 EXPECT_EQ(service.document(id).parents, QStringList{shelf});
         },
         [&] {
             // Over once all three are in Shelf and the progress manager is idle, so no add is
             // still running.
             for (const QString& id : {ca, cb, cc})
                 if (service.document(id).parents != QStringList{shelf})
                     return false;
             return !TQProgressManager::progressManager()->hasActivity();
         }},
        {"take a person off three documents, the second's removal fails",
         [&] {
             // Unanchored, so any DELETE under Unshare B's access list fails.
             service.addFault(
                 failing(QStringLiteral("DELETE"), QRegularExpression::escape(mb) + QStringLiteral("/acl/")));
         },
         [&] {
             ask(DocumentActions::removePermissions({}, records({ma, mb, mc}), {ivy}));
         },
         StringTable::format(QStringLiteral("FailedRemovePermissions"), item(QStringLiteral("Unshare B"))) +
             QStringLiteral(": ") + unexpected,
         [&] {
             // The address's writer rule is gone from A and C and still on B.
             EXPECT_FALSE(accessList(ma).contains(ivy + QStringLiteral("=writer")));
             EXPECT_TRUE(accessList(mb).contains(ivy + QStringLiteral("=writer")));
             EXPECT_FALSE(accessList(mc).contains(ivy + QStringLiteral("=writer")));
         },
         nothing,
         [&] {
             // Try Again sends one removal, for Unshare B only.
             EXPECT_EQ(naming(QStringLiteral("DELETE"), ma), 0);
             EXPECT_EQ(naming(QStringLiteral("DELETE"), mb), 1);
             EXPECT_EQ(naming(QStringLiteral("DELETE"), mc), 0);
         },
         [&] {
             // The address appears nowhere in any of the three access lists.
             for (const QString& id : {ma, mb, mc})
                 EXPECT_FALSE(accessList(id).join(QLatin1Char(' ')).contains(ivy));
         }},
        {"change a person's role on two documents, the second fails",
         [&] { service.addFault(failing(QStringLiteral("POST"), accessBatch(ob))); },
         [&] {
             // The same setPermissions call as sharing, with true as its last argument; Role B's
             // access batch fails.
             ask(DocumentActions::setPermissions({}, records({oa, ob}), {ivyWrites}, true));
         },
         StringTable::format(QStringLiteral("FailedChangeRole"), item(QStringLiteral("Role B"))) +
             QStringLiteral(": ") + unexpected,
         [&] {
             // Role A now shows writer; Role B still shows reader.
             EXPECT_TRUE(accessList(oa).contains(ivy + QStringLiteral("=writer")));
             EXPECT_TRUE(accessList(ob).contains(ivy + QStringLiteral("=reader")));
         },
         nothing,
         [&] {
             EXPECT_EQ(sent(QStringLiteral("POST"), accessBatch(oa)).size(), 0);
             EXPECT_EQ(sent(QStringLiteral("POST"), accessBatch(ob)).size(), 1);
         },
         [&] {
             // filter keeps every rule naming the address, so exactly one writer rule and no
             // leftover reader rule must remain.
             for (const QString& id : {oa, ob})
                 EXPECT_EQ(accessList(id).filter(ivy), QStringList{ivy + QStringLiteral("=writer")});
         }},
        {"trash two, the re-read after the batch fails",
         [&] { service.addFault(failingAfterFirst(QStringLiteral("POST"), batch)); },
         [&] {
             ask(DocumentActions::trash({}, records({xa, xb})));
         },
         StringTable::format(QStringLiteral("FailedReadBackItems"), items(2)) + QStringLiteral(": ") +
             unexpected,
         [&] {
             EXPECT_TRUE(labelled(xa, QStringLiteral("trashed")));
             EXPECT_TRUE(labelled(xb, QStringLiteral("trashed")));
         },
         nothing,
         [&] {
             // One request: the re-read. Nothing is trashed again.
             const auto batches = sent(QStringLiteral("POST"), batch);
             ASSERT_EQ(batches.size(), 1);
             EXPECT_TRUE(batches.first().body.contains("operation type=\"query\""));
             EXPECT_FALSE(batches.first().body.contains("operation type=\"delete\""));
         },
         [&] {
             EXPECT_TRUE(labelled(xa, QStringLiteral("trashed")));
             EXPECT_TRUE(labelled(xb, QStringLiteral("trashed")));
         }},
        {"star two, the re-read after the batch fails",
         [&] { service.addFault(failingAfterFirst(QStringLiteral("POST"), batch)); },
         [&] {
             ask(DocumentActions::star({}, records({ya, yb}), true));
         },
         StringTable::format(QStringLiteral("FailedReadBackItems"), items(2)) + QStringLiteral(": ") +
             unexpected,
         [&] {
             EXPECT_TRUE(labelled(ya, QStringLiteral("starred")));
             EXPECT_TRUE(labelled(yb, QStringLiteral("starred")));
         },
         nothing,
         [&] {
             // Same for the star: one batch, with a query and no update.
             const auto batches = sent(QStringLiteral("POST"), batch);
             ASSERT_EQ(batches.size(), 1);
             EXPECT_TRUE(batches.first().body.contains("operation type=\"query\""));
             EXPECT_FALSE(batches.first().body.contains("operation type=\"update\""));
         },
         [&] {
             EXPECT_TRUE(labelled(ya, QStringLiteral("starred")));
             EXPECT_TRUE(labelled(yb, QStringLiteral("starred")));
         }},
    };
    // Cases run in order and share state: the download case's mend installs the fault the tree
    // case relies on.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Cleared before the fault so listBatchEntries and describeSent cover only this case's
        // first try.
        service.clearJournal();
        row.fault();
        // Hiding the banner and setting a placeholder means the startsWith wait cannot match the
        // previous case's text.
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        answers = 0;
        row.start();
        // Gesture cases skip this wait; their request's answer does not pass through the counted
        // wrapper.
        if (!row.gestureTriedAgain) {
            ASSERT_TRUE(waitUntil([&] { return answers == 1; }, 30000));
        }
        // Waits until the banner opens with the case's expected words, printing what it shows if
        // it never does.
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(row.said); }, 5000))
            << banner->plainText().toStdString() << "\nexpected: " << row.said.toStdString();
        const QString shown = banner->plainText();
        EXPECT_TRUE(shown.contains(retry)) << shown.toStdString();
        row.afterFailure();
        // Captured before the journal is cleared; joined with Try Again's entries below so the tag
        // check spans both phases.
        QList<SentEntry> changes = listBatchEntries();
        const QString firstSent = describeSent();

        // Faults first, then the case's mend (which may add one back), then the journal, so the
        // second look holds only Try Again's requests.
        service.clearFaults();
        row.mend();
        service.clearJournal();
        // Clicks the banner's retry link; a false return means the banner offered no Try Again.
        ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction"))) << shown.toStdString();
        // Overwrites the failure text so the check below reads what came after Try Again, not the
        // first failure.
        banner->setMessage(QStringLiteral("tried again"));
        if (row.gestureTriedAgain) {
            ASSERT_TRUE(waitUntil(row.gestureTriedAgain, 30000));
        } else {
            ASSERT_TRUE(waitUntil([&] { return answers == 2; }, 30000));
        }
        // Nothing more failed.
        EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
        // What the row did, for whoever reads the run.
        std::cout << row.name << "\n  first sent:\n    " << firstSent.toStdString()
                  << "\n  said: " << shown.toStdString() << "\n  Try Again sent:\n    "
                  << describeSent().toStdString() << "\n"
                  << std::flush;
        // Entries of refused batches stay marked not taken, so a send the service never saw is not
        // counted against a later one.
        changes += listBatchEntries();
        expectNoEntityTagSentTwice(changes);
        row.tryAgainSent();
        row.afterwards();
    }
}

// The user's own marks on a document whose entity tag the program holds is stale, by a real change at
// the service: changed elsewhere, an upload whose create the service's entry moved on from, a revision
// whose read after it failed. The service refuses the first send; the program reads the document and
// sends the mark once more by itself, with the tag it read, and nothing is said but that it is done.
TEST_F(WhatRemainsBannerTest, AMarkRefusedAsChangedElsewhereIsReadAndSentOnceMoreByItself)
{
    // The same long banner and poll timings as the first test, so no update reads a document
    // between its staling and its mark.
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    const QString ta = service.addDocument(QStringLiteral("Trash A")),
                  tb = service.addDocument(QStringLiteral("Trash B"));
    const QString sa = service.addDocument(QStringLiteral("Star A")),
                  sb = service.addDocument(QStringLiteral("Star B"));
    // Two files for the row-star cases: one changed elsewhere, one given a revision whose read
    // fails.
    const QString alone = service.addDocument(QStringLiteral("qqstale.txt"), QStringLiteral("file"));
    const QString revised = service.addDocument(QStringLiteral("Revised.txt"), QStringLiteral("file"));
    for (const QString& id : {alone, revised})
        service.setDocumentContent(id, "first words");

    launchSignedIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    QDir().mkpath(Paths::downloadsFolder());
    // Writes into the temporary home and returns the path; the QFile closes when it leaves scope,
    // before the path is used.
    const auto writeFile = [this](const QString& name, const QByteArray& bytes) {
        const QString path = QDir(home().path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    };
    // Runs a request as the views do and waits for its answer; whether it failed.
    const auto run = [&](const ActionRequest& request) {
        auto answered = std::make_shared<std::optional<Error>>();
        ActionRequests::execute(
            request, Invocation::invocationWithFunction(QString(), [answered](Invocation& call) -> QVariant {
                *answered = call.argument(Invocation::kFirstArgument + 1).value<Error>();
                return {};
            }));
        EXPECT_TRUE(waitUntil([&] { return answered->has_value(); }, 30000));
        return answered->has_value() && (*answered)->isNull();
    };
    const auto ask = [&](const ActionRequest& request) { EXPECT_TRUE(run(request)); };
    // The document the mark is about, once what comes before it made its entity tag stale.
    QString stale;

    struct Mark
    {
        const char* name;
        std::function<void()> before; // makes the program's entity tag of `stale` stale
        std::function<void()> mark;   // the user's mark
        std::function<bool()> done;   // the service's state once the mark stands
        QString operation;            // what the batch asks of the document
    };
    const QList<Mark> marks{
        {"trash two, one changed elsewhere",
         [&] {
             // Changing the content moves Trash B's tag at the service while the store keeps the
             // old one.
             stale = tb;
             service.setDocumentContent(tb, "changed by someone else");
         },
         [&] {
             ask(DocumentActions::trash({}, records({ta, tb})));
         },
         [&] { return labelled(ta, QStringLiteral("trashed")) && labelled(tb, QStringLiteral("trashed")); },
         QStringLiteral("delete")},
        {"star two, one changed elsewhere",
         [&] {
             stale = sb;
             service.setDocumentContent(sb, "changed by someone else");
         },
         [&] {
             ask(DocumentActions::star({}, records({sa, sb}), true));
         },
         [&] { return labelled(sa, QStringLiteral("starred")) && labelled(sb, QStringLiteral("starred")); },
         QStringLiteral("update")},
        {"star one by its row's star, right after a change elsewhere",
         [&] {
             stale = alone;
             service.setDocumentContent(alone, "changed by someone else");
         },
         [&] { clickRowStar(alone); }, [&] { return labelled(alone, QStringLiteral("starred")); },
         QStringLiteral("update")},
        // A video: the service goes on working on one once its create is answered.
        {"upload, then star by its row's star (the created entry moved on)",
         [&] {
             // Uploaded as a video file; per the test's comment the service keeps working on it
             // after the create is answered, so the program's tag is soon stale.
             DocumentActions::Upload upload;
             upload.files = {QUrl::fromLocalFile(writeFile(QStringLiteral("Uploaded.mp4"), "new frames"))};
             ask(DocumentActions::uploadFiles({}, upload));
             // The new document's id is found by title; stale stays empty if none matches, which
             // the loop's assert catches.
             for (const QString& id : service.documentIds())
                 if (service.documentTitle(id) == QLatin1String("Uploaded.mp4"))
                     stale = id;
         },
         [&] { clickRowStar(stale); }, [&] { return labelled(stale, QStringLiteral("starred")); },
         QStringLiteral("update")},
        {"a revision whose read after it failed, then star by its row's star",
         [&] {
             stale = revised;
             // A GET on the path ending with the document's id fails, so the read after the
             // revision fails; the revision request itself is still expected to answer without
             // error.
             service.addFault(
                 {localservice::Fault::Status, QStringLiteral("GET"), exact(revised), 100000, 500});
             ask(DocumentActions::uploadRevision({}, record(revised).value<ManagedObjectPtr>(),
                                                 writeFile(QStringLiteral("Revised.txt"), "second words")));
             service.clearFaults();
             // The new bytes reached the service even though the read after them did not.
             EXPECT_EQ(service.document(revised).content, QByteArray("second words"));
         },
         [&] { clickRowStar(revised); }, [&] { return labelled(revised, QStringLiteral("starred")); },
         QStringLiteral("update")},
    };
    for (const Mark& row : marks) {
        SCOPED_TRACE(row.name);
        // Cleared so a before step that sets nothing is caught by the assert below.
        stale.clear();
        row.before();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(stale.isEmpty());
        // The staleness is real: the program holds a tag the service no longer has.
        const QString held = storedETag(stale);
        const QString now = service.document(stale).etag;
        ASSERT_FALSE(held.isEmpty());
        ASSERT_NE(held, now);
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        // Cleared after before(), so uploads and revisions do not count as entries of the mark.
        service.clearJournal();

        row.mark();
        ASSERT_FALSE(HasFatalFailure());
        // Waits for the service to show the mark and for the progress manager to be idle, so the
        // whole read-and-resend has finished.
        EXPECT_TRUE(waitUntil(
            [&] { return row.done() && !TQProgressManager::progressManager()->hasActivity(); }, 30000));
        // Said as done: no failure, nothing to try again.
        EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
        // Refused once with the tag the program held, then read, then sent with the tag read.
        const QList<SentEntry> entries = entriesOf(listBatchEntries(), stale);
        ASSERT_GE(entries.size(), 3);
        EXPECT_EQ(entries.at(0).operation, row.operation);
        EXPECT_EQ(entries.at(0).etag, held);
        EXPECT_EQ(entries.at(1).operation, QStringLiteral("query"));
        EXPECT_EQ(entries.at(2).operation, row.operation);
        EXPECT_EQ(entries.at(2).etag, now);
        expectNoEntityTagSentTwice(listBatchEntries());
        std::cout << row.name << "\n  held " << held.toStdString() << ", the service " << now.toStdString()
                  << "\n  sent:\n    " << describeSent().toStdString()
                  << "\n  said: " << banner->plainText().toStdString() << "\n"
                  << std::flush;
    }
}

// A refusal as changed elsewhere whose read shows nothing changed but the entity tag (the service's own
// work on a new entry, access given elsewhere) is no change the user should hear of: the request goes
// again at once with the tag read, a delete for good too, and nothing is said but that it is done. A read
// that shows a change the user did not make holds a delete for good back (see above).
TEST_F(WhatRemainsBannerTest, ARefusalWhoseReadShowsOnlyANewTagGoesAgainWithIt)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    // Shared elsewhere before its delete: its tag moves with no content change.
    const QString shared = service.addDocument(QStringLiteral("Shared Elsewhere"));
    const QString kept = service.addDocument(QStringLiteral("Kept"));

    launchSignedIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    // Unlike the previous test's run, a failing answer is reported as a test failure with its
    // description.
    const auto run = [&](const ActionRequest& request) {
        auto answered = std::make_shared<std::optional<Error>>();
        ActionRequests::execute(
            request, Invocation::invocationWithFunction(QString(), [answered](Invocation& call) -> QVariant {
                *answered = call.argument(Invocation::kFirstArgument + 1).value<Error>();
                return {};
            }));
        EXPECT_TRUE(waitUntil([&] { return answered->has_value(); }, 30000));
        if (answered->has_value() && !(*answered)->isNull())
            ADD_FAILURE() << (*answered)->localizedDescription().toStdString();
    };
    // A video: its entity tag moves when the service has made it, as recorded, so the program's is stale.
    const auto upload = [&](const QString& name) {
        const QString path = QDir(home().path()).filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("new words");
        file.close();
        DocumentActions::Upload request;
        request.files = {QUrl::fromLocalFile(path)};
        run(DocumentActions::uploadFiles({}, request));
        for (const QString& id : service.documentIds())
            if (service.documentTitle(id) == name)
                return id;
        return QString();
    };
    // Set by each row's before step, the document whose held tag is stale.
    QString stale;

    struct Row
    {
        const char* name;
        std::function<void()> before; // makes the program's entity tag of `stale` stale, by no visible change
        std::function<void()> request;
        std::function<bool()> done;
        QString operation;
    };
    const QList<Row> rows{
        {"upload, then delete for good", [&] { stale = upload(QStringLiteral("Deleted Right Away.mp4")); },
         [&] { run(DocumentActions::deleteDocuments({}, records({stale}))); },
         [&] { return service.documentTitle(stale).isEmpty() && !storedDocument(stale); },
         QStringLiteral("delete")},
        {"shared elsewhere, then delete two for good",
         [&] {
             stale = shared;
             // An ASSERT here returns only from this lambda; the loop's HasFatalFailure check
             // stops the row.
             ASSERT_TRUE(
                 service.shareDocument(shared, QStringLiteral("lee@example.org"), QStringLiteral("reader")));
         },
         [&] {
             run(DocumentActions::deleteDocuments({}, records({kept, shared})));
         },
         [&] {
             return service.documentTitle(shared).isEmpty() && service.documentTitle(kept).isEmpty() &&
                    !storedDocument(shared) && !storedDocument(kept);
         },
         QStringLiteral("delete")},
        {"upload, then star", [&] { stale = upload(QStringLiteral("Starred Right Away.mp4")); },
         [&] { run(DocumentActions::star({}, records({stale}), true)); },
         [&] { return storedAsAtTheService(stale, &FileEntryAbstract::isStarred); },
         QStringLiteral("update")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        stale.clear();
        row.before();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_FALSE(stale.isEmpty());
        const QString held = storedETag(stale);
        // A whole snapshot is kept so its tag can be compared with what the resend carried.
        const localservice::DocumentSnapshot before = service.document(stale);
        ASSERT_FALSE(held.isEmpty());
        ASSERT_NE(held, before.etag);
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        service.clearJournal();

        row.request();
        ASSERT_FALSE(HasFatalFailure());
        EXPECT_TRUE(waitUntil([&] { return row.done(); }, 30000));
        EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
        // Neither Try Again nor the changed-elsewhere wording may appear: the user hears only that
        // it is done.
        EXPECT_FALSE(
            banner->plainText().contains(StringTable::text(QStringLiteral("ChangedElsewhereError"))));
        // Refused with the tag held, read, then sent with the tag read.
        const QList<SentEntry> entries = entriesOf(listBatchEntries(), stale);
        ASSERT_GE(entries.size(), 3) << describeSent().toStdString();
        EXPECT_EQ(entries.at(0).operation, row.operation);
        EXPECT_EQ(entries.at(0).etag, held);
        EXPECT_EQ(entries.at(1).operation, QStringLiteral("query"));
        EXPECT_EQ(entries.at(2).operation, row.operation);
        // The resend carries the tag the service held before the request, the one the read
        // returned.
        EXPECT_EQ(entries.at(2).etag, before.etag);
        expectNoEntityTagSentTwice(listBatchEntries());
        std::cout << row.name << "\n  held " << held.toStdString() << ", the service "
                  << before.etag.toStdString() << "\n  sent:\n    " << describeSent().toStdString()
                  << "\n  said: " << banner->plainText().toStdString() << "\n"
                  << std::flush;
    }
}

// A mark on a document the service no longer has (deleted for good elsewhere a moment before) is said
// as gone, with nothing to try again, and the document leaves the list at once; what the mark did to the
// others stands in the store.
TEST_F(WhatRemainsBannerTest, AMarkOnADocumentDeletedElsewhereSaysItIsGone)
{
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    const QString starGone = service.addDocument(QStringLiteral("Star Gone")),
                  starred = service.addDocument(QStringLiteral("Star Here"));
    const QString trashGone = service.addDocument(QStringLiteral("Trash Gone")),
                  trashed = service.addDocument(QStringLiteral("Trash Here"));
    const QString alone = service.addDocument(QStringLiteral("Star Alone Gone"));

    launchSignedIn();
    if (HasFatalFailure())
        return;
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    // The error wording expected after ": " when the document no longer exists at the service.
    const QString gone = StringTable::text(QStringLiteral("DocumentGoneError"));

    // deleted is the document removed at the service before the request; asked lists every
    // document the request covers; othersStand tells when the rest of the request is in the store.
    struct Row
    {
        const char* name;
        QString deleted;
        QStringList asked;
        std::function<ActionRequest(const QVariantList&)> request;
        QString said;
        std::function<bool()> othersStand;
    };
    // In the trash row the gone document is listed second; in the last row it is the only one, so
    // there is nothing else to stand.
    const QList<Row> rows{
        {"star two, one deleted elsewhere",
         starGone,
         {starGone, starred},
         [](const QVariantList& documents) { return DocumentActions::star({}, documents, true); },
         StringTable::format(QStringLiteral("FailedStarDocuments"), item(QStringLiteral("Star Gone"))),
         [&] { return storedAsAtTheService(starred, &FileEntryAbstract::isStarred); }},
        {"trash two, one deleted elsewhere",
         trashGone,
         {trashed, trashGone},
         [](const QVariantList& documents) { return DocumentActions::trash({}, documents); },
         StringTable::format(QStringLiteral("FailedTrashDocuments"), item(QStringLiteral("Trash Gone"))),
         [&] { return storedAsAtTheService(trashed, &FileEntryAbstract::isTrashed); }},
        {"star one deleted elsewhere",
         alone,
         {alone},
         [](const QVariantList& documents) { return DocumentActions::star({}, documents, true); },
         StringTable::format(QStringLiteral("FailedStarDocuments"), item(QStringLiteral("Star Alone Gone"))),
         [] { return true; }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The record must be in the store first, so its absence afterwards comes from handling the
        // failure.
        ASSERT_TRUE(storedDocument(row.deleted));
        // Deleted only at the service; with polls held off the program still holds the record when
        // it sends.
        ASSERT_TRUE(service.deleteDocument(row.deleted));
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        service.clearJournal();
        // Answered straight to the list's callback, since only the banner and the store are waited
        // on.
        ActionRequests::execute(
            row.request(records(row.asked)),
            DocumentCommandSupport::callback(list, &TQAllItemsController::operationDidFinishWithResult));
        const QString said = row.said + QStringLiteral(": ") + gone;
        ASSERT_TRUE(waitUntil([&] { return banner->plainText().startsWith(said); }, 30000))
            << banner->plainText().toStdString() << "\nexpected: " << said.toStdString();
        EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
        // The record leaves the store as soon as the failure is handled, not at a later poll.
        EXPECT_FALSE(storedDocument(row.deleted));
        EXPECT_TRUE(waitUntil(row.othersStand, 10000));
        std::cout << row.name << "\n  sent:\n    " << describeSent().toStdString()
                  << "\n  said: " << banner->plainText().toStdString() << "\n"
                  << std::flush;
    }
}

// A collection's download that fails part way, whose Try Again fails again with the service gone: the
// second failure, which comes while the banner closes after the click, is said like the first, with Try
// Again, on the screen. Once the service is back that Try Again lands: the tree arrives once in the
// downloads and its staged copy goes. Left unused until the banner's time ends, the staged copy goes
// with it.
TEST_F(WhatRemainsBannerTest, ATreeDownloadWhoseTryAgainFailsAgainIsSaidWithTryAgainAgain)
{
    // Same long banner and poll timings; each case shortens the banner's time only inside its own
    // block below.
    Timing::Override display(QStringLiteral("bannerDisplayTime"), 600000);
    Timing::Override active(QStringLiteral("activeAPPTimerInterval"), 3600000);
    Timing::Override fast(QStringLiteral("fastUpdateInterval"), 3600000);
    localservice::LocalService& service = m_account.service;
    const QString tree = service.addDocument(QStringLiteral("Tree"), QStringLiteral("folder"));
    const QString branch = service.addDocument(QStringLiteral("Branch"), QStringLiteral("folder"), {}, tree);
    QString failing;
    // Builds the tree Tree holding Leaf A, Leaf B and Branch, with Leaf C inside Branch; failing
    // ends up holding Leaf B's id.
    for (const auto& [title, parent] :
         {std::pair{QStringLiteral("Leaf A.bin"), tree}, std::pair{QStringLiteral("Leaf B.bin"), tree},
          std::pair{QStringLiteral("Leaf C.bin"), branch}}) {
        const QString id = service.addDocument(title, QStringLiteral("file"), {}, parent);
        service.setDocumentContent(id, "bytes of " + title.toUtf8());
        if (title == QLatin1String("Leaf B.bin"))
            failing = id;
    }
    // A Status fault on any GET of Leaf B's download path, reinstalled at the start of each case.
    const localservice::Fault failingLeaf{
        localservice::Fault::Status, QStringLiteral("GET"),
        QStringLiteral("^/feeds/download/files/") +
            QRegularExpression::escape(failing.section(QLatin1Char(':'), 1)),
        100000, 500};
    // Before the list fetches its copies for the thumbnails: the file never arrives while it fails.
    service.addFault(failingLeaf);
    launchSignedIn();
    if (HasFatalFailure())
        return;
    // Tiny retry intervals so the client gives up on the failing leaf quickly.
    auto* client = currentSession()->documentManager()->gdataManager()->service();
    client->setServiceRetryBaseInterval(0.01);
    client->setServiceMaxRetryInterval(0.02);
    ASSERT_TRUE(showAndExpose(controller()->window()));
    TQAllItemsController* list = allItemsList();
    ASSERT_NE(list, nullptr);
    TQNotificationController* banner = TQNotificationController::sharedNotificationController();
    const QString retry = StringTable::text(QStringLiteral("Retry"));
    // The banner's expected opening, naming the collection as the one item that failed.
    const QString said = StringTable::format(QStringLiteral("FailedGetFiles"), item(QStringLiteral("Tree"))) +
                         QStringLiteral(": ");
    const QString downloads = Paths::downloadsFolder();
    // One counted wrapper serves both cases; each compares answers with its own starting value.
    int answers = 0;
    const InvocationPtr view = DocumentCommandSupport::callback(
        list->documentCommands(), &TQAllItemsCommands::downloadDidFinishWithResult);
    const auto counted =
        Invocation::invocationWithFunction(QString(), [&answers, view](Invocation& answer) -> QVariant {
            view->setArgument(Invocation::kFirstArgument, answer.argument(Invocation::kFirstArgument));
            view->setArgument(Invocation::kFirstArgument + 1,
                              answer.argument(Invocation::kFirstArgument + 1));
            view->invoke();
            ++answers;
            return {};
        });

    // The loop runs the same failing download and failing Try Again for both cases, then hands
    // over to end.
    struct Case
    {
        const char* name;
        int shownMs;               // how long the second failure stays said
        std::function<void()> end; // what becomes of the Try Again offered the second time
    };
    // With only two seconds of display the banner's time ends with Try Again unused, and the
    // staged tree must go with it, leaving downloads empty.
    const QList<Case> cases{
        {"the banner's time ends with Try Again unused", 2000,
         [&] {
             EXPECT_TRUE(waitUntil([&] { return !banner->isShown(); }, 20000));
             EXPECT_TRUE(waitUntil([] { return treesBelow(Paths::tempFolder()) == 0; }, 20000));
             EXPECT_TRUE(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
         }},
        {"the service comes back and Try Again lands", 600000,
         [&] {
             service.clearFaults();
             const int before = answers;
             ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction")));
             banner->setMessage(QStringLiteral("tried again"));
             ASSERT_TRUE(waitUntil([&] { return answers == before + 1; }, 30000));
             EXPECT_FALSE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
             EXPECT_TRUE(waitUntil([&] { return filesBelow(downloads).size() == 3; }, 20000));
             EXPECT_EQ(filesBelow(downloads),
                       (QStringList{QStringLiteral("Tree/Branch/Leaf C.bin"),
                                    QStringLiteral("Tree/Leaf A.bin"), QStringLiteral("Tree/Leaf B.bin")}));
             EXPECT_TRUE(waitUntil([] { return treesBelow(Paths::tempFolder()) == 0; }, 20000));
         }},
    };
    // Each case starts from an empty downloads folder, only the leaf's fault installed, and a
    // reset banner.
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        QDir(downloads).removeRecursively();
        QDir().mkpath(downloads);
        service.clearFaults();
        service.addFault(failingLeaf);
        banner->hideNotificationArea();
        banner->setMessage(QStringLiteral("waiting"));
        const int before = answers;
        ActionRequests::execute(
            DocumentActions::getFiles({QStringLiteral("download_tree"), list}, records({tree})), counted);
        // The first failure answers once, and the banner shows its text with its hide already
        // pending.
        ASSERT_TRUE(waitUntil([&] { return answers == before + 1; }, 30000));
        ASSERT_TRUE(
            waitUntil([&] { return banner->plainText().startsWith(said) && banner->hasPendingHide(); }, 5000))
            << banner->plainText().toStdString();
        EXPECT_TRUE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
        // The unfinished tree is staged once in the temporary folder.
        EXPECT_EQ(treesBelow(Paths::tempFolder()), 1);

        // The service is gone: Try Again fails again, and says so as the first try did.
        const quint16 port = service.port();
        service.stop();
        {
            // The banner takes its time to close, as on the screen: the refusal comes meanwhile.
            Animations::FactorOverride slow(10.0);
            Timing::Override shown(QStringLiteral("bannerDisplayTime"), row.shownMs);
            ASSERT_TRUE(clickBannerLink(banner, QStringLiteral("retryAction")));
            banner->setMessage(QStringLiteral("tried again"));
            // The failing Try Again has answered.
            ASSERT_TRUE(waitUntil([&] { return answers == before + 2; }, 30000));
            // Open, its time to be read running.
            ASSERT_TRUE(waitUntil([&] { return banner->hasPendingHide() || !banner->isShown(); }, 30000));
            EXPECT_TRUE(banner->isShown());
        }
        // Checked after the block, once the slowed animations and the short display time are no
        // longer in force.
        ASSERT_TRUE(banner->plainText().startsWith(said)) << banner->plainText().toStdString();
        EXPECT_TRUE(banner->plainText().contains(retry)) << banner->plainText().toStdString();
        std::cout << row.name << ": said when Try Again failed again: " << banner->plainText().toStdString()
                  << std::endl;
        // The second failure reused the staged tree, still one, and put nothing in downloads.
        EXPECT_EQ(treesBelow(Paths::tempFolder()), 1);
        EXPECT_TRUE(QDir(downloads).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
        // Back, the file still failing until the row says otherwise.
        ASSERT_TRUE(service.start(port));
        row.end();
    }
}

} // namespace
} // namespace tavrel::test
