#pragma once

#include "chrome/TQFilterbarController.h"
#include "model/DocumentRights.h"
#include "platform/store/ManagedObject.h"
#include "platform/ui/CommandRight.h"
#include "window/IItemView.h"
#include "window/TQViewController.h"

#include <QPointer>
#include <QSet>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;

namespace tavrel {

class CellButton;
class FileEntryAbstract;
class Notification;
class TQFilterbarController;
class TQHostView;
class TQTextFilterbar;

// One document or collection in the main window's content area: a header with the record's image and
// its command menu, title, who changed it last, its collections, the star, the privacy pop-up and the
// Open button (not for a collection), over a filter bar of three tabs: the preview (a collection's
// contents), the people with access and the record's collections. A tab whose view is not part of the
// program keeps no button, and its command is hidden. It carries the document commands for this one
// record; a trash or a removal routes its error, then leaves the navigation stack. Open and share sent
// from elsewhere (the window's menu, the keys) go to the current tab when it takes them. Delete, from
// any tab or menu, always acts on the record: the tabs ask for it by the delete request they post
// with the record. The view leaves the stack whenever its record leaves the store or the trash takes
// it, however that came about. Main thread only.
class TQFileViewController : public TQViewController,
                             public TQFilterbarControllerDelegate,
                             public IItemView,
                             public CommandRightsSource
{
    Q_OBJECT
public:
    // The privacy pop-up: entry 0 is its title, entry i + 1 stands for privacy index i.
    enum PrivacyEntry {
        PrivacyTitle = 0,
        PrivacyPrivate = 1,
        PrivacyLink = 2,
        PrivacyPublic = 3,
        PrivacyDomainLink = 4,
        PrivacyDomain = 5,
        // Who has access is not known yet: no entry stands for it, and none can be chosen.
        PrivacyNotKnown = 6
    };
    static constexpr int kOpenWithTag = 100;
    static constexpr int kChangeOwnerTag = 1005;
    static constexpr int kOpenInBrowserTag = 2001;
    // The views of the tabs other branches of the program provide, by class name.
    static inline const QString kPreviewTabClass = QStringLiteral("TQFilePreviewController");
    static inline const QString kSharingTabClass = QStringLiteral("TQSharingContactsController3");
    static inline const QString kCollectionsTabClass = QStringLiteral("TQCollectionsViewController");
    static inline const QString kRenameClass = QStringLiteral("TQRenameFileController");

    explicit TQFileViewController(QObject* parent = nullptr);
    ~TQFileViewController() override;

    std::shared_ptr<FileEntryAbstract> item() const { return m_item; }
    void setItem(const ManagedObjectPtr& item) override;
    qint64 initialFilter() const { return m_initialFilter; }
    void setInitialFilter(qint64 filter) { m_initialFilter = filter; }
    bool isCollection() const;

    // "Changed <date> by <who>"; the titles of its collections (a collection's parent), null for none.
    QString itemDetails() const;
    QString itemGroups() const;

    TQFilterbarController* filterController();
    // The tab's controller, none when the program has no view for it.
    TQViewController* tabController(int index) const;
    int currentTab() const;
    QMenu* commandMenu() const { return m_commandMenu; }
    QPushButton* openButton() const { return m_openButton; }
    QPushButton* privacyButton() const { return m_privacyButton; }
    CellButton* stateButton() const { return m_stateButton; }
    // The entry of the privacy pop-up that stands for the record's access now.
    int privacyEntry() const { return m_privacyEntry; }
    int privacyEntryCount() const;

    void awakeFromNib() override;
    void setNavigationController(tavrel::TQNavigationController* controller) override;
    void viewDidInstall() override;
    void viewWillUninstall() override;
    void viewDidUninstall() override;
    void reactivate() override;
    int contentType() const override { return DocumentsContent; }
    // Brings the star, the privacy pop-up and the current tab up to the record's state.
    void invalidate();
    // The star and the visibility pop-up of the header, as their commands validate.
    void validateButtons() override;

    // --- Commands ---
    void editEntity(QObject* sender) override;
    void openFile(QObject* sender);
    void openWith(QObject* sender);
    // Asks for an application, then opens the record with it.
    void chooseApplication(QObject* sender);
    void openInBrowser(QObject* sender);
    void getLinkToShare(QObject* sender);
    // The sender is an entry of the privacy pop-up (its tag is the entry).
    void changePrivacySettings(QObject* sender);
    void changePrivacyToEntry(int entry);
    void showPreview(QObject* sender);
    void showSharingContacts(QObject* sender);
    void showItemContacts(QObject* sender);
    void organize(QObject* sender);
    void rename(QObject* sender);
    void changeOwnership(QObject* sender);
    void download(QObject* sender);
    void share(QObject* sender) override;
    void deleteEntity(QObject* sender) override;
    void applyStarState(QObject* sender);
    void toggleStarState(QObject* sender);
    static const CommandTable& commands();
    const CommandTable& commandTable() const override { return commands(); }
    // The commands that declare a right (CommandRight) ask it of the one record.
    bool grantsRight(const CommandRight& declared, QObject* item) override;
    const QWidget* onlineView() override;
    // The window asks the view on top whether its upload command may add to the shown record: only
    // to a collection.
    bool acceptsUploads() const override;
    bool filterbarControllerShouldSwitchToController(QObject* filterbarController,
                                                     QObject* controller) override;
    void filterbarControllerDidSwitchToController(QObject* filterbarController, QObject* controller) override;

    // --- Callbacks ---
    void operationDidFinishWithResult(const QVariant& result, const QVariant& error) override;
    void setGenPermissionDidFinishWithResult(const QVariant& result, const QVariant& error);
    void generalPermissionDidFinishWithResult(const QVariant& result, const QVariant& error);
    void downloadDidFinishWithResult(const QVariant& result, const QVariant& error);
    void documentsDidTrashWithResult(const QVariant& result, const QVariant& error);
    void documentsDidDeleteWithResult(const QVariant& result, const QVariant& error);
    // A tab asked for the shown record to be deleted (its Delete key, its menu).
    void onItemRequestedDelete(const Notification& notification);

protected:
    QWidget* loadView() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeTabs();
    // Gives the keyboard to the current tab's content unless something in it has it.
    void focusCurrentTab();
    // Whether the sender is one of the view's own items (its command menu, its header's buttons).
    bool isOwnItem(const QObject* sender) const;
    // The current tab when it answers the command and the item may send it now; none otherwise.
    TQViewController* tabTaking(const QString& command, QObject* item) const;
    void openRecord(const QUrl& application);
    // The record left the store or went to the trash: the view has nothing left to show.
    void recordDidLeave();
    void fillCommandMenu();
    void updateHeader();
    void activateTab(int index, const char* usageValue);
    void copyAndAnnounceLink(const QVariant& result);
    // Routes an error of an action up the responder chain, as every callback does.
    bool routeError(const QVariant& result, const QVariant& error);
    void popFromStack();
    // The view as the progress consumer of a request that answers it; counted until it answers.
    QObject* requestConsumer();
    void requestDidAnswer();
    // A drag started from the view's contents and not ended yet counts as a request in flight: the
    // drag runs in a loop of its own, where a switch of place on its way would delete the view, and
    // the drag's source with it, under the drag.
    void dragDidBegin(const Notification& notification);
    void dragDidEnd(const Notification& notification);
    // Whether the view is on the navigation stack that showed it, shown or under a pushed view (again:
    // a cancelled drag puts it back).
    bool isOnStack();
    // Off the stack for good: it answers no more for its record and goes once idle.
    void leaveIfOffStack();
    // Deletes the view once none of its actions runs (its tabs' included).
    void goWhenIdle();
    bool maySharing() const;
    // What the user may do with the record; the view's sharing commands and its privacy pull-down
    // follow it.
    DocumentRights rights() const;
    bool isMine() const;
    QString username() const;

    std::shared_ptr<FileEntryAbstract> m_item;
    qint64 m_initialFilter = 0;
    bool m_pushed = false;
    // The stack that showed it: it clears the view's navigation controller while a view pushed over it
    // shows, and says when the view leaves without sliding out.
    QPointer<TQNavigationController> m_stack;
    // Off the navigation stack for good: the view goes once its actions have answered.
    bool m_popped = false;
    int m_inFlight = 0;
    QSet<quint64> m_drags;
    int m_privacyEntry = PrivacyPrivate;
    TQFilterbarController* m_filterController = nullptr;
    QList<QPointer<TQViewController>> m_tabs;
    TQHostView* m_header = nullptr;
    QToolButton* m_imageHolder = nullptr;
    QMenu* m_commandMenu = nullptr;
    QLabel* m_titleLabel = nullptr;
    QLabel* m_detailsLabel = nullptr;
    QLabel* m_groupsLabel = nullptr;
    CellButton* m_stateButton = nullptr;
    QPushButton* m_privacyButton = nullptr;
    QMenu* m_privacyMenu = nullptr;
    QPushButton* m_openButton = nullptr;
    TQTextFilterbar* m_filterbar = nullptr;
    QWidget* m_body = nullptr;
    QMetaObject::Connection m_recordObservation;
    quint64 m_deleteRequestObserver = 0;
    // The record is gone: the view leaves the stack as soon as it is on top.
    bool m_recordGone = false;
};

} // namespace tavrel
