#pragma once

#include "platform/store/ManagedObject.h"

#include <QObject>
#include <QPointer>

class QMenu;
class QWidget;

namespace tavrel {

class TQSharedFilesController;

// The row menu of the shared-files list and its validation: the open-with submenu rebuilt for the
// document each time it is validated, the change-owner submenu made before the menu opens, and the
// enabling and titles of the items. The items send their commands to the list's commands.
class TQSharedFilesMenus : public QObject
{
    Q_OBJECT
public:
    // The tags validation reads.
    static constexpr int kOpenWithTag = 100;
    static constexpr int kOpenWithFixedItemTag = 200;
    static constexpr int kOpenInBrowserTag = 2001;
    static constexpr int kChangeOwnerTag = 5;

    // The menus are children of the view.
    TQSharedFilesMenus(TQSharedFilesController* list, QWidget* view);
    ~TQSharedFilesMenus() override;

    QMenu* rowMenu() const { return m_rowMenu; }
    QMenu* applicationMenu() const { return m_applicationMenu; }

    // The validators of the commands' entries (TQSharedFilesCommands, and the list's own share and
    // editing): whether the item may act on the selected document, or the row a menu was opened on,
    // with the item's title and submenu made for it.
    bool canOpen(QObject* item) const; // open and edit
    bool canOpenWith(QObject* item);
    bool canOpenInBrowser(QObject* item) const;
    bool canShowPreview(QObject* item) const;
    bool canShowSharingContacts(QObject* item) const;
    bool canOrganize(QObject* item) const;
    bool canRename(QObject* item) const;
    bool canChangeOwnership(QObject* item) const;
    bool canShare(QObject* item) const; // share and get link
    // Rebuilds the open-with submenu for the document.
    void setupApplicationMenuForItem(const ManagedObjectPtr& item);
    // Before the row menu opens for the rows: the change-owner item for their documents.
    void willDisplayMenu(QMenu* menu, const QList<int>& rows);
    // The documents a validation is about: the selected rows', or the clicked row's alone when a menu
    // was opened on a row outside the selection.
    QList<ManagedObjectPtr> validationItems() const;

private:
    TQSharedFilesController* m_list;
    QPointer<QMenu> m_rowMenu;
    QPointer<QMenu> m_applicationMenu;
};

} // namespace tavrel
