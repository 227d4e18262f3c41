/*
 * Fills one reusable prototype cell per row kind from a row's model data each time the table needs
 * that row drawn or hit. cellForRow picks the header prototype for group rows and otherwise
 * configureDocumentCell, which reads all of the row's roles in one multiData call, fills the
 * shared TQBigDocumentTableCell and passes the people and link to the virtual
 * configureSharingCells, whose default builds the people strip in configurePeople. Clicks on a
 * row's parts only emit the delegate's signals and never say which row they came from. Every row
 * is drawn with the same cell object, so each call has to set again anything an earlier row may
 * have set. The photo subcells are kept in m_photoCells between rows and grow as rows need them;
 * prototypesWereCopied starts both prototypes and the subcells afresh.
 */
#include "documents/DocumentRowDelegate.h"

#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQHoveredPopUpButtonCell.h"
#include "controls/TQLinkTitleSubcell.h"
#include "controls/TQMailToImageTransformer.h"
#include "controls/TQStateItemCell.h"
#include "controls/TQTableView.h"
#include "controls/TQTitledGroupTableCell.h"
#include "documents/TQAllItemsRowMenus.h"
#include "lists/ListModel.h"
#include "lists/RowPrototypes.h"
#include "lists/TQTimeGroupedFilesController.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/Mail.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "window/RecordsDeletedHere.h"

#include <QMenu>
#include <QModelRoleDataSpan>
#include <array>

namespace tavrel {

// Both prototypes start with an empty title and are filled in only once a row is configured.
DocumentRowDelegate::DocumentRowDelegate(TQTableView* table)
    : TQTableRowDelegate(table), m_headerCell(std::make_unique<TQTitledGroupTableCell>(QString())),
      m_documentCell(std::make_unique<TQBigDocumentTableCell>(QString()))
{
    // Rows kept for documents that left the list are recognized by this role, the same one
    // configureDocumentCell reads to hide their menu.
    setRemovedRowRole(ListModel::RemovedRole);
}

DocumentRowDelegate::~DocumentRowDelegate() = default;

// Both are held as QPointer, so a menu destroyed later reads as null and rows configured after
// that get no menu.
void DocumentRowDelegate::setRowMenus(QMenu* rowMenu, TQAllItemsRowMenus* menus)
{
    m_rowMenu = rowMenu;
    m_menus = menus;
}

QWidget* DocumentRowDelegate::hostWidget() const
{
    return table()->viewport();
}

// Replaces both prototypes with new cells and drops the kept photo subcells, so the first row
// configured afterwards sets up the new cells and builds the subcells again from none.
void DocumentRowDelegate::prototypesWereCopied()
{
    m_headerCell = std::make_unique<TQTitledGroupTableCell>(QString());
    m_documentCell = std::make_unique<TQBigDocumentTableCell>(QString());
    m_photoCells.clear();
}

// The method is const, but configuring changes the prototype cells, so the work runs on a
// non-const self. A group row gets the header prototype; any other row gets the document cell, or
// null when the row has no record.
Cell* DocumentRowDelegate::cellForRow(const QModelIndex& index) const
{
    auto* self = const_cast<DocumentRowDelegate*>(this);
    if (index.data(ListModel::GroupRowRole).toBool())
        return RowPrototypes::configureHeader(*self->m_headerCell, index);
    return self->configureDocumentCell(index);
}

Cell* DocumentRowDelegate::configureDocumentCell(const QModelIndex& index)
{
    // The enum names the slots of the roles array below, so its order must match the order of the
    // roles listed there.
    enum { Object, Title, Subtitle, Details, People, Access, State, Starred, Link, Thumbnail, Count };
    std::array<QModelRoleData, Count> roles = {
        QModelRoleData(ListModel::ObjectRole),    QModelRoleData(ListModel::TitleRole),
        QModelRoleData(ListModel::SubtitleRole),  QModelRoleData(ListModel::DetailsRole),
        QModelRoleData(ListModel::PeopleRole),    QModelRoleData(ListModel::AccessIndexRole),
        QModelRoleData(ListModel::ItemStateRole), QModelRoleData(ListModel::StarredRole),
        QModelRoleData(ListModel::LinkRole),      QModelRoleData(ListModel::ThumbnailRole)};
    // A single multiData call fills all ten slots instead of one data() call per role.
    index.model()->multiData(index, roles);
    const ManagedObjectPtr record = roles[Object].data().value<ManagedObjectPtr>();
    if (!record)
        return nullptr;
    TQBigDocumentTableCell& cell = *m_documentCell;
    const int row = index.row();
    const bool fresh = !cell.representedObject().isValid();
    if (fresh) {
        // What every row's cell has alike, set once per prototype.
        cell.setTarget(m_target);
        // These lambdas capture the delegate and emit signals that carry no row, so whoever
        // listens has to find out the row on its own.
        cell.staticActionCell().setAction([this](Cell&) { emit shareClicked(); });
        cell.moreItemsCell().setAction([this](Cell&) { emit moreItemsClicked(); });
        // Neutral starting values; the row's real permission and state are set further down for
        // every row.
        cell.setItemPermission(0);
        cell.setItemState(TQStateItemCell::StateNone);
        if (const auto& state = cell.stateCell())
            state->setAction([this](Cell&) { emit starClicked(); });
        cell.setControlView(table()->viewport());
    }
    // A row kept for a document that left the list offers no menu either.
    const bool removed = index.data(ListModel::RemovedRole).toBool();
    // This is decided on every row because the cell is shared: a removed row gets a null menu and
    // the next live row gets the row menu back.
    cell.setMenu(removed ? nullptr : m_rowMenu.data());
    const auto* grouped = qobject_cast<const TQTimeGroupedFilesController*>(index.model());
    // Only a time-grouped model knows about groups. Any other model sets null, so a group left by
    // an earlier row does not remain on the cell.
    cell.setGroup(grouped ? grouped->groupOfRow(row) : nullptr);
    cell.setRepresentedObject(QVariant::fromValue(record));
    // A deleted record has lost its values: its kept row says where it went, deleted by the user here
    // or elsewhere.
    const QString titleShown = roles[Title].data().toString();
    // A removed row with an empty title shows "RowDeletedHere" when its object ID is in
    // RecordsDeletedHere and "RowDeletedElsewhere" when it is not. A removed row that still has a
    // title keeps showing that title.
    if (removed && titleShown.isEmpty())
        cell.setTitle(StringTable::text(RecordsDeletedHere::contains(record->objectID())
                                            ? QStringLiteral("RowDeletedHere")
                                            : QStringLiteral("RowDeletedElsewhere")));
    else
        cell.setTitle(titleShown);
    // The title's subcell comes with the first title (and again after a row without one).
    if (const auto& title = cell.titleCell(); title && !title->action()) {
        title->setHasLink(true);
        title->setAction([this](Cell&) { emit titleClicked(); });
    }
    cell.setSubtitle(roles[Subtitle].data().toString());
    const QString details = roles[Details].data().toString();
    cell.setDetails(details.isEmpty() ? QString() : details);
    QPixmap picture = roles[Thumbnail].data().value<QPixmap>();
    // A document whose kind has no icon still gets its picture.
    if (picture.isNull())
        picture = ImageRegistry::fileTypeIcon(QString()).pixmap(16, 16);
    cell.setPhoto(picture);
    // The photo subcell gets the record as well, not only the cell.
    if (const auto& photo = cell.photoCell())
        photo->setRepresentedObject(QVariant::fromValue(record));

    const int itemState = roles[State].data().toInt();
    cell.setItemState(itemState);
    // When no validation is set, the star and the share button are always allowed. Otherwise each
    // one asks about its own command for this record.
    cell.setStateAllowed(!m_validation || m_validation(Commands::toggleStarStateOne, record));
    cell.setShareAllowed(!m_validation || m_validation(Commands::shareOneWith, record));
    if (const auto& state = cell.stateCell()) {
        // The star's on or off state is taken from StarredRole only for a row in StateNew; the
        // state cell gets the record in every case.
        if (itemState == TQStateItemCell::StateNew)
            state->setState(roles[Starred].data().toBool() ? 1 : 0);
        state->setRepresentedObject(QVariant::fromValue(record));
    }
    // The face shows the template's item at the row's index; a press opens the row's own menu.
    if (const auto& popUp = cell.permissionCell())
        popUp->setMenu(m_menus ? m_menus->permissionMenu() : nullptr);
    cell.setItemPermission(roles[Access].data().toInt());
    if (const auto& popUp = cell.permissionCell()) {
        // Only the row whose menu is open shows its button pressed.
        popUp->setHighlighted(m_menus && record == m_menus->openVisibilityRecord());
        // The row's visibility menu is made when its button is pressed, for this row.
        const QPersistentModelIndex pressed(index);
        QPointer<TQAllItemsRowMenus> menus = m_menus;
        popUp->setMenuProvider([menus, pressed]() -> QMenu* {
            const ManagedObjectPtr shown = pressed.data(ListModel::ObjectRole).value<ManagedObjectPtr>();
            return shown && menus ? menus->visibilityMenu(shown) : nullptr;
        });
    }
    cell.staticActionCell().setRepresentedObject(QVariant::fromValue(record));
    // Sharing goes through the virtual hook so that a subclass can show something else in place of
    // the people strip.
    configureSharingCells(cell, index, record, roles[People].data().value<QList<ManagedObjectPtr>>(),
                          roles[Link].data().value<ManagedObjectPtr>());

    cell.setRemoved(removed);

    TQTableView* list = table();
    // Only the table's overlay row hides its action buttons, and every other row shows them again.
    cell.setShouldHideActionButtons(list->overlayRow() == row);
    // The editor is shown on this row only while the table is editing and the vertical center of
    // the editor's geometry falls within this row.
    cell.setShowsEditor(list->isEditing() && list->selectionModel() && list->editor() &&
                        list->rowAt(list->editor()->geometry().center().y()) == row);
    return &cell;
}

void DocumentRowDelegate::configureSharingCells(TQBigDocumentTableCell& cell, const QModelIndex&,
                                                const ManagedObjectPtr& record,
                                                const QList<ManagedObjectPtr>& people,
                                                const ManagedObjectPtr& link)
{
    configurePeople(cell, people, link, record);
}

void DocumentRowDelegate::configurePeople(TQBigDocumentTableCell& cell, const QList<ManagedObjectPtr>& people,
                                          const ManagedObjectPtr& link, const ManagedObjectPtr& record)
{
    // A function-local static: one transformer, with an edge of kPhotoEdge, is shared by every
    // photo subcell of every delegate.
    static const std::shared_ptr<TQMailToImageTransformer> photos = [] {
        auto made = std::make_shared<TQMailToImageTransformer>();
        made->setEdge(kPhotoEdge);
        return made;
    }();
    // The strip unwinds when there is more than one person or there is a link. With exactly one
    // person and no link, that person's photo opens the quick dialog instead of emitting
    // peopleClicked.
    const bool unwinds = people.size() > 1 || link;
    QList<std::shared_ptr<Cell>> actions;
    actions.reserve(people.size() + 1);
    for (qsizetype i = 0; i < people.size(); ++i) {
        // Subcells are created one at a time as a row needs more, and m_photoCells never shrinks.
        // A row with 3 people drawn after one with 5 reuses the first 3 subcells and hands only
        // those 3 to the cell.
        if (i == m_photoCells.size()) {
            auto made = TQDynamicPhotoSubcell::cell();
            made->setLabelKeyPath(QStringLiteral("displayName"));
            made->setTransformer(photos);
            made->setHasLink(true);
            made->setDoubleAction(TQDynamicPhotoSubcell::showEmailProfileAction());
            made->setHasRoundCorners(false);
            m_photoCells.append(made);
        }
        const std::shared_ptr<TQDynamicPhotoSubcell>& photo = m_photoCells.at(i);
        // A reused subcell still holds the last row's person, record and action, so all three are
        // set again here.
        photo->setObject(QVariant::fromValue(people.at(i)));
        photo->setAccompanyObject(QVariant::fromValue(record));
        if (unwinds) {
            photo->setAction([this](Cell&) { emit peopleClicked(); });
        } else {
            photo->setAction(TQDynamicPhotoSubcell::showQuickDialogAction());
        }
        actions.append(photo);
    }
    // The link button is added only when the link is a GeneralACLPermission; a null link or a link
    // of any other type adds no button.
    if (const auto acl = std::dynamic_pointer_cast<GeneralACLPermission>(link)) {
        std::shared_ptr<TQHoverdAdaptorButtonCell> button =
            TQHoverdAdaptorButtonCell::linkCellWithPermission(*acl);
        button->setRepresentedObject(QVariant::fromValue(record));
        // With no people, the button opens the link dialog. Next to photos, it unwinds the strip
        // like they do.
        if (people.isEmpty()) {
            button->setAction(TQHoverdAdaptorButtonCell::showLinkDialogAction());
        } else {
            button->setAction([this](Cell&) { emit peopleClicked(); });
        }
        const std::shared_ptr<Mail> owner = std::dynamic_pointer_cast<FileEntryAbstract>(record)->owner();
        // If the first person is the owner, the button goes right after the owner's photo. For
        // example, people [owner, A] give [owner, link, A]; otherwise the button comes first.
        const bool ownerLeads = !people.isEmpty() && people.first() == ManagedObjectPtr(owner);
        actions.insert(ownerLeads ? 1 : 0, button);
    }
    cell.setActionCells(actions);
}

} // namespace tavrel
