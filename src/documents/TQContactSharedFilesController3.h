#pragma once

#include "documents/TQAllItemsController.h"
#include "window/IPersonView.h"

#include <memory>

namespace tavrel {

class Mail;
class TQContactSharedFilesCommands;

// The documents the user and one person share, on that person's page (SharedWithPerson: the rule the
// person's row in the contacts counts by), grouped by owner relative to the person
// (TQMailGroupedFilesController). It is the document list with the whole command set for a
// selection, and two commands of its own: removing the person's access to the selected documents
// (unshare:) and to the selected one (deleteEntity:); nothing is trashed from here. A row shows the
// person's role as its badge (which opens the quick permission popover) and a button that stops
// sharing the document with the person; a document the person owns shows the owner badge and no such
// button. It accepts no drops (the person's page refuses them, so no drop there reaches the window).
// A removal sent shows its rows removed until it is answered.
class TQContactSharedFilesController3 : public TQAllItemsController, public IPersonView
{
    Q_OBJECT
public:
    static inline const QString kClassName = QStringLiteral("TQContactSharedFilesController3");

    explicit TQContactSharedFilesController3(QObject* parent = nullptr);
    ~TQContactSharedFilesController3() override;

    // The person whose shared documents are listed.
    std::shared_ptr<Mail> email() const { return m_email; }
    void setEmail(const std::shared_ptr<Mail>& email) override;
    void setEmail(const QVariant& email);
    TQContactSharedFilesCommands* contactCommands() const;

    // The items shared with the person (SharedWithPerson); the search is the provider's.
    Predicate placePredicate() const override;
    // The person owns the record.
    bool isOwnedByContact(const ManagedObjectPtr& record) const;

    void awakeFromNib() override;
    // The person may lose access to the selected row's document: it is not the person's own.
    bool maySelectedRowStopSharing() const;
    // The all-items list's, deleting acting on the person's access.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }

protected:
    // Rows that show the person's role and stop sharing with the person.
    DocumentRowDelegate* makeRowDelegate(TQTableView* table) override;

private:
    // The row menu's items of a list about one person: sharing, and access instead of the trash.
    void adaptRowMenu();

    std::shared_ptr<Mail> m_email;
};

} // namespace tavrel
