/*
 * Supplies the rows of a contacts list from Mail records. Fetched ids arrive with their display
 * names and may be reordered by shared-document count. While grouping, a header row is inserted
 * for each run of equal first letters, and each header has an id of its own that maps to its
 * letter. Counts are read lazily: a row asking for one queues its id, a zero-delay timer starts
 * one background read for every queued id, and countsRead stores the results and redraws the rows.
 * Store changes bump a change counter and mark kept counts stale, so a read that began before a
 * change is not taken as current.
 */
#include "contacts/TQAlphaGroupedContactsController.h"

#include "contacts/ContactAvatars.h"
#include "contacts/ContactVCards.h"
#include "model/Contact.h"
#include "model/Mail.h"
#include "model/SharedWithPerson.h"
#include "model/SharingRoles.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/system/TemporaryFiles.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"

#include <QMimeData>
#include <QSet>
#include <QTimer>
#include <QUrl>
#include <algorithm>
#include <utility>

namespace tavrel {

// Background count reads started, across every instance; countReads answers it.
quint64 TQAlphaGroupedContactsController::s_countReads = 0;

namespace {

const QString kMail = QStringLiteral("Mail");

// Walks from the record's entity up through its parents, so a record of a sub-entity of the named
// one matches too; a null record has no entity and answers false.
bool isEntity(const ManagedObjectPtr& record, const QString& name)
{
    for (const EntityDescription* entity = record ? record->entity() : nullptr; entity;
         entity = entity->parent())
        if (entity->name() == name)
            return true;
    return false;
}

// Empty when there is no manager or no current session, and callers treat the empty name as "no
// user".
QString userName()
{
    TQSessionManager* manager = TQSessionManager::sharedManager();
    TQSession* session = manager ? manager->currentSession() : nullptr;
    return session ? session->username() : QString();
}

} // namespace

// Rows are Mail records; searching matches the display name or the address. The avatars object is
// a child of this one.
TQAlphaGroupedContactsController::TQAlphaGroupedContactsController(ManagedObjectContext* context,
                                                                   QObject* parent)
    : ListModel(context, kMail, parent), m_avatars(new ContactAvatars(kPhotoEdge, this))
{
    setDisplayKey(QStringLiteral("displayName"));
    setSearchFormat(QStringLiteral("displayName CONTAINS[cd] %@ OR address CONTAINS[c] %@"));
    connect(m_avatars, &ContactAvatars::avatarReady, this, &TQAlphaGroupedContactsController::avatarReady);
}

TQAlphaGroupedContactsController::~TQAlphaGroupedContactsController() = default;

void TQAlphaGroupedContactsController::setGroupping(bool groupping)
{
    m_groupping = groupping;
}

void TQAlphaGroupedContactsController::setSortsBySharings(bool sorts)
{
    m_sortsBySharings = sorts;
}

bool TQAlphaGroupedContactsController::isGroupRow(int row) const
{
    // Header ids come from ownRowID in arrangeFetchedRows, which is how isOwnRowID tells them from
    // records; a row out of range is not a header.
    return row >= 0 && row < count() && isOwnRowID(arrangedObjectIDs().at(row));
}

std::shared_ptr<Mail> TQAlphaGroupedContactsController::mailAtRow(int row) const
{
    // Null for a header row and for any row whose object is not a Mail.
    return std::dynamic_pointer_cast<Mail>(objectAtRow(row));
}

int TQAlphaGroupedContactsController::sharedDocumentCount(ManagedObjectContext* context,
                                                          const std::shared_ptr<Mail>& mail)
{
    return SharedWithPerson::count(context, mail, userName());
}

// Answers at once from the cache, queuing a read when there is no count or it is stale; const_cast
// because data() is const. Example: the first ask answers 0 and queues the id; after countsRead
// stores 5 and redraws the row, the next ask answers 5 and queues nothing.
int TQAlphaGroupedContactsController::sharedCount(const std::shared_ptr<Mail>& mail) const
{
    if (!mail)
        return 0;
    const ManagedObjectID id = mail->objectID();
    const auto found = m_sharedCounts.constFind(id);
    // Read behind the rows: until then the row shows what was read last (none: no count).
    if (found == m_sharedCounts.cend() || m_staleCounts.contains(id))
        const_cast<TQAlphaGroupedContactsController*>(this)->wantCount(id);
    return found != m_sharedCounts.cend() ? *found : 0;
}

// Temporary ids are never queued, and neither are ids already queued or in the read under way.
void TQAlphaGroupedContactsController::wantCount(const ManagedObjectID& id)
{
    // One being read is not asked again: a change meanwhile makes it stale when it comes.
    if (id.isTemporaryID() || m_countsWanted.contains(id) || m_countsReading.contains(id))
        return;
    m_countsWanted.insert(id);
    // Every count asked for in this turn of the loop (a screen of rows, a whole arrangement) goes in
    // one read.
    if (!m_countScheduled) {
        m_countScheduled = true;
        // The zero-delay timer fires after the current pass of the event loop, so every id queued
        // in that pass shares this one read.
        QTimer::singleShot(0, this, &TQAlphaGroupedContactsController::countInBackground);
    }
}

// Runs one read at a time: while one is under way the queued ids wait, and countsRead schedules
// them when it finishes.
void TQAlphaGroupedContactsController::countInBackground()
{
    m_countScheduled = false;
    ManagedObjectContext* context = managedObjectContext();
    if (m_counting || m_countsWanted.isEmpty() || !context || !context->coordinator())
        return;
    m_counting = true;
    ++s_countReads;
    const QList<ManagedObjectID> ids(m_countsWanted.cbegin(), m_countsWanted.cend());
    // The queued ids become the ones being read and the queue starts empty, so ids asked for
    // during the read are queued for the next one.
    m_countsReading = std::exchange(m_countsWanted, {});
    // Shared between the worker, which fills it, and the completion, which reads it.
    auto counts = std::make_shared<QHash<ManagedObjectID, int>>();
    // The completion also captures the change count as it was when the read began, which
    // countsRead compares to tell whether the read is current.
    ThreadDispatch::runInBackground(
        [counts, ids, coordinator = context->coordinator(), user = userName()] {
            // A context of this thread, gone with the read: the main context's unsaved changes are
            // not seen, its save brings them.
            ManagedObjectContext own(coordinator);
            for (const ManagedObjectID& id : ids)
                if (const auto mail = std::dynamic_pointer_cast<Mail>(own.objectWithID(id)))
                    counts->insert(id, SharedWithPerson::count(&own, mail, user));
        },
        this, [this, counts, changes = m_countChanges] { countsRead(*counts, changes); });
}

void TQAlphaGroupedContactsController::countsRead(const QHash<ManagedObjectID, int>& counts, quint64 changes)
{
    m_counting = false;
    m_countsReading.clear();
    // Example: a read starts at change count 3 and a save bumps it to 4. The counts are still
    // stored but marked stale, and their rows redraw, so each row drawn asks again and a fresh
    // read follows.
    const bool current = changes == m_countChanges;
    ChangedRows redraw;
    static const QList<int> countRoles{SharedCountRole};
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        const auto kept = m_sharedCounts.constFind(it.key());
        const bool differs = kept == m_sharedCounts.cend() || *kept != it.value();
        m_sharedCounts.insert(it.key(), it.value());
        // Items changed while they were counted: counted again when next asked for.
        if (current)
            m_staleCounts.remove(it.key());
        else
            m_staleCounts.insert(it.key());
        // A stale result redraws even when its value is unchanged, so that the drawn row asks for
        // the count again.
        if (differs || !current)
            redraw.insert(it.key(), countRoles);
    }
    if (!redraw.isEmpty()) {
        // The counts are the order itself, so a changed count rearranges the list before the rows
        // redraw.
        if (m_sortsBySharings)
            rearrangeObjects();
        emitRowsChanged(redraw);
    }
    // Ids queued while this read ran get their own read now.
    if (!m_countsWanted.isEmpty() && !m_countScheduled) {
        m_countScheduled = true;
        QTimer::singleShot(0, this, &TQAlphaGroupedContactsController::countInBackground);
    }
}

quint64 TQAlphaGroupedContactsController::countReads()
{
    return s_countReads;
}

// Example: "  émile" gives "É", and an empty or blank name gives "#". A leading high surrogate
// takes its pair along, so the letter is never half a character.
QString TQAlphaGroupedContactsController::headerLetter(const QString& displayName)
{
    const QString trimmed = displayName.trimmed();
    if (trimmed.isEmpty())
        return QStringLiteral("#");
    // One whole character, a surrogate pair included.
    const int length = trimmed.at(0).isHighSurrogate() && trimmed.size() > 1 ? 2 : 1;
    return trimmed.left(length).toUpper();
}

QList<FetchColumn> TQAlphaGroupedContactsController::fetchColumns() const
{
    // Only the display name is fetched with the ids; it is column 0 of the values
    // arrangeFetchedRows reads.
    return {FetchColumn::keyPath(QStringLiteral("displayName"))};
}

QList<ManagedObjectID> TQAlphaGroupedContactsController::arrangeFetchedRows(const QList<ManagedObjectID>& ids,
                                                                            const ColumnValues& values)
{
    QList<ManagedObjectID> sorted = ids;
    QList<QString> names;
    names.reserve(ids.size());
    for (qsizetype i = 0; i < ids.size(); ++i)
        names.append(values.value(i, 0).toString());
    // Example: counts 2, 5, 2 for ids a, b, c give b, a, c. The stable sort keeps the store's
    // order among equal counts, and the names are permuted alongside so that the header letters
    // follow the new order.
    if (m_sortsBySharings && managedObjectContext()) {
        // The store's order (name, then address) breaks ties, so the order never depends on chance.
        QList<QPair<int, qsizetype>> counted;
        counted.reserve(ids.size());
        for (qsizetype i = 0; i < ids.size(); ++i) {
            const auto mail =
                std::dynamic_pointer_cast<Mail>(managedObjectContext()->objectWithID(ids.at(i)));
            counted.append({sharedCount(mail), i});
        }
        std::stable_sort(counted.begin(), counted.end(),
                         [](const auto& left, const auto& right) { return left.first > right.first; });
        QList<QString> sortedNames;
        sorted.clear();
        for (const auto& [count, index] : counted) {
            sorted.append(ids.at(index));
            sortedNames.append(names.at(index));
        }
        names = sortedNames;
    }
    // Headers are rebuilt on each arrangement, and no headers are made while grouping is off.
    m_headers.clear();
    if (!m_groupping)
        return sorted;
    QList<ManagedObjectID> arranged;
    arranged.reserve(sorted.size() + 32);
    QHash<QString, qint64> occurrences;
    QString last;
    for (qsizetype i = 0; i < sorted.size(); ++i) {
        const QString letter = headerLetter(names.at(i));
        // The first row always opens a header, and so does each change of letter.
        if (i == 0 || letter != last) {
            // A letter the order brings back gets a header of its own, with an id of its own.
            const qint64 occurrence = occurrences.value(letter, 0);
            occurrences.insert(letter, occurrence + 1);
            const QList<uint> points = letter.toUcs4();
            // The occurrence goes above bit 32 and the first code point below it. Example: names
            // ordered by sharings as Ann, Bob, Al give the headers A (key 65), B (66) and A again
            // (key (1 << 32) | 65), so the two A headers have distinct ids.
            const qint64 key = (occurrence << 32) | qint64(points.value(0, 0));
            const ManagedObjectID header = ownRowID(key);
            m_headers.insert(header, letter);
            arranged.append(header);
            last = letter;
        }
        arranged.append(sorted.at(i));
    }
    return arranged;
}

QVariant TQAlphaGroupedContactsController::data(const QModelIndex& index, int role) const
{
    // Header rows answer only the group flag and their letter.
    if (!index.isValid() || index.row() >= count())
        return {};
    const int row = index.row();
    if (isGroupRow(row)) {
        switch (role) {
        case GroupRowRole:
            return true;
        case Qt::DisplayRole:
        case TitleRole:
            return m_headers.value(arrangedObjectIDs().at(row));
        default:
            return {};
        }
    }
    if (role == ObjectRole || role == ObjectIDRole)
        return ListModel::data(index, role);
    // The table asks it of every row it draws, before any record is read.
    if (role == GroupRowRole)
        return false;
    const auto mail = mailAtRow(row);
    if (!mail)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case TitleRole: {
        const QString user = userName();
        // The user's own address shows a fixed text instead of its name.
        if (!user.isEmpty() && SharingRoles::sameAddress(mail->address(), user))
            return StringTable::text(QStringLiteral("OnlyME"));
        return mail->displayName();
    }
    case SubtitleRole:
    case AddressRole:
        return mail->address();
    case SharedCountRole:
        return sharedCount(mail);
    case FavoriteRole:
        return mail->favorite().toBool();
    case ThumbnailRole: {
        const QString path = mail->avatarPath();
        // Records which row asked for each photo, so that avatarReady redraws only those rows.
        if (!path.isEmpty())
            m_askedAvatars[path].insert(mail->objectID());
        return QVariant::fromValue(m_avatars->avatar(path));
    }
    default:
        return {};
    }
}

Qt::ItemFlags TQAlphaGroupedContactsController::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = ListModel::flags(index);
    // Header rows cannot be dragged.
    if (index.isValid() && !isGroupRow(index.row()))
        flags |= Qt::ItemIsDragEnabled;
    return flags;
}

QStringList TQAlphaGroupedContactsController::mimeTypes() const
{
    return {QStringLiteral("text/uri-list")};
}

QMimeData* TQAlphaGroupedContactsController::mimeData(const QModelIndexList& indexes) const
{
    QList<std::shared_ptr<Mail>> mails;
    for (const QModelIndex& index : indexes)
        if (auto mail = index.isValid() ? mailAtRow(index.row()) : nullptr)
            mails.append(mail);
    // Answers null, and so starts no drag, when no person is among the indexes, the folder cannot
    // be made, or no file is written. A returned QMimeData is handed to the view, which takes it
    // over.
    const QUrl folder = TemporaryFiles::URLTempUniqueDirectory();
    if (mails.isEmpty() || folder.isEmpty())
        return nullptr;
    QList<QUrl> urls;
    for (const QString& path : ContactVCards::writeVCards(mails, folder.toLocalFile()))
        urls.append(QUrl::fromLocalFile(path));
    if (urls.isEmpty())
        return nullptr;
    auto* data = new QMimeData;
    DragBus::setFileURLs(data, urls);
    return data;
}

QHash<int, QByteArray> TQAlphaGroupedContactsController::roleNames() const
{
    QHash<int, QByteArray> names = ListModel::roleNames();
    names.insert(SharedCountRole, "sharedCount");
    names.insert(FavoriteRole, "favorite");
    names.insert(AddressRole, "address");
    return names;
}

bool TQAlphaGroupedContactsController::changeConcernsRows(
    const ObjectsDidChangeNotification& notification) const
{
    // Contact changes concern the rows because names live there; document changes concern them
    // only while the order follows the shared counts.
    if (ListModel::changeConcernsRows(notification))
        return true;
    // The order by shared documents follows the documents; names live in the contacts.
    QSet<QString> entities{QStringLiteral("Contact")};
    if (m_sortsBySharings)
        entities.insert(QStringLiteral("FileEntryAbstract"));
    return changeOfEntities(notification, entities);
}

void TQAlphaGroupedContactsController::collectChangedRows(const ObjectsDidChangeNotification& notification,
                                                          ChangedRows* changed) const
{
    ListModel::collectChangedRows(notification, changed);
    static const QList<int> personRoles{TitleRole, ThumbnailRole};
    // A changed contact redraws the title and photo of each of its mail rows.
    for (const QList<ManagedObjectPtr>* records :
         {&notification.inserted, &notification.updated, &notification.deleted})
        for (const ManagedObjectPtr& record : *records)
            if (isEntity(record, QStringLiteral("Contact")))
                for (const ManagedObjectID& id : record->toManyIDs(QStringLiteral("mails")))
                    (*changed)[id] += personRoles;
    // Any change of an item or a person may change whose page lists what (a share, an unshare, a
    // document trashed, writers no longer inviting): the rows redraw, and those drawn ask for their
    // counts again, read behind the rows (a burst of saves is one read, never a count per row and
    // save here).
    if (notification.invalidatedAll ||
        changeOfEntities(notification, {QStringLiteral("FileEntryAbstract"), QStringLiteral("Mail")})) {
        // Bumping the counter makes any read under way non-current. Each kept count is then marked
        // stale and its row redrawn, so each row drawn asks again and the asks are merged into one
        // read.
        ++m_countChanges;
        static const QList<int> countRoles{SharedCountRole};
        for (auto it = m_sharedCounts.cbegin(); it != m_sharedCounts.cend(); ++it) {
            (*changed)[it.key()] += countRoles;
            m_staleCounts.insert(it.key());
        }
    }
}

QList<int> TQAlphaGroupedContactsController::recordRoles() const
{
    return {Qt::DisplayRole, TitleRole,       SubtitleRole, AddressRole,
            FavoriteRole,    SharedCountRole, ThumbnailRole};
}

void TQAlphaGroupedContactsController::avatarReady(const QString& avatarPath)
{
    // Only the rows that asked for the photo (the ones drawn) draw it again.
    ChangedRows rows;
    // take removes the entry, so a later ask for the same path registers its rows afresh.
    for (const ManagedObjectID& id : m_askedAvatars.take(avatarPath))
        rows.insert(id, {ThumbnailRole});
    emitRowsChanged(rows);
}

} // namespace tavrel
