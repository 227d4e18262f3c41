#pragma once

#include "documents/DocumentRowDelegate.h"

#include <memory>

namespace tavrel {

class Mail;

// The document rows of a list about one person: instead of the people strip, a row shows the person's
// role as its badge (which opens the quick permission popover) and a button that stops sharing the
// document with the person (stopSharingClicked); a document the person owns shows the owner badge and
// no such button.
class ContactDocumentRowDelegate : public DocumentRowDelegate
{
    Q_OBJECT
public:
    explicit ContactDocumentRowDelegate(TQTableView* table);
    ~ContactDocumentRowDelegate() override;

    // The person the rows are about.
    void setEmail(const std::shared_ptr<Mail>& email);

signals:
    void stopSharingClicked();

protected:
    void configureSharingCells(TQBigDocumentTableCell& cell, const QModelIndex& index,
                               const ManagedObjectPtr& record, const QList<ManagedObjectPtr>& people,
                               const ManagedObjectPtr& link) override;

private:
    std::shared_ptr<Mail> m_email;
};

} // namespace tavrel
