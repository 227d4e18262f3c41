/*
 * Gives a first-level list an optional filter function whose predicate is handed to the data
 * provider. setSearchString either passes the search to the provider through a search format, or
 * calls filterDidChange so the filter can read the search again. setFilter,
 * setProviderSearchFormat and setDataProvider each call handSearchToProvider, so the provider's
 * search matches the current mode. The class also posts a detach notification when the list
 * scrolls, redraws its scroller on install, and narrows the record commands by selection.
 */
#include "lists/TQFirstLevelViewController.h"

#include "lists/ListModel.h"
#include "model/TQUtility.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/TQNavigationController.h"

#include <QAbstractItemView>
#include <QScrollBar>

namespace tavrel {

TQFirstLevelViewController::TQFirstLevelViewController(const QString& nibName, QObject* parent)
    : TQTableViewController(nibName, parent)
{}

TQFirstLevelViewController::~TQFirstLevelViewController() = default;

Predicate TQFirstLevelViewController::filter() const
{
    // Without a filter this is a default Predicate, which the provider receives as it is.
    return m_filter ? m_filter() : Predicate();
}

void TQFirstLevelViewController::setFilter(Filter filter)
{
    m_filter = std::move(filter);
    // The search is settled before the new predicate goes out, so the provider does not also apply
    // a search the filter already reads.
    handSearchToProvider();
    filterDidChange();
}

void TQFirstLevelViewController::setProviderSearchFormat(const QString& format)
{
    m_providerSearchFormat = format;
    handSearchToProvider();
}

void TQFirstLevelViewController::handSearchToProvider()
{
    // With no filter, the provider keeps the search that the base class gives it.
    if (!m_filter || !dataProvider())
        return;
    // Without a format the filter tests the search itself.
    if (m_providerSearchFormat.isEmpty()) {
        dataProvider()->setSearchString(QString());
        return;
    }
    // The format is set before the string, so the string is read under the new format.
    dataProvider()->setSearchFormat(m_providerSearchFormat);
    dataProvider()->setSearchString(searchString());
}

void TQFirstLevelViewController::filterDidChange()
{
    if (dataProvider())
        dataProvider()->setFilterPredicate(filter());
    emit filterChanged();
}

void TQFirstLevelViewController::setDataProvider(ListModel* provider)
{
    TQTableViewController::setDataProvider(provider);
    // The base has already given the provider the current search. With a filter,
    // handSearchToProvider either clears it or replaces it according to the format.
    if (provider && m_filter) {
        handSearchToProvider();
        provider->setFilterPredicate(filter());
    }
}

void TQFirstLevelViewController::setSearchString(const QString& searchString)
{
    if (!m_filter) {
        TQTableViewController::setSearchString(searchString);
        return;
    }
    // This skips TQTableViewController::setSearchString, so the provider hears of the search only
    // through the format branch below.
    TQViewController::setSearchString(searchString);
    if (!m_providerSearchFormat.isEmpty()) {
        // The filter stays as it was, so the provider can narrow the rows it holds.
        if (dataProvider())
            dataProvider()->setSearchString(searchString);
        // Observers are notified even though the predicate is unchanged, because the rows they see
        // have changed.
        emit filterChanged();
        // The rows are already narrowed: only the views follow (a refresh would fetch them again).
        if (isInstalled())
            TQTableViewController::refresh();
        return;
    }
    // The search reaches the rows through the filter, which reads it.
    filterDidChange();
    if (isInstalled())
        refresh();
}

void TQFirstLevelViewController::awakeFromNib()
{
    TQTableViewController::awakeFromNib();
    QScrollBar* scroller = table()->verticalScrollBar();
    // Every scroll position change, whether from the user or from code, posts the detach
    // notification.
    connect(scroller, &QScrollBar::valueChanged, this, [this] { onViewPositionDidChange(); });
}

void TQFirstLevelViewController::onViewPositionDidChange()
{
    // The window is the notification's object, so only observers for that window need to act.
    NotificationCenter::defaultCenter().post(
        TQNavigationController::kQuickShareDialogShouldDetachNotification,
        QVariant::fromValue<QObject*>(view()->window()));
}

void TQFirstLevelViewController::viewDidInstall()
{
    TQTableViewController::viewDidInstall();
    // Switched off and on again, so that the newly installed list draws its scroller afresh.
    QAbstractItemView* list = table();
    const Qt::ScrollBarPolicy policy = list->verticalScrollBarPolicy();
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setVerticalScrollBarPolicy(policy);
}

const CommandTable& TQFirstLevelViewController::commands()
{
    using C = TQFirstLevelViewController;
    const auto someSelected = [](C& list, QObject*) { return !list.rowSelection().isEmpty(); };
    // Built once and shared by all instances. The closures take the list as an argument and
    // capture nothing.
    static const CommandTable table =
        CommandTableOf<C>(TQTableViewController::commands())
            .also(Commands::share, someSelected)
            .also(Commands::deleteEntity, someSelected)
            .also(Commands::editEntity, [](C& list, QObject*) { return list.rowSelection().count() == 1; })
            .guard([](C&, QObject* item) {
                // Each command is also checked against TQUtility::actionAllowedOffline.
                return TQUtility::actionAllowedOffline(UserInterfaceItem::command(item));
            });
    return table;
}

} // namespace tavrel
