#pragma once

#include "lists/TQTableViewController.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/CommandRight.h"
#include "window/IPersonView.h"

#include <memory>

class QMenu;

namespace tavrel {

class Mail;
class TQTablePermissionCellView;
class TQTrackingTextField;

// The documents shared with one person as a table of row widgets: each document row shows the
// document's picture (which opens its detail view), its title (renamed in place), its collections, a
// button that removes the person's access and a switch for the person's role; a document the person
// owns shows an owner badge instead of the switch and the button. Grouped by owner relative to the
// person, as the other lists about one person.
class TQContactSharedFilesController2 : public TQTableViewController,
                                        public IPersonView,
                                        public CommandRightsSource
{
    Q_OBJECT
public:
    static constexpr int kGroupRowHeight = 23;
    static constexpr int kDocumentRowHeight = 68;

    explicit TQContactSharedFilesController2(QObject* parent = nullptr);
    ~TQContactSharedFilesController2() override;

    std::shared_ptr<Mail> email() const { return m_email; }
    void setEmail(const std::shared_ptr<Mail>& email) override;
    void setEmail(const QVariant& email);

    int contentType() const override { return DocumentsContent; }
    QString noSearchString() const override;
    void setSearchString(const QString& searchString) override;
    void setSortDescriptor(const std::optional<SortDescriptor>& descriptor) override;
    void refresh() override;
    bool isGroupRow(int row) const override;
    ManagedObjectPtr recordAtRow(int row) const;
    // A row's switch asks the right of its own document, a menu the selected one's.
    bool grantsRight(const CommandRight& declared, QObject* item) override;
    const QWidget* onlineView() override;
    // The widget of a document row; none for a header or beyond the rows.
    TQTablePermissionCellView* rowView(int row) const;
    QMenu* rowMenu() const { return m_rowMenu; }

    // Opens the selected document.
    void open(QObject* sender);
    // The switch of a row (its tag) moved: the person's new role.
    void togglePermission(QObject* sender);
    // The person loses access to the selected row's document, without asking.
    void deleteEntity(QObject* sender) override;
    // The detail view of the row (the sender's tag).
    void clickLink(QObject* sender);
    // The selected row's title becomes editable.
    void rename(QObject* sender);
    // The title field (its tag is the row) ended editing.
    void renameAfterEdit(QObject* sender);
    void deleteDidFinishWithResult(const QVariant& result, const QVariant& error);
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }

protected:
    QAbstractItemView* makeTable(QWidget* parent) override;
    void arrangedObjectsDidChange() override;

private:
    QWidget* makeRowView(int row);
    void rebuildRowViews();
    int selectedRow() const;

    std::shared_ptr<Mail> m_email;
    QMenu* m_rowMenu = nullptr;
};

} // namespace tavrel
