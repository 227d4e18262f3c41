/*
 * Shows the documents one person owns or holds a role on as a table whose rows are all index
 * widgets: a bold header label for a group row, or a permission cell view built by makeRowView.
 * setEmail narrows the grouped data provider to records naming the person as owner, editor, viewer
 * or commenter, and with no person the filter matches nothing. Each row widget carries its row
 * number, as a "tag" property or as the text field's tag, and every handler maps that number back
 * through recordAtRow. For that reason every refresh rebuilds all row widgets. Role changes and
 * access removal go out through ActionRequests and are never sent for a document the person owns.
 */
#include "documents/TQContactSharedFilesController2.h"

#include "common/DocumentCommandRights.h"
#include "controls/TQGroupWrapper.h"
#include "controls/TQHoverdAdaptorButtonCell.h"
#include "controls/TQOwnerButtonCell.h"
#include "controls/TQSwitchButton.h"
#include "controls/TQTablePermissionCellView.h"
#include "controls/TQTrackingTextField.h"
#include "controls/TQTriSwitchButton.h"
#include "controls/TQViewTableView.h"
#include "documents/ContactFileAccess.h"
#include "documents/DocumentCommandSupport.h"
#include "lists/TQMailGroupedFilesController.h"
#include "model/Category.h"
#include "model/File.h"
#include "model/Mail.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CellButton.h"
#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/OpeningAnimation.h"
#include "platform/ui/RowSelection.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/UserInterfaceItem.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>

namespace tavrel {

namespace {

// Property holding the row on the photo button, the action button and the switch; tagOf reads it
// back.
constexpr char kTagProperty[] = "tag";

std::shared_ptr<FileEntryAbstract> entryOf(const ManagedObjectPtr& record)
{
    return std::dynamic_pointer_cast<FileEntryAbstract>(record);
}

// A tracking text field carries its own tag; any other sender uses the "tag" property. The result
// is -1 when neither is present, and recordAtRow turns -1 into null.
int tagOf(QObject* sender)
{
    if (auto* field = qobject_cast<TQTrackingTextField*>(sender))
        return field->tag();
    const QVariant tag = sender ? sender->property(kTagProperty) : QVariant();
    return tag.isValid() ? tag.toInt() : -1;
}

} // namespace

TQContactSharedFilesController2::TQContactSharedFilesController2(QObject* parent)
    : TQTableViewController(QStringLiteral("ContactSharedFiles2"), parent)
{
    auto* provider = new TQMailGroupedFilesController(managedObjectContext());
    // The search text is matched against each record's title, ignoring case.
    provider->setSearchFormat(QStringLiteral("title CONTAINS[c] %@"));
    // Until setEmail names a person, the filter matches nothing and the list stays empty.
    provider->setFilterPredicate(Predicate::falsePredicate());
    setDataProvider(provider);
}

TQContactSharedFilesController2::~TQContactSharedFilesController2() = default;

void TQContactSharedFilesController2::setEmail(const std::shared_ptr<Mail>& email)
{
    m_email = email;
    // With a provider of another type, the person is still stored but the filter is left as it
    // was.
    auto* provider = qobject_cast<TQMailGroupedFilesController*>(dataProvider());
    if (!provider)
        return;
    provider->setEmail(email);
    const ManagedObjectPtr person = email;
    // A record matches when the person fills any one of the four roles; for example, a document
    // where the person is only a commenter still shows.
    provider->setFilterPredicate(
        email ? Predicate::format(QStringLiteral("owner == %@ OR ANY editors == %@ OR ANY viewers == %@ OR "
                                                 "ANY commenters == %@"),
                                  person, person, person, person)
              : Predicate::falsePredicate());
    // Before installation there is no table to rebuild, so the refresh waits.
    if (isInstalled())
        refresh();
}

void TQContactSharedFilesController2::setEmail(const QVariant& email)
{
    // A variant that does not hold a Mail becomes a null person, and the filter then matches
    // nothing.
    setEmail(std::dynamic_pointer_cast<Mail>(email.value<ManagedObjectPtr>()));
}

QString TQContactSharedFilesController2::noSearchString() const
{
    return StringTable::text(QStringLiteral("NoSearchItems"));
}

void TQContactSharedFilesController2::setSearchString(const QString& searchString)
{
    TQViewController::setSearchString(searchString);
    if (dataProvider())
        dataProvider()->setSearchString(searchString);
    // Searching moves records between rows, so the row widgets and their stored row numbers are
    // rebuilt.
    refresh();
}

void TQContactSharedFilesController2::setSortDescriptor(const std::optional<SortDescriptor>& descriptor)
{
    TQViewController::setSortDescriptor(descriptor);
    if (dataProvider())
        dataProvider()->setSortDescriptors(descriptor ? QList<SortDescriptor>{*descriptor}
                                                      : QList<SortDescriptor>{});
}

QAbstractItemView* TQContactSharedFilesController2::makeTable(QWidget* parent)
{
    auto* table = new TQViewTableView(parent);
    table->horizontalHeader()->hide();
    // With the headers hidden, stretching the last section lets each row widget span the table's
    // width.
    table->horizontalHeader()->setStretchLastSection(true);
    table->verticalHeader()->hide();
    // Fixed sections keep the heights that rebuildRowViews sets per row.
    table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setShowGrid(false);
    table->setContextMenuPolicy(Qt::CustomContextMenu);
    // The three actions carry command names that commands() maps to open, rename and deleteEntity.
    m_rowMenu = new QMenu(parent);
    m_rowMenu->setObjectName(QStringLiteral("rowMenu"));
    const auto add = [this](const char* key, const QString& command) {
        m_rowMenu->addAction(
            UserInterfaceItem::makeAction(StringTable::text(QLatin1String(key)), command, m_rowMenu));
    };
    add("MenuOpen", Commands::open);
    add("Rename", Commands::rename);
    add("MenuRemoveAccess", Commands::deleteEntity);
    connect(table, &QWidget::customContextMenuRequested, this, [this, table](const QPoint& point) {
        // The row under the pointer is selected alone unless it is part of the selection.
        const int row = table->indexAt(point).row();
        // Header rows and the space below the rows get no menu.
        if (row < 0 || isGroupRow(row))
            return;
        table->setFocus(Qt::PopupFocusReason);
        // A right-click inside a multi-row selection keeps that selection, so the menu acts on all
        // of it.
        if (!rowSelection().contains(row))
            selectRow(row);
        // Just off the pointer, as every row menu (see TQTableView::contextMenuEvent).
        m_rowMenu->popup(table->viewport()->mapToGlobal(point) + QPoint(1, 1));
    });
    // A double-click opens whatever row is selected, through the same open used by the menu.
    connect(table, &QAbstractItemView::doubleClicked, this, [this] { open(nullptr); });
    return table;
}

void TQContactSharedFilesController2::arrangedObjectsDidChange()
{
    // A header first: the first document is selected instead.
    const int rows = dataProvider() ? dataProvider()->count() : 0;
    const RowSelection& selected = rowSelection();
    // Example: a header at row 0 with documents below, and a selection that is empty or only row
    // 0, moves the selection to row 1. The check rows > 1 ensures that row 1 exists.
    if (rows > 1 && (selected.isEmpty() || (selected.count() == 1 && selected.first() == 0)) && isGroupRow(0))
        selectRow(1);
    // The arrangement changed, so the row widgets are rebuilt for it.
    refresh();
}

void TQContactSharedFilesController2::refresh()
{
    TQTableViewController::refresh();
    rebuildRowViews();
}

bool TQContactSharedFilesController2::isGroupRow(int row) const
{
    const auto* grouped = qobject_cast<TQTimeGroupedFilesController*>(dataProvider());
    // A provider that is not a TQTimeGroupedFilesController has no group rows.
    return grouped && row >= 0 && row < grouped->count() && grouped->isGroupRow(row);
}

ManagedObjectPtr TQContactSharedFilesController2::recordAtRow(int row) const
{
    // Null for header rows and for any row outside the provider's range.
    if (!dataProvider() || row < 0 || row >= dataProvider()->count() || isGroupRow(row))
        return nullptr;
    return dataProvider()->objectAtRow(row);
}

TQTablePermissionCellView* TQContactSharedFilesController2::rowView(int row) const
{
    // isViewLoaded and table() are reached through a non-const pointer.
    auto* self = const_cast<TQContactSharedFilesController2*>(this);
    QAbstractItemView* list = self->isViewLoaded() ? self->table() : nullptr;
    if (!list || !dataProvider() || row < 0 || row >= dataProvider()->count())
        return nullptr;
    // Null when the row has no widget or its widget is a header label.
    return qobject_cast<TQTablePermissionCellView*>(list->indexWidget(dataProvider()->index(row)));
}

void TQContactSharedFilesController2::rebuildRowViews()
{
    auto* list = isViewLoaded() ? qobject_cast<QTableView*>(table()) : nullptr;
    // Index widgets are placed only while the table shows this provider's model, so the indexes
    // belong to that model.
    if (!list || list->model() != dataProvider())
        return;
    for (int row = 0; row < dataProvider()->count(); ++row) {
        // Heights come from the row kind: 23 for a header, 68 for a document.
        list->verticalHeader()->resizeSection(row, isGroupRow(row) ? kGroupRowHeight : kDocumentRowHeight);
        // Qt deletes the index widget that a new one replaces, so each rebuild discards the old
        // widgets with their old row numbers.
        list->setIndexWidget(dataProvider()->index(row), makeRowView(row));
    }
}

QWidget* TQContactSharedFilesController2::makeRowView(int row)
{
    if (isGroupRow(row)) {
        auto* header =
            new QLabel(dataProvider()->data(dataProvider()->index(row), Qt::DisplayRole).toString());
        header->setObjectName(QStringLiteral("TQGroupRowKey"));
        header->setFont(Drawing::font(11, QFont::Bold));
        header->setContentsMargins(10, 0, 0, 0);
        // The widget covers the row: the table draws nothing of its own under it.
        header->setAutoFillBackground(true);
        return header;
    }
    const ManagedObjectPtr record = recordAtRow(row);
    const auto entry = entryOf(record);
    // A record that is not a file entry leaves its row with no widget.
    if (!entry)
        return nullptr;
    const bool owned = ContactFileAccess::isOwnedBy(record, m_email);
    auto* view = new TQTablePermissionCellView;
    // The object name marks the row kind: owned, with commenters, or plain.
    view->setObjectName(owned                          ? QStringLiteral("TQFileItemOwnerCellKey")
                        : entry->hasCommenterSupport() ? QStringLiteral("TQFileItemCommenterCellKey")
                                                       : QStringLiteral("TQFileItemCellKey"));
    view->resize(480, kDocumentRowHeight);
    view->setAutoFillBackground(true);
    auto picture = std::make_shared<TQHoverdAdaptorButtonCell>();
    picture->setRegularImage(ImageRegistry::pixmap(QStringLiteral("document_google_big")));
    auto* photo = new CellButton(picture, view);
    photo->setProperty(kTagProperty, row);
    photo->setGeometry(10, 10, 48, 48);
    // Clicking the picture opens the detail view of the row stored on the photo button.
    connect(photo, &QAbstractButton::clicked, this, [this, photo] { clickLink(photo); });
    view->setPhotoButton(photo);
    auto* title = new TQTrackingTextField(entry->title(), view);
    title->setObjectName(QStringLiteral("textField"));
    title->setEditable(false);
    // The title starts read-only; rename makes it editable, and when editing ends renameAfterEdit
    // reads this tag to find the record.
    title->setTag(row);
    title->setTarget(this);
    title->setEndEditAction(Commands::renameAfterEdit);
    title->setGeometry(68, 14, 240, 22);
    view->setTextField(title);
    QStringList collections;
    // Only File records have collections; any other record gets an empty details line.
    if (const auto file = std::dynamic_pointer_cast<File>(record))
        for (const auto& collection : file->categories())
            collections.append(collection->title());
    auto* details = new QLabel(collections.join(QStringLiteral(", ")), view);
    details->setGeometry(68, 38, 240, 18);
    view->setDetailsField(details);
    // An owned row gets only the disabled badge, with no action button and no switch, so
    // rowView(row) then has neither set.
    if (owned) {
        auto* badge = new CellButton(
            std::make_shared<TQOwnerButtonCell>(StringTable::text(QStringLiteral("OWNER"))), view);
        badge->setObjectName(QStringLiteral("ownerBadge"));
        badge->setEnabled(false);
        badge->setGeometry(330, 22, 80, 24);
    } else {
        auto* action = new CellButton(std::make_shared<TQHoverdAdaptorButtonCell>(), view);
        action->setProperty(kTagProperty, row);
        action->setGeometry(440, 22, 24, 24);
        // The button first selects its own row because deleteEntity acts on the selection.
        connect(action, &QAbstractButton::clicked, this, [this, row] {
            selectRow(row);
            deleteEntity(nullptr);
        });
        view->setActionButton(action);
        TQSwitchButton* control =
            entry->hasCommenterSupport() ? new TQTriSwitchButton(view) : new TQSwitchButton(view);
        control->setObjectName(QStringLiteral("permissionButton"));
        control->setProperty(kTagProperty, row);
        // When switchState gives no value, the switch keeps its initial position.
        if (const std::optional<int> state = ContactFileAccess::switchState(*entry, m_email)) {
            control->setCellState(*state);
            control->synchronizeState();
        }
        // The three-position switch is 100 wide, the two-position one 80.
        control->setGeometry(330, 20, entry->hasCommenterSupport() ? 100 : 80, 28);
        control->setAction([this](TQSwitchButton& sender) { togglePermission(&sender); });
        view->setPermissionButton(control);
    }
    // Only rows the person does not own can be deleted.
    view->setDeletable(!owned);
    view->awake();
    view->layoutTitle();
    view->setContextMenuPolicy(Qt::NoContextMenu);
    return view;
}

int TQContactSharedFilesController2::selectedRow() const
{
    // With several rows selected, open and deleteEntity act only on the last one.
    return rowSelection().last();
}

void TQContactSharedFilesController2::open(QObject* sender)
{
    DocumentCommandSupport::trackMenuEvent(sender, Commands::open);
    const int row = selectedRow();
    const ManagedObjectPtr record = recordAtRow(row);
    if (!record)
        return;
    // The zoom from the row's photo button, while it is in sight.
    if (TQTablePermissionCellView* view = rowView(row);
        view && view->photoButton() && !view->photoButton()->visibleRegion().isEmpty())
        OpeningAnimation::sharedInstance()->openFile(QString(), view->photoButton()->grab(), QPointF(),
                                                     view->photoButton());
    DocumentCommandSupport::openRecords(this, {record}, QUrl());
}

void TQContactSharedFilesController2::togglePermission(QObject* sender)
{
    auto* control = qobject_cast<TQSwitchButton*>(sender);
    const ManagedObjectPtr record = recordAtRow(tagOf(sender));
    // An owner's role is never changed, and nothing is sent without a switch, a record or a
    // person.
    if (!control || !record || !m_email || ContactFileAccess::isOwnedBy(record, m_email))
        return;
    TQLog("Set permission for: %@", DocumentCommandSupport::titleOf(record));
    ActionRequests::execute(ContactFileAccess::setPermissionRequest(record, m_email, control->state(), this),
                            nullptr);
}

void TQContactSharedFilesController2::deleteEntity(QObject* sender)
{
    DocumentCommandSupport::trackMenuEvent(sender, Commands::deleteEntity);
    const ManagedObjectPtr record = recordAtRow(selectedRow());
    if (record && m_email) {
        // Removing the owner is only logged as an error; no request is sent.
        if (ContactFileAccess::isOwnedBy(record, m_email)) {
            TQLog("E: Cannot remove the owner %@ from %@", m_email->address(),
                  DocumentCommandSupport::titleOf(record));
        } else {
            TQLog("Deleting permission for contact: %@ [%@]", m_email->address(),
                  DocumentCommandSupport::titleOf(record));
            ActionRequests::execute(ContactFileAccess::removePermissionRequest(record, m_email, this),
                                    DocumentCommandSupport::callback(
                                        this, &TQContactSharedFilesController2::deleteDidFinishWithResult));
        }
    }
    // Usage is counted on every call, including calls that sent nothing.
    DocumentCommandSupport::trackUsage(QStringLiteral("Toolbar"), QStringLiteral("Delete"),
                                       QStringLiteral("Document"));
}

void TQContactSharedFilesController2::clickLink(QObject* sender)
{
    if (const ManagedObjectPtr record = recordAtRow(tagOf(sender)))
        DocumentCommandSupport::showDetails(this, record, 0);
}

void TQContactSharedFilesController2::rename(QObject* sender)
{
    DocumentCommandSupport::trackMenuEvent(sender, Commands::rename);
    TQTablePermissionCellView* view = rowView(selectedRow());
    if (!view || !view->textField())
        return;
    // The field becomes editable, takes focus and has its text selected, so typing replaces the
    // title.
    view->textField()->setEditable(true);
    view->textField()->setFocus(Qt::OtherFocusReason);
    view->textField()->selectAll();
}

void TQContactSharedFilesController2::renameAfterEdit(QObject* sender)
{
    auto* field = qobject_cast<TQTrackingTextField*>(sender);
    if (!field)
        return;
    // The record comes from the field's own tag, not the current selection. A header or
    // out-of-range tag passes a null record.
    DocumentCommandSupport::renameRecord(this, recordAtRow(field->tag()), field->stringValue());
    // The field becomes read-only again after the rename is handed on.
    field->setEditable(false);
}

void TQContactSharedFilesController2::deleteDidFinishWithResult(const QVariant& result, const QVariant& error)
{
    // The base reports the outcome; only an answer without an error rebuilds the rows.
    operationDidFinishWithResult(result, error);
    if (ActionError::errorFromValue(error).isNull())
        refresh();
}

bool TQContactSharedFilesController2::grantsRight(const CommandRight& declared, QObject* item)
{
    const ManagedObjectPtr record =
        recordAtRow(qobject_cast<TQSwitchButton*>(item) ? tagOf(item) : selectedRow());
    // Without a record, grants is given an empty list.
    return DocumentCommandRights::grants(declared, record ? QList<ManagedObjectPtr>{record}
                                                          : QList<ManagedObjectPtr>{});
}

const QWidget* TQContactSharedFilesController2::onlineView()
{
    return isViewLoaded() ? table() : nullptr;
}

const CommandTable& TQContactSharedFilesController2::commands()
{
    using L = TQContactSharedFilesController2;
    // Built once and starting from the base table's commands; deleteEntity keeps its inherited
    // handler and gains an extra condition.
    static const CommandTable table =
        CommandTableOf<L>(TQTableViewController::commands())
            .on(Commands::open, &L::open)
            .on(Commands::togglePermission, &L::togglePermission)
            .also(Commands::deleteEntity,
                  [](L& list, QObject*) {
                      const ManagedObjectPtr record = list.recordAtRow(list.selectedRow());
                      // Removal is offered only when the selected row holds a document the person
                      // does not own.
                      return record && !ContactFileAccess::isOwnedBy(record, list.m_email);
                  })
            .on(Commands::rename, &L::rename,
                [](L& list, QObject*) { return list.rowSelection().count() == 1; })
            .on(Commands::renameAfterEdit, &L::renameAfterEdit);
    return table;
}

} // namespace tavrel
