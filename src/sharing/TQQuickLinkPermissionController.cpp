/*
 * Builds and drives the process-wide quick link popover. linkController makes the one instance
 * with its window, registers it with ControlPopovers and fills it, and loadView stacks two pages
 * (without and with the commenter role), each holding a read-only link field, a role switch, a
 * remove button and a copy button. setItem first sends any role choice still held for the previous
 * document; refresh then picks the page by the document's commenter support, rebinds the switch,
 * field and heading pointers to that page and fills them from the general access. Removing and
 * copying close the window at once, and a finished operation posts a refresh notification.
 */
#include "sharing/TQQuickLinkPermissionController.h"

#include "actions/DocumentActions.h"
#include "common/DocumentCommandRights.h"
#include "common/SharingPermissions.h"
#include "controls/TQFloatingWindow.h"
#include "controls/TQSwitchButton.h"
#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/GeneralACLPermission.h"
#include "model/GeneralACLPermissionAdapter.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Clipboard.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "sharing/QuickPopoverSupport.h"
#include "window/ActionRequests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tavrel {

TQQuickLinkPermissionController::TQQuickLinkPermissionController(QObject* parent)
    : QuickPopover(QStringLiteral("QuickLinkView"), parent)
{}

// Unregisters only when ControlPopovers still points at this popover, so a newer registered one is
// left in place.
TQQuickLinkPermissionController::~TQQuickLinkPermissionController()
{
    if (ControlPopovers::linkController() == this)
        ControlPopovers::setLinkController(nullptr);
    if (TQFloatingWindow* own = window()) {
        setWindow(nullptr);
        delete own;
    }
}

// Made on the first call only; m_item is still empty then, so refresh returns right after
// ensureWindow and the content is filled once setItem hands a document.
TQQuickLinkPermissionController* TQQuickLinkPermissionController::linkController()
{
    static TQQuickLinkPermissionController* shared = nullptr;
    if (!shared) {
        shared = new TQQuickLinkPermissionController;
        QuickPopoverSupport::makeWindow(shared);
        shared->refresh();
        ControlPopovers::setLinkController(shared);
    }
    return shared;
}

// refresh binds the first switch and the first line edit it finds on the page, and the heading by
// its object name, so adding another switch or line edit here changes which one it binds.
QWidget* TQQuickLinkPermissionController::makePage(const QString& name, bool commenter)
{
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(14, 10, 14, 10);
    layout->setSpacing(6);
    layout->addWidget(QuickPopoverSupport::makeHeading(page));
    auto* link = new QLineEdit(page);
    link->setObjectName(commenter ? QStringLiteral("commenterLink") : QStringLiteral("regularLink"));
    link->setReadOnly(true);
    link->setMinimumWidth(240);
    layout->addWidget(link);

    TQSwitchButton* role = QuickPopoverSupport::addRoleSwitch(page, layout, commenter);
    // The switch passes itself as sender, so togglePermission reads the state of this page's
    // switch.
    role->setAction([this](TQSwitchButton& sender) { togglePermission(&sender); });

    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(StringTable::text(QStringLiteral("MenuCopyLink")), page);
    copy->setObjectName(QStringLiteral("copyButton"));
    connect(copy, &QPushButton::clicked, this, [this, copy] { copyLink(copy); });
    QPushButton* remove = QuickPopoverSupport::makeRemoveButton(page, QStringLiteral("QuickRemoveLink"));
    connect(remove, &QPushButton::clicked, this, [this, remove] { removePermission(remove); });
    // Remove stays at the left, copy is pushed to the right by the stretch.
    buttons->addWidget(remove);
    buttons->addStretch(1);
    buttons->addWidget(copy);
    layout->addLayout(buttons);
    return page;
}

// Order matters: refresh picks index 0 for the regular page and index 1 for the commenter page.
// The view starts at the regular page's size hint.
QWidget* TQQuickLinkPermissionController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    m_pages = new QStackedLayout(view);
    m_pages->addWidget(makePage(QStringLiteral("regularView"), false));
    m_pages->addWidget(makePage(QStringLiteral("commenterView"), true));
    view->resize(m_pages->widget(0)->sizeHint());
    return view;
}

QWidget* TQQuickLinkPermissionController::currentContent() const
{
    return m_pages ? m_pages->currentWidget() : nullptr;
}

void TQQuickLinkPermissionController::setItem(const std::shared_ptr<FileEntryAbstract>& item)
{
    // The held choice goes out before m_item changes, so it is sent for the document it was made
    // on.
    QuickPopoverSupport::sendPendingChoices(this);
    m_item = item;
    refresh();
}

void TQQuickLinkPermissionController::setItem(const QVariant& item)
{
    // A record that is not a FileEntryAbstract becomes a null pointer, and refresh then leaves the
    // widgets as they were.
    setItem(std::dynamic_pointer_cast<FileEntryAbstract>(item.value<ManagedObjectPtr>()));
}

void TQQuickLinkPermissionController::refresh()
{
    QuickPopoverSupport::ensureWindow(this);
    if (!window() || !m_item)
        return;
    // Example: a document with commenter support shows page 1, "commenterView".
    QWidget* page = m_pages->widget(m_item->hasCommenterSupport() ? 1 : 0);
    m_pages->setCurrentWidget(page);
    m_role = page->findChild<TQSwitchButton*>();
    m_linkField = page->findChild<QLineEdit*>();
    m_heading = page->findChild<QLabel*>(QStringLiteral("heading"));
    QuickPopoverSupport::fitWindowToContent(this, page);
    // The switch keeps its current state unless the document has a general permission whose role
    // maps to a code; the title likewise changes only when that permission yields a popover title
    // key, otherwise the previous title stays.
    int code = m_role->state();
    if (const auto permission = m_item->generalACL()) {
        if (const auto key = SharingPermissions::popoverTitleKey(*permission))
            setTitle(StringTable::text(*key));
        code = SharingPermissions::roleCodeForGeneralRole(permission->role()).value_or(code);
    }
    QuickPopoverSupport::setRoleState(m_role, code);
    validateButtons();
    // Set after the title may have changed above.
    m_heading->setText(title());
    m_linkField->setText(m_item->alternateLink());
    // Selected so the whole link is ready for copying.
    m_linkField->selectAll();
}

void TQQuickLinkPermissionController::validateButtons()
{
    QuickPopoverSupport::validateSendingControls(this, m_role, currentContent());
}

bool TQQuickLinkPermissionController::mayRemoveLink() const
{
    // The service takes the link's removal only from who may change the visibility.
    return m_item && DocumentRights::of(*m_item, SharingPermissions::username()).mayChangeGeneralAccess();
}

bool TQQuickLinkPermissionController::grantsRight(const CommandRight& declared, QObject*)
{
    // Without a document the rights are asked over an empty list.
    return DocumentCommandRights::grants(declared, m_item ? SharingPermissions::Items{m_item}
                                                          : SharingPermissions::Items{});
}

const QWidget* TQQuickLinkPermissionController::onlineView()
{
    // Null until the view has been loaded.
    return isViewLoaded() ? view() : nullptr;
}

const CommandTable& TQQuickLinkPermissionController::commands()
{
    using Self = TQQuickLinkPermissionController;
    // Extends the modal content controller's table; only the remove command carries a validator,
    // mayRemoveLink, so the remove button follows the user's right to change the general access.
    static const CommandTable table = CommandTableOf<Self>(TQModalContentController::commands())
                                          .on(Commands::togglePermission, &Self::togglePermission)
                                          .on(Commands::removePermission, &Self::removePermission,
                                              [](Self& popover, QObject*) { return popover.mayRemoveLink(); })
                                          .on(Commands::copyLink, &Self::copyLink);
    return table;
}

void TQQuickLinkPermissionController::togglePermission(QObject* sender)
{
    // A sender that is not a switch, such as a menu command, falls back to the current page's
    // switch.
    auto* role = qobject_cast<TQSwitchButton*>(sender);
    if (!role)
        role = m_role;
    QuickPopoverSupport::requestGeneralRole(this, m_item, role);
}

void TQQuickLinkPermissionController::removePermission(QObject*)
{
    // Checked again here as well as in the validator; without the right nothing is logged or sent.
    if (!mayRemoveLink())
        return;
    TQLog("Removing link: %@", m_item->title());
    // Tagged with a "genpermission" status identifier for the document, and its answer comes back
    // to operationDidFinishWithResult.
    ActionRequests::execute(
        DocumentActions::setGeneralPermission(
            {SharingPermissions::statusIdentifier(QStringLiteral("genpermission"), m_item.get()), this},
            m_item, nullptr),
        Invocation::invocationForMethod(this,
                                        &TQQuickLinkPermissionController::operationDidFinishWithResult));
    // The window closes right away, before the answer arrives.
    if (window())
        window()->performClose(nullptr);
}

void TQQuickLinkPermissionController::copyLink(QObject*)
{
    // Cleared even when there is no link, so a document with an empty link leaves the clipboard
    // empty.
    Clipboard::clear();
    if (m_item && !m_item->alternateLink().isEmpty())
        Clipboard::writeURLs({QUrl(m_item->alternateLink())});
    if (window())
        window()->performClose(nullptr);
}

void TQQuickLinkPermissionController::operationDidFinishWithResult(const QVariant& result,
                                                                   const QVariant& error)
{
    QuickPopover::operationDidFinishWithResult(result, error);
    // After the base has handled the answer, installed lists are told to refresh.
    NotificationCenter::defaultCenter().post(kRefreshIfInstalledNotification);
}

} // namespace tavrel
