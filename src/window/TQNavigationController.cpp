/*
 * Keeps a stack of view controllers in one widget area: a root (m_currentController), a history of
 * pushed controllers and a stored copy, all held as QPointers so deleted controllers read as null.
 * Every visible change goes through slide(), which places the incoming view and prepares a
 * parallel geometry animation described by Entry records. runSlide() starts it only after the
 * caller has updated the stack, and animationDidEnd() or stopCurrentAnimation() then uninstall the
 * outgoing controllers through finishEntries(). Controllers no longer held leave through
 * controllerLeft(), which emits controllerDidLeave and deletes owned ones, parking them in m_held
 * while a drag from their view or their actions still run. Drag begin and end notifications keep
 * m_drags current, and a drag's end retries the parked controllers on a later event-loop turn.
 */
#include "window/TQNavigationController.h"

#include "controls/TQArrowButtonCell.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/Animations.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/DragBus.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "window/TQTitlebar.h"
#include "window/TQViewController.h"

#include <QApplication>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace tavrel {

// The stack's area: keeps the top view filling it as it resizes.
class NavigationView : public QWidget
{
public:
    // A QPointer, so a resize that arrives after the controller is gone does nothing.
    explicit NavigationView(TQNavigationController* controller) : m_controller(controller) {}

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_controller)
            m_controller->layoutTopView();
    }

private:
    QPointer<TQNavigationController> m_controller;
};

// The area has no parent widget; the destructor deletes it. A notification without a sequence key
// reads as drag number 0.
TQNavigationController::TQNavigationController(QObject* parent) : QObject(parent)
{
    m_view = new NavigationView(this);
    m_view->setObjectName(QStringLiteral("navigationView"));
    const auto sequence = [](const Notification& notification) {
        return notification.userInfo().value(DragBus::kDragSequenceKey).toULongLong();
    };
    NotificationCenter& center = NotificationCenter::defaultCenter();
    center.addObserver(this, DragBus::kDragDidBeginNotification, QVariant(),
                       [this, sequence](const Notification& notification) {
                           // A second begin with the same number replaces the recorded source.
                           m_drags.insert(sequence(notification), notification.objectAsQObject());
                       });
    center.addObserver(this, DragBus::kDragDidEndNotification, QVariant(),
                       [this, sequence](const Notification& notification) {
                           m_drags.remove(sequence(notification));
                           // Once the drag's own ending has run: a cancelled drag may bring back the
                           // place it left.
                           if (!m_held.isEmpty())
                               QTimer::singleShot(0, this, &TQNavigationController::releaseHeld);
                       });
}

TQNavigationController::~TQNavigationController()
{
    // Observers go first, so no drag lambda runs on an object being destroyed.
    NotificationCenter::defaultCenter().removeObserver(this);
    if (m_currentAnimation)
        m_currentAnimation->stop();
    // The controllers own their views: take them out of the area before it goes.
    QList<TQViewController*> controllers = navigationHistory();
    controllers.append(m_currentController);
    for (TQViewController* controller : std::as_const(controllers))
        if (controller && controller->isViewLoaded() && controller->view()->parentWidget() == m_view)
            controller->view()->setParent(nullptr);
    delete m_view.data();
}

TQViewController* TQNavigationController::currentController() const
{
    return m_currentController;
}

TQTitlebar* TQNavigationController::toolbar() const
{
    return m_toolbar;
}

void TQNavigationController::setToolbar(TQTitlebar* toolbar)
{
    m_toolbar = toolbar;
}

// Deleted controllers drop out, so level() counts only live ones.
QList<TQViewController*> TQNavigationController::navigationHistory() const
{
    QList<TQViewController*> history;
    for (const auto& controller : m_navigationHistory)
        if (controller)
            history.append(controller);
    return history;
}

TQViewController* TQNavigationController::topController() const
{
    const QList<TQViewController*> history = navigationHistory();
    // Null when the history has no live entry and the root is null or deleted.
    return history.isEmpty() ? m_currentController.data() : history.constLast();
}

bool TQNavigationController::holds(const TQViewController* controller) const
{
    // The QPointer lists compare against a non-const pointer, hence the cast.
    auto* held = const_cast<TQViewController*>(controller);
    return controller && (controller == m_currentController || m_navigationHistory.contains(held) ||
                          m_storage.contains(held));
}

void TQNavigationController::setCurrentController(TQViewController* controller)
{
    // Setting the same root keeps the history.
    if (controller == m_currentController)
        return;
    m_currentController = controller;
    resetNavigationHistory();
}

void TQNavigationController::resetNavigationHistory()
{
    dropHistory(nullptr);
}

void TQNavigationController::dropHistory(TQViewController* kept)
{
    // The history is emptied before the controllers are reported, so holds() no longer sees them
    // and controllerLeft() can release them.
    const QList<QPointer<TQViewController>> dropped = std::exchange(m_navigationHistory, {});
    if (kept)
        m_navigationHistory.append(kept);
    if (m_toolbar)
        m_toolbar->dropNavigationButtons();
    controllersLeft(dropped);
}

void TQNavigationController::controllersLeft(const QList<QPointer<TQViewController>>& controllers)
{
    // The outgoing controller of the current slide is skipped here; it leaves in finishEntries()
    // when that slide ends or is cut short.
    for (const QPointer<TQViewController>& controller : controllers)
        if (std::none_of(m_entries.cbegin(), m_entries.cend(),
                         [&controller](const Entry& entry) { return entry.removeController == controller; }))
            controllerLeft(controller);
}

QStringList TQNavigationController::regularBackgroundImageNames()
{
    return {QStringLiteral("nav_regular_1"), QStringLiteral("nav_regular_2"),
            QStringLiteral("nav_regular_3")};
}

QStringList TQNavigationController::activeBackgroundImageNames()
{
    return {QStringLiteral("nav_active_1"), QStringLiteral("nav_active_2"), QStringLiteral("nav_active_3")};
}

void TQNavigationController::installControllerFromBottom(TQViewController* controller)
{
    // The slide is prepared before setCurrentController() resets the history, so an outgoing
    // history entry is already an Entry and is not released mid-slide.
    TQViewController* outgoing = topController();
    if (!controller || controller == outgoing)
        return;
    slide(Slide::FromBottom, controller, outgoing);
    setCurrentController(controller);
    // Without an outgoing controller slide() builds no animation, so nothing will end and call
    // viewDidInstall; it is done here instead.
    if (!outgoing) {
        controller->viewDidInstall();
        emit topControllerDidChange(controller);
    }
    runSlide();
}

void TQNavigationController::installControllerFromTop(TQViewController* controller)
{
    TQViewController* outgoing = topController();
    if (!controller || controller == outgoing)
        return;
    slide(Slide::FromTop, controller, outgoing);
    setCurrentController(controller);
    if (!outgoing) {
        controller->viewDidInstall();
        emit topControllerDidChange(controller);
    }
    runSlide();
}

void TQNavigationController::pushController(TQViewController* controller)
{
    const QList<TQViewController*> history = navigationHistory();
    // The same value as topController(), taken from one copy of the history.
    TQViewController* outgoing = history.isEmpty() ? m_currentController.data() : history.constLast();
    if (!controller || controller == outgoing)
        return;
    slide(Slide::Push, controller, outgoing);
    // Appended before runSlide(), so the slide's end reads the new top.
    m_navigationHistory.append(controller);
    runSlide();
    // The back button is titled with the controller it returns to; empty when there is none.
    auto cell = std::make_shared<TQArrowButtonCell>(outgoing ? outgoing->title() : QString());
    QList<QPixmap> regular, active;
    for (const QString& name : regularBackgroundImageNames())
        regular.append(ImageRegistry::pixmap(name));
    for (const QString& name : activeBackgroundImageNames())
        active.append(ImageRegistry::pixmap(name));
    cell->setRegularBackgroundParts(regular);
    cell->setActiveBackgroundParts(active);
    cell->setCommand(Commands::goBack);
    cell->setTarget(this);
    auto* button = new CellButton(cell);
    button->setObjectName(QStringLiteral("backButton"));
    button->resize(button->sizeHint());
    if (m_toolbar)
        m_toolbar->pushNavigationButton(button);
    else
        delete button;
}

void TQNavigationController::pushOwnedController(TQViewController* controller)
{
    if (!controller)
        return;
    // releaseIfLeft() deletes only controllers whose parent is this stack.
    controller->setParent(this);
    pushController(controller);
}

void TQNavigationController::controllerLeft(TQViewController* controller)
{
    // A controller still held as root, in the history or in the stored copy has not left.
    if (!controller || holds(controller))
        return;
    // Receivers of controllerDidLeave may delete it; the QPointer then reaches releaseIfLeft() as
    // null and nothing more is done.
    const QPointer<TQViewController> left = controller;
    emit controllerDidLeave(controller);
    releaseIfLeft(left);
}

void TQNavigationController::releaseIfLeft(TQViewController* controller)
{
    if (!controller || controller->parent() != this || controller == m_currentController ||
        m_navigationHistory.contains(controller) || m_storage.contains(controller))
        return;
    // Deleted under a running drag, its view would take the drag's source with it (the drag's own
    // loop runs deferred deletes); deleted under its actions, they would never be reported finished.
    if (holdsRunningWork(controller)) {
        if (!m_held.contains(controller))
            m_held.append(controller);
        QList<TQViewController*> consumers = controller->findChildren<TQViewController*>();
        consumers.append(controller);
        for (TQViewController* consumer : std::as_const(consumers))
            connect(consumer, &TQViewController::runningActionsDidEnd, this,
                    &TQNavigationController::releaseHeld, Qt::UniqueConnection);
        return;
    }
    // It may have been parked earlier and its work has ended since.
    m_held.removeAll(controller);
    controller->deleteLater();
}

bool TQNavigationController::holdsRunningWork(TQViewController* controller) const
{
    // Each drag source's parent chain is walked to see whether it lies inside the controller's
    // view; a source already deleted ends its walk at once.
    if (controller->isViewLoaded())
        for (const QPointer<QObject>& source : m_drags)
            for (const QObject* object = source; object; object = object->parent())
                if (object == controller->view())
                    return true;
    QList<TQViewController*> consumers = controller->findChildren<TQViewController*>();
    consumers.append(controller);
    return std::any_of(consumers.cbegin(), consumers.cend(),
                       [](const TQViewController* consumer) { return consumer->runningActions() > 0; });
}

void TQNavigationController::releaseHeld()
{
    // Taken out first: releaseIfLeft() parks still-busy controllers again in a fresh list.
    const QList<QPointer<TQViewController>> held = std::exchange(m_held, {});
    for (const QPointer<TQViewController>& controller : held)
        releaseIfLeft(controller);
}

TQViewController* TQNavigationController::popController()
{
    // A controller that went while under others took its place in the history, not its back button:
    // the bar keeps one button per controller above the root, so that no button leads nowhere.
    const qsizetype vanished = m_navigationHistory.removeAll(nullptr);
    if (m_toolbar)
        for (qsizetype i = 0; i < vanished; ++i)
            m_toolbar->popButtonAnimated(false);
    if (m_navigationHistory.isEmpty())
        return nullptr;
    // The removed controller is not released here; as the slide's outgoing Entry it leaves in
    // finishEntries().
    QPointer<TQViewController> removed = m_navigationHistory.takeLast();
    TQViewController* incoming = topController();
    slide(Slide::Pop, incoming, removed);
    runSlide();
    if (m_toolbar)
        m_toolbar->popNavigationButton();
    return removed;
}

void TQNavigationController::popToRootController()
{
    // For history [A, B, C], dropHistory(C) leaves [C] and releases A and B; popController() then
    // slides C out to show the root. With one entry only the pop runs; with none the pop returns
    // nullptr.
    const QList<TQViewController*> history = navigationHistory();
    if (history.size() > 1)
        dropHistory(history.constLast());
    popController();
}

const CommandTable& TQNavigationController::commands()
{
    // Built once and shared by every instance.
    static const CommandTable table =
        CommandTableOf<TQNavigationController>().on(Commands::goBack, &TQNavigationController::goBack);
    return table;
}

void TQNavigationController::goBack(QObject*)
{
    popController();
}

void TQNavigationController::storeNavigationHistory()
{
    // The root comes first; restoreNavigationHistory() reads the first entry as root and the rest
    // as history.
    QList<QPointer<TQViewController>> copy{m_currentController};
    copy.append(m_navigationHistory);
    const QList<QPointer<TQViewController>> previous = std::exchange(m_storage, copy);
    if (m_toolbar)
        m_toolbar->storeNavigationButtons();
    // Controllers of the previous copy leave unless the stack itself still holds them.
    controllersLeft(previous);
}

bool TQNavigationController::restoreNavigationHistory()
{
    if (m_storage.isEmpty())
        return false;
    // A controller that went while stored (a detail view whose record left) ends what comes back: the
    // ones above it came from it, and each back button names the one below.
    QList<QPointer<TQViewController>> kept;
    // For stored [R, A, null, C], R comes back as root with history [A]; C leaves when the copy is
    // emptied.
    for (const QPointer<TQViewController>& controller : std::as_const(m_storage)) {
        if (!controller)
            break;
        kept.append(controller);
    }
    if (kept.isEmpty()) {
        // The stored root went: the rest of the copy is dropped and released.
        forgetStoredState();
        return false;
    }
    // The copy still holds its controllers while the top slides in and the root's history is reset.
    installControllerFromBottom(kept.constLast());
    // Set directly, after the slide's history reset, so the root and the history come back without
    // another slide. For kept [R, A, B]: B slides in, root R, history [A, B], two buttons
    // restored.
    m_currentController = kept.constFirst();
    m_navigationHistory = kept.mid(1);
    if (m_toolbar)
        m_toolbar->restoreNavigationButtons(m_navigationHistory.size());
    // The copy is emptied first, so holds() no longer sees it; controllers past the gap leave, the
    // restored ones are held by the stack again.
    controllersLeft(std::exchange(m_storage, {}));
    emit topControllerDidChange(topController());
    return true;
}

void TQNavigationController::forgetStoredState()
{
    const QList<QPointer<TQViewController>> stored = std::exchange(m_storage, {});
    if (m_toolbar)
        m_toolbar->forgetNavigationButtons();
    controllersLeft(stored);
}

void TQNavigationController::clearFirstResponder()
{
    QWidget* focus = QApplication::focusWidget();
    // Only focus inside the area is cleared, so focus elsewhere in the window stays.
    if (focus && m_view && m_view->isAncestorOf(focus))
        focus->clearFocus();
}

void TQNavigationController::layoutTopView()
{
    // During a slide the animation owns the geometry; animationDidEnd() lays the top view out
    // afterwards.
    if (m_currentAnimation)
        return;
    if (TQViewController* top = topController(); top && top->isViewLoaded())
        top->view()->setGeometry(m_view->rect());
}

void TQNavigationController::slide(Slide kind, TQViewController* incoming, TQViewController* outgoing)
{
    clearFirstResponder();
    // A cut-short slide whose outgoing controller is now coming back in does not uninstall it.
    stopCurrentAnimation(incoming);
    const QRect bounds = m_view->rect();
    const int w = bounds.width();
    const int h = bounds.height();
    QRect start = bounds;
    // For an 800×600 area a push starts the incoming view at x = 800 and ends the outgoing one at
    // x = -801; with nothing outgoing the view is placed in the area at once.
    if (outgoing) {
        switch (kind) {
        case Slide::FromBottom:
            start.translate(0, h);
            break;
        case Slide::FromTop:
            start.translate(0, -h);
            break;
        case Slide::Push:
            start.translate(w, 0);
            break;
        case Slide::Pop:
            start.translate(-w, 0);
            break;
        }
    }
    QWidget* incomingView = incoming->view();
    incomingView->setParent(m_view);
    incomingView->setGeometry(start);
    incomingView->show();
    incomingView->raise();
    incoming->setNavigationController(this);
    // No animation is made, so runSlide() has nothing to start.
    if (!outgoing || !outgoing->isViewLoaded())
        return;
    QWidget* outgoingView = outgoing->view();
    QRect outgoingEnd = outgoingView->geometry();
    switch (kind) {
    case Slide::FromBottom:
        outgoingEnd.moveTop(-(outgoingEnd.height() + 1));
        break;
    case Slide::FromTop:
        outgoingEnd.moveTop(outgoingEnd.height() + 1);
        break;
    case Slide::Push:
        outgoingEnd.moveLeft(outgoingEnd.x() - (outgoingEnd.width() + 1));
        break;
    case Slide::Pop:
        outgoingEnd.moveLeft(outgoingEnd.x() + outgoingEnd.width());
        break;
    }
    // Only new roots clear the outgoing controller's search string; pushes and pops keep it.
    const bool install = kind == Slide::FromBottom || kind == Slide::FromTop;
    // The incoming entry has no controller to uninstall.
    m_entries = {{incomingView, bounds, nullptr, false}, {outgoingView, outgoingEnd, outgoing, install}};
    auto* group = new QParallelAnimationGroup(this);
    for (const Entry& entry : std::as_const(m_entries))
        group->addAnimation(Animations::property(entry.view, "geometry", entry.endFrame, Animations::kNormal,
                                                 Animations::Curve::EaseInOut, group));
    // stopCurrentAnimation() disconnects this first, so a cut-short slide never reaches
    // animationDidEnd().
    connect(group, &QAbstractAnimation::finished, this, &TQNavigationController::animationDidEnd);
    m_currentAnimation = group;
}

void TQNavigationController::runSlide()
{
    // Started once the stack holds its new state, which the end of the slide reads.
    if (m_currentAnimation && m_currentAnimation->state() == QAbstractAnimation::Stopped)
        Animations::start(m_currentAnimation);
}

void TQNavigationController::stopCurrentAnimation(TQViewController* nextIncoming)
{
    if (!m_currentAnimation)
        return;
    QAbstractAnimation* running = m_currentAnimation;
    // Cleared first, so isSliding() and layoutTopView() see no slide while the entries finish.
    m_currentAnimation = nullptr;
    disconnect(running, nullptr, this, nullptr);
    // A group never started is deleted later; a running one is stopped.
    if (running->state() == QAbstractAnimation::Stopped)
        running->deleteLater();
    else
        running->stop();
    const QList<Entry> entries = std::exchange(m_entries, {});
    for (const Entry& entry : entries)
        if (entry.view)
            entry.view->setGeometry(entry.endFrame);
    finishEntries(entries, nextIncoming);
}

void TQNavigationController::finishEntries(const QList<Entry>& entries, TQViewController* keep)
{
    for (const Entry& entry : entries) {
        TQViewController* controller = entry.removeController;
        if (!controller || controller == keep)
            continue;
        // Uninstall order: told, detached from the stack, view hidden and unparented, told again;
        // controllerLeft() comes last because it may delete the controller.
        controller->viewWillUninstall();
        controller->setNavigationController(nullptr);
        if (entry.view) {
            entry.view->hide();
            entry.view->setParent(nullptr);
        }
        controller->viewDidUninstall();
        if (entry.cleanSearch)
            controller->setSearchString(QString());
        controllerLeft(controller);
    }
}

void TQNavigationController::animationDidEnd()
{
    // Taken before finishing, because controllerLeft() may start work that reads m_entries.
    const QList<Entry> entries = std::exchange(m_entries, {});
    m_currentAnimation = nullptr;
    finishEntries(entries, nullptr);
    // The area may have been resized while the views slid (the window taking its first size): the
    // slide ended where the area was when it began, and the top view now fills the area as it is.
    layoutTopView();
    if (TQViewController* top = topController()) {
        top->viewDidInstall();
        emit topControllerDidChange(top);
    }
    // The object is the area's window, or null when the area is gone.
    NotificationCenter::defaultCenter().post(kQuickShareDialogShouldDetachNotification,
                                             m_view ? static_cast<QObject*>(m_view->window()) : nullptr);
}

} // namespace tavrel
