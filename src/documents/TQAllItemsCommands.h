#pragma once

#include "lists/RecordValuesRead.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/CommandRight.h"
#include "platform/ui/CommandTable.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QUrl>
#include <functional>

namespace tavrel {

class TQAllItemsController;

// The document commands of the all-items list and the callbacks of their actions. It stands behind the
// list in the responder chain, so the menus, keys and buttons of the window reach it through the list;
// it acts on the list's selection (or the row a menu or a row's button was used on), shows errors
// through the list and is validated by the list's validation (TQAllItemsValidation). The commands the
// list answers as well (share, editing, deleting) are enabled as the list says. What a command declares
// it needs (CommandRight) is asked of the records it acts on: the record an item stands for (a row's
// own control, a row's visibility menu), else the selection or the row a menu was opened on.
class TQAllItemsCommands : public QObject, public CommandResponder, public CommandRightsSource
{
    Q_OBJECT
public:
    explicit TQAllItemsCommands(TQAllItemsController* list);
    ~TQAllItemsCommands() override;

    TQAllItemsController* list() const { return m_list; }

    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    bool grantsRight(const CommandRight& declared, QObject* item) override;
    const QWidget* onlineView() override;

    void executeFile(QObject* sender);
    void open(QObject* sender);
    void editEntity(QObject* sender);
    void openWith(QObject* sender);
    void chooseApplication(QObject* sender);
    void openInBrowser(QObject* sender);
    void showDetails(QObject* sender);
    void showPreview(QObject* sender);
    void showItemContacts(QObject* sender);
    void showSharingContacts(QObject* sender);
    void organize(QObject* sender);
    void toggleStarState(QObject* sender);
    void toggleStarStateOne(QObject* sender);
    void rename(QObject* sender);
    void toggleViewedState(QObject* sender);
    // Clears the new mark of the clicked row's record, else of the selected ones.
    void toggleNewState(QObject* sender);
    void download(QObject* sender);
    void remove(QObject* sender);
    // Trashes or removes the selection (the list's own deleteEntity goes here, unless its class
    // deletes otherwise).
    virtual void deleteEntity(QObject* sender);
    void changeOwnership(QObject* sender);
    void printEntity(QObject* sender);
    // The record's cached copy when it is of a kind that prints; empty when there is none.
    static QString printableCopyOf(const ManagedObjectPtr& record);
    virtual void toggleGenericPermission(QObject* sender);

    // --- Sharing (TQAllItemsShareCommands.cpp) ---
    // The share command of the menus: usage events around shareNonTracked.
    void share(QObject* sender);
    // The share button of a row: shareNonTracked for that row, then its usage event.
    void shareOneWith(QObject* sender);
    // The share-with dialog for the pressed row, or else the selection, with the documents the user
    // may share; none of them: the banner says so; some: the user is asked first.
    void shareNonTracked(QObject* sender);
    // The share-with dialog for the records, at the point of the main window (null: centred).
    void shareWithForSelection(const QList<ManagedObjectPtr>& records, const QPoint& point);
    // The share-with dialog for the selection as it is, without filtering.
    void shareWith(QObject* sender);
    // The quick-share decision for the one selected row.
    void shareOne(QObject* sender);
    // The quick-share decision for the documents, anchored at the selected row: the read-only view,
    // the share list, the share-with dialog or first the sheet that drops what may not be shared.
    // Nothing opens for no documents.
    void shareForSelection(const QList<ManagedObjectPtr>& records);
    // The sharing settings of the selection, in a window of their own.
    void showSharingSettings(QObject* sender);
    // Copies the links of the selected documents the user may share, turning link sharing on first
    // where a document has no link; none permitted: the banner says so.
    void getLinkToShare(QObject* sender);
    // Copies the documents' links, turning link sharing on first for those without one; whether each
    // has one is read in one statement, off the main thread for many (so the copy may come later).
    void shareLinkWithForSelection(const QList<ManagedObjectPtr>& records);
    // Shows the detail view of the selected record on the tab of the filter (0 preview, 1 sharing
    // details, 2 organize).
    void showDetailsFilterActivated(int filter);
    // The in-place rename's commit: renames the record unless the name is empty or unchanged.
    void renameRecord(const ManagedObjectPtr& record, const QString& newName);
    // Stars or unstars the documents.
    void toggleStarStateForSelection(const QList<ManagedObjectPtr>& items);

    // Callbacks of the commands' actions.
    void documentsDidTrashWithResult(const QVariant& result, const QVariant& error);
    void documentsDidDeleteWithResult(const QVariant& result, const QVariant& error);
    void downloadDidFinishWithResult(const QVariant& result, const QVariant& error);
    void uploadDidFinishWithResult(const QVariant& result, const QVariant& error);
    virtual void generalPermissionDidFinishWithResult(const QVariant& result, const QVariant& error);
    // Copy Link's answer for the documents that had no link: their links and those of the others
    // (`links`), `count` in all, are copied and announced once.
    void linksDidTurnOnWithResult(const QVariant& result, const QVariant& error, QStringList links,
                                  const QString& lastTitle, qsizetype count);

    // Clears the new mark of the records that have it, saved at once.
    void clearNewMarks(const QList<ManagedObjectPtr>& records);

protected:
    QWidget* window() const;
    // The rest of shareLinkWithForSelection, once the records' titles, links and whether they have a
    // link are read.
    void shareLinksOfRecords(const QList<ManagedObjectPtr>& records, const RecordValuesRead::Values& read);
    // Opens the documents among the records, with the application (a desktop entry or a program) or
    // the default one when it is empty.
    void openRecords(const QList<ManagedObjectPtr>& records, const QUrl& application,
                     const std::function<void()>& beforeOpening = {});

    TQAllItemsController* m_list;
    // The share-with dialog a row's share button opened, and that row's record: a second press on
    // the same button closes it.
    QPointer<QWidget> m_rowShareDialog;
    ManagedObjectPtr m_rowShareRecord;
};

} // namespace tavrel
