/*
 * Builds a window-modal dialog listing applications: first the suggested ones passed in for a
 * document kind, then the other installed ones sorted by title, with a non-selectable header above
 * each group when there are suggestions. Each application row carries its desktop file's URL in a
 * custom item role and header rows carry none, so both the Choose button's state and choosing
 * itself reject headers by checking that URL. Choosing emits applicationChosen and then accepts
 * the dialog, which is deleted once it closes.
 */
#include "common/ApplicationChooser.h"

#include "platform/ui/Drawing.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/StringTable.h"
#include "platform/ui/WrappedText.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QIcon>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>
#include <algorithm>

namespace tavrel {

namespace {

constexpr QSize kChooserSize(440, 480);
constexpr int kIconSize = 24;
// Headers never set this role, so reading it from a header gives an invalid QUrl.
constexpr int kApplicationRole = Qt::UserRole + 1; // the desktop file's URL

} // namespace

ApplicationChooser::ApplicationChooser(QWidget* parent, const QString& documentTitle,
                                       const QList<DesktopApplications::Entry>& forKind)
    : QDialog(parent ? parent->window() : nullptr)
{
    setObjectName(QStringLiteral("applicationChooser"));
    setWindowTitle(StringTable::text(QStringLiteral("ChooseApplication")));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    resize(kChooserSize);

    auto* layout = new QVBoxLayout(this);
    m_prompt = new QLabel(WrappedText::breakableRuns(
                              StringTable::format(QStringLiteral("ChooseApplicationFor"), documentTitle)),
                          this);
    m_prompt->setWordWrap(true);
    layout->addWidget(m_prompt);
    m_list = new QListWidget(this);
    m_list->setObjectName(QStringLiteral("applications"));
    m_list->setIconSize(QSize(kIconSize, kIconSize));
    m_list->setUniformItemSizes(false);
    layout->addWidget(m_list, 1);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(StringTable::text(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    m_choose = buttons->addButton(StringTable::text(QStringLiteral("Choose")), QDialogButtonBox::AcceptRole);
    m_choose->setDefault(true);
    // Stays disabled until a row carrying an application becomes current.
    m_choose->setEnabled(false);
    layout->addWidget(buttons);

    // The kind's applications as given, then the others by name; this program never opens its own.
    QSet<QString> listed;
    QList<DesktopApplications::Entry> suggested;
    // The path set is shared by both loops, so a duplicate within forKind keeps its first
    // position, and an application already suggested is not listed again among the others.
    for (const DesktopApplications::Entry& entry : forKind) {
        if (!entry.isValid() || DesktopApplications::isOwnEntry(entry) || listed.contains(entry.path))
            continue;
        listed.insert(entry.path);
        suggested.append(entry);
    }
    QList<DesktopApplications::Entry> others;
    for (const DesktopApplications::Entry& entry : DesktopApplications::installedApplications()) {
        if (DesktopApplications::isOwnEntry(entry) || listed.contains(entry.path))
            continue;
        listed.insert(entry.path);
        others.append(entry);
    }
    std::sort(others.begin(), others.end(), [](const auto& a, const auto& b) {
        // Titles are case-folded before the locale-aware comparison, so names differing only in
        // letter case sort next to each other.
        return QString::localeAwareCompare(titleOf(a).toCaseFolded(), titleOf(b).toCaseFolded()) < 0;
    });
    // With no suggestions neither header appears and the list holds only the sorted others; with
    // suggestions but no others only the first header appears.
    if (!suggested.isEmpty()) {
        addHeader(StringTable::text(QStringLiteral("SuggestedApplications")));
        for (const DesktopApplications::Entry& entry : std::as_const(suggested))
            addApplication(entry);
        if (!others.isEmpty())
            addHeader(StringTable::text(QStringLiteral("OtherApplications")));
    }
    for (const DesktopApplications::Entry& entry : std::as_const(others))
        addApplication(entry);

    // The button follows the current row, so moving onto a header disables it again.
    connect(m_list, &QListWidget::currentItemChanged, this,
            [this] { m_choose->setEnabled(selectedApplication().isValid()); });
    // Return reaches the default button; a double click chooses the application under the mouse.
    connect(m_list, &QListWidget::itemDoubleClicked, this, &ApplicationChooser::choose);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] { choose(m_list->currentItem()); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // The first application is ready to take: Return chooses it, arrows move from it.
    for (int row = 0; row < m_list->count(); ++row) {
        if (m_list->item(row)->flags() & Qt::ItemIsSelectable) {
            m_list->setCurrentRow(row);
            break;
        }
    }
    m_list->setFocus();
}

QString ApplicationChooser::titleOf(const DesktopApplications::Entry& entry)
{
    // A nameless entry falls back to its file's name without the last suffix, so a path ending in
    // "editor.desktop" shows as "editor".
    return entry.name.isEmpty() ? QFileInfo(entry.path).completeBaseName() : entry.name;
}

QIcon ApplicationChooser::iconOf(const DesktopApplications::Entry& entry)
{
    // An icon starting with '/' is taken as an absolute file path and loaded directly; anything
    // else is a theme icon name, and an empty one becomes the generic executable icon.
    if (entry.icon.startsWith(QLatin1Char('/')))
        return QIcon(entry.icon);
    return ImageRegistry::themeIcon(entry.icon.isEmpty() ? QStringLiteral("application-x-executable")
                                                         : entry.icon);
}

QUrl ApplicationChooser::selectedApplication() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->data(kApplicationRole).toUrl() : QUrl();
}

void ApplicationChooser::addHeader(const QString& text)
{
    auto* header = new QListWidgetItem(text, m_list);
    // Enabled but not selectable, and with no URL in kApplicationRole, so even as the current item
    // it leaves Choose disabled.
    header->setFlags(Qt::ItemIsEnabled);
    header->setFont(Drawing::font(11, QFont::DemiBold));
    header->setForeground(palette().color(QPalette::PlaceholderText));
}

void ApplicationChooser::addApplication(const DesktopApplications::Entry& entry)
{
    auto* item = new QListWidgetItem(iconOf(entry), titleOf(entry), m_list);
    // This local-file URL is exactly what applicationChosen hands on.
    item->setData(kApplicationRole, QUrl::fromLocalFile(entry.path));
}

void ApplicationChooser::choose(QListWidgetItem* item)
{
    // Both a double click and the Choose button end here; a null item yields an invalid URL just
    // as a header does, and nothing happens.
    const QUrl application = item ? item->data(kApplicationRole).toUrl() : QUrl();
    if (!application.isValid())
        return; // a header
    // The signal is emitted before accept, so receivers run while the dialog is still open.
    emit applicationChosen(application);
    accept();
}

} // namespace tavrel
