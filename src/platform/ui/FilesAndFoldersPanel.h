#pragma once

#include <QFileDialog>

namespace tavrel {

// A chooser of files and folders together, several at once: Qt's chooser takes either existing files
// (a folder chosen is opened, never returned) or one folder. This one is Qt's own panel (a native one
// cannot be told to take both), whose accept button returns whatever is selected in the list, folders
// included. A folder is opened, as in every chooser, by a double click or by its path typed in the
// name field and Return (or the button). It creates no folders. Main thread only.
class FilesAndFoldersPanel : public QFileDialog
{
    Q_OBJECT
public:
    FilesAndFoldersPanel(QWidget* parent, const QString& title, const QString& folder,
                         const QString& acceptTitle);

    // The selected items that are there: files and folders, and also what is neither (a named pipe, a
    // socket, a device) or a link to nothing, which the upload says it cannot send rather than have the
    // choice vanish; what was typed and names nothing is left out.
    QList<QUrl> chosenUrls() const;

public slots:
    void accept() override;

private:
    // The panel names its button "Open" while a folder is selected or typed; here the button chooses.
    void keepAcceptTitle();
    // The folder whose path (absolute, from the folder shown or from "~") the name field holds; empty
    // when it holds anything else.
    QString typedFolder() const;
    void openFolder(const QString& path);

    QString m_acceptTitle;
};

} // namespace tavrel
