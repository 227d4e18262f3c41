#include "platform/system/TemporaryFiles.h"

#include "platform/system/Paths.h"
#include "platform/system/WriterLock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

const QString kFolderPrefix = QStringLiteral("TavrelD.");
// Folders whose content is on its way elsewhere (a download, a tree for the downloads folder): nothing
// in them is opened from there, so they go whole once their process has gone.
const QString kStagingPrefix = QStringLiteral("TavrelStaging.");

QByteArray templatePath(const char* name)
{
    return QFile::encodeName(Paths::tempFolder() + QLatin1Char('/') + QLatin1String(name));
}

bool copyRecursively(const QString& source, const QString& destination)
{
    const QFileInfo info(source);
    if (info.isSymLink())
        return QFile::link(info.symLinkTarget(), destination);
    if (!info.isDir())
        return QFile::copy(source, destination);
    if (!QDir().mkdir(destination))
        return false;
    const QDir folder(source);
    const QStringList entries =
        folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries)
        if (!copyRecursively(folder.filePath(entry), destination + QLatin1Char('/') + entry))
            return false;
    return true;
}

// The folders this process made, each locked while it may still be used (WriterLock): a later start
// leaves them alone until the lock goes, at the latest with this process.
class HeldFolders
{
public:
    static HeldFolders& instance()
    {
        static HeldFolders* held = new HeldFolders;
        return *held;
    }
    void add(const QString& path, int lock, bool stagingFolder)
    {
        std::lock_guard guard(m_mutex);
        sweep();
        m_folders.append({path, lock, stagingFolder});
    }
    // Lets go of the folders that went, and of the opened documents' folders that hold something
    // (a later start removes those only when empty).
    void sweep()
    {
        m_folders.removeIf([](const Folder& folder) {
            const bool done = WriterLock::isRemoved(folder.lock) ||
                              (!folder.staging && !QDir(folder.path)
                                                       .isEmpty(QDir::AllEntries | QDir::Hidden |
                                                                QDir::System | QDir::NoDotAndDotDot));
            if (done)
                WriterLock::release(folder.lock);
            return done;
        });
    }
    void sweepNow()
    {
        std::lock_guard guard(m_mutex);
        sweep();
    }

private:
    struct Folder
    {
        QString path;
        int lock = -1;
        bool staging = false;
    };
    std::mutex m_mutex;
    QList<Folder> m_folders;
};

QUrl uniqueDirectoryWithPrefix(const QString& prefix, int* systemError)
{
    // The process in the name tells which folders are this process's own; its lock, whether the folder
    // may still be in use.
    const bool staging = prefix == kStagingPrefix;
    int failure = 0;
    // A later start that looks between the folder's making and its locking finds it empty and unlocked,
    // and removes it: another is made. Where no lock can be taken the folder is used unlocked.
    for (int attempt = 0; attempt < 8; ++attempt) {
        QByteArray path = QFile::encodeName(Paths::tempFolder() + QLatin1Char('/') + prefix +
                                            QString::number(::getpid()) + QStringLiteral(".XXXXXX"));
        if (!::mkdtemp(path.data())) {
            failure = errno;
            break;
        }
        const QString made = QFile::decodeName(path);
        const int lock = WriterLock::hold(made, &failure);
        if (lock < 0) {
            // Nothing of a failed try stays behind (an empty folder only: one a later start took is its).
            ::rmdir(path.constData());
            continue;
        }
        HeldFolders::instance().add(made, lock, staging);
        return QUrl::fromLocalFile(made);
    }
    if (systemError)
        *systemError = failure;
    return QUrl();
}

// The process number of a folder "<prefix><number>.XXXXXX"; 0 for any other name.
qint64 processOfFolder(const QString& name, const QString& prefix)
{
    if (!name.startsWith(prefix))
        return 0;
    const QStringList parts = name.mid(prefix.size()).split(QLatin1Char('.'));
    bool isNumber = false;
    const qint64 pid = parts.size() == 2 ? parts.at(0).toLongLong(&isNumber) : 0;
    return isNumber && pid > 0 ? pid : 0;
}

// A folder itself (not a link to one) of this user.
bool isOwnFolder(const QString& path)
{
    struct stat info;
    return ::lstat(QFile::encodeName(path).constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::getuid();
}

} // namespace

QUrl TemporaryFiles::URLTempUniqueFile()
{
    QByteArray path = templatePath("tavrel.XXXXXX");
    const int descriptor = ::mkstemp(path.data());
    // A name that was not made is not reserved: answer nothing rather than a path someone else may take.
    if (descriptor < 0)
        return QUrl();
    ::close(descriptor);
    return QUrl::fromLocalFile(QFile::decodeName(path));
}

QUrl TemporaryFiles::URLTempUniqueFileWithExtension(const QString& extension)
{
    if (extension.isNull())
        return QUrl();
    const QByteArray suffix = QFile::encodeName(QLatin1Char('.') + extension);
    QByteArray path = templatePath("tavrel.XXXXXX") + suffix;
    const int descriptor = ::mkstemps(path.data(), int(suffix.size()));
    if (descriptor < 0)
        return QUrl();
    ::close(descriptor);
    return QUrl::fromLocalFile(QFile::decodeName(path));
}

QUrl TemporaryFiles::URLTempUniqueDirectory()
{
    return uniqueDirectoryWithPrefix(kFolderPrefix, nullptr);
}

QUrl TemporaryFiles::URLTempUniqueStagingDirectory(int* systemError)
{
    return uniqueDirectoryWithPrefix(kStagingPrefix, systemError);
}

QUrl TemporaryFiles::fileSystemCopyFileToUniqueURLfromFileAtURL(const QUrl& source)
{
    const QString sourcePath = source.toLocalFile();
    if (sourcePath.isEmpty() || !QFileInfo(sourcePath).exists())
        return QUrl();
    const QUrl folder = URLTempUniqueDirectory();
    if (folder.isEmpty())
        return QUrl();
    const QString name = QFileInfo(QDir::cleanPath(sourcePath)).fileName();
    const QString destination = folder.toLocalFile() + QLatin1Char('/') + name;
    if (!copyRecursively(sourcePath, destination)) {
        QDir(folder.toLocalFile()).removeRecursively();
        return QUrl();
    }
    return QUrl::fromLocalFile(destination);
}

int TemporaryFiles::removeLeftoverDirectories()
{
    const QDir temporary(Paths::tempFolder());
    int removed = 0;
    const QStringList names =
        temporary.entryList({kFolderPrefix + QLatin1Char('*'), kStagingPrefix + QLatin1Char('*')},
                            QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const bool staging = name.startsWith(kStagingPrefix);
        const qint64 pid = processOfFolder(name, staging ? kStagingPrefix : kFolderPrefix);
        if (pid <= 0 || pid == ::getpid())
            continue;
        const QString path = temporary.filePath(name);
        if (!isOwnFolder(path))
            continue;
        // Held: its process still runs. Its number says nothing: a killed process keeps it until its
        // parent reaps it.
        const int lock = WriterLock::takeAbandoned(path);
        if (lock < 0)
            continue;
        // What a staging folder held was on its way elsewhere and never arrived: it goes whole (links
        // in it are removed, never followed). rmdir removes only an empty folder: what a user may
        // still have kept in one stays.
        if (staging ? QDir(path).removeRecursively() : ::rmdir(QFile::encodeName(path).constData()) == 0)
            ++removed;
        WriterLock::release(lock);
    }
    return removed;
}

bool TemporaryFiles::removeStagingDirectoryHolding(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString temporary = QDir::cleanPath(Paths::tempFolder());
    const QString cleaned = QDir::cleanPath(path);
    if (!cleaned.startsWith(temporary + QLatin1Char('/')))
        return false;
    // The folder right below the temporary folder, on the way to the path.
    const QString name = cleaned.mid(temporary.size() + 1).section(QLatin1Char('/'), 0, 0);
    const QString folder = temporary + QLatin1Char('/') + name;
    if (processOfFolder(name, kStagingPrefix) != ::getpid() || !isOwnFolder(folder))
        return false;
    const bool removed = QDir(folder).removeRecursively();
    HeldFolders::instance().sweepNow();
    return removed;
}

int TemporaryFiles::removeOwnStagingDirectories()
{
    const QDir temporary(Paths::tempFolder());
    int removed = 0;
    const QStringList names =
        temporary.entryList({kStagingPrefix + QString::number(::getpid()) + QStringLiteral(".*")},
                            QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names)
        if (removeStagingDirectoryHolding(temporary.filePath(name)))
            ++removed;
    return removed;
}

} // namespace tavrel
