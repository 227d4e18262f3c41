#include "platform/ui/FilesAndFoldersPanel.h"

#include <QAbstractItemView>
#include <QDialogButtonBox>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QPushButton>

namespace tavrel {

FilesAndFoldersPanel::FilesAndFoldersPanel(QWidget* parent, const QString& title, const QString& folder,
                                           const QString& acceptTitle)
    : QFileDialog(parent, title, folder), m_acceptTitle(acceptTitle)
{
    setOption(QFileDialog::DontUseNativeDialog, true);
    setOption(QFileDialog::ShowDirsOnly, false);
    // Nothing to make or rename here: the panel only chooses.
    setOption(QFileDialog::ReadOnly, true);
    setFileMode(QFileDialog::ExistingFiles);
    setLabelText(QFileDialog::Accept, acceptTitle);
    // The list and the tree of the panel share one selection; its own handler (which renames the
    // button) was connected first and runs before this one.
    for (QAbstractItemView* view : findChildren<QAbstractItemView*>()) {
        if (QItemSelectionModel* selection = view->selectionModel()) {
            connect(selection, &QItemSelectionModel::selectionChanged, this,
                    &FilesAndFoldersPanel::keepAcceptTitle);
            connect(selection, &QItemSelectionModel::currentChanged, this,
                    &FilesAndFoldersPanel::keepAcceptTitle);
        }
    }
    connect(this, &QFileDialog::directoryEntered, this, &FilesAndFoldersPanel::keepAcceptTitle);
}

QList<QUrl> FilesAndFoldersPanel::chosenUrls() const
{
    QList<QUrl> urls;
    for (const QString& path : selectedFiles()) {
        const QFileInfo info(path);
        if (info.exists() && (info.isFile() || info.isDir()))
            urls.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    return urls;
}

void FilesAndFoldersPanel::accept()
{
    // Nothing chosen that exists (a typed name that is not there, a path to go to): the panel's own
    // handling opens the folder typed or says what is missing.
    const QStringList selected = selectedFiles();
    if (selected.isEmpty() || chosenUrls().size() != selected.size()) {
        QFileDialog::accept();
        return;
    }
    QDialog::accept();
}

void FilesAndFoldersPanel::keepAcceptTitle()
{
    auto* buttons = findChild<QDialogButtonBox*>();
    QPushButton* button = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!button && buttons)
        button = buttons->button(QDialogButtonBox::Save);
    if (button && button->text() != m_acceptTitle)
        button->setText(m_acceptTitle);
}

} // namespace tavrel
