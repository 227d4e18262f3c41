#pragma once

#include <QList>
#include <QString>

namespace tavrel {

// The direct entries of a local folder as an upload walks them. A link is never entered as a folder:
// a link to a folder is told apart, so that a walk enters each real folder once however the links
// point (at the folder itself, a parent, the home folder, elsewhere); a link to a file is a file, read
// through the link. What is neither a file nor a folder (a named pipe, a socket, a device, or a link to
// one) is told apart too, without being opened: it has no content to upload, and opening a pipe waits
// for a writer. A link whose target cannot be read (it points nowhere, or somewhere closed to the user)
// is told apart too: reading it as a file would fail, and stop the walk. Names beginning with "." are
// left out: they are never uploaded.
class LocalFolderEntries
{
public:
    enum class Kind { File, Folder, LinkToFolder, Special, BrokenLink };
    struct Entry
    {
        QString name;
        QString path;
        Kind kind = Kind::File;
    };

    // The entries in name order; false, with the system's error number, when the folder cannot be
    // opened or read to its end (an unreadable folder is never taken for an empty one).
    static bool list(const QString& folder, QList<Entry>* entries, int* error);
    // The kind of the item at `path` as dropped (a link followed): File for a file or what cannot be
    // told, Folder, Special, or BrokenLink for a link whose target cannot be read.
    static Kind kindOfPath(const QString& path);
};

} // namespace tavrel
