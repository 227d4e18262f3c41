/*
 * Presents the quick-share UI for a list's selection. share asks QuickShareDecision for a mode,
 * logs the flags and the mode, then opens a read-only or share-list popover, hands off to the
 * caller's shareWith callback, or raises a sheet offering to drop the documents the user may not
 * share. Accepting the sheet deselects those documents and calls share again with the rest.
 * Popovers are made from view classes looked up by name, given the items, and shown through the
 * main window controller found among the top-level widgets. showShareWith and showDenied are
 * separate entry points for the share-with popover and a denied-rights banner.
 */
#include "lists/QuickSharePresenter.h"

#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/StringTable.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/IItemView.h"
#include "window/IItemsView.h"
#include "window/TQMainWindow.h"
#include "window/TQMainWindowController.h"
#include "window/TQNotificationController.h"
#include "window/TQViewController.h"
#include "window/ViewClasses.h"

#include <QApplication>
#include <QPointer>
#include <QWidget>

namespace tavrel {

namespace {

// Wraps each record in a QVariant, the form the main window controller takes the content in.
QVariantList valuesOf(const QList<ManagedObjectPtr>& records)
{
    QVariantList values;
    for (const ManagedObjectPtr& record : records)
        values.append(QVariant::fromValue(record));
    return values;
}

// Hands the dialog the documents; one that cannot take them goes (it would show nothing).
bool showsItems(TQViewController* dialog, const QList<ManagedObjectPtr>& selection)
{
    auto* shown = dynamic_cast<IItemsView*>(dialog);
    if (!shown) {
        // After false the dialog is deleted, so the caller must return without touching it.
        delete dialog;
        return false;
    }
    shown->setItems(selection);
    return true;
}

QString me()
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    return session ? session->username() : QString();
}

// Shows the controller's view as the quick-share popover; the popover keeps the controller.
QWidget* showInPopover(TQViewController* controller, const QList<ManagedObjectPtr>& selection,
                       const QPoint& point)
{
    TQMainWindowController* main = QuickSharePresenter::mainController();
    if (!main) {
        TQLog("E: No main window to show the quick-share dialog in");
        // With no main window nothing would own the controller, so it is deleted here.
        delete controller;
        return nullptr;
    }
    QWidget* popover =
        main->showQuickShareDialogForContent(controller->view(), controller, valuesOf(selection), point);
    // The popover becomes the controller's parent only when nothing already parents it, so the
    // controller goes with the popover.
    if (popover && !controller->parent())
        controller->setParent(popover);
    return popover;
}

} // namespace

bool QuickSharePresenter::sharingViewsExist()
{
    return ViewClasses::hasClass(kReadonlyClass) && ViewClasses::hasClass(kShareClass) &&
           ViewClasses::hasClass(kShareWithClass);
}

TQMainWindowController* QuickSharePresenter::mainController()
{
    // The first top-level TQMainWindow that has a delegate wins; null when there is none.
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<TQMainWindow*>(widget); window && window->delegate())
            return window->delegate();
    return nullptr;
}

QPoint QuickSharePresenter::anchorForRow(QWidget* viewport, const QRect& row)
{
    TQMainWindowController* main = mainController();
    QWidget* window = main ? main->window() : nullptr;
    if (!viewport || !window || row.isNull())
        return {};
    // The right end of the row at its vertical middle, in global coordinates.
    const QPoint middle = viewport->mapToGlobal(QPoint(row.right(), row.center().y()));
    const QPoint inWindow = window->mapFromGlobal(middle);
    // x is just past the window's right edge, y the row's middle in window coordinates: a window
    // 800 wide with the row's middle at window y 240 gives (802, 240).
    return QPoint(window->width() + 2, inWindow.y());
}

void QuickSharePresenter::share(TQViewController* list, const QList<ManagedObjectPtr>& selection,
                                const QPoint& point, const ShareWith& shareWith, const Deselect& deselect)
{
    QuickShareDecision::Flags flags;
    const QString user = me();
    // The user name is taken once, so the sheet's answer is judged against the same name.
    const QuickShareDecision::Mode mode = QuickShareDecision::decide(selection, user, &flags);
    TQLog("%@", flags.logLine());
    TQLog("%@", QuickShareDecision::modeLogLine(mode));
    switch (mode) {
    case QuickShareDecision::Mode::ReadOnly:
        // When the view class cannot be made, nothing is shown.
        if (auto* readonly = ViewClasses::make<TQViewController>(kReadonlyClass)) {
            if (!showsItems(readonly, selection))
                return;
            showInPopover(readonly, selection, point);
        }
        return;
    case QuickShareDecision::Mode::ShareWith:
        // This mode is left to the caller; without a callback nothing happens.
        if (shareWith)
            shareWith(selection, point);
        return;
    case QuickShareDecision::Mode::ShareList:
        if (auto* shareList = ViewClasses::make<TQViewController>(kShareClass)) {
            if (!showsItems(shareList, selection))
                return;
            showInPopover(shareList, selection, point);
        }
        return;
    case QuickShareDecision::Mode::AskToDrop:
        break;
    }
    // Only AskToDrop breaks out of the switch to reach this sheet.
    auto* alert = new Alert;
    // The title counts the documents that would be left out.
    const qsizetype refused = selection.size() - QuickShareDecision::permittedOnly(selection, user).size();
    alert->setMessageText(StringTable::format(QStringLiteral("MixedPermissionTitle"), refused));
    alert->setInformativeText(StringTable::text(QStringLiteral("MixedPermissionMessage")));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("Yes")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("No")));
    // The list may go before the sheet is answered; the guard turns the callback into a no-op
    // then.
    QPointer<TQViewController> self(list);
    // The sheet hangs on the list's window only when its view is loaded; otherwise it gets a null
    // window.
    QWidget* window = list && list->isViewLoaded() ? list->view()->window() : nullptr;
    alert->beginSheet(window, [self, selection, point, shareWith, deselect, user](int response, bool) {
        // Any answer but the default button (Yes) leaves the selection as it was.
        if (!self || response != Alert::DefaultResponse)
            return;
        QList<ManagedObjectPtr> kept;
        for (const ManagedObjectPtr& record : selection) {
            // Refused records are deselected one by one through the caller's callback; permitted
            // ones keep their order.
            if (QuickShareDecision::isPermitted(record, user))
                kept.append(record);
            else if (deselect)
                deselect(record);
        }
        // The anchor stands only for a single document, which never asks.
        share(self, kept, selection.size() <= 1 ? point : QPoint(), shareWith, deselect);
    });
}

QWidget* QuickSharePresenter::showShareWith(const QList<ManagedObjectPtr>& selection, const QPoint& point,
                                            bool titled)
{
    // A class that cannot be made gives null, which the cast keeps null and delete ignores.
    auto* shareWith = ViewClasses::make<TQViewController>(kShareWithClass);
    auto* shown = dynamic_cast<IItemView*>(shareWith);
    if (!shown) {
        delete shareWith;
        return nullptr;
    }
    // Only the last record is shown; an empty selection gives a null item.
    shown->setItem(selection.isEmpty() ? nullptr : selection.constLast());
    QWidget* popover = showInPopover(shareWith, selection, point);
    if (popover && titled)
        popover->setWindowTitle(StringTable::text(QStringLiteral("WindowShareWith")));
    return popover;
}

void QuickSharePresenter::showDenied(TQViewController* list)
{
    // Without a list or a notification controller no banner is shown.
    TQNotificationController* banner = list ? list->notificationController() : nullptr;
    if (!banner)
        return;
    // The message comes with an empty second text and a request-rights action title.
    banner->setMessage(StringTable::text(QStringLiteral("ShareDeniedMessage")), QString(),
                       StringTable::text(QStringLiteral("RequestRightsAction")));
    banner->showNotification();
}

} // namespace tavrel
