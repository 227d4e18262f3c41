#pragma once

#include "lists/ListModel.h"

#include <QHash>
#include <QSet>
#include <memory>

namespace tavrel {

class ContactAvatars;
class Mail;

// The rows of a contacts list: one per mail address (a Mail record, never a Contact), sorted by the
// list's descriptors and, while grouping, with a header row of the upper-cased first letter before
// each run of people whose names start alike ("#" for a person without a name). The favourites list
// orders by the number of documents shared with each person instead, most first.
//
// Rows answer their facts as roles (title, address, star, shared-document count, photo), so a list
// draws a row from its index alone; photos are read in the background for the rows being drawn.
class TQAlphaGroupedContactsController : public ListModel
{
    Q_OBJECT
public:
    enum ContactRole {
        // The number of items the person's page lists (int).
        SharedCountRole = ThumbnailRole + 100,
        // Whether the person is a favourite (bool).
        FavoriteRole,
        // The person's address (QString), for the row's own use.
        AddressRole,
    };
    // The edge of the photos the rows show.
    static constexpr int kPhotoEdge = 68;

    explicit TQAlphaGroupedContactsController(ManagedObjectContext* context, QObject* parent = nullptr);
    ~TQAlphaGroupedContactsController() override;

    bool groupping() const { return m_groupping; }
    void setGroupping(bool groupping);
    // Orders by shared-document count, most first; ties by name, then address.
    bool sortsBySharings() const { return m_sortsBySharings; }
    void setSortsBySharings(bool sorts);

    bool isGroupRow(int row) const;
    std::shared_ptr<Mail> mailAtRow(int row) const;

    // The number of items the person's page lists (SharedWithPerson), read from the store.
    static int sharedDocumentCount(ManagedObjectContext* context, const std::shared_ptr<Mail>& mail);
    // How many reads of the rows' counts went to a thread of their own, process-wide (tests).
    static quint64 countReads();
    // The header letter of a name: its upper-cased first character, "#" for an empty name.
    static QString headerLetter(const QString& displayName);

    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QHash<int, QByteArray> roleNames() const override;
    // People drag out as vCard files: written into a private temporary folder when the drag starts
    // and carried as file URLs, so a file manager copies them where they are dropped.
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

protected:
    QList<FetchColumn> fetchColumns() const override;
    QList<ManagedObjectID> arrangeFetchedRows(const QList<ManagedObjectID>& ids,
                                              const ColumnValues& values) override;
    // Ordered by sharings, the first rows of the store's order are not the first of the list.
    bool firstRowsKeepTheirPlaces() const override { return !m_sortsBySharings; }
    bool changeConcernsRows(const ObjectsDidChangeNotification& notification) const override;
    void collectChangedRows(const ObjectsDidChangeNotification& notification,
                            ChangedRows* changed) const override;
    QList<int> recordRoles() const override;

private:
    void avatarReady(const QString& avatarPath);
    // The count of a row as last read (0 before the first read): read on a thread of its own when first
    // asked for, and again when asked for after the items changed, every count asked for meanwhile in
    // one read, one read at a time; a count that changed redraws its row (and reorders a list ordered
    // by them).
    int sharedCount(const std::shared_ptr<Mail>& mail) const;
    void wantCount(const ManagedObjectID& id);
    void countInBackground();
    void countsRead(const QHash<ManagedObjectID, int>& counts, quint64 changes);

    bool m_groupping = false;
    bool m_sortsBySharings = false;
    QHash<ManagedObjectID, QString> m_headers;
    ContactAvatars* m_avatars = nullptr;
    // The rows that asked for each photo still being read.
    mutable QHash<QString, QSet<ManagedObjectID>> m_askedAvatars;
    QHash<ManagedObjectID, int> m_sharedCounts;
    // Counts read before the items last changed, and those to read next.
    mutable QSet<ManagedObjectID> m_staleCounts;
    QSet<ManagedObjectID> m_countsWanted;
    QSet<ManagedObjectID> m_countsReading;
    // Changes of the items, counted: a read that began before one is not current.
    mutable quint64 m_countChanges = 0;
    bool m_counting = false;
    bool m_countScheduled = false;
    static quint64 s_countReads;
};

} // namespace tavrel
