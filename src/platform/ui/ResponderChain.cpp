/*
 * Routes named commands to the first object that answers them, and decides whether the items that
 * send them are enabled. A process-wide registry holds the responders inserted behind each view,
 * the application delegate, and the last focus widget outside a popup. chain() walks from the
 * first responder up through parent widgets to the window, placing each widget's inserted
 * responders right after it, and ends with the delegate. targetForCommand() picks the receiver.
 * send() and validate() then either use a text field's built-in edit slots or defer to the
 * receiver's CommandTable. Focus tracking is installed by the first call to firstResponder().
 */
#include "platform/ui/ResponderChain.h"

#include "platform/ui/CommandTable.h"
#include "platform/ui/MessageNames.h"

#include <QApplication>
#include <QClipboard>
#include <QHash>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>
#include <QWidget>

namespace tavrel {

namespace {

struct Registry
{
    // Responders inserted behind each view, in insertion order. A view's entry is removed when the
    // view is destroyed, and each responder is a QPointer, so a destroyed one reads as null and is
    // skipped.
    QHash<const QWidget*, QList<QPointer<QObject>>> behind;
    // A QPointer, so a destroyed delegate makes applicationDelegate() return null.
    QPointer<QObject> delegate;
    // The most recent focus widget whose window is not a popup; firstResponder falls back to it
    // while a popup holds the focus.
    QPointer<QWidget> lastRegularFocus;
    // Guards the single focusChanged connection, so tracking is installed at most once.
    bool trackingFocus = false;
};

Registry& registry()
{
    static Registry r;
    return r;
}

bool isInPopup(const QWidget* widget)
{
    // Menus and other popups are windows of type Qt::Popup. The test is on the widget's window, so
    // any widget inside a menu counts as in a popup.
    return widget && widget->window()->windowType() == Qt::Popup;
}

// Follows the focus so that a menu knows where the keyboard was before it opened.
void trackFocus()
{
    Registry& r = registry();
    // Without a QApplication there is nothing to observe, and trackingFocus stays false so a later
    // call can still install the tracking.
    if (r.trackingFocus || !qApp)
        return;
    r.trackingFocus = true;
    // Seeds the value with the focus current at install time, since focusChanged reports only
    // later changes.
    if (QWidget* focus = QApplication::focusWidget(); focus && !isInPopup(focus))
        r.lastRegularFocus = focus;
    // With qApp as the context, the connection lasts as long as the application. Focus moving into
    // a popup leaves the last regular focus unchanged.
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget*, QWidget* now) {
        if (now && !isInPopup(now))
            registry().lastRegularFocus = now;
    });
}

// --- The standard edit commands of text fields ---

enum class EditCommand { None, Cut, Copy, Paste, SelectAll, Undo, Redo };

EditCommand editCommand(const QString& command)
{
    // Built once from the six edit constants. Any other text maps to None, even when a command
    // table knows it.
    static const QHash<QString, EditCommand> commands{
        {Commands::cut, EditCommand::Cut},     {Commands::copy, EditCommand::Copy},
        {Commands::paste, EditCommand::Paste}, {Commands::selectAll, EditCommand::SelectAll},
        {Commands::undo, EditCommand::Undo},   {Commands::redo, EditCommand::Redo},
    };
    return commands.value(command, EditCommand::None);
}

bool isTextWidget(const QObject* object)
{
    return qobject_cast<const QLineEdit*>(object) || qobject_cast<const QTextEdit*>(object) ||
           qobject_cast<const QPlainTextEdit*>(object);
}

// Reads the widget's state into four flags and then judges the command. An object of none of the
// three text types leaves every flag false, so only SelectAll would come out enabled.
bool editCommandEnabled(QObject* object, EditCommand command)
{
    bool readOnly = false;
    bool hasSelection = false;
    bool undo = false;
    bool redo = false;
    if (auto* line = qobject_cast<QLineEdit*>(object)) {
        readOnly = line->isReadOnly();
        // A password or other non-Normal echo mode counts as having no selection, so cut and copy
        // stay disabled there.
        hasSelection = line->hasSelectedText() && line->echoMode() == QLineEdit::Normal;
        undo = line->isUndoAvailable();
        redo = line->isRedoAvailable();
    } else if (auto* text = qobject_cast<QTextEdit*>(object)) {
        readOnly = text->isReadOnly();
        hasSelection = text->textCursor().hasSelection();
        undo = text->document()->isUndoAvailable();
        redo = text->document()->isRedoAvailable();
    } else if (auto* plain = qobject_cast<QPlainTextEdit*>(object)) {
        readOnly = plain->isReadOnly();
        hasSelection = plain->textCursor().hasSelection();
        undo = plain->document()->isUndoAvailable();
        redo = plain->document()->isRedoAvailable();
    }
    switch (command) {
    case EditCommand::Cut:
        return hasSelection && !readOnly;
    case EditCommand::Copy:
        return hasSelection;
    case EditCommand::Paste:
        // Paste needs a writable field and non-empty clipboard text, so a clipboard that holds no
        // text disables it.
        return !readOnly && QApplication::clipboard() && !QApplication::clipboard()->text().isEmpty();
    case EditCommand::SelectAll:
        return true;
    case EditCommand::Undo:
        return undo && !readOnly;
    case EditCommand::Redo:
        return redo && !readOnly;
    case EditCommand::None:
        break;
    }
    return false;
}

// Qt's own slots of the text widgets, called directly.
template <class Widget> void performEditCommandOn(Widget* widget, EditCommand command)
{
    switch (command) {
    case EditCommand::Cut:
        widget->cut();
        break;
    case EditCommand::Copy:
        widget->copy();
        break;
    case EditCommand::Paste:
        widget->paste();
        break;
    case EditCommand::SelectAll:
        widget->selectAll();
        break;
    case EditCommand::Undo:
        widget->undo();
        break;
    case EditCommand::Redo:
        widget->redo();
        break;
    case EditCommand::None:
        break;
    }
}

void performEditCommand(QObject* object, EditCommand command)
{
    if (auto* line = qobject_cast<QLineEdit*>(object))
        performEditCommandOn(line, command);
    else if (auto* text = qobject_cast<QTextEdit*>(object))
        performEditCommandOn(text, command);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(object))
        performEditCommandOn(plain, command);
}

const CommandTable* tableAnswering(const QObject* object, const QString& command)
{
    // dynamic_cast reaches CommandResponder through the object's full type. An object that is not
    // a CommandResponder has no table and answers no table command.
    const auto* responder = dynamic_cast<const CommandResponder*>(object);
    if (!responder)
        return nullptr;
    const CommandTable& table = responder->commandTable();
    return table.contains(command) ? &table : nullptr;
}

bool answersItself(const QObject* object, const QString& command)
{
    // On a text field, an edit command is answered by the field itself, checked ahead of its
    // table. send takes the same path first, so a table entry for cut: on a text field is never
    // used.
    if (editCommand(command) != EditCommand::None && isTextWidget(object))
        return true;
    return tableAnswering(object, command) != nullptr;
}

} // namespace

void ResponderChain::insertResponder(QWidget* view, QObject* responder)
{
    // A null view or responder is ignored.
    if (!view || !responder)
        return;
    Registry& r = registry();
    auto it = r.behind.find(view);
    if (it == r.behind.end()) {
        it = r.behind.insert(view, {});
        // This connection has no context object and runs when the view goes. It drops the whole
        // list, so a new widget at the same address starts with no responders.
        QObject::connect(view, &QObject::destroyed, [view] { registry().behind.remove(view); });
    }
    // A responder already behind this view is not added again and keeps its place.
    for (const QPointer<QObject>& existing : *it)
        if (existing == responder)
            return;
    it->append(responder);
}

void ResponderChain::removeResponder(QWidget* view, QObject* responder)
{
    Registry& r = registry();
    auto it = r.behind.find(view);
    if (it == r.behind.end())
        return;
    // Also prunes entries whose responder was destroyed. The view's entry itself stays, even when
    // it becomes empty.
    it->removeIf([responder](const QPointer<QObject>& p) { return p == responder || p.isNull(); });
}

QList<QObject*> ResponderChain::respondersBehind(const QWidget* view)
{
    QList<QObject*> responders;
    for (const QPointer<QObject>& responder : registry().behind.value(view))
        if (responder)
            responders.append(responder);
    return responders;
}

void ResponderChain::setApplicationDelegate(QObject* delegate)
{
    registry().delegate = delegate;
}

QObject* ResponderChain::applicationDelegate()
{
    return registry().delegate;
}

QWidget* ResponderChain::firstResponder()
{
    // Installs focus tracking on first use; before that, only the focus current at this moment is
    // known.
    trackFocus();
    QWidget* focus = QApplication::focusWidget();
    // Order of choice: the focus widget unless it is inside a popup, then the last regular focus
    // if it is still visible, then the active window unless it is a popup itself, and otherwise
    // nullptr.
    if (focus && !isInPopup(focus))
        return focus;
    if (QWidget* last = registry().lastRegularFocus; last && last->isVisible())
        return last;
    QWidget* active = QApplication::activeWindow();
    return active && !isInPopup(active) ? active : nullptr;
}

QList<QObject*> ResponderChain::chain(QWidget* from)
{
    QList<QObject*> responders;
    // Each step adds the widget, then its inserted responders. For example, a field in a view with
    // a controller, in a window with a window controller, gives: field, view, controller, window,
    // window controller, delegate.
    for (QWidget* widget = from ? from : firstResponder(); widget; widget = widget->parentWidget()) {
        responders.append(widget);
        responders.append(respondersBehind(widget));
        // The chain of a window ends with it and its controller; a dialog's does not go on into
        // the window it is attached to.
        if (widget->isWindow())
            break;
    }
    // The delegate is added only once, even when it was also inserted behind a widget along the
    // way.
    if (QObject* delegate = applicationDelegate(); delegate && !responders.contains(delegate))
        responders.append(delegate);
    return responders;
}

bool ResponderChain::respondsToCommand(const QObject* object, const QString& command)
{
    return object && !command.isEmpty() && answersItself(object, command);
}

QObject* ResponderChain::targetForCommand(const QString& command, QObject* target, QWidget* from)
{
    if (command.isEmpty())
        return nullptr;
    // An explicit target that does not answer gives nullptr, and the chain is not tried as a
    // fallback.
    if (target)
        return respondsToCommand(target, command) ? target : nullptr;
    for (QObject* responder : chain(from))
        if (respondsToCommand(responder, command))
            return responder;
    return nullptr;
}

QObject* ResponderChain::send(const QString& command, QObject* sender, QObject* target, QWidget* from)
{
    QObject* receiver = targetForCommand(command, target, from);
    if (!receiver)
        return nullptr;
    // The text-field edit path comes first, matching answersItself, and the table is not consulted
    // for these commands.
    if (const EditCommand edit = editCommand(command); edit != EditCommand::None && isTextWidget(receiver)) {
        performEditCommand(receiver, edit);
        return receiver;
    }
    // For any other command, the receiver answered through its table, so a table is found here.
    // The receiver is returned whatever the handler does.
    if (const CommandTable* table = tableAnswering(receiver, command))
        table->perform(command, receiver, sender);
    return receiver;
}

bool ResponderChain::validate(const QString& command, QObject* item, QObject* target, QWidget* from)
{
    QObject* receiver = targetForCommand(command, target, from);
    if (!receiver)
        return false;
    if (const EditCommand edit = editCommand(command); edit != EditCommand::None && isTextWidget(receiver))
        return editCommandEnabled(receiver, edit);
    const CommandTable* table = tableAnswering(receiver, command);
    // The table's validator decides; a receiver without an answering table gives false.
    return table && table->validate(command, receiver, item);
}

} // namespace tavrel
