#include "platform/ui/FilesAndFoldersPanel.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QLineEdit>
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
    // Typing renames it too, through the panel's own handler, connected first.
    if (auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
        connect(name, &QLineEdit::textChanged, this, &FilesAndFoldersPanel::keepAcceptTitle);
}

QList<QUrl> FilesAndFoldersPanel::chosenUrls() const
{
    QList<QUrl> urls;
    for (const QString& path : selectedFiles()) {
        const QFileInfo info(path);
        if (info.exists() || info.isSymLink())
            urls.append(QUrl::fromLocalFile(info.absoluteFilePath()));
    }
    return urls;
}

void FilesAndFoldersPanel::accept()
{
    // A folder's path typed in the name field is a place to go: the user meant to open it, and its
    // files were never chosen.
    if (const QString folder = typedFolder(); !folder.isEmpty()) {
        openFolder(folder);
        return;
    }
    // Nothing chosen that exists (a typed name that is not there, a path to go to): the panel's own
    // handling opens the folder typed or says what is missing.
    const QStringList selected = selectedFiles();
    if (selected.isEmpty() || chosenUrls().size() != selected.size()) {
        QFileDialog::accept();
        return;
    }
    QDialog::accept();
}

QString FilesAndFoldersPanel::typedFolder() const
{
    const auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    QString text = name ? name->text().trimmed() : QString();
    // One name between quotes is that name; several are files chosen together, never a place.
    if (text.size() > 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        text = text.mid(1, text.size() - 2);
    if (text.isEmpty() || text.contains(QLatin1Char('"')))
        return {};
    if (text == QLatin1String("~") || text.startsWith(QLatin1String("~/")))
        text = QDir::homePath() + text.mid(1);
    const QFileInfo info(directory().filePath(text));
    return info.isDir() ? info.absoluteFilePath() : QString();
}

void FilesAndFoldersPanel::openFolder(const QString& path)
{
    auto* name = findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name)
        name->clear();
    setDirectory(path);
    // The completions offered for what was typed would list the folder's content over the panel, and
    // take the next click.
    if (QCompleter* completer = name ? name->completer() : nullptr; completer && completer->popup())
        completer->popup()->hide();
    // The name field selected the folder in the list as it was typed: nothing in the folder opened is.
    if (auto* list = findChild<QAbstractItemView*>(QStringLiteral("listView")))
        list->selectionModel()->clearSelection(); // the details view shares it
    emit directoryEntered(directory().absolutePath());
    keepAcceptTitle();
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
