#pragma once

#include "chrome/TQFilteringViewController.h"

namespace tavrel {

// The filtering view around a collection's contents and a record's collections in the detail view:
// no sort entries of its own (its owner sets the sort), the record commands go to the list, and
// pressing its sidebar mode again clears the search. Main thread only.
class TQFolderFilteringViewController : public TQFilteringViewController
{
    Q_OBJECT
public:
    explicit TQFolderFilteringViewController(QObject* parent = nullptr);

    void awakeFromNib() override;
    // Nothing happens while the view is in no window.
    void viewDidInstall() override;
    void reactivate() override;

    void editEntity(QObject* sender) override;
    void share(QObject* sender) override;
    void deleteEntity(QObject* sender) override;
    // Every command is also subject to the shown list's verdict where the list answers it.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
};

} // namespace tavrel
