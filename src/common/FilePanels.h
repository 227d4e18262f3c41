#pragma once

#include <QString>

class QFileDialog;
class QWidget;

namespace tavrel {

// The file choosers the rooms open on a window, alike: titled from the string table, starting where the
// user would look, and with the names of the listed files shown whole. Each is window-modal on the
// parent's window and goes when it closes; the caller connects to it and opens it.
class FilePanels
{
public:
    // One folder to export into, starting in the user's documents (the home folder when there is none).
    static QFileDialog* folderPanel(QWidget* parent, const QString& titleKey);

    // The folder a folder panel starts in.
    static QString startFolderForExports();
    // Keeps the name column of the panel's list as wide as its longest name.
    static void fitNameColumn(QFileDialog* panel);
};

} // namespace tavrel
