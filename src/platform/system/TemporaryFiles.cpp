#include "platform/system/TemporaryFiles.h"

#include "platform/system/Paths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace tavrel {

namespace {

const QString kFolderPrefix = QStringLiteral("TavrelD.");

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
    // The process in the name tells a later start whether the folder may still be in use.
    QByteArray path = QFile::encodeName(Paths::tempFolder() + QLatin1Char('/') + kFolderPrefix +
                                        QString::number(::getpid()) + QStringLiteral(".XXXXXX"));
    if (!::mkdtemp(path.data()))
        return QUrl();
    return QUrl::fromLocalFile(QFile::decodeName(path));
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
        temporary.entryList({kFolderPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::Hidden | QDir::NoSymLinks);
    for (const QString& name : names) {
        const QStringList parts = name.split(QLatin1Char('.'));
        bool isNumber = false;
        const qint64 pid = parts.size() == 3 ? parts.at(1).toLongLong(&isNumber) : 0;
        if (!isNumber || pid <= 0 || pid == ::getpid())
            continue;
        // A process of that number, whoever's, may still be using it.
        if (::kill(pid_t(pid), 0) == 0 || errno == EPERM)
            continue;
        const QByteArray path = QFile::encodeName(temporary.filePath(name));
        struct stat info;
        if (::lstat(path.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
            continue;
        // rmdir removes only an empty folder: what a user may still have kept in one stays.
        if (::rmdir(path.constData()) == 0)
            ++removed;
    }
    return removed;
}

} // namespace tavrel
