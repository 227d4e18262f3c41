#pragma once

#include "platform/store/ManagedObject.h"
#include "platform/ui/CommandRight.h"
#include "platform/ui/CommandTable.h"

#include <QObject>
#include <QPoint>

namespace tavrel {

class TQSharedFilesController;

// The single-document commands of the shared-files list and the callbacks of their actions. They act
// on the list's selected row; a command that needs one does nothing without it. It stands behind the
// list in the responder chain and is validated by the list's menus (TQSharedFilesMenus); the commands
// the list answers as well (share, editing, deleting) are enabled as the list says. What a command
// declares it needs (CommandRight) is asked of the row's document an item stands for, else of those the
// menus validate.
class TQSharedFilesCommands : public QObject, public CommandResponder, public CommandRightsSource
{
    Q_OBJECT
public:
    explicit TQSharedFilesCommands(TQSharedFilesController* list);
    ~TQSharedFilesCommands() override;

    TQSharedFilesController* list() const { return m_list; }

    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    bool grantsRight(const CommandRight& declared, QObject* item) override;
    const QWidget* onlineView() override;

    void open(QObject* sender);
    void openWith(QObject* sender);
    void editEntity(QObject* sender);
    void chooseApplication(QObject* sender);
    void openInBrowser(QObject* sender);
    void clickLink(QObject* sender);
    void getLinkToShare(QObject* sender);
    void share(QObject* sender);
    void shareOne(QObject* sender);
    void shareOneWith(QObject* sender);
    void changeOwnership(QObject* sender);
    void showPreview(QObject* sender);
    void showItemContacts(QObject* sender);
    void showSharingContacts(QObject* sender);
    void organize(QObject* sender);
    void rename(QObject* sender);
    void download(QObject* sender);
    void toggleStarStateOne(QObject* sender);
    void deleteEntity(QObject* sender);

    // The detail view of the selected document on the tab of the filter (0 preview, 1 sharing
    // details, 2 organize).
    void showDetailsFilterActivated(int filter);
    // The quick-share decision for the documents, anchored at the selected row.
    void shareForSelection(const QList<ManagedObjectPtr>& selection);
    // The share-with dialog for the documents, anchored at the selected row.
    void shareWithForSelection(const QList<ManagedObjectPtr>& selection);

    // Callbacks of the commands' actions.
    void documentsDidTrashWithResult(const QVariant& result, const QVariant& error);
    void documentsDidDeleteWithResult(const QVariant& result, const QVariant& error);
    void downloadDidFinishWithResult(const QVariant& result, const QVariant& error);
    void generalPermissionDidFinishWithResult(const QVariant& result, const QVariant& error);

private:
    QPoint anchor() const;
    // Copies the document's link and says so; false when it has none yet.
    bool copyLink(const ManagedObjectPtr& record);

    TQSharedFilesController* m_list;
};

} // namespace tavrel
