#pragma once

#include "controls/TQTableRowDelegate.h"

#include <QPointer>
#include <memory>

class QMenu;

namespace tavrel {

class TQBigContactTableCell;
class TQTitledGroupTableCell;

// The rows of the list of people: a letter header's prototype cell and a person's, each configured
// from the row's roles (the title, subtitle, photo and the count of shared documents) just before the
// row is drawn or hit. The list installs it and answers a click on a person's name, photo or shared
// documents by profileClicked.
class ContactRowDelegate : public TQTableRowDelegate
{
    Q_OBJECT
public:
    explicit ContactRowDelegate(TQTableView* table);
    ~ContactRowDelegate() override;

    // The contextual menu of every person's row; not owned.
    void setRowMenu(QMenu* menu);
    // The responder that the rows' own commands go to.
    void setCommandTarget(QObject* target) { m_target = target; }
    // A person's row in the simple layout (the count of shared documents beside the name) or the big
    // one (a link to them).
    void setSimpleLayout(bool simple);

signals:
    void profileClicked();

protected:
    Cell* cellForRow(const QModelIndex& index) const override;
    void prototypesWereCopied() override;

private:
    Cell* configureContactCell(const QModelIndex& index);

    std::unique_ptr<TQTitledGroupTableCell> m_headerCell;
    std::unique_ptr<TQBigContactTableCell> m_contactCell;
    QPointer<QMenu> m_rowMenu;
    QPointer<QObject> m_target;
    bool m_simple = true;
};

} // namespace tavrel
