/*
 * Keeps a table of local copies of documents, one per folder and keyed by the cleaned folder path,
 * and uploads a new revision when a copy's modification date passes the recorded one. start
 * restores the table from a JSON file in the user's support folder and drops copies whose file is
 * gone. It then watches each folder and file, and checks for saves made while the program was not
 * running. Watcher events go through folderChanged, which waits for a quiet period per folder
 * before checkModifiedFileAtPath compares dates and sends the revision. revisionDidFinish records
 * the sent date and tag, and checks again if the copy changed meanwhile. m_monitoredFiles and
 * m_monitoring are read and written under m_mutex, while the watcher, the timers and the upload
 * sets are used without it.
 */
#include "actions/FileMonitor.h"

#include "actions/DocumentActions.h"
#include "model/File.h"
#include "model/TQMOCManager.h"
#include "model/TQMOCMaster.h"
#include "model/TQPlaces.h"
#include "pipeline/TQSessionProtocol.h"
#include "pipeline/VUvodozuManager.h"
#include "platform/runtime/Invocation.h"
#include "platform/runtime/ThreadDispatch.h"
#include "platform/system/TQLog.h"
#include "progress/TQProgressManager.h"

#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QJsonDocument>
#include <QSaveFile>
#include <QThreadPool>
#include <QTimer>

namespace tavrel {

namespace {

// A missing file gives a null QDateTime, which callers read as "cannot read the date". Converting
// to UTC makes comparisons with stored dates independent of the time zone.
QDateTime modificationDate(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toUTC() : QDateTime();
}

} // namespace

// Without a session there is no store to find the support folder, so no monitor is built.
std::unique_ptr<FileMonitor> FileMonitor::managerWithSession(TQSessionProtocol* session)
{
    if (!session)
        return nullptr;
    return std::make_unique<FileMonitor>(session);
}

FileMonitor::FileMonitor(TQSessionProtocol* session, QObject* parent) : QObject(parent), m_session(session) {}

// Only stops watching and drops pending quiet periods; the table is not stored here.
FileMonitor::~FileMonitor()
{
    unwatchAll();
}

bool FileMonitor::isMonitoring() const
{
    std::lock_guard lock(m_mutex);
    return m_monitoring;
}

// Empty when there is no session, no store or no support folder; every caller treats empty as
// "nowhere to store".
QString FileMonitor::storedMonitoredFilesPath() const
{
    TQMOCManager* store = m_session ? m_session->mocManager() : nullptr;
    const QString folder = store ? TQPlaces::tavrelSupportDirectoryForUsername(store->username()) : QString();
    return folder.isEmpty() ? QString() : folder + QLatin1Char('/') + kStoredFileName;
}

QList<MonitoredFile> FileMonitor::monitoredFiles() const
{
    std::lock_guard lock(m_mutex);
    return m_monitoredFiles.values();
}

// The table is copied under the lock and written outside it. QSaveFile writes to a temporary and
// replaces the target only on commit, so a failed write leaves the previous file intact. The JSON
// object is keyed by folder path.
bool FileMonitor::storeMonitoredFiles() const
{
    const QString path = storedMonitoredFilesPath();
    if (path.isEmpty())
        return false;
    QJsonObject list;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_monitoredFiles.cbegin(); it != m_monitoredFiles.cend(); ++it)
            list.insert(it.key(), it.value().toJson());
    }
    QDir().mkpath(QFileInfo(path).path());
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QJsonDocument(list).toJson()) < 0 || !file.commit()) {
        TQLog("E: FileMonitor: Cannot store the monitored files at %@", path);
        return false;
    }
    return true;
}

// A missing or unreadable file restores nothing. Entries without an identifier are dropped, and
// keys are cleaned again so they match the keys used elsewhere.
void FileMonitor::restoreMonitoredFiles()
{
    QHash<QString, MonitoredFile> restored;
    QFile file(storedMonitoredFilesPath());
    if (file.open(QIODevice::ReadOnly)) {
        const QJsonObject list = QJsonDocument::fromJson(file.readAll()).object();
        for (auto it = list.constBegin(); it != list.constEnd(); ++it) {
            const MonitoredFile entry = MonitoredFile::fromJson(it.value().toObject());
            if (!entry.identifier.isEmpty())
                restored.insert(QDir::cleanPath(entry.dirPath), entry);
        }
    }
    std::lock_guard lock(m_mutex);
    // Copies added before the start stay; the stored ones come back beside them.
    for (auto it = restored.cbegin(); it != restored.cend(); ++it)
        if (!m_monitoredFiles.contains(it.key()))
            m_monitoredFiles.insert(it.key(), it.value());
}

// The flag is set before any work, so a second start returns false at once. Order: restore, drop
// copies whose file is gone, watch the rest, store the pruned table, then compare dates. For
// example, with a stored date of 10:00 and a file dated 10:05, folderChanged is called and the
// revision goes after the quiet period.
bool FileMonitor::start()
{
    {
        std::lock_guard lock(m_mutex);
        if (m_monitoring)
            return false;
        m_monitoring = true;
    }
    restoreMonitoredFiles();
    QList<MonitoredFile> kept;
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_monitoredFiles.begin(); it != m_monitoredFiles.end();) {
            if (!QFileInfo::exists(it->fullPath())) {
                TQLog("E: Cannot return a stream for a file that not exist");
                it = m_monitoredFiles.erase(it);
            } else {
                kept.append(*it);
                ++it;
            }
        }
    }
    for (const MonitoredFile& file : std::as_const(kept))
        watch(file);
    storeMonitoredFiles();
    // Saved while the program was not running (or sent without success before): the dates tell.
    for (const MonitoredFile& file : std::as_const(kept))
        if (modificationDate(file.fullPath()) > file.lastModificationDate)
            folderChanged(file.dirPath);
    return true;
}

// Deleting the timers drops any quiet period in progress. Such a save is found by the date
// comparison in the next start, because the recorded date was not advanced.
bool FileMonitor::stop()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_monitoring)
            return false;
        m_monitoring = false;
    }
    unwatchAll();
    storeMonitoredFiles();
    return true;
}

// The stored file is removed on the global thread pool, so it may still exist for a moment after
// this returns.
void FileMonitor::clean()
{
    stop();
    const QString path = storedMonitoredFilesPath();
    {
        std::lock_guard lock(m_mutex);
        m_monitoredFiles.clear();
    }
    if (!path.isEmpty())
        QThreadPool::globalInstance()->start([path] { QFile::remove(path); });
}

// Needs a record, an existing file and a readable date. The same folder with the same filename
// returns without updating the tag or the date. A different file in the same folder replaces the
// earlier entry, because there is one entry per folder.
void FileMonitor::addFileToMonitorAtPath(const QString& path, const std::shared_ptr<File>& record)
{
    if (!record) {
        TQLog("E: FileMonitor: Can not add a file to monitor without a File Entity");
        return;
    }
    const QFileInfo info(path);
    if (!info.exists()) {
        TQLog("E: FileMonitor: The File you are trying to monitor does not exist");
        return;
    }
    const QDateTime date = modificationDate(path);
    if (!date.isValid()) {
        TQLog("E: FileMonitor: Is not possibile to read lastModificationDate!");
        return;
    }
    MonitoredFile entry;
    entry.identifier = record->identifier();
    entry.eTag = record->eTag();
    entry.dirPath = QDir::cleanPath(info.absolutePath());
    entry.filename = info.fileName();
    entry.lastModificationDate = date;
    bool monitoring;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_monitoredFiles.constFind(entry.dirPath);
        if (found != m_monitoredFiles.constEnd() && found->filename == entry.filename)
            return;
        m_monitoredFiles.insert(entry.dirPath, entry);
        monitoring = m_monitoring;
    }
    storeMonitoredFiles();
    if (monitoring) {
        // The guarded pointer and the renewed isMonitoring check keep a task that runs late from
        // watching for a monitor that is gone or stopped.
        const QPointer<FileMonitor> self(this);
        ThreadDispatch::performOnMainThread(
            [self, entry] {
                if (self && self->isMonitoring())
                    self->watch(entry);
            },
            ThreadDispatch::isMainThread());
    }
}

// Linear walk over the table; the first entry that belongs to the record wins, and an empty QUrl
// means none does.
QUrl FileMonitor::URLMonitoredFileForFileEntity(const File& record) const
{
    std::lock_guard lock(m_mutex);
    for (const MonitoredFile& entry : m_monitoredFiles)
        if (entry.belongsToFileEntity(record))
            return QUrl::fromLocalFile(entry.fullPath());
    return {};
}

// Any path inside a monitored folder removes that folder's entry, since entries are keyed by
// folder.
void FileMonitor::removeMonitoredFileAtPath(const QString& path)
{
    const QString folder = QDir::cleanPath(QFileInfo(path).absolutePath());
    {
        std::lock_guard lock(m_mutex);
        if (m_monitoredFiles.remove(folder) == 0)
            return;
    }
    storeMonitoredFiles();
    const QPointer<FileMonitor> self(this);
    ThreadDispatch::performOnMainThread(
        [self, folder] {
            // On the main thread, the folder is unwatched together with every watched file inside
            // it.
            if (!self || !self->m_watcher)
                return;
            self->m_watcher->removePath(folder);
            for (const QString& file : self->m_watcher->files())
                if (QFileInfo(file).absolutePath() == folder)
                    self->m_watcher->removePath(file);
        },
        ThreadDispatch::isMainThread());
}

// The watcher is built on first use with this monitor as parent, and both of its signals are
// turned into the folder key.
void FileMonitor::watch(const MonitoredFile& file)
{
    if (!m_watcher) {
        m_watcher = new QFileSystemWatcher(this);
        // The folder tells of a copy replaced by rename (how many programs save); the file of a copy
        // written in place.
        connect(m_watcher, &QFileSystemWatcher::directoryChanged, this,
                [this](const QString& path) { folderChanged(QDir::cleanPath(path)); });
        connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this](const QString& path) {
            folderChanged(QDir::cleanPath(QFileInfo(path).absolutePath()));
        });
    }
    // The folder and the file are each added only once.
    if (!m_watcher->directories().contains(file.dirPath))
        m_watcher->addPath(file.dirPath);
    // A file that is absent, for instance between a delete and a rename, is not added; the folder
    // signal still reports its return.
    if (QFileInfo::exists(file.fullPath()) && !m_watcher->files().contains(file.fullPath()))
        m_watcher->addPath(file.fullPath());
}

// Deleting through data() leaves m_watcher null, so the next watch builds a new watcher.
void FileMonitor::unwatchAll()
{
    for (QTimer* timer : std::as_const(m_quiet))
        delete timer;
    m_quiet.clear();
    delete m_watcher.data();
}

// Debounces events per folder. m_quiet[dirPath] inserts a null slot that the new timer fills.
// Example: three writes 100 ms apart restart the timer each time, and a single check runs
// kQuietPeriod after the last write.
void FileMonitor::folderChanged(const QString& dirPath)
{
    if (!isMonitoring())
        return;
    QTimer*& timer = m_quiet[dirPath];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this, [this, dirPath] {
            // The timer is taken out of the map and freed with deleteLater because it is still
            // emitting this signal; a later event then builds a fresh timer.
            if (QTimer* done = m_quiet.take(dirPath))
                done->deleteLater();
            MonitoredFile entry;
            {
                std::lock_guard lock(m_mutex);
                entry = m_monitoredFiles.value(dirPath);
            }
            // A copy replaced by rename is a new file to the watch: watch it again.
            if (!entry.identifier.isEmpty())
                watch(entry);
            checkModifiedFileAtPath(dirPath);
        });
    }
    // Each write starts the quiet period again: one save, however many writes, sends one revision.
    timer->start(int(kQuietPeriod.milliseconds()));
}

// The key is cleaned again because callers may pass an uncleaned path. An equal or older date does
// nothing. Without a document manager, a store or a master context, nothing is sent and nothing is
// logged.
void FileMonitor::checkModifiedFileAtPath(const QString& dirPath)
{
    MonitoredFile entry;
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_monitoredFiles.constFind(QDir::cleanPath(dirPath));
        if (found == m_monitoredFiles.constEnd()) {
            TQLog("I: FileMonitor: Event received for non directly monitored file");
            return;
        }
        entry = *found;
    }
    const QDateTime date = modificationDate(entry.fullPath());
    if (!date.isValid()) {
        TQLog("E: FileMonitor: Is not possibile to read lastModificationDate!");
        return;
    }
    // `date` is read before the upload and later becomes the recorded date, so a write during the
    // upload still counts as newer afterwards.
    if (!(entry.lastModificationDate < date))
        return;
    if (m_uploading.contains(entry.dirPath)) {
        // Sent again once the revision on its way is done.
        m_changedWhileUploading.insert(entry.dirPath);
        return;
    }
    VUvodozuManager* documents = m_session ? m_session->documentManager() : nullptr;
    TQMOCManager* store = m_session ? m_session->mocManager() : nullptr;
    if (!documents || !store || !store->masterMOC())
        return;
    const auto record = File::fileWithIdentifier(entry.identifier, store->masterMOC());
    const ActionRequest request = DocumentActions::uploadRevision(
        {QString(), TQProgressManager::progressManager()}, record, entry.fullPath());
    TQLog("I: FileMonitor: Uploading a new revision of %@", entry.fullPath());
    // The folder is marked as uploading before the request runs, so events that arrive meanwhile
    // are deferred instead of sending a second revision.
    m_uploading.insert(entry.dirPath);
    const QPointer<FileMonitor> self(this);
    const QString folder = entry.dirPath;
    const InvocationPtr callback = Invocation::invocationWithFunction(
        QStringLiteral("revisionDidUploadWithResult:error:"), [self, folder, date](Invocation& answer) {
            if (self)
                self->revisionDidFinish(folder, date, answer.argument(2),
                                        answer.argument(3).metaType() == QMetaType::fromType<Error>()
                                            ? answer.argument(3).value<Error>()
                                            : Error());
            return QVariant();
        });
    documents->executeRequest(request, callback);
}

// The in-flight mark is cleared first so that the re-check at the end can send a new revision.
void FileMonitor::revisionDidFinish(const QString& dirPath, const QDateTime& sent, const QVariant& result,
                                    const Error& error)
{
    m_uploading.remove(dirPath);
    // On failure the recorded date stays as it was, so the next change or the next start tries
    // again.
    if (error.isNull()) {
        const auto record = std::dynamic_pointer_cast<File>(result.value<ManagedObjectPtr>());
        {
            std::lock_guard lock(m_mutex);
            auto found = m_monitoredFiles.find(dirPath);
            if (found != m_monitoredFiles.end()) {
                found->lastModificationDate = sent;
                // The copy is the service's current version now: opening the document again finds it.
                if (record)
                    found->eTag = record->eTag();
            }
        }
        storeMonitoredFiles();
    } else {
        TQLog("E: FileMonitor: The new revision of %@ was not uploaded: %@", dirPath, error.description());
    }
    if (m_changedWhileUploading.remove(dirPath))
        checkModifiedFileAtPath(dirPath);
}

// True while a folder waits out its quiet period or a revision is being sent.
bool FileMonitor::hasPendingWork() const
{
    return !m_quiet.isEmpty() || !m_uploading.isEmpty();
}

} // namespace tavrel
