#pragma once

#include "platform/store/ManagedObject.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QMenu;
class QWidget;

namespace tavrel::test {

// A walk of the program's own window as a user explores it: from the window as it starts, it presses,
// by real mouse events, every enabled control, menu item and part of a row of the walked records that
// the surface shows, and every surface that opens (a page, a tab, a window, a menu, a popover) is
// walked in turn, until nothing new opens. What a press asks of the service goes out as it was asked,
// and the service's state (and the program's, by a full synchronisation) is put back after each
// change, so that every surface is walked on the same documents. It finds the surfaces itself: nothing
// here names a view, a dialog or a command of the sharing views but the few it never presses.
class SharingWalk
{
public:
    struct Hooks
    {
        // Back to the start: the window with its first place, nothing else open.
        std::function<void()> reset;
        // The documents whose rows are walked; the pair also walked as a selection of two.
        std::function<bool(const ManagedObjectPtr&)> isWalkedRecord;
        std::function<QList<ManagedObjectPtr>()> pair;
        // The people whose rows in a list of people are walked.
        std::function<bool(const ManagedObjectPtr&)> isWalkedPerson;
        // Every request has been answered and the views have taken the answers.
        std::function<void()> settle;
        // What the service refused so far; puts its state and the program's back when they changed.
        std::function<int()> refused;
        std::function<void()> restore;
        // The top controller of the window's stack, and the tab of a view with tabs (its class), which
        // tell pages and tabs apart.
        std::function<QObject*()> page;
        std::function<QObject*()> tab;
        QWidget* window = nullptr;
        // The part of the window that shows the pages (a surface of its own).
        std::function<QWidget*()> pageHost;
    };

    // What one surface offered: the controls enabled and not, what their presses sent, and what of
    // that the service refused.
    struct Surface
    {
        QString key;
        // The page, tab or window the surface lies in (its own key for those).
        QString home;
        QString name;
        QStringList path;
        QStringList enabled;
        QStringList disabled;
        QStringList sent;
        QStringList left;
        int refused = 0;
    };

    // A stretch of the walk: the gestures (by name) that lead from the window as it starts to the surface
    // where it begins, each pressed on what the one before opened (the first on the first page, or the
    // window), none for the window; and the surfaces that walks of other stretches begin at, which this
    // one meets but leaves to them.
    struct Stretch
    {
        QStringList approach;
        QSet<QString> leftToOthers;
    };

    explicit SharingWalk(Hooks hooks);
    ~SharingWalk();

    // Walks the stretch until nothing new opens (or the bounds are reached).
    void run(const Stretch& stretch = {});
    // Every surface opened: those on the way to where the stretch begins, then those it walked.
    const QList<Surface>& surfaces() const { return m_surfaces; }
    // The surfaces met that other stretches walk.
    const QSet<QString>& metElsewhere() const { return m_metElsewhere; }
    // What went wrong in the walk itself (a surface that did not open again, a bound reached).
    const QStringList& problems() const { return m_problems; }
    int presses() const { return m_presses; }
    // The table for the closing note.
    QString table(const QString& role) const;

    // A part of a surface a user can press.
    struct Gesture
    {
        // What the report calls it, and what finds it again whatever it says now (a menu item's
        // command, a control's object name).
        QString name;
        QString id;
        bool enabled = true;
        // Never pressed (with why), or pressed.
        QString leftBecause;
        std::function<void()> press;
    };

    // What a press opened: its root, kind and name; and what the screen shows.
    struct Open;
    struct Scene;

private:
    QList<Gesture> gesturesOf(QWidget* root, bool isMenu) const;
    void controlsOf(QWidget* root, QList<Gesture>& found) const;
    void rowsOf(QWidget* root, QList<Gesture>& found) const;
    void menuItemsOf(QMenu* menu, QList<Gesture>& found) const;
    // Opens the surface from the start; its root, or null.
    QWidget* open(int surface);
    // The gesture of that name, once the surface shows it (none after a while).
    std::optional<Gesture> findAgain(QWidget* root, bool isMenu, const QString& name) const;
    // A surface just opened: its lists have their rows, and a window's empty fields a person.
    void prepare(QWidget* root) const;
    void walkSurface(int surface);
    // What a gesture pressed on surface `from` opened becomes a surface of the walk, unless it is one
    // already (its index then) or left to another stretch (-1); on the way to where the stretch begins,
    // nothing is left.
    int addSurface(int from, const Gesture& gesture, bool fromMenu, const Open& shown, bool onTheWay);
    // Presses the gesture of that identity on the surface shown from `from`; what it opened, or null.
    QWidget* pressToOpen(QWidget* from, bool fromMenu, const QString& gesture);
    // Follows the steps from the window; the surface reached, or -1.
    int approach(const QStringList& steps);

    Hooks m_hooks;
    QList<Surface> m_surfaces;
    QList<std::function<QWidget*()>> m_openers;
    QSet<QString> m_keys;
    QStringList m_problems;
    int m_presses = 0;
    // The first surface walked; the ones before it lie on the way there.
    int m_first = 0;
    QSet<QString> m_leftToOthers;
    QSet<QString> m_metElsewhere;
    // Each surface's: the surface it opens from and whether that is a menu, and the gesture there.
    QList<int> m_from;
    QList<bool> m_fromMenu;
    QStringList m_gestureIds;
    // The surface shown now and its root, while nothing else changed; and, when the walk came back to
    // it, what it showed when it opened.
    int m_current = -1;
    QPointer<QWidget> m_currentRoot;
    std::shared_ptr<Scene> m_currentScene;
    // The surface the last opening went through last, its root and what it showed then.
    struct Opened
    {
        int from = -1;
        QPointer<QWidget> root;
        std::shared_ptr<Scene> scene;
    };
    Opened m_opened;
};

} // namespace tavrel::test
