#pragma once

#include "platform/store/ManagedObject.h"

#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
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

    explicit SharingWalk(Hooks hooks);
    ~SharingWalk();

    // Walks until nothing new opens (or the bounds are reached).
    void run();
    const QList<Surface>& surfaces() const { return m_surfaces; }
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

private:
    struct Open;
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

    Hooks m_hooks;
    QList<Surface> m_surfaces;
    QList<std::function<QWidget*()>> m_openers;
    QSet<QString> m_keys;
    QStringList m_problems;
    int m_presses = 0;
    // The surface shown now and its root, while nothing else changed.
    int m_current = -1;
    QPointer<QWidget> m_currentRoot;
};

} // namespace tavrel::test
