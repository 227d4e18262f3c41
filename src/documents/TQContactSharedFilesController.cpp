/*
 * Lists one person's access to shared documents in a dynamic table that asks this controller for
 * one widget per row, placed in the permission cell's auxiliary frame. The widget is a disabled
 * owner badge for a document the person owns, or else a role switch. Moving a switch sends a
 * set-permission request for its row's record. The row delegate's remove button and deleteContact
 * send a remove-permission request whose callback refreshes the list on success. refresh and
 * viewDidUninstall drop the table's cached row widgets so they are rebuilt, and no request is sent
 * while email() is null.
 */
#include "documents/TQContactSharedFilesController.h"

#include "controls/TQDynamicPhotoSubcell.h"
#include "controls/TQDynamicTableView.h"
#include "controls/TQHoverdButtonCell.h"
#include "controls/TQItemPermissionTableCell.h"
#include "controls/TQOwnerButtonCell.h"
#include "controls/TQPermissionTableCell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTriSwitchButton.h"
#include "documents/ContactFileAccess.h"
#include "documents/ContactFileRowDelegate.h"
#include "documents/DocumentCommandSupport.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/Mail.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"

#include <QPointer>

namespace tavrel {

namespace {

// Name of the property in which each switch stores its row; togglePermission reads the same name
// back.
constexpr char kRowProperty[] = "row";

// Null when the record is not a file entry; callers then give the row no widget.
std::shared_ptr<FileEntryAbstract> entryOf(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(record);
}

} // namespace

TQContactSharedFilesController::TQContactSharedFilesController(QObject* parent)
    : TQSharedFilesController(QStringLiteral("SharedFilesView"), parent)
{}

TQContactSharedFilesController::~TQContactSharedFilesController() = default;

QAbstractItemView* TQContactSharedFilesController::makeTable(QWidget* parent)
{
    auto* table = new TQDynamicTableView(parent);
    // Every row is as tall as the permission cell's minimum, so the auxiliary frame fits inside
    // it.
    table->setRowHeight(int(TQPermissionTableCell::minCellHeight()));
    table->setTableDelegate(this);
    installRowDelegate(table);
    return table;
}

SharedFileRowDelegate* TQContactSharedFilesController::makeRowDelegate(TQTableView* table)
{
    auto* rows = new ContactFileRowDelegate(table);
    // A row's button acts on that row.
    connect(rows, &ContactFileRowDelegate::removeClicked, this,
            [this](const ManagedObjectPtr& record) { deleteContact(rowOfRecord(record)); });
    return rows;
}

void TQContactSharedFilesController::setSearchString(const QString& searchString)
{
    TQSharedFilesController::setSearchString(searchString);
    // A new search changes which record sits on each row, and refresh drops widgets that still
    // carry the old row numbers.
    refresh();
}

void TQContactSharedFilesController::refresh()
{
    // The switches show the roles as they are now.
    if (auto* table = isViewLoaded() ? qobject_cast<TQDynamicTableView*>(this->table()) : nullptr)
        table->removeAllCachedViews();
    TQSharedFilesController::refresh();
}

void TQContactSharedFilesController::viewDidUninstall()
{
    TQSharedFilesController::viewDidUninstall();
    if (auto* table = qobject_cast<TQDynamicTableView*>(this->table()))
        table->removeAllCachedViews();
}

bool TQContactSharedFilesController::respondsTo(Method method) const
{
    // Declaring ViewForRow is what makes the dynamic table call dynamicTableViewViewForRow.
    return method == ViewForRow || TQSharedFilesController::respondsTo(method);
}

QWidget* TQContactSharedFilesController::dynamicTableViewViewForRow(TQDynamicTableView* table, int row)
{
    const ManagedObjectPtr record = recordAtRow(row);
    const auto entry = entryOf(record);
    // A row that is not a file entry, or a call without a table, gets no widget.
    if (!entry || !table)
        return nullptr;
    // The cast assumes the data cell of this list is a TQPermissionTableCell.
    auto* cell = static_cast<TQPermissionTableCell*>(dataCellForRow(row));
    const QRect frame = cell->frameForAuxiliaryViewInBounds(QRectF(table->rectOfRow(row))).toRect();
    // An owned document gets a disabled badge instead of a switch, so the owner's role cannot be
    // changed from this row.
    if (ContactFileAccess::isOwnedBy(record, email())) {
        auto badge = std::make_shared<TQOwnerButtonCell>(StringTable::text(QStringLiteral("OWNER")));
        auto* button = new CellButton(badge, table->viewport());
        button->setObjectName(QStringLiteral("ownerBadge"));
        button->setEnabled(false);
        button->setGeometry(frame);
        return button;
    }
    // Documents with commenter support get the three-position switch.
    TQSwitchButton* control = entry->hasCommenterSupport() ? new TQTriSwitchButton(table->viewport())
                                                           : new TQSwitchButton(table->viewport());
    control->setObjectName(QStringLiteral("permissionSwitch"));
    // The row travels with the switch; refresh drops cached widgets, so the stored row matches the
    // current records.
    control->setProperty(kRowProperty, row);
    // When switchState gives no value, the switch keeps its initial position.
    if (const std::optional<int> state = ContactFileAccess::switchState(*entry, email())) {
        control->setCellState(*state);
        control->synchronizeState();
    }
    control->setGeometry(frame);
    // The switch can outlive the controller, and the guarded pointer then makes its action do
    // nothing.
    QPointer<TQContactSharedFilesController> self(this);
    control->setAction([self](TQSwitchButton& sender) {
        if (self)
            self->togglePermission(&sender);
    });
    return control;
}

void TQContactSharedFilesController::togglePermission(QObject* sender)
{
    auto* control = qobject_cast<TQSwitchButton*>(sender);
    const int row = sender ? sender->property(kRowProperty).toInt() : -1;
    const ManagedObjectPtr record = control && row >= 0 ? recordAtRow(row) : nullptr;
    // Nothing is sent for a sender that is not a switch, a row with no record, or no person.
    if (!record || !email())
        return;
    TQLog("Set permission for: %@", DocumentCommandSupport::titleOf(record));
    // No callback is passed, so a role change does not trigger a refresh from here.
    ActionRequests::execute(ContactFileAccess::setPermissionRequest(record, email(), control->state(), this),
                            nullptr);
}

void TQContactSharedFilesController::deleteContact(int row)
{
    const ManagedObjectPtr record = recordAtRow(row);
    // No request goes out for an owner's document or without a person.
    if (!record || !email() || ContactFileAccess::isOwnedBy(record, email()))
        return;
    TQLog("Deleting permission for contact: %@ [%@]", email()->address(),
          DocumentCommandSupport::titleOf(record));
    ActionRequests::execute(
        ContactFileAccess::removePermissionRequest(record, email(), this),
        DocumentCommandSupport::callback(this, &TQContactSharedFilesController::deleteDidFinishWithResult));
}

void TQContactSharedFilesController::rowLinkClicked(const ManagedObjectPtr& record)
{
    // The record is turned back into its current row before clickLink looks it up again.
    clickLink(rowOfRecord(record));
}

void TQContactSharedFilesController::clickLink(int row)
{
    if (const ManagedObjectPtr record = recordAtRow(row))
        DocumentCommandSupport::showDetails(this, record, 0);
}

void TQContactSharedFilesController::deleteDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    // The base reports the outcome; only an answer without an error rebuilds the list.
    operationDidFinishWithResult(result, error);
    if (ActionError::errorFromValue(error).isNull())
        refresh();
}

} // namespace tavrel
