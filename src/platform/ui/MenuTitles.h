#pragma once

#include <QString>

class QAction;
class QFont;
class QMenu;
class QWidget;

namespace tavrel {

// A document's title or a person's name as a menu item's text: cut in the middle past 50 average
// characters of the menu's font (and never wider than a third of its screen), so that no title makes a
// menu wider than the screen; an ampersand shows as itself. The whole title is the item's tool tip
// while it is cut (menus made here show their items' tool tips).
class MenuTitles
{
public:
    static constexpr int kMostCharacters = 50;

    // The widest a title may be in a menu of the font on the widget's screen.
    static int mostWidth(const QFont& font, const QWidget* on = nullptr);
    // The title as a menu shows it: cut to mostWidth, ampersands doubled.
    static QString menuText(const QString& title, const QFont& font, const QWidget* on = nullptr);
    // Sets the item's text to the title so, and its tool tip to the whole title where it is cut.
    static void setTitle(QAction* item, const QString& title, QMenu* menu);
};

} // namespace tavrel
