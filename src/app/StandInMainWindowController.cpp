/*
 * Builds a main window with a banner, an account header and a list of the current session's
 * documents, and keeps it in step with whichever session is current. Each change to the session's
 * state or to its master context restarts a zero-interval single-shot timer, so a burst of changes
 * leads to one refresh on the next event-loop turn, and that refresh rebuilds the title, header
 * and list from scratch. Banner links run registered actions or go to the action processor.
 * Dropped local files are uploaded. The first-run tour is shown once, when the window is visible
 * during the first synchronisation.
 */
#include "app/StandInMainWindowController.h"

#include "app/CordelAppDelegate.h"
#include "app/TQShowMoreDetailAction.h"
#include "app/TQSplashWindowController.h"
#include "chrome/TQActionProcessor.h"
#include "model/ContextFetch.h"
#include "model/FileEntryAbstract.h"
#include "model/TQMOCMaster.h"
#include "model/TQPreferencesManager.h"
#include "platform/store/SortDescriptor.h"
#include "platform/system/TQLog.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WindowPresence.h"
#include "session/TQSessionManager.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QVBoxLayout>

namespace tavrel {

namespace {

// Caps the fetch, which returns the most recently updated first. Trashed entries are skipped after
// the fetch, so the list can hold fewer rows than this.
constexpr int kListedDocuments = 1000;

// States not listed map to an empty text, which refresh uses to hide the state line.
QString stateText(int state)
{
    switch (state) {
    case TQSession::kStarting:
    case TQSession::kFirstSyncRunning:
        return StringTable::text(QStringLiteral("FetchingFilesInfo"));
    case TQSession::kFirstSyncFailed:
        return StringTable::text(QStringLiteral("FirstSyncFailed"));
    case TQSession::kConnectionLost:
        return StringTable::text(QStringLiteral("Offline"));
    default:
        return {};
    }
}

} // namespace

StandInMainWindowController::StandInMainWindowController()
{
    // The window has no parent: this controller deletes it in its destructor, and the QPointer
    // turns null if it is destroyed elsewhere first.
    auto* window = new QMainWindow();
    window->setObjectName(QStringLiteral("mainWindow"));
    window->setWindowIcon(ImageRegistry::icon(QStringLiteral("tavrel")));
    window->resize(760, 560);
    window->setAcceptDrops(true);
    // This filter is what lets the window accept drops; eventFilter decides which drags are
    // accepted.
    window->installEventFilter(this);
    auto* central = new QWidget(window);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_banner = new QLabel(central);
    m_banner->setObjectName(QStringLiteral("banner"));
    m_banner->setTextFormat(Qt::RichText);
    m_banner->setWordWrap(true);
    m_banner->setContentsMargins(14, 8, 14, 8);
    m_banner->setAutoFillBackground(true);
    QPalette bannerPalette = m_banner->palette();
    bannerPalette.setColor(QPalette::Window, QColor(0xfd, 0xf3, 0xd0));
    bannerPalette.setColor(QPalette::WindowText, QColor(0x4a, 0x3b, 0x0b));
    m_banner->setPalette(bannerPalette);
    m_banner->hide();
    // The link's href is the action name that showBanner wrote into it.
    connect(m_banner, &QLabel::linkActivated, this, &StandInMainWindowController::performBannerAction);
    auto* header = new QWidget(central);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(16, 12, 16, 10);
    headerLayout->setSpacing(2);
    m_account = new QLabel(header);
    m_account->setObjectName(QStringLiteral("account"));
    QFont accountFont = m_account->font();
    accountFont.setBold(true);
    accountFont.setPointSizeF(accountFont.pointSizeF() * 1.15);
    m_account->setFont(accountFont);
    m_state = new QLabel(header);
    m_state->setForegroundRole(QPalette::PlaceholderText);
    headerLayout->addWidget(m_account);
    headerLayout->addWidget(m_state);
    m_list = new QListWidget(central);
    m_list->setObjectName(QStringLiteral("documents"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setIconSize(QSize(20, 20));
    m_list->setUniformItemSizes(true);
    m_list->setAlternatingRowColors(true);
    layout->addWidget(m_banner);
    layout->addWidget(header);
    layout->addWidget(m_list, 1);
    window->setCentralWidget(central);

    auto* applicationMenu = new QMenu(window);
    hostApplicationMenu(applicationMenu);
    window->menuBar()->addMenu(applicationMenu);
    m_window = window;
    ResponderChain::insertResponder(window, this);

    // Zero interval plus single shot merges calls: three objectsDidChange signals in one turn
    // restart the timer three times, but refresh runs once.
    m_refresh.setSingleShot(true);
    m_refresh.setInterval(0);
    connect(&m_refresh, &QTimer::timeout, this, &StandInMainWindowController::refresh);
    TQSessionManager* sessions = TQSessionManager::sharedManager();
    connect(sessions, &TQSessionManager::currentSessionChanged, this,
            &StandInMainWindowController::followSession);
    // Picks up the session that is current now; later switches arrive through
    // currentSessionChanged.
    followSession(sessions->currentSession());
}

StandInMainWindowController::~StandInMainWindowController()
{
    // Drops the session connections, then deletes the window together with its child widgets.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    delete m_window.data();
}

MainWindowFactory StandInMainWindowController::factory()
{
    return [] { return std::make_unique<StandInMainWindowController>(); };
}

void StandInMainWindowController::followSession(TQSession* session)
{
    // The previous session's connections go first, so its later changes no longer refresh this
    // window.
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        QObject::disconnect(connection);
    m_connections.clear();
    m_session = session;
    if (session) {
        m_connections.append(connect(session, &TQSession::stateChanged, this, [this] {
            m_refresh.start();
            showSplashIfNeeded();
        }));
        // Without a context manager or master context, only state changes are followed; refresh
        // looks up the master again each time it runs.
        if (TQMOCMaster* master = session->mocManager() ? session->mocManager()->masterMOC() : nullptr)
            m_connections.append(connect(master, &ManagedObjectContext::objectsDidChange, this,
                                         [this] { m_refresh.start(); }));
    }
    // Also runs for a null session, so that the title and header fall back to showing no account.
    m_refresh.start();
}

void StandInMainWindowController::refresh()
{
    if (!m_window)
        return;
    const QString address = m_session ? m_session->username() : QString();
    m_window->setWindowTitle(address.isEmpty()
                                 ? StringTable::text(QStringLiteral("ApplicationName"))
                                 : StringTable::format(QStringLiteral("MainWindowTitle"), address));
    m_account->setText(address);
    // No session counts as stopped, which gives an empty state line that is then hidden.
    const int state = m_session ? m_session->state() : TQSession::kStopped;
    m_state->setText(stateText(state));
    m_state->setVisible(!m_state->text().isEmpty());
    // The list is cleared before the checks below, so without a master context, or during the
    // first synchronisation, it shows no rows at all.
    m_list->clear();
    TQMOCMaster* master =
        m_session && m_session->mocManager() ? m_session->mocManager()->masterMOC() : nullptr;
    if (!master || state == TQSession::kFirstSyncRunning)
        return;
    FetchRequest request(QStringLiteral("File"));
    request.setSortDescriptors({SortDescriptor(QStringLiteral("updatedDate"), false)});
    request.setFetchLimit(kListedDocuments);
    for (const ManagedObjectPtr& record : ContextFetch::executeFetchRequestSafely(master, request)) {
        // Records that are not file entries are skipped. Each row keeps its document's identifier
        // under Qt::UserRole.
        const auto document = std::dynamic_pointer_cast<FileEntryAbstract>(record);
        if (!document || document->isTrashed())
            continue;
        auto* row =
            new QListWidgetItem(ImageRegistry::fileTypeIcon(document->title()), document->title(), m_list);
        row->setData(Qt::UserRole, document->identifier());
    }
    // The count is logged only when it changes. Because m_loggedCount starts at -1, the first
    // refresh that reaches here logs even 0 documents, and a later refresh with the same count
    // logs nothing.
    if (m_list->count() != m_loggedCount) {
        m_loggedCount = m_list->count();
        TQLog("MainWindow: %@ with %@ documents", address, QString::number(m_loggedCount));
    }
}

void StandInMainWindowController::showSplashIfNeeded()
{
    // Called both on state changes and from showWindow, so the tour appears whichever comes last:
    // the window becoming visible or the first synchronisation starting. It also needs the
    // first-launch transient value to be set.
    if (m_splashShown || !m_window || !m_window->isVisible() || !m_session ||
        m_session->state() != TQSession::kFirstSyncRunning ||
        !TQPreferencesManager::sharedManager()
             ->transientValueForKey(TQPreferencesManager::kTQFirstLaunchKey)
             .isValid())
        return;
    // The flag is set before the deferred show, so a second call in the same turn queues nothing
    // more. The QPointer skips the show if the window is gone by then.
    m_splashShown = true;
    QPointer<QMainWindow> window = m_window;
    QTimer::singleShot(0, this, [window] {
        if (window)
            (new TQSplashWindowController())->showWindowModalToWindow(window);
    });
}

void StandInMainWindowController::toggleWindowVisibility(QObject* sender)
{
    // Only a window already on top is hidden; a visible but covered window is brought forward
    // instead.
    if (m_window && WindowPresence::isOnTop(m_window)) {
        m_window->hide();
        return;
    }
    showWindow(sender);
}

void StandInMainWindowController::showWindow(QObject*)
{
    if (!m_window)
        return;
    WindowPresence::bringToFront(m_window);
    showSplashIfNeeded();
}

// The verb is not used; without a shared delegate the files are not uploaded.
void StandInMainWindowController::performService(LaunchCommand::Verb, const QStringList& files)
{
    // Sharing after the upload comes with the document list; here the files are uploaded.
    if (CordelAppDelegate* delegate = CordelAppDelegate::sharedDelegate())
        delegate->executeUpload(files, Invocation::invocationForMethod(
                                           this, &StandInMainWindowController::uploadDidFinishWithResult));
}

void StandInMainWindowController::hostApplicationMenu(QMenu* menu)
{
    CordelAppDelegate::fillApplicationMenu(menu);
}

void StandInMainWindowController::hostStatusMenu(QMenu* menu)
{
    // The status menu becomes another top-level menu in the menu bar; nothing happens once the
    // window is gone.
    if (m_window)
        m_window->menuBar()->addMenu(menu);
}

void StandInMainWindowController::registerBannerAction(const std::shared_ptr<TQShowMoreDetailAction>& action)
{
    // A later action under the same name replaces the earlier one.
    if (action)
        m_bannerActions.insert(action->name(), action);
}

void StandInMainWindowController::showBanner(const QString& message, const QList<BannerLink>& links, bool)
{
    // The banner is rich text, so the message, names and titles are HTML-escaped: "a<b" becomes
    // "a&lt;b". Links with an empty action are left out, since their href would name nothing to
    // run.
    QString text = message.toHtmlEscaped();
    for (const BannerLink& link : links)
        if (!link.action.isEmpty())
            text += QStringLiteral(" <a href=\"%1\">%2</a>")
                        .arg(link.action.toHtmlEscaped(), link.title.toHtmlEscaped());
    m_banner->setText(text);
    m_banner->show();
}

void StandInMainWindowController::hideBanner()
{
    m_banner->hide();
}

void StandInMainWindowController::performBannerAction(const QString& name)
{
    // The banner is hidden before the action runs, so a banner that the action shows stays
    // visible.
    m_banner->hide();
    // Lookup order: a registered action runs; otherwise the dismiss name only hides the banner,
    // and any other name goes to the action processor's notification controller.
    if (const std::shared_ptr<TQShowMoreDetailAction> action = m_bannerActions.value(name))
        action->execute();
    else if (name != TQNotificationController::kDismissAction)
        TQActionProcessor::sharedActionProcessor()->notificationController(nullptr, name);
}

void StandInMainWindowController::uploadDidFinishWithResult(const QVariant&, const QVariant& error)
{
    // The result is not used: only an error that converts and is not null reaches processError.
    if (!error.canConvert<Error>())
        return;
    const Error failure = error.value<Error>();
    if (failure.isNull())
        return;
    if (CordelAppDelegate* delegate = CordelAppDelegate::sharedDelegate())
        delegate->processError(failure);
}

bool StandInMainWindowController::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_window) {
        // Any drag carrying URLs is accepted while a session exists, even if none of them is a
        // local file; the drop below keeps only local files.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(event);
            if (drag->mimeData()->hasUrls() && m_session) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (event->type() == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(event);
            QStringList files;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    files.append(url.toLocalFile());
            // A drop with no local files is not taken and falls through to the default handling.
            if (!files.isEmpty()) {
                drop->acceptProposedAction();
                if (CordelAppDelegate* delegate = CordelAppDelegate::sharedDelegate())
                    delegate->uploadFiles(files);
                return true;
            }
        }
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tavrel
