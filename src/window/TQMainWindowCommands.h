#pragma once

#include "platform/ui/CommandTable.h"

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>
#include <QVariant>
#include <optional>

class QDropEvent;
class QMenu;

namespace tavrel {

class TQMainWindowController;
class TQViewController;

// The commands of the main window and the callbacks of their actions: the modes, synchronising,
// creating, uploading, the recent items and the services. It stands right behind the window
// controller in the responder chain, so the menus, keys and buttons of the window reach it after the
// views have had their turn, and it validates the window's menu items and buttons (asking the view on
// top about the commands that view answers).
class TQMainWindowCommands : public QObject, public CommandResponder
{
    Q_OBJECT
public:
    explicit TQMainWindowCommands(TQMainWindowController* controller);
    ~TQMainWindowCommands() override;

    TQMainWindowController* controller() const { return m_controller; }

    // Mode commands.
    void activateUserProfile(QObject* sender);
    void activateAllItems(QObject* sender);
    void activateFavorites(QObject* sender);
    void activateAllContacts(QObject* sender);
    void activateCollections(QObject* sender);
    void activateTrash(QObject* sender);
    // Forwarded to the view on top when it has them.
    void editEntity(QObject* sender);
    void share(QObject* sender);
    void deleteEntity(QObject* sender);
    void goBack(QObject* sender);

    void update(QObject* sender);
    void fastUpdate(QObject* sender);
    void close(QObject* sender);
    void toggleFilesInsideFolders(QObject* sender);
    void newDocument(QObject* sender);
    void newPresentation(QObject* sender);
    void newSpreadsheet(QObject* sender);
    void newDrawing(QObject* sender);
    void newCollection(QObject* sender);
    void newContact(QObject* sender);
    void newGroup(QObject* sender);
    // The new-item button's own command: its menu items carry theirs.
    void newFakeAction(QObject* sender);
    // Opens the file chooser as a sheet; uploadPanelDidEnd runs when it is answered.
    void uploadFilesOrFolder(QObject* sender);
    void uploadPanelDidEnd(int returnCode, const QList<QUrl>& urls);
    void openRecent(QObject* item);
    void clearRecentDocuments(QObject* sender);
    // Rebuilds the recent-items submenu: at most ten known documents, a separator and the clear item.
    void updateRecentMenu(QMenu* menu);

    // Every command is disabled while a sheet is open on the window; the view on top decides the
    // commands it answers itself.
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }

    // The services, reached through the program's command-line verbs with file names.
    void uploadFiles(const QStringList& fileNames);
    void linkToShare(const QStringList& fileNames);
    void uploadAndShare(const QStringList& fileNames);
    // The status item's drop view asks these.
    bool acceptorValidateDraggingInfo(QObject* acceptor, QDropEvent* draggingInfo);
    bool acceptorProcessDraggingInfo(QObject* acceptor, QDropEvent* draggingInfo);

    // The callbacks of the window's actions.
    void operationDidFinishWithResult(const QVariant& result, const QVariant& error);
    void uploadDidFinishWithResult(const QVariant& result, const QVariant& error);
    void uploadLinkDidFinishWithResult(const QVariant& result, const QVariant& error);
    void creationDidFinishWithResult(const QVariant& result, const QVariant& error);

    // The message of a created item's notification.
    static QString creationMessage(const QVariant& record);

private:
    QWidget* window() const;
    void createEmptyDocument(const QString& type, const QString& usageValue, const QString& name = QString());
    bool topIs(TQViewController* controller) const;
    bool hasAttachedSheet() const;
    bool hasNoSheet(QObject*) const { return !hasAttachedSheet(); }
    // The verdict of the view on top for a command it answers itself; nothing when it does not.
    std::optional<bool> topVerdict(QObject* item) const;
    bool topIsCollections() const;
    int topContent() const;
    // The entries' validators.
    bool allowedByTop(QObject* item) const;
    bool canCreateDocument(QObject* item) const;
    bool canCreateCollection(QObject* item) const;
    bool canCreateContact(QObject* item) const;
    bool canCreateGroup(QObject* item) const;
    bool canShowNewItemMenu(QObject* item) const;
    bool canUpload(QObject* item) const;
    bool fillsRecentMenu(QObject* item);
    bool hasRecents(QObject* item) const;
    bool titlesFilesInsideFolders(QObject* item) const;
    void uploadURLs(const QList<QUrl>& urls,
                    void (TQMainWindowCommands::*answer)(const QVariant&, const QVariant&),
                    bool starredAndTrashed);

    TQMainWindowController* m_controller;
};

} // namespace tavrel
