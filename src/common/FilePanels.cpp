/*
 * Creates the program's file dialogs, all made by makePanel as detail-view, window-modal dialogs
 * on the parent's top-level window that delete themselves on close, sized 760 by 480 with their
 * name column fitted to its contents. folderPanel adds a directories-only mode and a Select
 * button, starting in the documents folder when it exists and in the home folder otherwise.
 */
#include "common/FilePanels.h"

#include "platform/system/Paths.h"
#include "platform/ui/StringTable.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QTreeView>

namespace tavrel {

namespace {

constexpr QSize kPanelSize(760, 480);

QFileDialog* makePanel(QWidget* parent, const QString& titleKey, const QString& folder)
{
    auto* panel = new QFileDialog(parent ? parent->window() : nullptr, StringTable::text(titleKey), folder);
    panel->setAttribute(Qt::WA_DeleteOnClose);
    panel->setWindowModality(Qt::WindowModal);
    panel->setViewMode(QFileDialog::Detail);
    panel->resize(kPanelSize);
    FilePanels::fitNameColumn(panel);
    return panel;
}

} // namespace

QString FilePanels::startFolderForExports()
{
    const QString documents = Paths::documentsFolder();
    // A documents path that is not an existing directory falls back to the home folder.
    return QFileInfo(documents).isDir() ? documents : Paths::homeFolder();
}

QFileDialog* FilePanels::folderPanel(QWidget* parent, const QString& titleKey)
{
    QFileDialog* panel = makePanel(parent, titleKey, startFolderForExports());
    panel->setFileMode(QFileDialog::Directory);
    panel->setOption(QFileDialog::ShowDirsOnly, true);
    panel->setLabelText(QFileDialog::Accept, StringTable::text(QStringLiteral("Select")));
    return panel;
}

void FilePanels::fitNameColumn(QFileDialog* panel)
{
    // Qt's own panel lists the files in a tree view whose first column is the name; a native one has
    // none and lays itself out.
    const QList<QTreeView*> lists = panel ? panel->findChildren<QTreeView*>() : QList<QTreeView*>();
    for (QTreeView* list : lists) {
        QHeaderView* header = list->header();
        // An empty header has no column 0 to resize.
        if (header->count() == 0)
            continue;
        // With the last column no longer stretching, column 0 keeps its content width instead of
        // sharing the leftover space.
        header->setStretchLastSection(false);
        header->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    }
}

} // namespace tavrel
