#pragma once

#include "platform/system/DesktopApplications.h"

#include <QDialog>
#include <QList>
#include <QUrl>

class QIcon;
class QLabel;
class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace tavrel {

// Other… of the open-with menus: the installed applications by name and icon, as the desktop's own
// "Open With" dialog offers them. Those for the document's kind come first, in the order given (the
// default one first); then every other application the desktop's menus show, by name. Choosing one
// (Choose, Return, or a double click) hands on the URL of its desktop file; Cancel or Escape hands on
// nothing. Window-modal on the parent's window, and gone once closed.
class ApplicationChooser : public QDialog
{
    Q_OBJECT
public:
    ApplicationChooser(QWidget* parent, const QString& documentTitle,
                       const QList<DesktopApplications::Entry>& forKind);

    QListWidget* list() const { return m_list; }
    QPushButton* chooseButton() const { return m_choose; }
    // The desktop file of the selected application; empty when none is selected.
    QUrl selectedApplication() const;

    // How an application shows: its name (its desktop file's name when it has none) and its icon (the
    // theme's, or the file it names; a generic program's without one).
    static QString titleOf(const DesktopApplications::Entry& entry);
    static QIcon iconOf(const DesktopApplications::Entry& entry);

signals:
    void applicationChosen(const QUrl& desktopFile);

private:
    void addHeader(const QString& text);
    void addApplication(const DesktopApplications::Entry& entry);
    void choose(QListWidgetItem* item);

    QLabel* m_prompt = nullptr;
    QListWidget* m_list = nullptr;
    QPushButton* m_choose = nullptr;
};

} // namespace tavrel
