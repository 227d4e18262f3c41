#pragma once

#include "accounts/WXAccount.h"
#include "actions/ContactManager.h"
#include "actions/DocumentManager.h"
#include "model/ISessionRequests.h"
#include "model/TQCacheManager.h"
#include "model/TQMOCManager.h"
#include "pipeline/TQOperation.h"
#include "pipeline/TQQueueManager.h"
#include "pipeline/TQSessionProtocol.h"
#include "progress/IProgressStatusConsumer.h"
#include "session/AutomaticFavorites.h"

#include <QObject>
#include <QPointer>
#include <QThread>
#include <atomic>
#include <memory>

namespace tavrel {

class Notification;

// The life of one signed-in account: owns the account and its services (store, document and contact
// managers, queues), fills an empty store by a first full synchronisation (and completes one that an
// earlier run left midway), and reacts to the connection being lost while that runs. Its observable
// `state`:
//   0 stopped, 1 starting, 2 first full synchronisation running, 3 first full synchronisation failed,
//   4 connection lost during the first synchronisation, 5 running.
// Main thread only.
class TQSession : public QObject,
                  public TQSessionProtocol,
                  public IProgressStatusConsumer,
                  public ISessionRequests
{
    Q_OBJECT
    Q_PROPERTY(int state READ state WRITE setState NOTIFY stateChanged)
    Q_PROPERTY(QString username READ username)
    Q_PROPERTY(bool needsSignIn READ needsSignIn NOTIFY needsSignInChanged)

public:
    enum State {
        kStopped = 0,
        kStarting = 1,
        kFirstSyncRunning = 2,
        kFirstSyncFailed = 3,
        kConnectionLost = 4,
        kRunning = 5,
    };

    // The usage event of every start.
    static inline const QString kTrackCategory = QStringLiteral("Action");
    static inline const QString kTrackName = QStringLiteral("Session");
    static inline const QString kTrackValue = QStringLiteral("Start");
    static inline const QString kFullUpdateCallbackName =
        QStringLiteral("fullCoreDataUpdateOperationDidFinish");
    // The most favourites chosen automatically.
    static constexpr int kAutomaticFavoritesCount = 5;

    // Nothing for no account. Opens the account's store: may raise "CannotCreatePersistentStore".
    static std::unique_ptr<TQSession> sessionWithAccount(std::shared_ptr<WXAccount> account);
    explicit TQSession(std::shared_ptr<WXAccount> account, QObject* parent = nullptr);
    // The queues go first (they wait for running operations), then the managers, then the store.
    ~TQSession() override;

    int state() const { return m_state; }
    // Notifies the observers of "state" on every call.
    void setState(int state);

    std::shared_ptr<WXAccount> account() const { return m_account; }
    void setAccount(std::shared_ptr<WXAccount> account) { m_account = std::move(account); }
    // The account's identifier (the user's address).
    QString username() const;
    std::shared_ptr<GDataAuthorizer> authentication() const override;

    // Receives the first synchronisation's progress (see progressStatus); not owned, may be null.
    QObject* initProgressConsumer() const { return m_initProgressConsumer; }
    void setInitProgressConsumer(QObject* consumer) { m_initProgressConsumer = consumer; }

    TQMOCManager* mocManager() const override { return m_mocManager.get(); }
    DocumentManager* documentManager() const override { return m_documentManager.get(); }
    ContactManager* contactManager() const override { return m_contactManager.get(); }
    TQQueueManager* queueManager() const override { return m_queueManager.get(); }
    // The caches of downloaded copies, thumbnails and contact photos, in the account's folder.
    TQCacheManager* cacheManager() const override { return m_cacheManager.get(); }

    void start();
    void stop();
    // Exactly stop (what the user's "Logout" runs).
    void logout();
    // Stops, then empties the caches (in the background), the store and the document manager's state.
    void clean();

    // How the store's cache bookkeeping asks for newer copies without a session header: the document
    // and contact managers' actions, without a callback.
    void requestFile(const ManagedObjectPtr& document, int priority) override;
    void requestThumbnail(const ManagedObjectPtr& document, const QUrl& copy, int priority) override;
    void requestAvatar(const ManagedObjectPtr& contact, int priority) override;

    void startSessionManagers();
    void stopSessionManagers();
    // Whether start runs a full synchronisation: for an empty store, and for one whose last full
    // synchronisation never completed (no changestamp stored for the account).
    bool needsFullSynchronisation();
    // Runs the first full synchronisation (state 2).
    void createMasterContext();
    // The first full synchronisation's end: error (an Error) or nothing.
    void fullCoreDataUpdateOperationDidFinishWithError(const QVariant& error);
    void onConnectionStatusDidChange(const Notification& notification);
    // Marks up to five people the user shares with most as favourites, when there are none: chosen on
    // a thread of its own, then asked for here.
    void createContactFavoritesAutomatically();
    // Whether that choice is under way.
    bool choosingFavorites() const { return m_choosingFavorites; }
    // The full synchronisation's progress, handed to the initProgressConsumer when it is a consumer.
    void progressStatus(int status, float elProcessed, quint64 elTotal, float percentage) override;

    // Makes and queues the named update operation, "FullCoreDataUpdateOperation" or
    // "FastCoreDataUpdateOperation" (the master context asks through this), with its delegate and
    // whether it posts its started and finished notifications. Another name is logged and ignored.
    void scheduleUpdateOperation(const QString& className, bool shouldSendNotification,
                                 QObject* delegate) override;
    TQOperationPtr updateOperationWithClassName(const QString& className, bool shouldSendNotification,
                                                QObject* delegate);

    // The store half of TQSessionProtocol.
    QVariant managedObjectContextForCurrentThread() override;
    QVariant masterManagedObjectContext() override;
    bool isManagedObjectContext(const QVariant& value) const override;
    QVariant fetchEntitiesFromObject(const QVariant& context, const QVariant& object,
                                     QVariant* detectedSource = nullptr) override;

    // The end of every synchronisation (error null on success). A refused sign-in sets needsSignIn; a
    // success clears it.
    void synchronisationDidFinish(const Error& error);
    Error lastSynchronisationError() const { return m_lastSynchronisationError; }
    // The service refused the account's tokens: nothing that needs them goes out until the user signs in
    // again (the authentication holds every request back; the poll and the caches ask for nothing).
    bool needsSignIn() const { return m_needsSignIn; }
    bool waitsForSignIn() const override { return m_needsSignIn; }
    // Any other request met a refusal of the sign-in: said as the synchronisation's would be, at once.
    void signInWasRefused(const Error& error);
    // The account's authentication holds new tokens from a sign-in: requests go again, and the account
    // is brought up to date (its first synchronisation again, when that is what the refusal stopped).
    void signedInAgain();
    // Whether the error says the token endpoint refused the account's sign-in (invalid_grant and its
    // kind, or no refresh token), rather than failed to answer or was answered by a passing fault.
    static bool isSignInRefusal(const Error& error);

signals:
    void stateChanged(int state);
    void synchronisationFinished(const tavrel::Error& error);
    void needsSignInChanged(bool needsSignIn);

private:
    // The people to mark are known.
    void favoritesChosen(const AutomaticFavorites::Choice& choice);
    // Gives up a choice under way and waits for its read to end, so that no connection of it is left
    // when the store is closed or cleaned.
    void endFavoritesChoice();

    int m_state = kStopped;
    bool m_choosingFavorites = false;
    QPointer<QThread> m_favoritesThread;
    std::shared_ptr<std::atomic<bool>> m_favoritesCancelled;
    Error m_lastSynchronisationError;
    std::atomic<bool> m_needsSignIn = false;
    std::shared_ptr<WXAccount> m_account;
    QPointer<QObject> m_initProgressConsumer;
    std::unique_ptr<TQMOCManager> m_mocManager;
    std::unique_ptr<DocumentManager> m_documentManager;
    std::unique_ptr<ContactManager> m_contactManager;
    std::unique_ptr<TQQueueManager> m_queueManager;
    std::unique_ptr<TQCacheManager> m_cacheManager;
};

} // namespace tavrel
