/*
 * Configures two reused prototype cells, a group header and a document row, from a row's model
 * roles each time the table asks for a cell. cellForRow picks the prototype by the group role.
 * configureDocumentCell reads four roles in one multiData call and then sets every property of the
 * shared cell, so nothing from the previous row carries over. Removed rows lose their link, menu,
 * star and sharing buttons. With sharing on, the star follows the installed validation and the
 * share button takes its state from the document's sharing and the user's rights.
 */
#include "documents/SharedFileRowDelegate.h"

#include "controls/RowTextCell.h"
#include "controls/TQDocumentTableCell.h"
#include "controls/TQFileItemToImageTransformer.h"
#include "controls/TQTableView.h"
#include "controls/TQTitledGroupTableCell.h"
#include "documents/DocumentCommandSupport.h"
#include "lists/ListModel.h"
#include "lists/QuickSharePresenter.h"
#include "lists/RowPrototypes.h"
#include "model/DocumentRights.h"
#include "model/FileEntryAbstract.h"
#include "model/SharingRoles.h"
#include "model/TQStringExtensions.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"

#include <QLocale>
#include <QMenu>
#include <QModelRoleDataSpan>
#include <array>

namespace tavrel {

namespace {

// The date as the row's narrow date column holds it: day and month in the locale's order this year,
// the year alone before.
QString numericShortDate(const QDateTime& when)
{
    // Worked out once, on the first call, from the locale's short date pattern. A pattern such as
    // M/d/yy has M before d and gives MM/dd. A pattern such as dd.MM.yy gives dd/MM, and so does a
    // pattern that lacks either letter.
    static const QString dayAndMonth = [] {
        const QString pattern = QLocale().dateFormat(QLocale::ShortFormat);
        const qsizetype day = pattern.indexOf(QLatin1Char('d'));
        const qsizetype month = pattern.indexOf(QLatin1Char('M'));
        return day >= 0 && month >= 0 && month < day ? QStringLiteral("MM/dd") : QStringLiteral("dd/MM");
    }();
    const QDate date = when.toLocalTime().date();
    // A date in any other year, past or future, shows only the year number.
    if (date.year() != QDate::currentDate().year())
        return QString::number(date.year());
    return QLocale().toString(date, dayAndMonth);
}

} // namespace

SharedFileRowDelegate::SharedFileRowDelegate(TQTableView* table)
    : TQTableRowDelegate(table), m_headerCell(std::make_unique<TQTitledGroupTableCell>(QString())),
      m_documentCell(std::make_unique<TQDocumentTableCell>(QString()))
{
    setRemovedRowRole(ListModel::RemovedRole);
}

SharedFileRowDelegate::~SharedFileRowDelegate() = default;

void SharedFileRowDelegate::setRowMenu(QMenu* menu)
{
    m_rowMenu = menu;
    m_documentCell->setMenu(menu);
}

void SharedFileRowDelegate::prototypesWereCopied()
{
    // The fresh prototypes have no represented object, so their next configuration sets the
    // control view again.
    m_headerCell = std::make_unique<TQTitledGroupTableCell>(QString());
    m_documentCell = std::make_unique<TQDocumentTableCell>(QString());
}

bool SharedFileRowDelegate::showsEditor(int row) const
{
    TQTableView* list = table();
    // The editor's row is found from the vertical centre of its geometry; when the table is not
    // editing or has no editor, no row shows it.
    return list->isEditing() && list->editor() && list->rowAt(list->editor()->geometry().center().y()) == row;
}

bool SharedFileRowDelegate::isRemoved(const QModelIndex& index)
{
    return index.data(ListModel::RemovedRole).toBool();
}

void SharedFileRowDelegate::configureTitle(TQContactTableCell& cell, bool removed)
{
    // A row kept for a document that left the list is struck through and leads nowhere.
    cell.setHasLink(!removed);
    // QPointer data() is null once the menu has been destroyed, so the title then shows no menu.
    cell.setMenu(removed ? nullptr : m_rowMenu.data());
    if (removed)
        cell.setLinkAction({});
    else
        cell.setLinkAction(
            [this](Cell& sender) { emit linkClicked(sender.representedObject().value<ManagedObjectPtr>()); });
    QFont title = cell.textCell().font();
    title.setStrikeOut(removed);
    cell.textCell().setFont(title);
}

Cell* SharedFileRowDelegate::cellForRow(const QModelIndex& index) const
{
    // cellForRow is const in the base class, but configuring a cell changes the delegate's own
    // prototypes.
    auto* self = const_cast<SharedFileRowDelegate*>(this);
    if (index.data(ListModel::GroupRowRole).toBool())
        return RowPrototypes::configureHeader(*self->m_headerCell, index);
    return self->configureDocumentCell(index);
}

Cell* SharedFileRowDelegate::configureDocumentCell(const QModelIndex& index)
{
    enum { Object, Title, Details, State, Count };
    std::array<QModelRoleData, Count> roles = {
        QModelRoleData(ListModel::ObjectRole), QModelRoleData(ListModel::TitleRole),
        QModelRoleData(ListModel::DetailsRole), QModelRoleData(ListModel::ItemStateRole)};
    // One multiData call fills all four roles; the enum gives each role's slot in the array.
    index.model()->multiData(index, roles);
    const ManagedObjectPtr record = roles[Object].data().value<ManagedObjectPtr>();
    const auto entry = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    // A record that is not a file entry gets no cell.
    if (!entry)
        return nullptr;
    TQDocumentTableCell& cell = *m_documentCell;
    if (!cell.representedObject().isValid()) {
        // What every row's cell has alike, set once per prototype.
        cell.setControlView(table()->viewport());
    }
    const bool removed = isRemoved(index);
    configureTitle(cell, removed);
    cell.setRepresentedObject(QVariant::fromValue(record));
    static const TQFileItemToImageTransformer icons;
    QPixmap icon = icons.transformedValue(QVariant::fromValue(record)).value<QPixmap>();
    // A native document has no file name of its own: the kind's export name gives its icon.
    if (icon.isNull())
        icon = ImageRegistry::fileTypeIcon(
                   TQStringExtensions::exportNameWithResourceId(entry->title(), entry->resourceId()))
                   .pixmap(QSize(TQFileItemToImageTransformer::kIconSize,
                                 TQFileItemToImageTransformer::kIconSize));
    cell.setPhoto(icon);
    if (const auto& photo = cell.photoCell())
        photo->setRepresentedObject(QVariant::fromValue(record));
    cell.setTitle(roles[Title].data().toString());
    const QDateTime updated = entry->updatedDate();
    cell.setDate(updated.isValid() ? numericShortDate(updated) : QString());
    const QString details = roles[Details].data().toString();
    cell.setDetails(details.isEmpty() ? QString() : details);
    // A removed row shows state 0 whatever its item state role holds.
    cell.setItemState(removed ? 0 : roles[State].data().toInt());

    const bool sharing = !removed && m_sharingEnabled && QuickSharePresenter::sharingViewsExist();
    cell.setAllowedSharings(sharing);
    // The star asks what the menu's star asks of the row's document, the connection included.
    cell.setStateAllowed(!removed && (!sharing || validates(Commands::toggleStarStateOne, record)));
    if (sharing) {
        cell.setStateAction(
            [this](Cell& sender) { emit starClicked(sender.representedObject().value<ManagedObjectPtr>()); });
        const QString me = DocumentCommandSupport::username();
        // For example, a document shared with nobody that the user may share gets ShareState, and
        // its button reports firstShare as true; a document already shared with people gets
        // SharingsState and reports false.
        const bool firstShare =
            !SharingRoles::isSharedWithPeople(*entry) && DocumentRights::of(*entry, me).mayShare();
        cell.setSharingState(firstShare ? TQDocumentTableCell::ShareState
                                        : TQDocumentTableCell::SharingsState);
        // firstShare is captured now, so a click reports the state as it was at this
        // configuration.
        cell.setButtonAction([this, firstShare](Cell& sender) {
            emit shareClicked(sender.representedObject().value<ManagedObjectPtr>(), firstShare);
        });
    } else {
        // The prototype serves every row, so actions left by an earlier sharing row are cleared
        // here.
        cell.setStateAction({});
        cell.setButtonAction({});
    }
    cell.setShowsEditor(showsEditor(index.row()));
    return &cell;
}

} // namespace tavrel
