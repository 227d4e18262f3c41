/*
 * Puts an empty-trash button in the header of the filtering view around a trash list and keeps the
 * button's enabled state in step with the store. The state is recomputed from hasTrashedRecords()
 * whenever the list's rows change, and m_emptying holds the button disabled while an emptying is
 * under way. Confirming the alert starts following the deletion through two connections. Either
 * the list showing no rows or the deletion's answer ends the following and recomputes the button.
 */
#include "documents/TQTrashFilteringViewController.h"

#include "controls/TQHostView.h"
#include "documents/TQTrashItemsController.h"
#include "lists/ListModel.h"
#include "platform/ui/Alert.h"
#include "platform/ui/StringTable.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>

namespace tavrel {

// The base takes the new trash list as its content; trashList() gets it back with a cast.
TQTrashFilteringViewController::TQTrashFilteringViewController(QObject* parent)
    : TQAllItemsFilteringViewController(new TQTrashItemsController, QStringLiteral("TrashView"), parent)
{
    setTitle(StringTable::text(QStringLiteral("TrashBack")));
    // Wrapping the list may have loaded the view already, before this class's loadView could run.
    if (isViewLoaded())
        installEmptyTrashButton();
}

TQTrashFilteringViewController::~TQTrashFilteringViewController()
{
    // The three connections are ended here, while this object is still whole, before the base
    // classes are torn down.
    disconnect(m_contentConnection);
    disconnect(m_rowsConnection);
    disconnect(m_deletionConnection);
}

TQTrashItemsController* TQTrashFilteringViewController::trashList() const
{
    return qobject_cast<TQTrashItemsController*>(controller());
}

QPushButton* TQTrashFilteringViewController::emptyTrashButton()
{
    view();
    return m_emptyTrash;
}

QWidget* TQTrashFilteringViewController::loadView()
{
    QWidget* view = TQAllItemsFilteringViewController::loadView();
    installEmptyTrashButton();
    return view;
}

void TQTrashFilteringViewController::installEmptyTrashButton()
{
    // A second call makes no second button, since both the constructor and loadView may call this.
    // Without a header there is nowhere to put the button yet.
    if (m_emptyTrash || !headerHolder())
        return;
    m_emptyTrash = new QPushButton(StringTable::text(QStringLiteral("EmptyTrash")), headerHolder());
    m_emptyTrash->setObjectName(QStringLiteral("emptyTrash"));
    m_emptyTrash->setFixedHeight(22);
    m_emptyTrash->setFocusPolicy(Qt::NoFocus);
    // A click goes through the same confirmation as the emptyTrash command.
    connect(m_emptyTrash, &QPushButton::clicked, this, [this] { emptyTrash(m_emptyTrash); });
    // Between the sort pull-down and the search field, at the right of the stretch.
    if (auto* header = qobject_cast<QHBoxLayout*>(headerHolder()->layout()))
        header->insertWidget(header->count() - 1, m_emptyTrash);
    // Sets the first enabled state and tooltip right away.
    updateEmptyTrashButton();
}

// Reconnects the row-change signal on each install. The old connection is dropped first, so
// repeated installs leave only one handler.
void TQTrashFilteringViewController::viewDidInstall()
{
    TQAllItemsFilteringViewController::viewDidInstall();
    // The list's rows change with the trash (a search only hides them: the button asks the store).
    disconnect(m_contentConnection);
    if (TQTrashItemsController* list = trashList())
        if (ListModel* rows = list->dataProvider())
            m_contentConnection =
                connect(rows, &ListModel::arrangedObjectsChanged, this, [this] { updateEmptyTrashButton(); });
    // Refreshes at once, because the rows may have changed before the connection existed.
    updateEmptyTrashButton();
}

void TQTrashFilteringViewController::updateEmptyTrashButton()
{
    if (!m_emptyTrash)
        return;
    TQTrashItemsController* list = trashList();
    // No list counts as empty. The test asks the store, so records hidden by a search still keep
    // the button enabled.
    const bool empty = !list || !list->hasTrashedRecords();
    // Example: a trash with records stays disabled while an emptying runs. Once
    // stopFollowingDeletion clears m_emptying, the button is enabled again if records remain.
    m_emptyTrash->setEnabled(!m_emptying && !empty);
    m_emptyTrash->setToolTip(empty ? StringTable::text(QStringLiteral("TrashIsEmpty")) : QString());
}

const CommandTable& TQTrashFilteringViewController::commands()
{
    static const CommandTable table =
        CommandTableOf<TQTrashFilteringViewController>(TQAllItemsFilteringViewController::commands())
            .on(Commands::emptyTrash, &TQTrashFilteringViewController::emptyTrash);
    return table;
}

void TQTrashFilteringViewController::emptyTrash(QObject*)
{
    // The alert is parented to this controller. The QPointer guard drops the answer if the
    // controller is gone when the sheet ends.
    auto* alert = new Alert(this);
    alert->setMessageText(StringTable::text(QStringLiteral("TrashCleanTitle")));
    alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
    alert->setAlternateButtonTitle(StringTable::text(QStringLiteral("Cancel")));
    alert->setInformativeText(StringTable::text(QStringLiteral("TrashCleanMessage")));
    QPointer<TQTrashFilteringViewController> self(this);
    alert->beginSheet(view()->window(), [self](int response, bool) {
        if (self)
            self->alertDidEnd(response);
    });
}

void TQTrashFilteringViewController::alertDidEnd(int returnCode)
{
    TQTrashItemsController* list = trashList();
    // Only the default button acts; cancelling changes nothing.
    if (returnCode != Alert::DefaultResponse || !list)
        return;
    // Following starts before the request is sent, so the answer is heard however soon it comes.
    // The button is also disabled before the send.
    followDeletion();
    m_emptying = true;
    updateEmptyTrashButton();
    // False means nothing was trashed and no request went out, so the button is given back at
    // once.
    if (!list->deleteAllEntities(nullptr))
        stopFollowingDeletion();
}

void TQTrashFilteringViewController::followDeletion()
{
    // Old connections are dropped first, so a second emptying keeps only one handler of each kind.
    disconnect(m_rowsConnection);
    disconnect(m_deletionConnection);
    TQTrashItemsController* list = trashList();
    if (ListModel* rows = list->dataProvider())
        m_rowsConnection = connect(rows, &ListModel::arrangedObjectsChanged, this, [this, rows] {
            // Zero rows in the list ends the wait, even before the deletion's answer arrives.
            if (rows->count() == 0)
                stopFollowingDeletion();
        });
    // Answered, the deletion gives the button back even when records stay (it failed, or more came).
    m_deletionConnection = connect(list, &TQTrashItemsController::deletionDidFinish, this,
                                   [this](bool) { stopFollowingDeletion(); });
}

void TQTrashFilteringViewController::stopFollowingDeletion()
{
    // Either way of ending drops both connections, so the other one cannot fire later.
    disconnect(m_rowsConnection);
    disconnect(m_deletionConnection);
    m_emptying = false;
    updateEmptyTrashButton();
}

void TQTrashFilteringViewController::operationDidFinishWithResult(const QVariant& result,
                                                                  const QVariant& error)
{
    // After the base handles the result, the list is refreshed from the store.
    TQAllItemsFilteringViewController::operationDidFinishWithResult(result, error);
    if (TQTrashItemsController* list = trashList())
        list->refresh();
}

} // namespace tavrel
