/*
 * Groups a list of stored documents under headers according to the sort key the user asks for: by
 * date span, owner, general access, sharing, kind or collection. setSortDescriptors turns the
 * asked key into a store sort descriptor and a groupper. fetchColumns then asks the fetch for just
 * the values that grouping reads, in the order of the column enums below, and groupRows splits the
 * fetched rows into groups. Each group is named through header, and each grouper reports through
 * setGroupedRowByRow whether every row sits in its own group in order. groupAtRow, groupOfRow and
 * groups read back the headers the arrangement left, and changeConcernsRows decides which store
 * changes touch the rows.
 */
#include "lists/TQTimeGroupedFilesController.h"

#include "model/FileEntryAbstract.h"
#include "model/GDataMail.h"
#include "model/Mail.h"
#include "platform/runtime/Clock.h"
#include "platform/store/EntityDescription.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectModel.h"
#include "platform/store/ObjectsDidChangeNotification.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "platform/system/TQLog.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"

#include <QMimeDatabase>
#include <QScopeGuard>
#include <QSet>
#include <algorithm>

namespace tavrel {

namespace {
using Groupper = TQTimeGroupedFilesController::Groupper;

// The columns of each groupper, in the order they are read.
enum TimeColumn { TimeUpdated, TimePublished };
enum OwnerColumn { OwnerID, OwnerUpdated };
enum VisibilityColumn { VisibilityACL, VisibilityType, VisibilityHasLink };
// The owner's address, the counts of editors, viewers and commenters, then two conditions that are
// true when the user's address is among the editors or the viewers, compared without case.
enum SharingsColumn {
    SharingsOwner,
    SharingsEditors,
    SharingsViewers,
    SharingsCommenters,
    SharingsEditsMe,
    SharingsViewsMe
};
enum ClassColumn { ClassResourceID, ClassFileName, ClassEntity };
enum CollectionColumn { CollectionEntity, CollectionCategories };

// Made once per process (a static is made once, whichever thread comes first), as the maps of the class.
const QHash<QString, QString>& sortMap()
{
    // Maps an asked key to the key path the store sorts by. Keys whose groups have no order of
    // their own read newest first by updatedDate, size sorts by quotaBytesUsed, and a key not in
    // the map sorts by itself.
    static const QHash<QString, QString> map = {
        {QStringLiteral("updatedDate"), QStringLiteral("updatedDate")},
        {QStringLiteral("owner"), QStringLiteral("owner.address")},
        {QStringLiteral("visibility"), QStringLiteral("updatedDate")},
        {QStringLiteral("sharings"), QStringLiteral("updatedDate")},
        {QStringLiteral("class"), QStringLiteral("updatedDate")},
        {QStringLiteral("size"), QStringLiteral("quotaBytesUsed")},
        {QStringLiteral("collections"), QStringLiteral("updatedDate")},
    };
    return map;
}

const QHash<QString, Groupper>& groupperMap()
{
    // The groupper of each asked key; size and any unknown key give Groupper::None, a list without
    // headers.
    static const QHash<QString, Groupper> map = {
        {QStringLiteral("updatedDate"), Groupper::Time},
        {QStringLiteral("owner"), Groupper::Owner},
        {QStringLiteral("visibility"), Groupper::Visibility},
        {QStringLiteral("sharings"), Groupper::Sharings},
        {QStringLiteral("class"), Groupper::Class},
        {QStringLiteral("collections"), Groupper::Collection},
    };
    return map;
}

// The lower-case extension of a file name's last component ("" for none or a leading dot only).
QString pathExtension(const QString& fileName)
{
    // Examples: "dir/Report.PDF" gives "pdf", ".profile" gives "" since its only dot leads, and
    // "v1.2/notes" gives "" since only the last component counts.
    const QString last = fileName.mid(fileName.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? last.mid(dot + 1).toLower() : QString();
}

// Newest first, documents without a date last, the order kept among equals. Each row's date is read
// once as its instant: converting the values in every comparison was most of a regrouping.
template <typename Rows> void sortByDateDescending(Rows& rows, int dateColumn)
{
    if (rows.size() < 2)
        return;
    struct Dated
    {
        qint64 instant;
        bool valid;
        qsizetype row;
    };
    QList<Dated> dated;
    dated.reserve(rows.size());
    // One pass reads each date and checks whether the rows already stand in the wanted order, so
    // an ordered list costs no sort and no copy. A dated row may follow a dated row no older than
    // it, and an undated row may follow anything, but nothing dated may follow an undated row.
    bool sorted = true;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        qint64 instant = 0;
        const bool valid = rows.at(i).instant(dateColumn, &instant);
        dated.append(Dated{instant, valid, i});
        if (i > 0) {
            const Dated& before = dated.at(i - 1);
            sorted = sorted && (before.valid ? !valid || before.instant >= dated.at(i).instant : !valid);
        }
    }
    if (sorted)
        return;
    // Dated rows come before undated ones, and newer before older; the stable sort keeps rows with
    // equal instants, and all the undated rows, in their order. Example: dates 5, none, 9, 5
    // become 9, 5, 5, none.
    std::stable_sort(dated.begin(), dated.end(), [](const Dated& a, const Dated& b) {
        if (a.valid != b.valid)
            return a.valid;
        return a.valid && a.instant > b.instant;
    });
    // The rows are copied out in the sorted order of their indices and then replace the input.
    Rows ordered;
    ordered.reserve(rows.size());
    for (const Dated& row : std::as_const(dated))
        ordered.append(rows.at(row.row));
    rows = std::move(ordered);
}

template <typename Rows> QList<ManagedObjectID> idsOf(const Rows& rows)
{
    QList<ManagedObjectID> ids;
    ids.reserve(rows.size());
    for (const auto& row : rows)
        ids.append(row.id);
    return ids;
}
} // namespace

TQTimeGroupedFilesController::TQTimeGroupedFilesController(ManagedObjectContext* context,
                                                           const QString& entityName, QObject* parent)
    : ListModel(context, entityName, parent)
{
    // What the commands read of the rows follows the documents and the rows' request.
    if (context)
        connect(context, &ManagedObjectContext::objectsDidChange, this,
                &TQTimeGroupedFilesController::noteChangedDocuments);
    connect(this, &ListModel::arrangedObjectsChanged, this, &TQTimeGroupedFilesController::readFactsIfStale);
}

TQTimeGroupedFilesController::~TQTimeGroupedFilesController() = default;

// A key the map lacks is returned unchanged.
QString TQTimeGroupedFilesController::sortKeyForExternalKey(const QString& key)
{
    return sortMap().value(key, key);
}

TQTimeGroupedFilesController::Groupper
TQTimeGroupedFilesController::groupperForExternalKey(const QString& key)
{
    return groupperMap().value(key, Groupper::None);
}

QString TQTimeGroupedFilesController::username() const
{
    // A name set through setUsername wins, even an empty one. Otherwise the current session's name
    // is used, or a null string without a session, which sharingsGroups treats as no user.
    if (m_hasUsername)
        return m_username;
    const TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return session ? session->username() : QString();
}

void TQTimeGroupedFilesController::setUsername(const QString& username)
{
    m_username = username;
    m_hasUsername = true;
    // Rows are arranged again only when grouped, since the owner, sharing and visibility groups
    // read the user's name.
    if (automaticallyPreparesContent() && m_groupper != Groupper::None)
        rearrangeAsAsked();
}

QString TQTimeGroupedFilesController::realSortKey(const QString& key) const
{
    const QString mapped = sortKeyFor(key);
    // A key of the class's map that names nothing the documents have would fail every fetch: such a
    // key sorts as the base map says.
    const ManagedObjectContext* context = managedObjectContext();
    const PersistentStoreCoordinator* coordinator = context ? context->persistentStoreCoordinator() : nullptr;
    const EntityDescription* entity =
        coordinator ? coordinator->managedObjectModel().entity(entityName()) : nullptr;
    // Without a model entity to check against, the mapped key is used as it is.
    if (!entity)
        return mapped;
    // Each component but the last must be a to-one relationship, followed to its destination, and
    // the last must be an attribute of the entity reached. Example: "owner.address" passes when
    // owner is a to-one relationship whose destination has an address attribute; a to-many or
    // unknown step ends the walk, and the base map's key is used instead.
    const QStringList comps = mapped.split(QLatin1Char('.'));
    const EntityDescription* e = entity;
    for (int i = 0; i + 1 < comps.size() && e; ++i) {
        const RelationshipDescription* r = e->relationship(comps.at(i));
        e = r && !r->toMany ? r->destination : nullptr;
    }
    if (e && e->attribute(comps.last()))
        return mapped;
    return sortKeyForExternalKey(key);
}

void TQTimeGroupedFilesController::setSortDescriptors(const QList<SortDescriptor>& descriptors)
{
    // No descriptor means no grouping and no sort, and the asked key is forgotten.
    if (descriptors.isEmpty()) {
        m_groupper = Groupper::None;
        m_askedKey.clear();
        ListModel::setSortDescriptors({});
        return;
    }
    // Only the last descriptor counts as the user's choice.
    const SortDescriptor& asked = descriptors.last();
    const bool wasBySize = m_askedKey == QLatin1String("size");
    m_askedKey = asked.key();
    // Sizes or dates under every title: rows that stay say it anew.
    const auto subtitlesChanged = qScopeGuard([this, wasBySize] {
        if (wasBySize != (m_askedKey == QLatin1String("size")) && count() > 0)
            emit dataChanged(index(0), index(count() - 1), {SubtitleRole});
    });
    const Groupper old = m_groupper;
    m_groupper = groupperFor(asked.key());
    // Owners are put in order by the grouping itself, over the rows read newest first through the
    // date index: sorting every row by its owner's address in SQL reads each owner once per row.
    const QString sortKey = realSortKey(asked.key());
    // Owners are sorted in memory only when the owner grouping's key resolves to owner.address.
    // The fetch then reads newest first by updatedDate, and m_ownersAscending keeps the asked
    // direction for ownerGroups.
    m_ownersInMemory = m_groupper == Groupper::Owner && sortKey == QLatin1String("owner.address");
    m_ownersAscending = asked.ascending();
    const SortDescriptor descriptor = m_ownersInMemory ? SortDescriptor(QStringLiteral("updatedDate"), false)
                                                       : SortDescriptor(sortKey, asked.ascending());
    // When the store order stays the same but the grouping changes, the rows already read are
    // arranged again rather than the same descriptor being passed on, and only if content is
    // prepared automatically. Example: going from visibility to class, both ascending, gives
    // updatedDate ascending both times.
    if (sortDescriptors().contains(descriptor) && m_groupper != old) {
        if (automaticallyPreparesContent())
            rearrangeAsAsked();
        return;
    }
    ListModel::setSortDescriptors({descriptor});
}

bool TQTimeGroupedFilesController::isGroupRow(int row) const
{
    // Header rows are told by their own-row ids; a row out of range is never one.
    return row >= 0 && row < count() && isOwnRowID(arrangedObjectIDs().at(row));
}

TQGroupWrapperPtr TQTimeGroupedFilesController::groupAtRow(int row) const
{
    if (!isGroupRow(row))
        return nullptr;
    const qint64 key = arrangedObjectIDs().at(row).primaryKey();
    const TQGroupWrapperPtr header = m_headers.value(key);
    // A header row that stays shown after its group left the arrangement is found among the former
    // headers.
    return header ? header : m_formerHeaders.value(key);
}

// Finds the header a row lies under. A header row is its own group; a document's header comes from
// the header positions when the shown rows are the last arrangement, and otherwise from an index
// of documents to header keys. Only m_headers is read, so a held header row, a document not in the
// arrangement, or one above the first header gives null.
TQGroupWrapperPtr TQTimeGroupedFilesController::groupOfRow(int row) const
{
    if (row < 0 || row >= count())
        return nullptr;
    const ManagedObjectID& id = arrangedObjectIDs().at(row);
    qint64 key = 0;
    if (isOwnRowID(id)) {
        key = id.primaryKey();
    } else if (row < m_arranged.size() && m_arranged.at(row) == id) {
        // The rows are the last arrangement: the header above the row is found among the headers'
        // rows, without indexing every document.
        const auto above = std::upper_bound(m_headerRows.cbegin(), m_headerRows.cend(), qsizetype(row));
        if (above != m_headerRows.cbegin())
            key = m_arranged.at(*std::prev(above)).primaryKey();
    } else {
        // Few ask, so the documents' headers are indexed when first asked after an arrangement, not
        // with every arrangement of a long list.
        if (!m_groupOfIDValid) {
            m_groupOfID.clear();
            m_groupOfID.reserve(m_arranged.size());
            // Walking the arrangement, each document takes the key of the last header row before
            // it; documents before the first header get no entry. A headless arrangement has
            // filled this index already.
            qint64 current = 0;
            for (const ManagedObjectID& arranged : std::as_const(m_arranged)) {
                if (isOwnRowID(arranged))
                    current = arranged.primaryKey();
                else if (current)
                    m_groupOfID.insert(arranged, current);
            }
            m_groupOfIDValid = true;
        }
        key = m_groupOfID.value(id, 0);
    }
    return key ? m_headers.value(key) : nullptr;
}

QList<TQGroupWrapperPtr> TQTimeGroupedFilesController::groups() const
{
    QList<TQGroupWrapperPtr> result;
    // Headers in the order shown; a header row whose key is not among the current headers gives a
    // null entry.
    for (const ManagedObjectID& id : arrangedObjectIDs())
        if (isOwnRowID(id))
            result.append(m_headers.value(id.primaryKey()));
    return result;
}

QList<FetchColumn> TQTimeGroupedFilesController::fetchColumns() const
{
    return columnsForGroupper(m_groupper);
}

// The columns of each grouping, in the order of its column enum above, which the groupers read by
// index; none without a grouping.
QList<FetchColumn> TQTimeGroupedFilesController::columnsForGroupper(Groupper groupper) const
{
    switch (groupper) {
    case Groupper::None:
        return {};
    case Groupper::Time:
        return {FetchColumn::keyPath(QStringLiteral("updatedDate")),
                FetchColumn::keyPath(QStringLiteral("publishedDate"))};
    case Groupper::Owner:
        // The owners' addresses are read from their records, once each.
        return {FetchColumn::keyPath(QStringLiteral("owner")),
                FetchColumn::keyPath(QStringLiteral("updatedDate"))};
    case Groupper::Visibility:
        return {FetchColumn::keyPath(QStringLiteral("generalACL")),
                FetchColumn::keyPath(QStringLiteral("generalACL.type")),
                FetchColumn::keyPath(QStringLiteral("generalACL.hasLink"))};
    case Groupper::Sharings: {
        // The two conditions hold the name the user had when the columns were made.
        const QString me = username();
        return {
            FetchColumn::keyPath(QStringLiteral("owner.address")),
            FetchColumn::count(QStringLiteral("editors")),
            FetchColumn::count(QStringLiteral("viewers")),
            FetchColumn::count(QStringLiteral("commenters")),
            FetchColumn::condition(Predicate::format(QStringLiteral("ANY editors.address ==[c] %@"), me)),
            FetchColumn::condition(Predicate::format(QStringLiteral("ANY viewers.address ==[c] %@"), me))};
    }
    case Groupper::Class:
        return {FetchColumn::keyPath(QStringLiteral("resourceId")),
                FetchColumn::keyPath(QStringLiteral("filename")),
                FetchColumn::keyPath(QStringLiteral("entity.name"))};
    case Groupper::Collection:
        return {FetchColumn::keyPath(QStringLiteral("entity.name")),
                FetchColumn::count(QStringLiteral("categories"))};
    }
    return {};
}

bool TQTimeGroupedFilesController::changeConcernsRows(const ObjectsDidChangeNotification& notification) const
{
    // A change the base class counts is enough.
    if (ListModel::changeConcernsRows(notification))
        return true;
    // Owners' addresses, the general access and the people lie in records of their own: those the
    // filter and the grouping's columns read, and the contacts that name the owners. A share may
    // reach the context as a change of the person alone (a person's page filters by people).
    QSet<QString> read;
    // When the entities the filter reads can't be told, an ungrouped list keeps the base's answer,
    // and a grouped one watches the owners' records, the general access records and the contacts.
    if (!entitiesRead(predicate(), QString(), &read)) {
        if (m_groupper == Groupper::None)
            return false;
        read = {QStringLiteral("Mail"), QStringLiteral("GeneralACLPermission"), QStringLiteral("Contact")};
    } else if (m_groupper == Groupper::Owner) {
        read.insert(QStringLiteral("Contact"));
    }
    return changeOfEntities(notification, read);
}

// The title of an owner: the display name of its Mail record when that record has a contact, else
// the stored address, else the localized unknown-user text.
QString TQTimeGroupedFilesController::ownerTitleName(const QVariant& mailID, const QString& address) const
{
    ManagedObjectContext* context = managedObjectContext();
    if (context && mailID.canConvert<ManagedObjectID>()) {
        const auto mail =
            std::dynamic_pointer_cast<Mail>(context->objectWithID(mailID.value<ManagedObjectID>()));
        if (mail && mail->contact())
            return mail->displayName();
    }
    if (!address.isEmpty())
        return address;
    return StringTable::text(QStringLiteral("UnknownUser"));
}

QList<TQTimeGroupedFilesController::Group> TQTimeGroupedFilesController::groupRows(Groupper groupper,
                                                                                   const QList<Row>& rows)
{
    switch (groupper) {
    case Groupper::Time:
        return timeGroups(rows);
    case Groupper::Owner:
        return ownerGroups(rows);
    case Groupper::Visibility:
        return visibilityGroups(rows);
    case Groupper::Sharings:
        return sharingsGroups(rows);
    case Groupper::Class:
        return classGroups(rows);
    case Groupper::Collection:
        return collectionGroups(rows);
    case Groupper::None:
        break;
    }
    // Without a grouping the rows form one headless group in the order given.
    return {Group{nullptr, idsOf(rows)}};
}

QList<TQTimeGroupedFilesController::Group> TQTimeGroupedFilesController::timeGroups(const QList<Row>& rows)
{
    // Each group is a span of instants, so a row's group is told without converting its date: the
    // days of today and yesterday in the calendar's zone, the last seven days, the last 31.
    const QTimeZone zone = TQGroupWrapper::calendarTimeZone();
    // The bounds are instants in milliseconds, computed once. Today and yesterday are calendar
    // days in the calendar's zone; the week and month start seven and 31 days of seconds before
    // now.
    const QDateTime now = Clock::now();
    const QDate today = now.toTimeZone(zone).date();
    const QDate yesterday = now.addSecs(-86400).toTimeZone(zone).date();
    const auto dayStart = [&zone](const QDate& day) { return day.startOfDay(zone).toMSecsSinceEpoch(); };
    const qint64 todayStart = dayStart(today);
    const qint64 todayEnd = dayStart(today.addDays(1));
    const qint64 yesterdayStart = dayStart(yesterday);
    const qint64 yesterdayEnd = dayStart(yesterday.addDays(1));
    const qint64 weekStart = now.addSecs(-604800).toMSecsSinceEpoch();
    const qint64 monthStart = now.addSecs(-2678400).toMSecsSinceEpoch();

    QList<Group> groups;
    // The group rows are added to: the last one, or a new headless group when rows come before any
    // header, as when the first row has no date.
    const auto current = [&groups]() -> Group& {
        if (groups.isEmpty())
            groups.append(Group{nullptr, {}});
        return groups.last();
    };
    // Appends every row from the given index on to the current group.
    const auto takeTheRest = [&](qsizetype from) {
        current().ids.reserve(current().ids.size() + rows.size() - from);
        for (qsizetype j = from; j < rows.size(); ++j)
            current().ids.append(rows.at(j).id);
    };
    // The group of a row's own date; none without one.
    const auto groupOf = [&](const Row& row, const char** title) -> std::optional<qint32> {
        // The updated date is used, or the published date when there is none. The checks run in
        // order, so a date of today or yesterday never counts as last week. Example: at noon, a
        // date 3 days ago is last week, one 20 days ago last month, one 40 days ago in the past.
        qint64 date = 0;
        if (!row.instant(TimeUpdated, &date) && !row.instant(TimePublished, &date))
            return std::nullopt;
        if (date >= todayStart && date < todayEnd)
            return *title = "GroupModifiedToday", TQGroupWrapper::Today;
        if (date >= yesterdayStart && date < yesterdayEnd)
            return *title = "GroupModifiedYesterday", TQGroupWrapper::Yesterday;
        if (date >= weekStart)
            return *title = "GroupModifiedLastWeek", TQGroupWrapper::LastWeek;
        if (date >= monthStart)
            return *title = "GroupModifiedLastMonth", TQGroupWrapper::LastMonth;
        return *title = "GroupModifiedInPast", TQGroupWrapper::InPast;
    };
    // Row by row while the groups come newest first and each row lies in its own date's group.
    bool rowByRow = true;
    // Group numbers may only grow along the rows for the grouping to stay row by row; headed gives
    // each group number one header.
    qint32 last = TQGroupWrapper::Today;
    bool headed[TQGroupWrapper::InPast + 1] = {};
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const char* title = nullptr;
        const std::optional<qint32> group = groupOf(rows.at(i), &title);
        if (!group) {
            // A document without a date ends the grouping: it and the rest stay where they are.
            takeTheRest(i);
            rowByRow = false;
            break;
        }
        rowByRow = rowByRow && *group >= last;
        last = *group;
        // A row whose group already has a header but is not the last group joins the last group
        // instead. Example: today, yesterday, today puts the third row under yesterday and makes
        // the grouping not row by row.
        if (!headed[*group]) {
            headed[*group] = true;
            groups.append(Group{header(*group, StringTable::text(QLatin1String(title))), {}});
        }
        if (*group == TQGroupWrapper::InPast) {
            // Every later document falls under "in the past".
            takeTheRest(i);
            // The grouping stays row by row only if every later row is itself in the past; an
            // undated row is not.
            for (qsizetype j = i + 1; rowByRow && j < rows.size(); ++j)
                rowByRow = groupOf(rows.at(j), &title) == TQGroupWrapper::InPast;
            break;
        }
        current().ids.append(rows.at(i).id);
    }
    setGroupedRowByRow(rowByRow);
    return groups;
}

QList<TQTimeGroupedFilesController::Group> TQTimeGroupedFilesController::ownerGroups(const QList<Row>& rows)
{
    const QString me = username();
    const QString unknown = StringTable::text(QStringLiteral("UnknownUser"));
    ManagedObjectContext* context = managedObjectContext();
    // The documents of each owner in the order they come (newest first when the grouping orders the
    // owners itself); then the owners by address (those without one first, as the store sorts them)
    // unless the rows came in that order. A few hundred people own a million documents: each owner's
    // record is read once, and rows find their owner by its key.
    struct Owner
    {
        QString stored;
        QVariant mail;
        QList<Row> rows;
    };
    QList<Row> mine;
    QList<Owner> owners;
    QHash<QString, qsizetype> ownerOfAddress;
    // The owner (index into owners, -1 for the user) of each owner record's key, and of no record.
    QHash<qint64, qsizetype> ownerOfKey;
    std::optional<qsizetype> ownerOfNone;
    // Finds a row's owner. Rows with the same owner record key, or with none, reuse the first
    // answer, so each record is read once. The address read, or the unknown-user text when it is
    // empty, decides: the user's own address gives -1, and records sharing an address share one
    // owner, the first record giving the title.
    const auto ownerAt = [&](const Row& row) -> qsizetype {
        const ManagedObjectID mail = row.values->link(row.at, OwnerID);
        QString stored;
        if (!mail.isNull()) {
            if (const auto found = ownerOfKey.constFind(mail.primaryKey()); found != ownerOfKey.cend())
                return found.value();
            if (const auto record =
                    context ? std::dynamic_pointer_cast<Mail>(context->objectWithID(mail)) : nullptr)
                stored = record->address();
        } else if (ownerOfNone) {
            return *ownerOfNone;
        }
        const QString& address = stored.isEmpty() ? unknown : stored;
        qsizetype owner = -1;
        if (address != me) {
            auto found = ownerOfAddress.constFind(address);
            if (found == ownerOfAddress.cend()) {
                found = ownerOfAddress.insert(address, owners.size());
                owners.append(Owner{stored, mail.isNull() ? QVariant() : QVariant::fromValue(mail), {}});
            }
            owner = found.value();
        }
        if (mail.isNull())
            ownerOfNone = owner;
        else
            ownerOfKey.insert(mail.primaryKey(), owner);
        return owner;
    };
    // Owners put in order by address group row by row; owners in the order they come do so while
    // each owner's documents come together.
    bool together = true;
    std::optional<qsizetype> last;
    QSet<qsizetype> left;
    for (const Row& row : rows) {
        const qsizetype owner = ownerAt(row);
        // Example for owners in fetched order: A, A, B, A ends A's run at B, and A coming back
        // makes together false; A, A, B, B stays together. The user's -1 counts as an owner here.
        if (!m_ownersInMemory && together && last != owner) {
            together = !left.contains(owner);
            if (last)
                left.insert(*last);
            last = owner;
        }
        if (owner < 0)
            mine.append(row);
        else
            owners[owner].rows.append(row);
    }
    setGroupedRowByRow(m_ownersInMemory || together);
    if (m_ownersInMemory)
        std::stable_sort(owners.begin(), owners.end(), [this](const Owner& a, const Owner& b) {
            const int order = KeyValueCoding::compareStrings(a.stored, b.stored);
            return m_ownersAscending ? order < 0 : order > 0;
        });
    QList<Group> groups;
    groups.reserve(owners.size() + 1);
    // The user's own documents come first; within each group the documents are then put newest
    // first by updated date.
    if (!mine.isEmpty()) {
        sortByDateDescending(mine, OwnerUpdated);
        groups.append(Group{header(TQGroupWrapper::NoGroup, StringTable::text(QStringLiteral("owned by me"))),
                            idsOf(mine)});
    }
    for (Owner& owner : owners) {
        sortByDateDescending(owner.rows, OwnerUpdated);
        // Different owners with the same title still get separate headers, because header numbers
        // repeated titles.
        groups.append(Group{
            header(TQGroupWrapper::NoGroup, StringTable::format(QStringLiteral("owned by %@"),
                                                                ownerTitleName(owner.mail, owner.stored))),
            idsOf(owner.rows)});
    }
    return groups;
}

namespace {
// Buckets in the order given, empty ones left out.
struct Buckets
{
    explicit Buckets(qsizetype count) : ids(count) {}
    QList<QList<ManagedObjectID>> ids;
};
} // namespace

QList<TQTimeGroupedFilesController::Group>
TQTimeGroupedFilesController::visibilityGroups(const QList<Row>& rows)
{
    static const char* const titles[] = {"PrivateGroup", "LinkGroup", "WebGroup", "DomainLinkGroup",
                                         "DomainGroup"};
    // Domain groups exist only when the user's account supports domain permissions; otherwise
    // domain access falls through to no group.
    const bool domains = GDataMail::accountSupportsDomainPermissions(username());
    Buckets buckets(5);
    for (const Row& row : rows) {
        // No general access record means private.
        if (row.values->isNull(row.at, VisibilityACL)) {
            buckets.ids[0].append(row.id);
            continue;
        }
        const QString type = row.text(VisibilityType);
        const bool link = row.value(VisibilityHasLink).toBool();
        // Default access goes to the link group with a link and the web group without; domain
        // access goes likewise to the domain link or domain group.
        if (type == QLatin1String("default"))
            buckets.ids[link ? 1 : 2].append(row.id);
        else if (domains && type == QLatin1String("domain"))
            buckets.ids[link ? 3 : 4].append(row.id);
        // Any other general access is in no group and not shown.
    }
    setGroupedRowByRow(true);
    QList<Group> groups;
    for (int i = 0; i < 5; ++i)
        if (!buckets.ids.at(i).isEmpty())
            groups.append(Group{header(TQGroupWrapper::NoGroup, StringTable::text(QLatin1String(titles[i]))),
                                buckets.ids.at(i)});
    return groups;
}

QList<TQTimeGroupedFilesController::Group>
TQTimeGroupedFilesController::sharingsGroups(const QList<Row>& rows)
{
    static const char* const titles[] = {"shared by me", "shared with me", "not shared"};
    const QString me = username();
    Buckets buckets(3);
    for (const Row& row : rows) {
        const qint64 people = row.value(SharingsEditors).toLongLong() +
                              row.value(SharingsViewers).toLongLong() +
                              row.value(SharingsCommenters).toLongLong();
        // Shared by me needs a known user, an owner address exactly equal to the user's name and
        // at least one editor, viewer or commenter, so a document of mine shared with nobody lands
        // in not shared. Otherwise being among the editors or viewers makes it shared with me.
        if (row.text(SharingsOwner) == me && !me.isNull() && people > 0)
            buckets.ids[0].append(row.id);
        else if (row.value(SharingsEditsMe).toBool() || row.value(SharingsViewsMe).toBool())
            buckets.ids[1].append(row.id);
        else
            buckets.ids[2].append(row.id);
    }
    setGroupedRowByRow(true);
    QList<Group> groups;
    for (int i = 0; i < 3; ++i)
        if (!buckets.ids.at(i).isEmpty())
            groups.append(Group{header(TQGroupWrapper::NoGroup, StringTable::text(QLatin1String(titles[i]))),
                                buckets.ids.at(i)});
    return groups;
}

QList<TQTimeGroupedFilesController::Group> TQTimeGroupedFilesController::classGroups(const QList<Row>& rows)
{
    enum Kind {
        Documents,
        Presentations,
        Spreadsheets,
        Forms,
        Drawings,
        Pdf,
        Images,
        Music,
        Videos,
        Collections,
        Others,
        KindCount
    };
    static const char* const titles[] = {"documents", "presentations", "spreadsheets", "forms",
                                         "drawings",  "PDF documents", "images",       "music",
                                         "videos",    "collections",   "others"};
    static const QSet<QString> images = {QStringLiteral("png"),  QStringLiteral("jpg"),
                                         QStringLiteral("jpeg"), QStringLiteral("gif"),
                                         QStringLiteral("tiff"), QStringLiteral("tif")};
    static const QSet<QString> music = {QStringLiteral("mp3"), QStringLiteral("m4a"), QStringLiteral("aif"),
                                        QStringLiteral("wav"), QStringLiteral("au")};
    static const QSet<QString> videos = {QStringLiteral("mov"), QStringLiteral("m4v"), QStringLiteral("avi"),
                                         QStringLiteral("mp4"), QStringLiteral("mpeg")};
    // Each unknown name is logged once: a long list must not write a line per document at every sort.
    static QSet<QString> logged;
    Buckets buckets(KindCount);
    for (const Row& row : rows) {
        const QString resourceId = row.text(ClassResourceID);
        const QString fileName = row.text(ClassFileName);
        const QString extension = pathExtension(fileName);
        Kind kind;
        // The resource id's prefix decides first, in this order, then a .pdf file name wins over
        // form, collection and the extension sets. Example: a row with none of the prefixes named
        // "Scan.PDF" is a PDF, and one named "clip.MOV" is a video.
        if (resourceId.startsWith(QLatin1String("document")))
            kind = Documents;
        else if (resourceId.startsWith(QLatin1String("presentation")))
            kind = Presentations;
        else if (resourceId.startsWith(QLatin1String("spreadsheet")))
            kind = Spreadsheets;
        else if (resourceId.startsWith(QLatin1String("drawing")))
            kind = Drawings;
        else if (resourceId.startsWith(QLatin1String("pdf")))
            kind = Pdf;
        else if (!fileName.isEmpty() && extension == QLatin1String("pdf"))
            kind = Pdf;
        else if (resourceId.startsWith(QLatin1String("form")))
            kind = Forms;
        else if (row.text(ClassEntity) == QLatin1String("Category"))
            kind = Collections;
        else if (images.contains(extension))
            kind = Images;
        else if (music.contains(extension))
            kind = Music;
        else if (videos.contains(extension))
            kind = Videos;
        else {
            kind = Others;
            // The set is kept for the process and only grows; the log line shows the file name and
            // the MIME type guessed from its extension.
            if (!logged.contains(fileName)) {
                logged.insert(fileName);
                TQLog("File: <%@> UTI: %@", fileName,
                      QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension).name());
            }
        }
        buckets.ids[kind].append(row.id);
    }
    setGroupedRowByRow(true);
    QList<Group> groups;
    for (int i = 0; i < KindCount; ++i)
        if (!buckets.ids.at(i).isEmpty())
            groups.append(Group{header(TQGroupWrapper::NoGroup, StringTable::text(QLatin1String(titles[i]))),
                                buckets.ids.at(i)});
    return groups;
}

QList<TQTimeGroupedFilesController::Group>
TQTimeGroupedFilesController::collectionGroups(const QList<Row>& rows)
{
    static const char* const titles[] = {"in collections", "not in collections"};
    Buckets buckets(2);
    for (const Row& row : rows) {
        // A row is in a collection only when its entity is File and it has at least one category;
        // any other entity, a Category included, goes to not in collections.
        const bool in = row.text(CollectionEntity) == QLatin1String("File") &&
                        row.value(CollectionCategories).toLongLong() > 0;
        buckets.ids[in ? 0 : 1].append(row.id);
    }
    setGroupedRowByRow(true);
    QList<Group> groups;
    for (int i = 0; i < 2; ++i)
        if (!buckets.ids.at(i).isEmpty())
            groups.append(Group{header(TQGroupWrapper::NoGroup, StringTable::text(QLatin1String(titles[i]))),
                                buckets.ids.at(i)});
    return groups;
}

} // namespace tavrel
