#pragma once

#include "platform/ui/CommandTable.h"

#include <QAbstractAnimation>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>
class QWidget;

namespace tavrel {

class TQTitlebar;
class TQViewController;

// One stack of content controllers in an area of the main window: a root, the controllers pushed
// above it, and on top the one whose view shows. Every change of the visible view is a quarter-second
// slide: a push comes in from the right, a pop leaves to the right, a new root comes in from below or
// from above. Each push adds a back button to the title bar and each pop removes it. At the end of a
// slide the outgoing controller is uninstalled, the top one installed, and an open quick-share
// popover is told to let go of its anchor ("QuickShareDialogShouldDetach", object: the window).
//
// A new slide stops the running one at once: its views jump to their end frames and its outgoing
// controller is uninstalled, so no view is left half-way or orphaned.
//
// The stack keeps a stored copy of itself while a drag has opened another place, so that a cancelled
// drag puts back the place it left: what the copy holds stays held (it has not left) until the copy is
// restored or forgotten.
class TQNavigationController : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    static inline const QString kQuickShareDialogShouldDetachNotification =
        QStringLiteral("QuickShareDialogShouldDetach");

    explicit TQNavigationController(QObject* parent = nullptr);
    ~TQNavigationController() override;

    // The area the controllers' views fill.
    QWidget* view() const { return m_view; }

    TQViewController* currentController() const;
    // Replaces the root and resets the history; nothing when it is the root already.
    void setCurrentController(TQViewController* controller);
    QList<TQViewController*> navigationHistory() const;
    TQViewController* topController() const;
    // Whether the controller is the root or in the history (shown or under a pushed one), or in the
    // stored copy.
    bool holds(const TQViewController* controller) const;
    int level() const { return int(navigationHistory().size()); }
    bool hasStoredState() const { return !m_storage.isEmpty(); }

    TQTitlebar* toolbar() const;
    void setToolbar(TQTitlebar* toolbar);
    bool isSliding() const { return m_currentAnimation != nullptr; }

    void resetNavigationHistory();
    void cleanHistory() { setCurrentController(nullptr); }
    void installControllerFromBottom(TQViewController* controller);
    void installControllerFromTop(TQViewController* controller);
    void pushController(TQViewController* controller);
    // Pushes a controller made for this visit (a person's page): the stack owns it and
    // deletes it once it has left the stack and its stored copy, so closed pages hold no rows or records;
    // one that still holds running work (a drag from its view, its actions) goes once that has ended.
    void pushOwnedController(TQViewController* controller);
    // The removed controller; nullptr when nothing is above the root.
    TQViewController* popController();
    void popToRootController();
    // The action of the back buttons.
    void goBack(QObject* sender);
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    void storeNavigationHistory();
    // Brings back the stored root and the controllers stored above it, up to the first that went
    // meanwhile, with their back buttons. False when nothing came back: nothing was stored, or the
    // stored root went; the copy is forgotten either way.
    bool restoreNavigationHistory();
    // Drops the stored copy: the controllers only it held leave the stack.
    void forgetStoredState();

    // The back buttons' images.
    static QStringList regularBackgroundImageNames();
    static QStringList activeBackgroundImageNames();

signals:
    // The controller on top is in place (after its slide, or at once when nothing slid).
    void topControllerDidChange(tavrel::TQViewController* controller);
    // A controller is no longer the root nor in the history, and slides no more: a view that goes by
    // itself goes now (one that was under a pushed view leaves without being uninstalled again).
    void controllerDidLeave(tavrel::TQViewController* controller);

private:
    enum class Slide { FromBottom, FromTop, Push, Pop };
    struct Entry
    {
        QPointer<QWidget> view;
        QRect endFrame;
        QPointer<TQViewController> removeController; // the outgoing one
        bool cleanSearch = false;
    };
    void slide(Slide kind, TQViewController* incoming, TQViewController* outgoing);
    void runSlide();
    void stopCurrentAnimation(TQViewController* nextIncoming);
    void finishEntries(const QList<Entry>& entries, TQViewController* keep);
    void animationDidEnd();
    void clearFirstResponder();
    void layoutTopView();
    // Empties the history but for the one kept (the top that pops to the root), dropping the buttons.
    void dropHistory(TQViewController* kept);
    void controllerLeft(TQViewController* controller);
    // Those of the controllers the stack no longer holds leave it, but for the one sliding out, which
    // leaves when its slide ends.
    void controllersLeft(const QList<QPointer<TQViewController>>& controllers);
    void releaseIfLeft(TQViewController* controller);
    void releaseHeld();
    // Whether something the controller started still runs: a drag from its view, or an action that it
    // or a controller of its own (an embedded list, a tab) reports on.
    bool holdsRunningWork(TQViewController* controller) const;
    QPointer<QWidget> m_view;
    QPointer<TQViewController> m_currentController;
    QList<QPointer<TQViewController>> m_navigationHistory;
    QList<QPointer<TQViewController>> m_storage;
    QPointer<TQTitlebar> m_toolbar;
    QPointer<QAbstractAnimation> m_currentAnimation;
    QList<Entry> m_entries;
    // Owned controllers off the stack that wait for their work to end.
    QList<QPointer<TQViewController>> m_held;
    // The drags running, by their number: their sources.
    QHash<quint64, QPointer<QObject>> m_drags;

    friend class NavigationView;
};

} // namespace tavrel
