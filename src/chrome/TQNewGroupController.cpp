/*
 * Builds the new-group sheet in code: a prompt, a name field, and Cancel and confirm buttons. Each
 * sheet ends one way only. Confirming creates a contact group from the typed name through an
 * action request; cancelling or rejecting creates nothing. The typed name is mirrored into
 * m_groupName, and the confirm button is enabled only for a name with non-whitespace text. Once
 * the sheet ends, the controller schedules its own deletion.
 */
#include "chrome/TQNewGroupController.h"

#include "actions/ContactActions.h"
#include "actions/ContactManager.h"
#include "pipeline/TQSessionContexts.h"
#include "platform/runtime/ClassRegistry.h"
#include "platform/runtime/Invocation.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/ResponderChain.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/ActionRequests.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

TQNewGroupController::TQNewGroupController()
{
    // Created without a parent; showWindowModalToWindow later parents it to the opening window.
    auto* sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("NewGroupWindow"));
    sheet->setWindowTitle(StringTable::text(QStringLiteral("NewGroupTitle")));
    auto* layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(20, 18, 20, 16);
    layout->setSpacing(10);
    auto* prompt = new QLabel(message(), sheet);
    m_prompt = prompt;
    m_nameField = new QLineEdit(sheet);
    m_nameField->setMinimumWidth(300);
    // Every edit of the field is copied into m_groupName, which nameConfirmed reads.
    connect(m_nameField, &QLineEdit::textChanged, this, [this](const QString& text) { m_groupName = text; });
    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* cancel =
        buttons->addButton(StringTable::text(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    QPushButton* confirm = buttons->addButton(action(), QDialogButtonBox::AcceptRole);
    m_confirm = confirm;
    confirm->setDefault(true);
    // An empty name creates nothing.
    confirm->setEnabled(false);
    connect(m_nameField, &QLineEdit::textChanged, this, [this] { updateConfirmButton(); });
    connect(confirm, &QPushButton::clicked, this, [this] { ok(nullptr); });
    connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(nullptr); });
    // Closing the dialog by Escape or its close button counts as a cancel. When close() in
    // sheetDidEnd rejects it again, m_ended stops a second ending.
    connect(sheet, &QDialog::rejected, this, [this] { this->cancel(nullptr); });
    layout->addWidget(prompt);
    layout->addWidget(m_nameField);
    layout->addWidget(buttons);
    setWindow(sheet);
}

void TQNewGroupController::updateTexts(const QString& windowTitle)
{
    m_prompt->setText(message());
    m_confirm->setText(action());
    window()->setWindowTitle(windowTitle);
}

bool TQNewGroupController::acceptsName(const QString& name) const
{
    // Whitespace-only names are refused: three spaces trim to an empty string.
    return !name.trimmed().isEmpty();
}

void TQNewGroupController::updateConfirmButton()
{
    m_confirm->setEnabled(acceptsName(m_nameField->text()));
}

void TQNewGroupController::setGroupName(const QString& name)
{
    m_groupName = name;
    // The field is set only when it differs, so an unchanged name does not fire textChanged.
    if (m_nameField->text() != name)
        m_nameField->setText(name);
}

QString TQNewGroupController::message() const
{
    return StringTable::text(QStringLiteral("NewGroupMessage"));
}

QString TQNewGroupController::action() const
{
    return StringTable::text(QStringLiteral("Create"));
}

bool TQNewGroupController::isCreateGroupAvailable()
{
    return INewGroupSheet::isCreateGroupAvailable();
}

void TQNewGroupController::showWindowModalToWindow(QWidget* window)
{
    // Alive until the sheet ends, whatever the opener does with its reference.
    setParent(nullptr);
    auto* sheet = static_cast<QDialog*>(this->window());
    // The new parent and flags tie the dialog to the opener's window. open() shows it without
    // blocking, modal to that window alone.
    sheet->setParent(window, Qt::Sheet | Qt::Dialog);
    sheet->setWindowModality(Qt::WindowModal);
    sheet->open();
}

void TQNewGroupController::ok(QObject*)
{
    // 1 confirms; cancel passes 0.
    sheetDidEnd(1);
}

void TQNewGroupController::cancel(QObject*)
{
    sheetDidEnd(0);
}

void TQNewGroupController::sheetDidEnd(int returnCode)
{
    // Ends only once, though the confirm, cancel and rejection paths can all reach here for one
    // sheet.
    if (m_ended)
        return;
    m_ended = true;
    close();
    if (returnCode == 1)
        nameConfirmed();
    // Deletion waits for the event loop, after the name has been used.
    deleteLater();
}

void TQNewGroupController::nameConfirmed()
{
    TQSession* session = TQSessionManager::sharedManager()->currentSession();
    ActionRequest request =
        ContactActions::createGroup({QStringLiteral("newgroup_%1").arg(quint64(quintptr(&m_groupName))),
                                     TQProgressManager::progressManager()},
                                    m_groupName);
    if (session && session->mocManager())
        request.inContext(TQSessionContexts::masterManagedObjectContext(session->mocManager()));
    // An executor, when set, takes the request and the callback's target. Otherwise the request
    // runs only if there is a session with a contact manager.
    if (m_executor)
        m_executor(request, m_callback ? m_callback->target() : nullptr);
    else if (session && session->contactManager())
        ActionRequests::execute(request, m_callback);
}

} // namespace tavrel
