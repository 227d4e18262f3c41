#pragma once

#include "common/SharingPermissions.h"
#include "controls/BasicPopUpButton.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQTableViewDelegate.h"
#include "lists/TQItemDetailsController.h"
#include "model/DocumentRights.h"
#include "platform/runtime/Invocation.h"
#include "platform/store/ManagedObjectID.h"
#include "platform/ui/CommandRight.h"
#include "sharing/PermissionRowsModel.h"

#include <QHash>
#include <QLabel>
#include <QMetaObject>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <functional>
#include <memory>

class QMenu;

namespace tavrel {

class Mail;
class ObjectsDidChangeNotification;
class PermissionRowDelegate;
class RowOrderHold;

// Everyone who has access to one document or collection: the owner, the editors, the viewers, the
// commenters and the people with a role this program does not know ("other access"), and a row standing for
// the link while the item is not private. From here the user changes a person's role or the link's, removes
// people or the link, opens a person's page, edits the contact, toggles favourites, exports a vCard, copies
// or opens the link, changes the general access and opens the share-with dialog and the sharing settings.
// Every change is an action whose answer (errors included, which reach the banner) rebuilds the rows from the
// store; the rows and the privacy pop-up also follow every change of the store to the item, its access or
// its people, drawing again only the rows that changed. The rows are drawn by the list's row delegate
// from a rows model (PermissionRowsModel). People and the link go by their row's remove button (never the
// owner, who has none; the user's own access only once the user agrees); Delete asks for the item itself
// (the base's). Main thread only: the rows are read from the store here, never on another thread.
class TQSharingContactsController : public TQItemDetailsController,
                                    public TQTableViewDelegate,
                                    public CommandRightsSource
{
    Q_OBJECT
public:
    // A row: a person, or the link (no person). A removed row is one whose person (or link) went while
    // the rows were held: it keeps its place, drawn as removed, until the hold ends.
    struct Row
    {
        std::shared_ptr<Mail> person;
        QString link;
        bool removed = false;
        bool isLink() const { return !person; }
    };

    // The bar of the privacy pop-up and the buttons above the rows.
    static constexpr int kBarHeight = 40;

    explicit TQSharingContactsController(QObject* parent = nullptr);
    ~TQSharingContactsController() override;

    std::shared_ptr<FileEntryAbstract> entry() const;
    void setItem(const ManagedObjectPtr& item) override;

    const QList<Row>& container() const { return m_container; }
    int rowCount() const { return int(m_container.size()); }
    bool isLinkRow(int row) const { return row >= 0 && row < rowCount() && m_container.at(row).isLink(); }
    bool isOwnerRow(int row) const;
    // The row stands for a person (or the link) removed, or whose removal is on its way: nothing on it
    // acts any more.
    bool isRemovedRow(int row) const;
    // What the user may do with the item; every control of the rows and above them follows it.
    DocumentRights rights() const;
    // Whether the user's role lets the row offer its remove button: the link by who may change the
    // visibility, a person by DocumentRights::mayRemove. Whether the button acts now is the validation
    // of the remove command for the row (offersRowCommand), as for the row menu's item.
    virtual bool mayRemoveRow(int row) const;
    // Whether the user's role lets the row's role control act: the link's by who may change the
    // visibility, a person's by who may share (never the owner's or a role this program does not know).
    virtual bool mayChangeRoleOfRow(int row) const;
    // Whether Share… may open: the user may share the item (some of the items).
    virtual bool mayShareItems() const;
    // A person with a role this program does not know.
    bool isOtherAccessRow(int row) const;
    std::shared_ptr<Mail> personAtRow(int row) const;
    // The person of the selected row; none when no row or the link row is selected.
    std::shared_ptr<Mail> selectedPerson() const;

    TQDynamicTableView* dynamicTable() const { return m_dynamicTable; }
    PermissionRowsModel* rowsModel() const { return m_rows; }
    // Keeps the rows where they stand while the pointer is over them or a popover or menu is open,
    // so that a click lands on the person the user saw there; they are sorted again after.
    RowOrderHold* orderHold() const { return m_orderHold; }
    PermissionRowDelegate* rowDelegate() const { return m_rowDelegate; }
    // The widget over a row (its role control or badge) as the table shows it; none while the row is
    // not shown.
    QWidget* rowControl(int row) const;
    BasicPopUpButton* privacySettings() const { return m_privacySettings; }
    QPushButton* settingsButton() const { return m_settingsButton; }
    QPushButton* shareButton() const { return m_shareButton; }
    // Stands where the people are while the item's access list is not known: being read, or its read
    // failed.
    QLabel* unavailableLabel() const { return m_unavailableLabel; }
    QMenu* rowMenu() const { return m_rowMenu; }
    int privacyIndex() const;
    // The row the commands that need a clicked row act on: the row last clicked, else -1 (also when
    // that row is removed).
    int clickedRow() const;
    void setClickedRow(int row) { m_clickedRow = row; }

    // Reads the item's people from the store into the rows and refreshes.
    virtual void prepareContent();
    // The link row and the privacy pop-up from the item's access; the table reloads.
    void refresh() override;

    // --- Commands ---
    virtual void changePrivacySettings(QObject* sender);
    // The sender's tag is the row, its state the role code.
    virtual void togglePermission(QObject* sender);
    virtual void setRoleOfRow(int row, int code);
    virtual void deleteContact(QObject* sender);
    virtual void deleteRow(int row);
    void toggleFavoriteState(QObject* sender);
    void showContact(QObject* sender);
    void editContact(QObject* sender);
    void exportTovCard(QObject* sender);
    void copyLink(QObject* sender);
    virtual void openInBrowser(QObject* sender);
    void share(QObject* sender) override;
    void showSharingSettings(QObject* sender);

    // A person's commands need a person's row, the link's the link row; no new-item menu here.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    // The commands that declare a right (CommandRight) ask it of the items shown.
    bool grantsRight(const CommandRight& declared, QObject* item) override;
    const QWidget* onlineView() override;
    // Whether the list's command, sent by a control of its own or of a row, is enabled now: its
    // validation, so that a control offers just what the same menu item would.
    bool offersCommand(QLatin1String command);
    bool offersRowCommand(QLatin1String command, int row) const;
    // The row a command validated for an item acts on: a row's own control's, else the clicked row.
    int rowOfItem(const QObject* item) const;

    // Writes the person's card into the folder under a name made safe from the person's name (the
    // address when the name is empty), numbered when the name is taken; never outside the folder and
    // never over a file. Answers the file written, empty when none.
    static QString exportvCardToFolder(const std::shared_ptr<Mail>& person, const QString& folder);

    // --- Callbacks ---
    void operationDidFinishWithResult(const QVariant& result, const QVariant& error) override;
    void setGenPermissionDidFinishWithResult(const QVariant& result, const QVariant& error);
    void contactDidUnshareWithResult(const QVariant& result, const QVariant& error);

    // --- Table ---
    bool respondsTo(Method method) const override;
    bool tableViewShouldSelectRow(TQTableView*, int) override { return true; }
    bool tableViewShouldSelectRow(int) override { return true; }
    QWidget* dynamicTableViewViewForRow(TQDynamicTableView* table, int row) override;

    void awakeFromNib() override;
    void viewDidInstall() override;

protected:
    QAbstractItemView* makeTable(QWidget* parent) override;
    // The delegate that draws this list's rows.
    virtual PermissionRowDelegate* makeRowDelegate(TQDynamicTableView* table);
    // What a row shows: its person's or link's texts and photo (the same in every list of people), and
    // the role, badge and remove button this list gives it.
    virtual PermissionRowsModel::Row valuesOfRow(int row) const;
    static PermissionRowsModel::Row personValues(const std::shared_ptr<Mail>& person);
    // The people of the rows, in order, before the link row is placed.
    virtual QList<std::shared_ptr<Mail>> peopleOfItems() const;
    // The items whose role sets are watched.
    virtual SharingPermissions::Items watchedItems() const;
    // Places the link row where this list keeps it, when the access has one; answers whether it did.
    virtual bool insertLinkRow();
    // Where the link row stands: after the owner, clamped to the rows there are.
    virtual int linkRowPosition() const;
    // The banner of a refused change.
    void showBanner(const QString& messageKey);
    // Hands the rows' values to the rows model, which redraws the rows that changed. While the order is
    // held the rows keep the places they are shown at (new ones come last), and are sorted on release.
    void reloadRows();
    // The choices the rows' switches still hold back go out for the rows they were made on, before
    // the rows change.
    void sendPendingRowChoices();
    // Other items: the next rows take their own order, whatever the hold.
    void forgetShownOrder() { m_shownOrderForgotten = true; }
    void setContainer(const QList<Row>& rows) { m_container = rows; }
    QList<Row>& mutableContainer() { return m_container; }
    void selectPrivacyIndex(int index);
    // What is known of the items' access lists: the lists, or none yet, being read or after a read that
    // failed, which nothing reads again before the next start or the document's next change.
    enum class AccessListState { Known, BeingRead, ReadFailed };
    // The worst state of the items': a failed read before one being read.
    static AccessListState accessListStateOf(const SharingPermissions::Items& items);
    // While an access list is not read yet, the people and access the store may still hold are no
    // answer to who has access: the pop-up names no visibility and offers none, the list is hidden and
    // the label says whether the list is being read or when it is read again.
    void showAccessListUnavailable(AccessListState state, bool severalItems);
    // A privacy item chosen from the pop-up's menu becomes its selection.
    void takePrivacyChoice(QObject* sender);
    // The rows chosen for the selection commands (the selected rows), removed ones left out.
    QList<int> chosenRows() const;
    // What stands for a row's person or link among the removals on their way: the person's record, a
    // null id for the link.
    static ManagedObjectID removalKey(const Row& row);
    // The removal of the row's person or link is sent now: the row shows removed at once, so that a
    // second click on it (or what would move there) finds nothing, until the answer comes. Answers
    // the callback for the request, which ends that and then calls `answered` with the list (none once
    // it is gone), the result and the error.
    using Answered =
        std::function<void(TQSharingContactsController* list, const QVariant& result, const QVariant& error)>;
    InvocationPtr removalSent(const ManagedObjectID& key, Answered answered);
    // The same, the answer going to a callback of the list's.
    using Callback = void (TQSharingContactsController::*)(const QVariant& result, const QVariant& error);
    InvocationPtr removalSent(const ManagedObjectID& key, Callback callback);

    // Follows the store's changes to watchedItems().
    void watchItems();
    // Share… and the sharing settings above the rows.
    void validateBarButtons();

    // Who holds which role on the item, looked up by person: read once for a whole reload of the rows
    // (a list of a hundred thousand people is never read again for each of its rows), else on each ask.
    struct RoleIndex
    {
        QSet<ManagedObjectID> editors, viewers, commenters, others;
        DocumentRights rights;
    };
    std::shared_ptr<const RoleIndex> roleIndex() const;

private:
    void storeDidChange(const ObjectsDidChangeNotification& notification);
    // Puts the rows in the order they are shown in, those gone since kept as removed at their places
    // (their values as shown go to m_removedValues); answers whether the rows differ from their own.
    bool keepShownOrder();
    // The commands of a row's parts.
    void titleClickedInRow(int row);
    // Validators of the table.
    bool offersRemoval(QObject* item);
    bool hasChosenPerson(QObject* item);
    bool validateFavoriteState(QObject* item);
    void buildRowMenu();

    QList<Row> m_container;
    // The values of the removed rows as they were last shown, by row, while the rows are reloaded.
    QHash<int, PermissionRowsModel::Row> m_removedValues;
    // The people (the link: a null id) whose removal is on its way, with the number of requests.
    QHash<ManagedObjectID, int> m_removing;
    mutable std::shared_ptr<const RoleIndex> m_reloadRoles;
    // The item the controls of the list and of its rows are validated with.
    QObject m_probe;
    QMetaObject::Connection m_storeChanges;
    QPointer<TQDynamicTableView> m_dynamicTable;
    PermissionRowsModel* m_rows = nullptr;
    PermissionRowDelegate* m_rowDelegate = nullptr;
    RowOrderHold* m_orderHold = nullptr;
    bool m_shownOrderForgotten = false;
    QPointer<QMenu> m_linkMenu;
    QPointer<BasicPopUpButton> m_privacySettings;
    QPointer<QPushButton> m_settingsButton;
    QPointer<QPushButton> m_shareButton;
    QPointer<QLabel> m_unavailableLabel;
    QPointer<QMenu> m_rowMenu;
    int m_clickedRow = -1;
};

} // namespace tavrel
