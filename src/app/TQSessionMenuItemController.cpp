/*
 * Keeps the status line's row in step with one progress session: the title follows the session's
 * name, the title extension shows its progress, and a submenu lists one cancellable row per action
 * once two or more are running. The session's name, progress and action-count signals drive
 * setTitle, progressDidChange and rebuildSubmenu, and setProgressSession swaps these connections.
 * The submenu pops up beside the row while the pointer is on it, and a row's cancel command
 * cancels the matching queue operation and drops the action from the session.
 */
#include "app/TQSessionMenuItemController.h"

#include "app/TQActionMenuItemController.h"
#include "app/TQMenuView.h"
#include "pipeline/TQQueueManager.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressSession.h"
#include "session/TQSessionManager.h"

#include <QSet>
#include <algorithm>

namespace tavrel {

TQSessionMenuItemController::TQSessionMenuItemController(QWidgetAction* controlledItem)
    : TQActiveMenuItemController(controlledItem)
{
    // The submenu has no parent, so the destructor deletes it.
    m_submenu = new QMenu();
    view()->setHighlightsOnHover(true);
}

TQSessionMenuItemController::~TQSessionMenuItemController()
{
    // Runs before the delete so that the detach and its submenu rebuild still find m_submenu
    // alive.
    setProgressSession(nullptr);
    delete m_submenu;
}

bool TQSessionMenuItemController::hasSubitems() const
{
    return !m_submenu->actions().isEmpty();
}

QList<TQActionMenuItemController*> TQSessionMenuItemController::rows() const
{
    QList<TQActionMenuItemController*> rows;
    // Only items holding a row controller as a direct child count; any other submenu item is
    // skipped.
    for (QAction* item : m_submenu->actions())
        if (auto* row = item->findChild<TQActionMenuItemController*>(QString(), Qt::FindDirectChildrenOnly))
            rows.append(row);
    return rows;
}

void TQSessionMenuItemController::setProgressSession(TQProgressSession* session)
{
    if (session == m_progressSession)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_progressSession = session;
    setTitleExtension({});
    // With no session the rebuild sees no identifiers and so removes every row.
    if (!session) {
        rebuildSubmenu();
        return;
    }
    m_connections.append(connect(session, &TQProgressSession::humanReadableNameChanged, this,
                                 [this](const QString& name) { setTitle(name); }));
    m_connections.append(connect(session, &TQProgressSession::progressChanged, this,
                                 &TQSessionMenuItemController::progressDidChange));
    m_connections.append(connect(session, &TQProgressSession::numberOfActionsChanged, this,
                                 &TQSessionMenuItemController::rebuildSubmenu));
    // Both run at once so the row reflects the new session before any of its signals fire.
    progressDidChange();
    rebuildSubmenu();
}

void TQSessionMenuItemController::progressDidChange()
{
    if (!m_progressSession)
        return;
    if (m_progressSession->isCompleted()) {
        setTitleExtension({});
        return;
    }
    const quint64 total = m_progressSession->progressTotal();
    // Part is clamped to total: part 12 of total 10 shows as 10 of 10.
    const quint64 part = std::min(m_progressSession->progressPart(), total);
    // Integer division: 3 of 8 documents gives 37 percent; a zero total takes the plain percentage
    // path.
    if (m_progressSession->countsDocuments() && total > 0)
        setTitleExtension(StringTable::format(QStringLiteral("ProgressDocumentsExtension"), part, total,
                                              part * 100 / total));
    else
        setTitleExtension(TQActionMenuItemController::percentageExtension(part, total));
    for (TQActionMenuItemController* row : rows())
        row->progressDidChange();
}

void TQSessionMenuItemController::rebuildSubmenu()
{
    const QList<TQProgressActionPtr> actions =
        m_progressSession ? m_progressSession->allActions() : QList<TQProgressActionPtr>();
    QSet<QString> identifiers;
    for (const TQProgressActionPtr& action : actions)
        identifiers.insert(action->identifier());

    bool changed = false;
    QSet<QString> shown;
    for (TQActionMenuItemController* row : rows()) {
        const QString identifier = row->progressAction() ? row->progressAction()->identifier() : QString();
        // A row without an action has an empty identifier and is removed unless some action's
        // identifier is empty too.
        if (!identifiers.contains(identifier)) {
            QAction* item = row->controlledItem();
            m_submenu->removeAction(item);
            // deleteLater keeps the item alive until control returns to the event loop, so a call
            // still running for it is not cut off.
            item->deleteLater();
            changed = true;
        } else {
            shown.insert(identifier);
        }
    }
    // Going from two actions to one, the first loop keeps the survivor's row, and this branch then
    // removes it as well.
    if (actions.size() < 2) {
        // A single upload stands on the status line alone.
        if (actions.size() == 1 && !m_submenu->actions().isEmpty()) {
            for (QAction* item : m_submenu->actions()) {
                m_submenu->removeAction(item);
                item->deleteLater();
            }
            m_submenu->hide();
            changed = true;
        }
    } else {
        for (const TQProgressActionPtr& action : actions) {
            if (shown.contains(action->identifier()))
                continue;
            auto* item = new QWidgetAction(m_submenu);
            auto* row = new TQActionMenuItemController(item);
            row->setProgressAction(action);
            row->setTarget(this);
            row->setAction(Commands::cancelAction);
            m_submenu->addAction(item);
            changed = true;
        }
    }
    // Listeners hear only of real changes; a rebuild that keeps the same rows emits nothing.
    if (changed)
        emit hasSubitemsChanged();
}

void TQSessionMenuItemController::mouseEntered()
{
    if (!hasSubitems())
        return;
    // Opens the submenu just past the row's right edge, level with its top.
    m_submenu->popup(view()->mapToGlobal(QPoint(view()->rect().right() + 1, view()->rect().top())));
}

void TQSessionMenuItemController::mouseExited()
{
    // The pointer on its way into the submenu keeps it open.
    if (!m_submenu->underMouse() && !m_submenu->geometry().contains(QCursor::pos()))
        m_submenu->hide();
}

void TQSessionMenuItemController::cancelAction(QObject* sender)
{
    auto* row = qobject_cast<TQActionMenuItemController*>(sender);
    if (!row || !row->progressAction())
        return;
    const TQProgressActionPtr action = row->progressAction();
    if (TQSession* session = TQSessionManager::sharedManager()->currentSession()) {
        const QList<TQOperationPtr> operations =
            session->queueManager()->operationsMatchingName(action->name(), action->arguments());
        // When several queued operations match, only the last in the list is cancelled.
        if (!operations.isEmpty())
            session->queueManager()->cancelOperation(operations.last());
    }
    // The action is dropped from the progress session even when no session or matching operation
    // was found.
    m_submenu->hide();
    if (m_progressSession)
        m_progressSession->removeAction(action);
}

} // namespace tavrel
