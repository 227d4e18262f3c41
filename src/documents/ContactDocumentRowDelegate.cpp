/*
 * Replaces the people strip of document rows with cells about one person, m_email.
 * configureSharingCells asks ContactFileAccess whether the person owns the record or may be
 * removed. From that it picks the badge role and turns the stop-sharing button on or off. setEmail
 * repaints the table, so rows are configured again for the new person.
 */
#include "documents/ContactDocumentRowDelegate.h"

#include "controls/TQBigDocumentTableCell.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQTableView.h"
#include "documents/ContactFileAccess.h"
#include "model/Category.h"
#include "model/FileEntryAbstract.h"
#include "model/Mail.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/OnlineFlag.h"

#include <optional>

namespace tavrel {

ContactDocumentRowDelegate::ContactDocumentRowDelegate(TQTableView* table) : DocumentRowDelegate(table) {}

ContactDocumentRowDelegate::~ContactDocumentRowDelegate() = default;

void ContactDocumentRowDelegate::setEmail(const std::shared_ptr<Mail>& email)
{
    m_email = email;
    // Schedules a repaint, so the visible rows are set up again for the new person.
    table()->viewport()->update();
}

void ContactDocumentRowDelegate::configureSharingCells(TQBigDocumentTableCell& cell, const QModelIndex&,
                                                       const ManagedObjectPtr& record,
                                                       const QList<ManagedObjectPtr>&,
                                                       const ManagedObjectPtr&)
{
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    // Collection rows show no details.
    if (std::dynamic_pointer_cast<Category>(record))
        cell.setDetails(QString());
    TQHoverdAdaptorButtonCell& stop = cell.staticActionCell();
    std::optional<int> role;
    const bool owned = ContactFileAccess::isOwnedBy(record, m_email);
    // The owner cannot lose access, nor can another where the user may not share.
    if (owned || !ContactFileAccess::mayRemove(record, m_email)) {
        if (owned)
            role = 2;
        else if (entry)
            role = ContactFileAccess::badgeRole(*entry, m_email);
        // The cell is reused between rows, so the button's images and action from an earlier row
        // are cleared.
        stop.setRegularImage(QPixmap());
        stop.setHoverImage(QPixmap());
        stop.setAlternateImage(QPixmap());
        stop.setAction({});
        stop.setEnabled(false);
    } else {
        stop.setHoverImage(ImageRegistry::pixmap(QStringLiteral("leave-sharing-hover")));
        stop.setRegularImage(ImageRegistry::pixmap(QStringLiteral("leave-sharing-regular")));
        stop.setAlternateImage(ImageRegistry::pixmap(QStringLiteral("leave-sharing-active")));
        // The button works only while the table is online.
        stop.setEnabled(OnlineFlag::isOnline(table()));
        stop.setAction([this](Cell&) { emit stopSharingClicked(); });
        if (entry)
            role = ContactFileAccess::badgeRole(*entry, m_email);
    }
    QList<std::shared_ptr<Cell>> actions;
    // No role means no badge, and the empty list clears any badge left from an earlier row.
    if (role) {
        std::shared_ptr<TQHoverdAdaptorButtonCell> badge =
            TQHoverdAdaptorButtonCell::permissionCellWithRole(*role);
        // The badge carries both the person and the document, for the quick permission dialog.
        badge->setRepresentedObject(QVariant::fromValue(ManagedObjectPtr(m_email)));
        badge->setAccompanyObject(QVariant::fromValue(record));
        badge->setAction(TQHoverdAdaptorButtonCell::showQuickDialogAction());
        actions.append(badge);
    }
    cell.setActionCells(actions);
}

} // namespace tavrel
