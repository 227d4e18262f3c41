#pragma once

#include <QList>
#include <QString>
#include <functional>

class QCompleter;
class QWidget;

namespace tavrel {

// How a field's completion list opens: under the whole field and as wide as it, with no row chosen
// (Return or Tab picks a completion only once the user moved to it), and never over a button of the
// field's window, where a click aimed at the button would pick a completion instead. It lies below
// the field when it covers nothing there, else above it; when neither side has the room, on the side
// with more, shortened to end before the first button (the list scrolls).
class CompletionLists
{
public:
    // Opens (or moves) the completer's list for the field, the widget it opens under: the completer's
    // own widget, or an ancestor of it (a field whose editor is only a part of it).
    static void open(QCompleter* completer, QWidget* field, const QList<QWidget*>& controls);
    // Lays the shown list clear of the controls.
    static void place(QCompleter* completer, QWidget* field, const QList<QWidget*>& controls);
    // Return, Enter and Tab in the open list close it and hand `finish` the row the user moved to, or
    // an empty string when none: the field finishes its text with that completion, or as typed, and
    // the key does nothing else (Tab leaves the focus in the field, Return presses no button).
    static void finishOnReturnAndTab(QCompleter* completer,
                                     std::function<void(const QString& chosen)> finish);
    // The buttons of the widget's window that are shown.
    static QList<QWidget*> buttonsOf(QWidget* widget);
};

} // namespace tavrel
