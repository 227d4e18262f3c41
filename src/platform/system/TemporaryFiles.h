#pragma once

#include <QString>
#include <QUrl>

namespace tavrel {

// Unique temporary files and folders in Paths::tempFolder(). Every failure answers an empty URL.
class TemporaryFiles
{
public:
    // A new empty file "tavrel.XXXXXX" (the X made unique); no descriptor stays open.
    static QUrl URLTempUniqueFile();
    // A new empty file "tavrel.XXXXXX.<extension>", reserving the very name it answers and making
    // nothing else. Empty for a null extension.
    static QUrl URLTempUniqueFileWithExtension(const QString& extension);
    // A new folder "TavrelD.<process id>.XXXXXX", readable only by the user, locked by this process
    // (WriterLock) until it holds something.
    static QUrl URLTempUniqueDirectory();
    // A new folder "TavrelStaging.<process id>.XXXXXX", readable only by the user, for what is on its
    // way elsewhere (a download, a tree for the downloads folder) and never opened from there; locked
    // by this process until it goes (unlocked where the file system takes no locks). Empty on failure,
    // with the system's error number in `systemError` when given.
    static QUrl URLTempUniqueStagingDirectory(int* systemError = nullptr);
    // Copies the file or folder into a new unique folder under its own name and answers the copy's
    // URL. On failure nothing of the copy stays.
    static QUrl fileSystemCopyFileToUniqueURLfromFileAtURL(const QUrl& source);
    // Removes the unique folders that earlier processes left (killed during a download): only this
    // user's, only those whose process ended (reaped or not: no process holds their lock); a folder
    // as URLTempUniqueDirectory makes one (which may hold a document the user opened and edited) only
    // when empty, a staging folder whole. Answers how many went.
    static int removeLeftoverDirectories();
    // Removes, whole, the staging folder of this process that is or holds the path; nothing for any
    // other path. Answers whether it went.
    static bool removeStagingDirectoryHolding(const QString& path);
    // Removes every staging folder of this process (it ends). Answers how many went.
    static int removeOwnStagingDirectories();
};

} // namespace tavrel
