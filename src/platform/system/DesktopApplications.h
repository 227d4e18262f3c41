#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>
#include <functional>

namespace tavrel {

// The desktop's applications as freedesktop describes them: ".desktop" entries in the applications
// folders of $XDG_DATA_HOME and $XDG_DATA_DIRS (the first folder holding an id wins; a Hidden entry
// deletes it, a missing TryExec program makes it not installed), and the default, added and removed
// associations of the "$desktop-mimeapps.list" and "mimeapps.list" files in $XDG_CONFIG_HOME,
// $XDG_CONFIG_DIRS and those applications folders ($desktop for each name in $XDG_CURRENT_DESKTOP).
// Names are in the user's language. Applications are started with an argument list, never through a
// shell; one whose entry asks for a terminal is started in the desktop's terminal. Read at each call
// (the files may change).
class DesktopApplications
{
public:
    // One application entry.
    struct Entry
    {
        QString path; // the .desktop file
        QString name;
        QString exec; // the Exec line as written
        QString icon; // the icon's theme name or path
        QStringList mimeTypes;
        bool terminal = false; // it runs in a terminal
        bool isValid() const { return !path.isEmpty() && !exec.isEmpty(); }
    };

    // The entry of a desktop file path or id ("org.example.App.desktop"); invalid when none.
    static Entry entryForDesktopFile(const QString& pathOrId);
    // The default application for a MIME type, else the first associated one; invalid when none. It
    // may be one that menus leave out (NoDisplay, OnlyShowIn, NotShowIn): it still opens the file.
    static Entry defaultApplicationForMIMEType(const QString& MIMEType);
    // Every application that declares or is associated with the type, the defaults first, without
    // those that menus of the running desktop leave out.
    static QList<Entry> applicationsForMIMEType(const QString& MIMEType);
    // Every installed application that menus of the running desktop show, in no particular order.
    static QList<Entry> installedApplications();
    // Whether the entry is this program's own (its desktop file is named after the application).
    static bool isOwnEntry(const Entry& entry);

    // The program and arguments of an Exec line for the files, field codes expanded ("%f", "%F",
    // "%u", "%U", "%c", "%k", "%%"); empty when the line cannot be read.
    static QStringList commandForEntry(const Entry& entry, const QStringList& files);
    // The desktop's terminal running the command: the program and arguments to start, empty when no
    // terminal is installed. The freedesktop terminal launcher and the system's chosen terminal come
    // first, then the running desktop's own, then the other known ones.
    static QStringList terminalCommand(const QStringList& command);

    // Why a file was not opened.
    struct OpenFailure
    {
        // NoApplication: nothing on this machine opens the file's kind (the desktop's opener knows none).
        enum class Reason { NotStarted, NoTerminal, NoApplication };
        Reason reason = Reason::NotStarted;
        QString application; // the name of the application that was to open it, when known
        QString kind;        // the file's kind in words ("PDF document"), for NoApplication
    };
    // The desktop's opener's exit status when it knows no application for the kind ("no method
    // available").
    static constexpr int kOpenerFoundNothingExitCode = 3;
    // Told on the application's thread when the desktop's opener, handed a file, ends without having
    // opened it, however long after the file was handed on.
    using LateFailure = std::function<void(const OpenFailure&)>;
    // Starts the application with the file; false when it could not be started (and why, when asked).
    static bool openFileWithEntry(const QString& file, const Entry& entry, OpenFailure* failure = nullptr);
    // Opens a file with the application at the URL (a .desktop file or a program), or, without one,
    // with the default application of its type. When none is known the file is handed to the desktop's
    // own opener, which answers only when it ends: true then means handed on, and `late` hears its
    // failure.
    static bool openFile(const QString& file, const QUrl& applicationURL = {}, OpenFailure* failure = nullptr,
                         const LateFailure& late = {});
};

} // namespace tavrel
