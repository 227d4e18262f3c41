/*
 * Keeps the ordered list of signed-in accounts in one shared manager, writes it out through a data
 * manager and runs the sign-in windows that add accounts. Each static operation fetches the shared
 * instance, copies the list under its mutex, changes the copy, installs it with setAccounts (which
 * emits accountsChanged) and then persists it. registerManager or registerWithDataManager must run
 * first to set the configuration and data manager and to restore the saved list. A failed write or
 * read is thrown as WXDataManagerException: renewAccount and finishSignIn catch it and put the
 * previous state back, and restoreOrStartEmpty falls back to an empty list.
 */
#include "accounts/WXGMultiAccountManager.h"

#include "accounts/WXDataManagerException.h"
#include "accounts/WXGMultiAccountFileManager.h"
#include "platform/gdata/OAuth2SignIn.h"
#include "platform/system/TQLog.h"

namespace tavrel {

const QString WXGMultiAccountManager::kAccountManagerErrorDomain =
    QStringLiteral("com.WXGMultiAccountManager.AccountManagerErrorDomain");
const QString WXGMultiAccountManager::kDataManagerErrorDomain =
    QStringLiteral("com.WXGMultiAccountManager.DataManagerErrorDomain");

namespace {
// Every error this manager reports is in the account manager domain, with its text under the
// localized description key.
Error accountManagerError(qint64 code, const QString& description)
{
    return Error(WXGMultiAccountManager::kAccountManagerErrorDomain, code,
                 {{Error::kLocalizedDescriptionKey, description}});
}
Error accountAlreadyExistsError()
{
    return accountManagerError(WXGMultiAccountManager::kErrorAccountAlreadyExists,
                               QStringLiteral("The account already exist exist"));
}
Error accountDoesNotExistError()
{
    return accountManagerError(WXGMultiAccountManager::kErrorAccountDoesNotExist,
                               QStringLiteral("The account does not exist"));
}
} // namespace

WXGMultiAccountManager::WXGMultiAccountManager(QObject* parent) : QObject(parent)
{
    // Registering the list type lets it travel through queued signal connections, such as
    // accountsChanged.
    qRegisterMetaType<tavrel::WXAccountList>();
}

// The factory runs only while no instance exists, under the mutex, so concurrent first calls build
// one manager; later calls ignore their factory and return that first one.
WXGMultiAccountManager*
WXGMultiAccountManager::sharedInstance(const std::function<WXGMultiAccountManager*()>& make)
{
    static std::mutex mutex;
    static WXGMultiAccountManager* shared = nullptr;
    std::lock_guard lock(mutex);
    if (!shared)
        shared = make();
    return shared;
}

WXGMultiAccountManager* WXGMultiAccountManager::instance()
{
    return sharedInstance([] { return new WXGMultiAccountManager; });
}

// finishSignIn wraps each new authentication into an account through this method.
std::shared_ptr<WXAccount>
WXGMultiAccountManager::makeAccount(std::shared_ptr<OAuth2Authentication> authToken) const
{
    return WXAccount::accountWithAuthToken(std::move(authToken));
}

// ---- class operations ----

void WXGMultiAccountManager::registerManager()
{
    // The file data manager is built from the same default configuration the manager keeps, and a
    // restore failure leaves the manager with no accounts instead of throwing.
    WXGMultiAccountManager* manager = instance();
    const OAuth2Configuration configuration;
    manager->setConfiguration(configuration);
    manager->setDataManager(WXGMultiAccountFileManager::fileManager(configuration));
    manager->restoreOrStartEmpty();
}

void WXGMultiAccountManager::registerWithDataManager(std::shared_ptr<WXGMultiAccountDataManager> dataManager)
{
    WXGMultiAccountManager* manager = instance();
    manager->setConfiguration(OAuth2Configuration());
    // A null data manager keeps whatever data manager the instance already had.
    if (dataManager)
        manager->setDataManager(std::move(dataManager));
    manager->restoreOrStartEmpty();
}

void WXGMultiAccountManager::addAccountWithCompletionBlock(AccountCompletionBlock block)
{
    WXGMultiAccountManager* manager = instance();
    // The sign-in object is a child of the manager, so cancelSignIn and openSignInPageAgain reach
    // it until its completion schedules its deletion; deleteLater is used because the completion
    // runs inside the object.
    OAuth2SignIn* signIn = manager->loginWindowController();
    signIn->signIn(
        [manager, signIn, block](std::shared_ptr<OAuth2Authentication> authentication, const Error& error) {
            signIn->deleteLater();
            manager->finishSignIn(std::move(authentication), error, block);
        });
}

void WXGMultiAccountManager::signInWithCompletionBlock(SignInCompletionBlock block)
{
    OAuth2SignIn* signIn = instance()->loginWindowController();
    // Signs in without adding an account: the authentication or error goes straight to the block.
    signIn->signIn([signIn, block](std::shared_ptr<OAuth2Authentication> authentication, const Error& error) {
        signIn->deleteLater();
        if (block)
            block(std::move(authentication), error);
    });
}

bool WXGMultiAccountManager::renewAccount(const std::shared_ptr<WXAccount>& account,
                                          const std::shared_ptr<OAuth2Authentication>& authentication,
                                          Error* error)
{
    // error must point to an Error, since it is written on failure. The account must be listed and
    // the new authentication must be for the same address, e.g. an account for a@x renewed with a
    // sign-in as b@y fails with accountDoesNotExistError.
    WXGMultiAccountManager* manager = instance();
    const auto token = account ? account->authToken() : nullptr;
    if (!token || !authentication || manager->indexOfAccount(account) < 0 ||
        authentication->userEmail() != account->identifier()) {
        *error = accountDoesNotExistError();
        return false;
    }
    // The old keys and refusal are saved so that a failed write can restore the token exactly as
    // it was.
    const QString before = token->persistenceResponseString();
    const Error refused = token->refusal();
    token->setKeysForResponseString(authentication->persistenceResponseString());
    try {
        manager->persistAccountsIntoDataManager();
    } catch (const WXDataManagerException& exception) {
        TQLog("E: WXGMultiAccountManager: %@: %@", exception.reason(), exception.error());
        token->setKeysForResponseString(before);
        token->refuseUntilSignedIn(refused);
        *error = exception.error();
        return false;
    }
    return true;
}

void WXGMultiAccountManager::addSignedInAccount(std::shared_ptr<OAuth2Authentication> authentication,
                                                AccountCompletionBlock block)
{
    // For an authentication obtained elsewhere: it takes the same path as a finished sign-in
    // window, with no error.
    instance()->finishSignIn(std::move(authentication), Error(), block);
}

void WXGMultiAccountManager::addAccount()
{
    addAccountWithCompletionBlock({});
}

void WXGMultiAccountManager::cancelSignIn()
{
    // Only direct children are searched, which is where loginWindowController parents every
    // sign-in.
    for (OAuth2SignIn* signIn : instance()->findChildren<OAuth2SignIn*>(Qt::FindDirectChildrenOnly))
        signIn->cancelSignIn();
}

void WXGMultiAccountManager::openSignInPageAgain()
{
    for (OAuth2SignIn* signIn : instance()->findChildren<OAuth2SignIn*>(Qt::FindDirectChildrenOnly))
        signIn->openPageAgain();
}

WXAccountList WXGMultiAccountManager::accounts()
{
    return instance()->currentAccounts();
}

void WXGMultiAccountManager::accountsWithCompletionBlock(const AccountsCompletionBlock& block)
{
    if (block)
        block(accounts(), Error());
}

std::shared_ptr<WXAccount> WXGMultiAccountManager::defaultAccount()
{
    const WXAccountList list = accounts();
    // The first account in the list is the default; setDefaultAccount puts its account there.
    return list.isEmpty() ? nullptr : list.first();
}

void WXGMultiAccountManager::removeAccount(const std::shared_ptr<WXAccount>& account,
                                           const SuccessCompletionBlock& block)
{
    WXGMultiAccountManager* manager = instance();
    // A write failure in persistAccountsIntoDataManager throws out of this method and the next
    // three after the list has already been changed in memory.
    const qsizetype index = manager->indexOfAccount(account);
    if (index < 0) {
        if (block)
            block(false, accountDoesNotExistError());
        return;
    }
    WXAccountList list = manager->currentAccounts();
    list.removeAt(index);
    manager->setAccounts(list);
    manager->persistAccountsIntoDataManager();
    if (block)
        block(true, Error());
}

void WXGMultiAccountManager::setDefaultAccount(const std::shared_ptr<WXAccount>& account,
                                               const SuccessCompletionBlock& block)
{
    WXGMultiAccountManager* manager = instance();
    const qsizetype index = manager->indexOfAccount(account);
    if (index < 0) {
        if (block)
            block(false, accountDoesNotExistError());
        return;
    }
    // A swap with the first, not a move to the front.
    WXAccountList list = manager->currentAccounts();
    // e.g. [A, B, C] with C made default gives [C, B, A].
    list.swapItemsAt(0, index);
    manager->setAccounts(list);
    manager->persistAccountsIntoDataManager();
    if (block)
        block(true, Error());
}

bool WXGMultiAccountManager::exchangePositionOfAccount(const std::shared_ptr<WXAccount>& account,
                                                       const std::shared_ptr<WXAccount>& otherAccount)
{
    WXGMultiAccountManager* manager = instance();
    const qsizetype first = manager->indexOfAccount(account);
    const qsizetype second = manager->indexOfAccount(otherAccount);
    // An account exchanged with itself is found at the same index and swapped in place.
    if (first < 0 || second < 0)
        return false;
    WXAccountList list = manager->currentAccounts();
    list.swapItemsAt(first, second);
    manager->setAccounts(list);
    manager->persistAccountsIntoDataManager();
    return true;
}

bool WXGMultiAccountManager::moveAccount(const std::shared_ptr<WXAccount>& account, qsizetype index)
{
    WXGMultiAccountManager* manager = instance();
    WXAccountList list = manager->currentAccounts();
    const qsizetype current = manager->indexOfAccount(account);
    // index counts positions after the account is taken out, and may equal the list's size to mean
    // the end. E.g. [A, B, C] moving A to 2: taking A leaves [B, C], 2 is not below 2, so A is
    // appended, giving [B, C, A]; moving C to 0 gives [C, A, B].
    if (index < 0 || index > list.size() || current < 0)
        return false;
    if (current == index)
        return true;
    const std::shared_ptr<WXAccount> moved = list.takeAt(current);
    if (index < list.size())
        list.insert(index, moved);
    else
        list.append(moved);
    manager->setAccounts(list);
    manager->persistAccountsIntoDataManager();
    return true;
}

// ---- instance operations ----

WXAccountList WXGMultiAccountManager::currentAccounts() const
{
    // A copy is returned so callers read and change it without holding the lock.
    std::lock_guard lock(m_accountsMutex);
    return m_accounts;
}

void WXGMultiAccountManager::setAccounts(const WXAccountList& accounts)
{
    {
        // The lock is released before the signal, so its slots run without it held.
        std::lock_guard lock(m_accountsMutex);
        m_accounts = accounts;
    }
    emit accountsChanged(accounts);
}

void WXGMultiAccountManager::setDataManager(std::shared_ptr<WXGMultiAccountDataManager> dataManager)
{
    m_dataManager = std::move(dataManager);
}

OAuth2SignIn* WXGMultiAccountManager::loginWindowController()
{
    return new OAuth2SignIn(m_configuration, this);
}

void WXGMultiAccountManager::persistAccountsIntoDataManager()
{
    // With no data manager nothing is written and nothing is reported.
    if (!m_dataManager)
        return;
    Error error;
    if (!m_dataManager->persistAccounts(currentAccounts(), &error)) {
        throw WXDataManagerException(WXDataManagerException::kPersistenceExceptionName,
                                     WXDataManagerException::kPersistenceReason, error);
    }
}

void WXGMultiAccountManager::restoreAccountsFromDataManager()
{
    if (!m_dataManager)
        return;
    Error error;
    const std::optional<WXAccountList> restored = m_dataManager->restoreAccountsWithError(&error);
    // No saved list with no error counts as no accounts, and an empty list is installed; only a
    // reported error throws.
    if (!restored && !error.isNull()) {
        throw WXDataManagerException(WXDataManagerException::kRestoreExceptionName,
                                     WXDataManagerException::kRestoreReason, error);
    }
    setAccounts(restored.value_or(WXAccountList()));
}

void WXGMultiAccountManager::restoreOrStartEmpty()
{
    try {
        restoreAccountsFromDataManager();
    } catch (const WXDataManagerException& exception) {
        TQLog("E: WXGMultiAccountManager: %@, starting without accounts: %@", exception.reason(),
              exception.error());
        setAccounts({});
    }
}

qsizetype WXGMultiAccountManager::indexOfAccount(const std::shared_ptr<WXAccount>& account) const
{
    if (!account)
        return -1;
    const WXAccountList list = currentAccounts();
    for (qsizetype i = 0; i < list.size(); ++i) {
        // Accounts match by identity or by isEqual, so a new account object for an existing
        // sign-in is found.
        if (list.at(i) == account || list.at(i)->isEqual(account.get()))
            return i;
    }
    return -1;
}

void WXGMultiAccountManager::finishSignIn(std::shared_ptr<OAuth2Authentication> authentication,
                                          const Error& error, const AccountCompletionBlock& block)
{
    // block may be empty; every outcome goes through this so that case is handled once.
    const auto answer = [&block](std::shared_ptr<WXAccount> account, const Error& result) {
        if (block)
            block(std::move(account), result);
    };
    if (!error.isNull()) {
        // The user closed the sign-in: nothing to report.
        if (error.code() == OAuth2Authentication::kErrorWindowClosed)
            answer(nullptr, Error());
        else
            answer(nullptr, error);
        return;
    }
    // Neither an error nor an authentication reports nothing, as a closed window does.
    if (!authentication)
        return answer(nullptr, Error());

    std::shared_ptr<WXAccount> account = makeAccount(std::move(authentication));
    if (indexOfAccount(account) >= 0)
        return answer(nullptr, accountAlreadyExistsError());

    const WXAccountList before = currentAccounts();
    // The account is appended at the end, and accountsChanged is emitted before the write; on
    // failure a second accountsChanged carries the list as it was.
    setAccounts(before + WXAccountList{account});
    // This runs from the event loop, where an exception must not arrive: an account that cannot be
    // stored is taken back out and reported instead.
    try {
        persistAccountsIntoDataManager();
    } catch (const WXDataManagerException& exception) {
        TQLog("E: WXGMultiAccountManager: %@: %@", exception.reason(), exception.error());
        setAccounts(before);
        return answer(nullptr, exception.error());
    }
    answer(account, Error());
}

} // namespace tavrel
