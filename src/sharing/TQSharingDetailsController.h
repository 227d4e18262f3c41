#pragma once

#include "sharing/TQSharingContactsController.h"
#include "window/IItemsView.h"

#include <QHash>
#include <QSet>
#include <optional>

namespace tavrel {

class BasicPopUpButton;

// Who has access to several documents at once, changed for all of them together: one merged list of
// owners, editors and viewers, one link row first for their general access, the privacy pop-up, a
// two-role pull-down per person ("Varies" while the documents disagree), a remove button per person
// and the share button. Changes of the general access go only to the documents the user may change;
// when there is none, the banner says so and nothing is sent. Main thread only.
class TQSharingDetailsController : public TQSharingContactsController, public IItemsView
{
    Q_OBJECT
public:
    explicit TQSharingDetailsController(QObject* parent = nullptr);
    ~TQSharingDetailsController() override;

    const SharingPermissions::Items& items() const { return m_items; }
    // A different array rebuilds the rows.
    void setItems(const SharingPermissions::Items& items);
    void setItems(const QList<ManagedObjectPtr>& records) override;

    // Rebuilds the rows, the link row and the privacy pop-up from the documents.
    void invalidate();
    void prepareContent() override { invalidate(); }
    void refresh() override;

    // 0 editor of all, 1 viewer of all, -1 mixed.
    int roleOfContact(const QString& address) const;
    // 2 owns them all, 3 one of several owners, -1 owns none, 0 unknown; and its badge.
    int owningTypeOfContact(const QString& address) const;
    QString owningTitleOfContact(const QString& address) const;
    // Whether the privacy pop-up shows "Varies".
    bool privacyVaries() const { return m_privacyVaries; }
    // The pull-down of a row (none for owners) while the row shows.
    BasicPopUpButton* roleControlOfRow(int row) const;

    void changePrivacySettings(QObject* sender) override;
    // The sender is an item of a row's pull-down: its tag is the row, index 1 reader, else writer.
    void togglePermission(QObject* sender) override;
    void setRoleOfRow(int row, int code) override;
    void deleteRow(int row) override;
    bool mayRemoveRow(int row) const override;
    // Some document lets the user change it: the change goes to those alone.
    bool mayChangeRoleOfRow(int row) const override;
    bool mayShareItems() const override;
    bool grantsRight(const CommandRight& declared, QObject* item) override;
    void openInBrowser(QObject* sender) override;
    void share(QObject* sender) override;

protected:
    PermissionRowDelegate* makeRowDelegate(TQDynamicTableView* table) override;
    PermissionRowsModel::Row valuesOfRow(int row) const override;
    QList<std::shared_ptr<Mail>> peopleOfItems() const override;
    SharingPermissions::Items watchedItems() const override { return m_items; }
    bool insertLinkRow() override;
    int linkRowPosition() const override { return 0; }

private:
    // The items' links, joined by ";", of those that have a general access.
    QString linkText() const;
    // The documents the link row stands for: those with a link or a visibility, and those a change of
    // the visibility went to while its answer is awaited.
    SharingPermissions::Items linkItems() const;
    // The documents a role change of the row goes to: those the user may share (for the link row,
    // those of them with a general access).
    SharingPermissions::Items changeableItemsOfRow(int row) const;
    // Closes the window the view stands in (a utility window), not a view shown on its own.
    void closeWindow();

    // Who owns, edits and reads each item, by lower-case address: read once for a whole reload of the
    // rows, so that a document shared with a crowd is not read again for each of its people, and
    // summed up by person, so that a row is worked out in constant time whatever the number of items.
    struct ItemRoles
    {
        QString owner;
        QSet<QString> editors, viewers;
        DocumentRights rights;
    };
    struct PersonRoles
    {
        // Items the person owns, edits, reads, and has any of those roles on.
        int owns = 0, edits = 0, views = 0, any = 0;
    };
    struct ReloadRoles
    {
        QList<ItemRoles> items;
        QHash<QString, PersonRoles> people;
        QSet<QString> owners;
        bool everyShares = true;
        bool someShares = false;
        // The answers of grantsRight, by right and extent: the same for every row.
        QHash<int, bool> grants;
    };
    ReloadRoles itemRoles() const;
    // Reads what the rows read of the items (their people lists, owners, people and general access)
    // for many items at once, a part a turn of the loop, then works the rows out; false when there was
    // nothing to read first.
    bool loadItemsFirst();
    void loadPartOfItems(qsizetype from, quint64 generation);

    SharingPermissions::Items m_items;
    // Set while the rows are reloaded.
    std::optional<ReloadRoles> m_reloadRoles;
    // Items being read a part at a time, and whether the rows are worked out again once they are.
    bool m_loadingItems = false;
    bool m_itemsRead = false;
    // Counts the changes of the items: a loading of others starts again.
    quint64 m_itemsGeneration = 0;
    bool m_privacyVaries = false;
    // The documents the last change of the visibility gave a link or a visibility, until the rows
    // are read from the store again.
    SharingPermissions::Items m_linkSent;
};

} // namespace tavrel
