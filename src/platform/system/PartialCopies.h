#pragma once

#include <QString>

namespace tavrel {

// The copies the program writes under a hidden name beside where they go (a download on its way into
// the downloads folder), each noted in the program's state folder while it is written, the note
// locked by its writer (WriterLock). A run killed midway leaves its copy there; a later start removes
// what the notes no process holds any more name, and nothing else: a file or folder of the user's,
// whatever its name, was never noted.
class PartialCopies
{
public:
    // One copy being written: noted once its file or folder exists, forgotten when this goes (once the
    // copy is in place or removed).
    class Note
    {
    public:
        Note() = default;
        ~Note();
        Note(const Note&) = delete;
        Note& operator=(const Note&) = delete;
        // Notes the copy at the path, which this process has just made. False when the note could not
        // be written (the copy goes on; only its removal after a kill is lost).
        bool take(const QString& path);

    private:
        QString m_note;
        int m_lock = -1;
    };

    // Removes the copies noted by processes that ended (killed while they wrote them, reaped or not),
    // and their notes: only this user's files and folders, a link never followed. Answers how many
    // copies went.
    static int removeLeftovers();
    // Where the notes are kept.
    static QString notesFolder();
};

} // namespace tavrel
