#pragma once

#include "chrome/TQFilteringViewController.h"
#include "platform/store/Predicate.h"
#include "window/IFilteringView.h"

namespace tavrel {

class TQAllItemsController;

// The content view of the window's document modes: a search field and a sort pull-down above an
// embedded document list (the all-items list unless the window puts another in), both fed into the
// list. The list starts sorted by last modification, newest first. Main thread only.
class TQAllItemsFilteringViewController : public TQFilteringViewController, public IFilteringView
{
    Q_OBJECT
public:
    explicit TQAllItemsFilteringViewController(QObject* parent = nullptr);
    // Wraps that list instead of a new all-items list (the trash view's).
    TQAllItemsFilteringViewController(TQAllItemsController* list, const QString& nibName, QObject* parent);
    ~TQAllItemsFilteringViewController() override;

    int contentType() const override { return DocumentsContent; }

    // The embedded document list; null when the wrapped controller is of another kind.
    TQAllItemsController* list() const;
    // Wraps a list and gives it this view as its owner and, when it is a document list, the filter of
    // its own place (TQAllItemsController::placePredicate). The window wraps the starred and
    // collections lists so.
    void setController(TQViewController* controller) override;

    // The filters of the places, over a list: each leaves out files inside collections while the list
    // hides them, and keeps titles containing the list's search in any letter case.
    // All items: not trashed.
    static Predicate allItemsPredicate(const TQAllItemsController& list);
    // Starred: not trashed and starred.
    static Predicate starredPredicate(const TQAllItemsController& list);
    // Collections: not trashed collections.
    static Predicate collectionsPredicate(const TQAllItemsController& list);
    // Trash: trashed.
    static Predicate trashPredicate(const TQAllItemsController& list);
    // Whether the record is a collection (the predicates' and the drops' test).
    static bool isCollection(const QVariant& record);

    // The sort entries, by their shown titles; the titles in menu order go to orderedKeys.
    QMap<QString, SortDescriptorRef> searchDescriptorsWithOrderedKeys(QStringList* orderedKeys) override;

    void reactivate() override;
    void viewDidInstall() override;
    void editEntity(QObject* sender) override;
    void share(QObject* sender) override;
    void deleteEntity(QObject* sender) override;
    // The filtering view's commands, each enabled only as the wrapped list says too.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
};

} // namespace tavrel
