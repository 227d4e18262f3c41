/*
 * Runs the sharing-settings panel, where two radio buttons in an exclusive group choose whether
 * writers may invite or only the owner may. setItems reads each item's stored flag and checks the
 * value they share, or checks nothing when they differ. validateButtons then enables the choices
 * and Save from maySave and hasChoice, and it runs again on every toggle of the group. save writes
 * the flag into the store first, then sends one request per item, and a refused request restores
 * that item's previous value. The setters call view() first, so the buttons exist before they are
 * touched.
 */
#include "sharing/TQSharingSettingsController.h"

#include "actions/DocumentActions.h"
#include "common/DocumentCommandRights.h"
#include "controls/TQFloatingWindow.h"
#include "model/FileEntryAbstract.h"
#include "model/TQMOCMaster.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/TQLog.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tavrel {

namespace {
// Key of the stored flag in each item. An item with no stored value reads back as an invalid
// QVariant.
const QString kWritersCanInvite = QStringLiteral("writersCanInvite");

// Saves through the master context when the context is one, and through the plain context
// otherwise. A null context saves nothing.
void saveContext(ManagedObjectContext* context)
{
    if (auto* master = qobject_cast<TQMOCMaster*>(context))
        master->save();
    else if (context)
        context->save(nullptr);
}
} // namespace

TQSharingSettingsController::TQSharingSettingsController(QObject* parent)
    : TQFloatingContentController(QStringLiteral("SharingSettingsView"), parent)
{}

TQSharingSettingsController::~TQSharingSettingsController() = default;

QWidget* TQSharingSettingsController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(8);
    auto* heading = new QLabel(StringTable::text(QStringLiteral("SharingSettingsHeading")), view);
    QFont font = heading->font();
    font.setBold(true);
    heading->setFont(font);
    layout->addWidget(heading);
    m_writers = new QRadioButton(StringTable::text(QStringLiteral("SharingSettingsWriters")), view);
    m_writers->setObjectName(QStringLiteral("writersCanInvite"));
    m_owner = new QRadioButton(StringTable::text(QStringLiteral("SharingSettingsOwnerOnly")), view);
    m_owner->setObjectName(QStringLiteral("ownerOnly"));
    // The ids 0 and 1 are what checkedId returns, and it returns -1 while nothing is checked.
    m_settings = new QButtonGroup(view);
    m_settings->addButton(m_writers, 0);
    m_settings->addButton(m_owner, 1);
    // A toggle may create the first choice, so Save is enabled or disabled again.
    connect(m_settings, &QButtonGroup::idToggled, this, [this] { validateButtons(); });
    layout->addWidget(m_writers);
    layout->addWidget(m_owner);
    layout->addSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(StringTable::text(QStringLiteral("Cancel")), view);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, [this, cancel] { close(cancel); });
    m_saveButton = new QPushButton(StringTable::text(QStringLiteral("SharingSettingsSave")), view);
    m_saveButton->setObjectName(QStringLiteral("saveButton"));
    m_saveButton->setDefault(true);
    connect(m_saveButton, &QPushButton::clicked, this, [this] { save(m_saveButton); });
    buttons->addWidget(cancel);
    buttons->addWidget(m_saveButton);
    layout->addLayout(buttons);
    view->setMinimumWidth(400);
    view->resize(view->sizeHint().expandedTo(QSize(400, 0)));
    // Starts with nothing checked, so Save stays disabled until a choice appears.
    deselectAll();
    return view;
}

void TQSharingSettingsController::viewDidInstall()
{
    TQFloatingContentController::viewDidInstall();
    if (window())
        window()->installTitlebar(nullptr);
}

void TQSharingSettingsController::deselectAll()
{
    // An exclusive group keeps one button checked: let go of it for a moment.
    m_settings->setExclusive(false);
    m_writers->setChecked(false);
    m_owner->setChecked(false);
    m_settings->setExclusive(true);
    validateButtons();
}

void TQSharingSettingsController::setItems(const SharingPermissions::Items& items)
{
    // Builds the view if it is not built yet, so the buttons exist before any are checked.
    view();
    if (items != m_items)
        m_items = items;
    validateButtons();
    // The distinct stored values; a missing one is a value of its own.
    QList<QVariant> values;
    for (const auto& item : std::as_const(m_items)) {
        const QVariant value = item->valueForKey(kWritersCanInvite);
        // Values are folded to bool, so stored 1 and true count as one value. A missing value
        // stays invalid and counts as a value of its own.
        const QVariant normal = value.isValid() ? QVariant(value.toBool()) : QVariant();
        if (!values.contains(normal))
            values.append(normal);
    }
    // Example: items storing true, true and nothing give two values, so no button is checked. A
    // single item with no stored value gives one invalid value, whose toBool is false, so the
    // owner-only button is checked. An empty list gives no values and clears the choice.
    if (values.size() == 1)
        setIsWritersCanIvite(values.constFirst().toBool());
    else
        deselectAll();
}

void TQSharingSettingsController::setItems(const QList<ManagedObjectPtr>& records)
{
    setItems(SharingPermissions::entriesOf(records));
}

bool TQSharingSettingsController::isWritersCanIvite() const
{
    // The QPointer is null before the view is loaded, so this reads false then.
    return m_writers && m_writers->isChecked();
}

void TQSharingSettingsController::setIsWritersCanIvite(bool writersCanInvite)
{
    view();
    (writersCanInvite ? m_writers : m_owner)->setChecked(true);
    validateButtons();
}

bool TQSharingSettingsController::hasChoice() const
{
    return m_settings && m_settings->checkedId() >= 0;
}

bool TQSharingSettingsController::maySave() const
{
    // Only the owner decides who may share, as the command that opened the window declares.
    return !m_items.isEmpty() &&
           DocumentCommandRights::grants(QString(Commands::showSharingSettings), m_items);
}

void TQSharingSettingsController::validateButtons()
{
    // Nothing chosen (items that disagree) saves nothing: the user chooses first. Where nothing may
    // be saved, the choices only show the setting.
    const bool saves = maySave();
    // These buttons are null until loadView runs, and validateButtons can be called before that.
    if (m_writers && m_owner) {
        m_writers->setEnabled(saves);
        m_owner->setEnabled(saves);
    }
    if (m_saveButton)
        m_saveButton->setEnabled(hasChoice() && saves);
}

void TQSharingSettingsController::save(QObject*)
{
    if (!hasChoice() || !maySave())
        return;
    const bool flag = isWritersCanIvite();
    // The store first, so that the lists show the choice at once.
    QList<QVariant> previous;
    ManagedObjectContext* context = nullptr;
    for (const auto& item : std::as_const(m_items)) {
        previous.append(item->valueForKey(kWritersCanInvite));
        item->setWritersCanInvite(flag);
        // The context of the last item in the loop is the one saved afterwards.
        context = item->managedObjectContext();
    }
    saveContext(context);
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const auto& item = m_items.at(i);
        // One request per item. A refusal is told, and the item gets its stored value back.
        const std::weak_ptr<FileEntryAbstract> weak = item;
        auto callback = Invocation::invocationWithFunction(
            QString(), [weak, before = previous.at(i)](Invocation& invocation) {
                // Argument 3 carries the error, and a null error means the request succeeded, so
                // nothing is done.
                const Error error = ActionError::errorFromValue(invocation.argument(3));
                if (error.isNull())
                    return QVariant();
                if (const auto entry = weak.lock()) {
                    TQLog("E: Sharing settings not saved for %@", entry->title());
                    entry->setValueForKey(kWritersCanInvite, before);
                    saveContext(entry->managedObjectContext());
                }
                ActionError::processActionError(error);
                return QVariant();
            });
        ActionRequests::execute(
            DocumentActions::writersCanInvite(
                {SharingPermissions::statusIdentifier(QStringLiteral("writersCanInvite"), item.get()),
                 TQProgressManager::progressManager()},
                item, flag),
            callback);
    }
    // Closes without waiting for the answers, and refusals arrive later through the callbacks.
    close(nullptr);
}

const CommandTable& TQSharingSettingsController::commands()
{
    // Built once on first use: the base table plus close.
    static const CommandTable table =
        CommandTableOf<TQSharingSettingsController>(TQFloatingContentController::commands())
            .on(Commands::close, &TQSharingSettingsController::close);
    return table;
}

void TQSharingSettingsController::close(QObject* sender)
{
    // A floating window closes itself. Otherwise a view embedded in another top-level window
    // closes that window, and a view that is its own top level is left open.
    if (window())
        window()->performClose(sender);
    else if (QWidget* shown = view(); shown && shown->window() != shown)
        shown->window()->close();
}

} // namespace tavrel
