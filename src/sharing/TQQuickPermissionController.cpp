/*
 * Builds and drives the process-wide quick permission popover. loadView stacks five pages: four
 * with a role switch, with or without the commenter role and the remove button, and a read-only
 * owner page with a caption. setItem, setEmail and setDeletable each first send a role choice
 * still held for the current subject; refresh then chooses the page from commenter support,
 * deletability and whether the person owns the document, rebinds heading and switch through show,
 * and sets the switch from the person's role or, without a person, from the general access.
 * Finished requests reach operationDidFinishWithResult, which posts a refresh notification after
 * the base.
 */
#include "sharing/TQQuickPermissionController.h"

#include "actions/DocumentActions.h"
#include "common/DocumentCommandRights.h"
#include "common/SharingPermissions.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQSwitchButton.h"
#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "model/TQACLEntry.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "sharing/QuickPopoverSupport.h"
#include "window/ActionRequests.h"

#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavrel {

TQQuickPermissionController::TQQuickPermissionController(QObject* parent)
    : QuickPopover(QStringLiteral("QuickPermissionView"), parent)
{}

TQQuickPermissionController::~TQQuickPermissionController()
{
    // Unregisters only when ControlPopovers still points at this popover, so a newer registered
    // one is left in place.
    if (ControlPopovers::permissionController() == this)
        ControlPopovers::setPermissionController(nullptr);
    if (TQFloatingWindow* own = window()) {
        setWindow(nullptr);
        delete own;
    }
}

TQQuickPermissionController* TQQuickPermissionController::permisssionController()
{
    // Process-wide: never deleted, so that no cell ever holds a freed popover.
    static TQQuickPermissionController* shared = nullptr;
    // Made on the first call only; m_item is still empty then, so the first refresh only ensures
    // the window.
    if (!shared) {
        shared = new TQQuickPermissionController;
        QuickPopoverSupport::makeWindow(shared);
        shared->refresh();
        ControlPopovers::setPermissionController(shared);
    }
    return shared;
}

// One page of the stack; show binds its heading by object name and its switch as the first switch
// found, so a page must keep a single switch.
QWidget* TQQuickPermissionController::makePage(const QString& name, bool commenter, bool deletable)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(6);
    layout->addWidget(QuickPopoverSupport::makeHeading(page));
    TQSwitchButton* role = QuickPopoverSupport::addRoleSwitch(page, layout, commenter);
    // The handler is chosen at click time from m_email, so the same page serves a person row (the
    // person's role) and a link row (the general role).
    role->setAction([this](TQSwitchButton& sender) {
        if (m_email)
            togglePermission(&sender);
        else
            toggleACLPermission(&sender);
    });
    // Only the deletable pages get a remove button; the nonDelete pages offer no way to remove.
    if (deletable) {
        QPushButton* remove =
            QuickPopoverSupport::makeRemoveButton(page, QStringLiteral("QuickRemoveAccess"));
        connect(remove, &QPushButton::clicked, this, [this, remove] { removePermission(remove); });
        layout->addWidget(remove, 0, Qt::AlignLeft);
    }
    page->setMinimumWidth(220);
    return page;
}

// refresh looks pages up by object name, not by index, so the names given here must match the ones
// it asks for.
QWidget* TQQuickPermissionController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    m_pages = new QStackedLayout(view);
    m_pages->addWidget(makePage(QStringLiteral("regularView"), false, true));
    m_pages->addWidget(makePage(QStringLiteral("commenterView"), true, true));
    m_pages->addWidget(makePage(QStringLiteral("nonDeleteViewEdit"), false, false));
    m_pages->addWidget(makePage(QStringLiteral("nonDeleteComment"), true, false));
    // The owner page has no switch, so show leaves m_role null while it is shown.
    auto* readonly = new QWidget;
    readonly->setObjectName(QStringLiteral("readonlyView"));
    auto* layout = new QVBoxLayout(readonly);
    layout->setContentsMargins(14, 10, 14, 12);
    layout->addWidget(QuickPopoverSupport::makeHeading(readonly));
    layout->addWidget(
        QuickPopoverSupport::makeCaption(readonly, StringTable::text(QStringLiteral("QuickOwnerCaption"))));
    readonly->setMinimumWidth(220);
    m_pages->addWidget(readonly);
    // Sized to the regular page, at least 220 wide.
    view->resize(m_pages->widget(0)->sizeHint().expandedTo(QSize(220, 0)));
    return view;
}

QWidget* TQQuickPermissionController::currentContent() const
{
    return m_pages ? m_pages->currentWidget() : nullptr;
}

void TQQuickPermissionController::setDeletable(bool deletable)
{
    // Sends the held choice before the flag changes. It does not refresh, so the page matching the
    // new flag appears on the next refresh.
    QuickPopoverSupport::sendPendingChoices(this);
    m_deletable = deletable;
}

void TQQuickPermissionController::setItem(const std::shared_ptr<FileEntryAbstract>& item)
{
    // The held choice goes out for the previous document first; refresh runs even when the
    // document is the same.
    QuickPopoverSupport::sendPendingChoices(this);
    if (item != m_item)
        m_item = item;
    refresh();
}

void TQQuickPermissionController::setItem(const QVariant& item)
{
    setItem(std::dynamic_pointer_cast<FileEntryAbstract>(item.value<ManagedObjectPtr>()));
}

// Title: empty without a person, the OnlyME text for the user's own address, otherwise the display
// name or, when that is empty, the address.
void TQQuickPermissionController::setEmail(const std::shared_ptr<Mail>& email)
{
    QuickPopoverSupport::sendPendingChoices(this);
    m_email = email;
    if (!email)
        setTitle(QString());
    else if (SharingRoles::sameAddress(email->address(), SharingPermissions::username()))
        setTitle(StringTable::text(QStringLiteral("OnlyME")));
    else
        setTitle(email->displayName().isEmpty() ? email->address() : email->displayName());
    refresh();
}

void TQQuickPermissionController::setEmail(const QVariant& mail)
{
    setEmail(std::dynamic_pointer_cast<Mail>(mail.value<ManagedObjectPtr>()));
}

// Rebinds m_heading and m_role to the shown page's own, so both change with every page switch; on
// "readonlyView" m_role becomes null.
void TQQuickPermissionController::show(QWidget* page)
{
    m_pages->setCurrentWidget(page);
    m_heading = page->findChild<QLabel*>(QStringLiteral("heading"));
    m_role = page->findChild<TQSwitchButton*>();
    QuickPopoverSupport::fitWindowToContent(this, page);
}

void TQQuickPermissionController::refresh()
{
    QuickPopoverSupport::ensureWindow(this);
    if (!window() || !m_item)
        return;
    const bool commenter = m_item->hasCommenterSupport();
    // Finds a page by object name anywhere under the view.
    auto page = [this](const char* name) { return view()->findChild<QWidget*>(QLatin1String(name)); };
    // Example: a document with commenter support opened for a row that may not be removed gets
    // "nonDeleteComment".
    QWidget* chosen = commenter ? page(m_deletable ? "commenterView" : "nonDeleteComment")
                                : page(m_deletable ? "regularView" : "nonDeleteViewEdit");
    // With a person, an owner of the document always gets the read-only page, whatever the
    // deletable flag; the switch is set only when the page has one.
    if (m_email) {
        if (SharingRoles::isOwner(*m_item, m_email->address()))
            chosen = page("readonlyView");
        show(chosen);
        if (m_role) {
            const auto code = SharingPermissions::roleCodeForPerson(*m_item, m_email->address());
            // Someone in none of the lists keeps the state the switch had.
            QuickPopoverSupport::setRoleState(m_role, code.value_or(m_role->state()));
        }
    } else {
        // Without a person the page shows the general access: the switch keeps its state unless
        // the general role maps to a code, and the title changes only when the permission yields a
        // title key.
        show(chosen);
        int code = m_role->state();
        if (const auto permission = m_item->generalACL()) {
            if (const auto key = SharingPermissions::popoverTitleKey(*permission))
                setTitle(StringTable::text(*key));
            code = SharingPermissions::roleCodeForGeneralRole(permission->role()).value_or(code);
        }
        QuickPopoverSupport::setRoleState(m_role, code);
    }
    validateButtons();
    // Filled last, after the title may have changed in either branch.
    if (m_heading)
        m_heading->setText(title());
}

void TQQuickPermissionController::validateButtons()
{
    QuickPopoverSupport::validateSendingControls(this, m_role, currentContent());
}

bool TQQuickPermissionController::grantsRight(const CommandRight& declared, QObject*)
{
    return DocumentCommandRights::grants(declared, m_item ? SharingPermissions::Items{m_item}
                                                          : SharingPermissions::Items{});
}

const QWidget* TQQuickPermissionController::onlineView()
{
    return isViewLoaded() ? view() : nullptr;
}

const CommandTable& TQQuickPermissionController::commands()
{
    // Only the remove command carries a validator, mayRemove; toggleACLPermission has no entry in
    // the table and is reached only through the switch's action.
    static const CommandTable table =
        CommandTableOf<TQQuickPermissionController>(TQModalContentController::commands())
            .on(Commands::togglePermission, &TQQuickPermissionController::togglePermission)
            .on(Commands::removePermission, &TQQuickPermissionController::removePermission,
                [](TQQuickPermissionController& popover, QObject*) { return popover.mayRemove(); });
    return table;
}

void TQQuickPermissionController::togglePermission(QObject* sender)
{
    auto* role = qobject_cast<TQSwitchButton*>(sender);
    if (!role)
        role = m_role;
    // Needs a document, a person and a switch; without any of them nothing is sent and the popover
    // stays open.
    if (!m_item || !m_email || !role)
        return;
    // The switch state is mapped to an ACL role for a user entry with the person's address and
    // display name, and the request covers this one document.
    const int code = role->state();
    TQACLEntry entry(TQACLEntry::User, SharingPermissions::aclRoleForRoleCode(code), m_email->address());
    entry.setDisplayName(m_email->displayName());
    ActionRequests::execute(
        DocumentActions::setPermissions(
            {SharingPermissions::statusIdentifier(QStringLiteral("changeowner"), m_email.get()), this},
            QVariantList{SharingPermissions::recordValue(m_item)}, {entry}, true),
        Invocation::invocationForMethod(this, &TQQuickPermissionController::operationDidFinishWithResult));
    QuickPopoverSupport::closeLater(this);
}

void TQQuickPermissionController::toggleACLPermission(QObject* sender)
{
    // A sender that is not a switch falls back to the current page's switch.
    auto* role = qobject_cast<TQSwitchButton*>(sender);
    if (!role)
        role = m_role;
    QuickPopoverSupport::requestGeneralRole(this, m_item, role);
}

bool TQQuickPermissionController::mayRemove() const
{
    // Asks the rights the current user holds on the document whether this address may be removed.
    return m_item && m_email &&
           DocumentRights::of(*m_item, SharingPermissions::username()).mayRemove(m_email->address());
}

void TQQuickPermissionController::removePermission(QObject*)
{
    // Checked again here as well as in the validator; without the right nothing is logged or sent.
    if (!mayRemove())
        return;
    TQLog("Deleting permission for contact: %@ [%@]", m_email->address(), m_item->title());
    ActionRequests::execute(
        DocumentActions::removePermission(
            {SharingPermissions::statusIdentifier(QStringLiteral("removepermission"), m_email.get()), this},
            m_item, m_email->address()),
        Invocation::invocationForMethod(this, &TQQuickPermissionController::operationDidFinishWithResult));
    // Closes at once, before the answer arrives.
    if (window())
        window()->performClose(nullptr);
}

void TQQuickPermissionController::operationDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    QuickPopover::operationDidFinishWithResult(result, error);
    NotificationCenter::defaultCenter().post(kRefreshIfInstalledNotification);
}

} // namespace tavrel
