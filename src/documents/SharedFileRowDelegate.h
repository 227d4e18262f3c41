#pragma once

#include "controls/TQTableRowDelegate.h"
#include "platform/store/ManagedObject.h"

#include <QPointer>
#include <functional>
#include <memory>

class QMenu;

namespace tavrel {

class Mail;
class TQContactTableCell;
class TQDocumentTableCell;
class TQTitledGroupTableCell;

// The rows of the documents shared with one person: an owner group's header and a document's row with
// its icon, title, date, collections and badge, configured from the row's roles; with sharing on, the
// star and share buttons too. The list installs it and answers the clicks by its signals, each with the
// row's record.
class SharedFileRowDelegate : public TQTableRowDelegate
{
    Q_OBJECT
public:
    explicit SharedFileRowDelegate(TQTableView* table);
    ~SharedFileRowDelegate() override;

    // The contextual menu of every document row; not owned.
    void setRowMenu(QMenu* menu);
    // Rows show their star and share buttons with actions.
    void setSharingEnabled(bool enabled) { m_sharingEnabled = enabled; }
    // The person the rows are about.
    std::shared_ptr<Mail> email() const { return m_email; }
    void setEmail(const std::shared_ptr<Mail>& email) { m_email = email; }
    // Whether a row's own control that sends the command for the record is enabled: the same
    // validation as the menu item of that command. Without one, every control is.
    using Validation = std::function<bool(QLatin1String command, const ManagedObjectPtr& record)>;
    void setValidation(Validation validation) { m_validation = std::move(validation); }
    bool validates(QLatin1String command, const ManagedObjectPtr& record) const
    {
        return !m_validation || m_validation(command, record);
    }

signals:
    void linkClicked(const ManagedObjectPtr& record);
    void starClicked(const ManagedObjectPtr& record);
    // firstShare: the document is shared with nobody yet and the user may share it.
    void shareClicked(const ManagedObjectPtr& record, bool firstShare);

protected:
    Cell* cellForRow(const QModelIndex& index) const override;
    void prototypesWereCopied() override;
    // A document's row.
    virtual Cell* configureDocumentCell(const QModelIndex& index);
    QMenu* rowMenu() const { return m_rowMenu; }
    // Whether the table shows the editor of the row.
    bool showsEditor(int row) const;
    static bool isRemoved(const QModelIndex& index);
    // The row's title: a link to the document with the row's menu, or, for a removed row, struck
    // through and leading nowhere.
    void configureTitle(TQContactTableCell& cell, bool removed);

private:
    std::unique_ptr<TQTitledGroupTableCell> m_headerCell;
    std::unique_ptr<TQDocumentTableCell> m_documentCell;
    QPointer<QMenu> m_rowMenu;
    std::shared_ptr<Mail> m_email;
    bool m_sharingEnabled = false;
    Validation m_validation;
};

} // namespace tavrel
