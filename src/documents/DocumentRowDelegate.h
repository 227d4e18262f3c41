#pragma once

#include "controls/TQTableRowDelegate.h"
#include "platform/store/ManagedObject.h"

#include <QPointer>
#include <functional>
#include <memory>

class QMenu;

namespace tavrel {

class TQAllItemsRowMenus;
class TQBigDocumentTableCell;
class TQDynamicPhotoSubcell;
class TQTitledGroupTableCell;

// The rows of the document lists: a group header's prototype cell and a document's, each configured
// from the row's roles (ListModel::Role) just before the row is drawn or hit, with the people strip's
// photo subcells kept for reuse. The list installs it (TQTableView::setRowDelegate), hands it the row
// menus and answers the clicks on a row's parts through its signals; the row they are about is the row
// last pressed.
class DocumentRowDelegate : public TQTableRowDelegate
{
    Q_OBJECT
public:
    // The edge of the people's photos in a row.
    static constexpr int kPhotoEdge = 32;

    explicit DocumentRowDelegate(TQTableView* table);
    ~DocumentRowDelegate() override;

    // The contextual menu of every row and the menus of the visibility button; not owned.
    void setRowMenus(QMenu* rowMenu, TQAllItemsRowMenus* menus);
    // The responder that the rows' own commands go to.
    void setCommandTarget(QObject* target) { m_target = target; }
    // Whether a row's own control that sends the command for the record is enabled: the same
    // validation as the menu item of that command. Without one, every control follows the connection.
    using Validation = std::function<bool(QLatin1String command, const ManagedObjectPtr& record)>;
    void setValidation(Validation validation) { m_validation = std::move(validation); }

signals:
    void titleClicked();
    void shareClicked();
    void moreItemsClicked();
    void starClicked();
    // A photo or the link button of a row whose strip unwinds into a bar.
    void peopleClicked();

protected:
    Cell* cellForRow(const QModelIndex& index) const override;
    void prototypesWereCopied() override;
    // The sharing part of a document row: the people strip and the share button. A list about one
    // person shows that person's role instead.
    virtual void configureSharingCells(TQBigDocumentTableCell& cell, const QModelIndex& index,
                                       const ManagedObjectPtr& record, const QList<ManagedObjectPtr>& people,
                                       const ManagedObjectPtr& link);
    // The widget the row cells are drawn in: the sender of their actions.
    QWidget* hostWidget() const;

private:
    Cell* configureDocumentCell(const QModelIndex& index);
    // The people strip of a row: photo subcells (kept for reuse) and the link button.
    void configurePeople(TQBigDocumentTableCell& cell, const QList<ManagedObjectPtr>& people,
                         const ManagedObjectPtr& link, const ManagedObjectPtr& record);

    std::unique_ptr<TQTitledGroupTableCell> m_headerCell;
    std::unique_ptr<TQBigDocumentTableCell> m_documentCell;
    QList<std::shared_ptr<TQDynamicPhotoSubcell>> m_photoCells;
    QPointer<QMenu> m_rowMenu;
    QPointer<TQAllItemsRowMenus> m_menus;
    QPointer<QObject> m_target;
    Validation m_validation;
};

} // namespace tavrel
