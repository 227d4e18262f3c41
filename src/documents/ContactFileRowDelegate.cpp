/*
 * Gives rows of the documents shared with one contact a permission cell instead of the base
 * document cell. Records that are not file entries fall back to the base class.
 * configureDocumentCell reads four roles in one call and fills the single shared prototype. It
 * then decides from ownership and the row's removed state whether the row gets a remove button.
 * prototypesWereCopied renews the base prototypes and this one.
 */
#include "documents/ContactFileRowDelegate.h"

#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQHoverdButtonCell.h"
#include "controls/TQItemPermissionTableCell.h"
#include "controls/TQTableView.h"
#include "documents/ContactFileAccess.h"
#include "lists/ListModel.h"
#include "model/Category.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"

#include <QModelRoleDataSpan>
#include <array>

namespace tavrel {

ContactFileRowDelegate::ContactFileRowDelegate(TQTableView* table)
    : SharedFileRowDelegate(table), m_permissionCell(std::make_unique<TQItemPermissionTableCell>(QString()))
{}

ContactFileRowDelegate::~ContactFileRowDelegate() = default;

void ContactFileRowDelegate::prototypesWereCopied()
{
    SharedFileRowDelegate::prototypesWereCopied();
    m_permissionCell = std::make_unique<TQItemPermissionTableCell>(QString());
}

Cell* ContactFileRowDelegate::configureDocumentCell(const QModelIndex& index)
{
    enum { Object, Title, Details, Thumbnail, Count };
    std::array<QModelRoleData, Count> roles = {
        QModelRoleData(ListModel::ObjectRole), QModelRoleData(ListModel::TitleRole),
        QModelRoleData(ListModel::DetailsRole), QModelRoleData(ListModel::ThumbnailRole)};
    // One call fetches all four roles instead of four data() lookups.
    index.model()->multiData(index, roles);
    const ManagedObjectPtr record = roles[Object].data().value<ManagedObjectPtr>();
    // Nothing, or a record of another kind, goes to the base delegate.
    if (!std::dynamic_pointer_cast<FileEntryAbstract>(record))
        return SharedFileRowDelegate::configureDocumentCell(index);
    TQItemPermissionTableCell& cell = *m_permissionCell;
    // As with the other prototypes, an unset object marks a new cell, which needs its control view
    // only once.
    if (!cell.representedObject().isValid())
        cell.setControlView(table()->viewport());
    // Read once here and used for both the title and the button below.
    const bool removed = isRemoved(index);
    configureTitle(cell, removed);
    cell.setRepresentedObject(QVariant::fromValue(record));
    // The prototype's thumbnail subcell shows this row's document, as the row's role has it (the kind's
    // icon until the thumbnail is read).
    const QPixmap thumbnail = roles[Thumbnail].data().value<QPixmap>();
    cell.setPhoto(thumbnail);
    if (const auto photo = std::dynamic_pointer_cast<TQDynamicPhotoSubcell>(cell.photoCell())) {
        photo->setRepresentedObject(QVariant::fromValue(record));
        photo->setImage(thumbnail);
    }
    cell.setTitle(roles[Title].data().toString());
    // A collection's row names no collection.
    const QString details =
        std::dynamic_pointer_cast<Category>(record) ? QString() : roles[Details].data().toString();
    cell.setDetails(details.isEmpty() ? QString() : details);
    // Neither an owner nor a removed row has a remove button.
    const bool noButton = ContactFileAccess::isOwnedBy(record, email()) || removed;
    cell.setDeletable(!noButton);
    if (noButton) {
        // The prototype may come from a deletable row: nothing of its button stays.
        TQHoverdButtonCell& button = cell.actionCell();
        button.setHovered(false);
        button.setHoverImage(QPixmap());
        button.setAlternateImage(QPixmap());
        button.setEnabled(false);
    }
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    // entry is never null here, since the record passed the same cast above; a long auxiliary view
    // needs the button and commenter support.
    cell.setHasLongAuxiliaryView(!noButton && entry->hasCommenterSupport());
    if (noButton) {
        // An empty action, so a click on a cell reused from a deletable row does nothing.
        cell.setButtonAction({});
    } else {
        // Reads the clicked cell's record at click time, not the record of the row it was set up
        // for.
        cell.setButtonAction([this](Cell& sender) {
            emit removeClicked(sender.representedObject().value<ManagedObjectPtr>());
        });
    }
    // Whether the editor shows is decided by the row number.
    cell.setShowsEditor(showsEditor(index.row()));
    return &cell;
}

} // namespace tavrel
