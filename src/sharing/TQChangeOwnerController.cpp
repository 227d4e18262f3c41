#include "sharing/TQChangeOwnerController.h"

#include "actions/DocumentActions.h"
#include "common/DocumentCommandRights.h"
#include "common/QuickShareDialogs.h"
#include "controls/TQFloatingWindow.h"
#include "model/FileEntryAbstract.h"
#include "model/TQACLEntry.h"
#include "model/TQStringExtensions.h"
#include "platform/runtime/Invocation.h"
#include "platform/system/TQLog.h"
#include "platform/ui/Alert.h"
#include "platform/ui/ImageRegistry.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "sharing/QuickPopoverSupport.h"
#include "sharing/TokenField.h"
#include "window/ActionRequests.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace tavrel {

TQChangeOwnerController::TQChangeOwnerController(QObject* parent)
    : TQFloatingContentController(QStringLiteral("ChangeOwnerView"), parent)
{}

TQChangeOwnerController::~TQChangeOwnerController() = default;

QWidget* TQChangeOwnerController::loadView()
{
    auto* view = new QWidget;
    view->setObjectName(nibName());
    auto* layout = new QVBoxLayout(view);
    layout->setContentsMargins(16, 14, 16, 14);
    layout->setSpacing(8);
    m_heading = QuickPopoverSupport::makeHeading(view);
    layout->addWidget(m_heading);
    layout->addWidget(
        QuickPopoverSupport::makeCaption(view, StringTable::text(QStringLiteral("ChangeOwnerHint"))));

    m_contactField = new TokenField(view);
    m_contactField->setObjectName(QStringLiteral("contactField"));
    m_contactField->setPlaceholderText(StringTable::text(QStringLiteral("ShareWithPlaceholder")));
    const ShareTokens rules(ShareTokens::Rules::ChangeOwner, managedObjectContext(),
                            SharingPermissions::username());
    m_contactField->setCompletions([rules](const QString& text) { return rules.completions(text); });
    m_contactField->setTokenizer([rules](const QString& text) { return rules.tokenForEditingString(text); });
    connect(m_contactField, &TokenField::tokensChanged, this, [this] {
        if (m_problemLabel)
            m_problemLabel->hide();
        // A token that takes the line with the entry beside it moves the entry to a line of its own:
        // the window grows for it, so that the person picked stays in sight.
        fitWindowToContent();
        validateButtons();
    });
    connect(m_contactField->editor(), &QLineEdit::textChanged, this, [this] { validateButtons(); });
    connect(m_contactField, &TokenField::submitted, this, [this] {
        if (m_changeButton && m_changeButton->isEnabled())
            m_changeButton->click();
    });
    layout->addWidget(m_contactField);
    m_problemLabel = QuickPopoverSupport::makeProblemLabel(view, QStringLiteral("ChangeOwnerNotAPerson"));
    layout->addWidget(m_problemLabel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(StringTable::text(QStringLiteral("Cancel")), view);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (window())
            window()->performClose(nullptr);
    });
    m_changeButton = new QPushButton(StringTable::text(QStringLiteral("ChangeOwnerButton")), view);
    m_changeButton->setObjectName(QStringLiteral("changeButton"));
    m_changeButton->setDefault(true);
    connect(m_changeButton, &QPushButton::clicked, this, [this] { changeOwner(m_changeButton); });
    // A click on them leaves the keyboard in the field: the text typed is finished by the press
    // itself, and no line the field gains moves the button away from under the pointer mid-click.
    for (QPushButton* button : {cancel, m_changeButton.data()})
        button->setFocusPolicy(Qt::TabFocus);
    buttons->addWidget(cancel);
    buttons->addWidget(m_changeButton);
    layout->addLayout(buttons);
    view->setMinimumWidth(360);
    updateHeading();
    validateButtons();
    view->resize(view->sizeHint().expandedTo(QSize(360, 0)));
    return view;
}

void TQChangeOwnerController::setWindow(TQFloatingWindow* window)
{
    TQFloatingContentController::setWindow(window);
    if (!window)
        return;
    window->setDelegate(this);
    // A click elsewhere in the program closes the dialog as Escape does, asking first when a new
    // owner is entered.
    window->setClosesOnClickOutside(true);
    window->setHasCloseButton(false);
    window->setWindowTitle(StringTable::text(QStringLiteral("ChangeOwnerButton")));
    window->setFrameBackgroundImage(ImageRegistry::pixmap(QStringLiteral("dialog_background")));
}

void TQChangeOwnerController::setItem(const ManagedObjectPtr& record)
{
    const auto item = std::dynamic_pointer_cast<FileEntryAbstract>(record);
    if (m_items.setItem(item))
        updateHeading();
}

void TQChangeOwnerController::setItems(const SharingPermissions::Items& items)
{
    if (m_items.setItems(items))
        updateHeading();
}

void TQChangeOwnerController::setItems(const QList<ManagedObjectPtr>& records)
{
    setItems(SharingPermissions::entriesOf(records));
}

void TQChangeOwnerController::updateHeading()
{
    if (!m_heading)
        return;
    m_heading->setText(
        m_items.heading(QStringLiteral("ChangeOwnerHeading"), QStringLiteral("ChangeOwnerSeveralHeading")));
}

void TQChangeOwnerController::validateButtons()
{
    if (!m_changeButton)
        return;
    // Entered text is finished and judged when the button is pressed: text that names nobody is
    // then marked and refused with its reason.
    const bool entered = m_contactField->hasEntries();
    // Only the owner of every document hands it over, as the command that opened the dialog declares.
    m_changeButton->setEnabled(entered &&
                               DocumentCommandRights::grants(QString(Commands::changeOwnership), items()));
}

void TQChangeOwnerController::changeOwner(QObject*)
{
    view();
    if (!DocumentCommandRights::grants(QString(Commands::changeOwnership), items()))
        return;
    m_contactField->tokenizeEditingText();
    const QList<ShareToken>& tokens = m_contactField->tokens();
    if (tokens.isEmpty())
        return;
    // Text that names nobody exactly stays, marked, until the user corrects or removes it: nobody
    // becomes the owner by a guess.
    for (const ShareToken& token : tokens)
        if (!token.isPerson()) {
            m_problemLabel->show();
            fitWindowToContent();
            TQLog("Change owner: \"%@\" is not an address", token.text);
            return;
        }
    if (tokens.size() > 1) {
        auto* alert = new Alert;
        alert->setMessageText(StringTable::text(QStringLiteral("ManyOwnersAlertTitle")));
        alert->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
        alert->setInformativeText(StringTable::text(QStringLiteral("ManyOwnersAlertMessage")));
        alert->beginSheet(window(), nullptr);
        return;
    }
    const ShareToken owner = tokens.constLast();
    const QString username = SharingPermissions::username();
    if (!TQStringExtensions::hasSameDomainAs(owner.address, username) &&
        !Alert::isSuppressed(kSuppressChangeOwnerAlertsKey)) {
        // The owner stays: the user presses the button again to go on, or ticks the box for good.
        auto* warning = new Alert;
        warning->setMessageText(StringTable::format(QStringLiteral("WrongDomainTitle"), owner.address));
        warning->setDefaultButtonTitle(StringTable::text(QStringLiteral("OK")));
        warning->setInformativeText(StringTable::text(QStringLiteral("WrongDomainMessage")));
        warning->setShowsSuppressionButton(true);
        warning->setSuppressionButtonTitle(StringTable::text(QStringLiteral("DontAskAgain")));
        warning->setSuppressionKey(kSuppressChangeOwnerAlertsKey);
        warning->beginSheet(window(), nullptr);
        return;
    }
    TQACLEntry entry(TQACLEntry::User, TQACLEntry::Owner, owner.address);
    entry.setDisplayName(owner.displayName());
    ActionRequests::execute(DocumentActions::setPermissions(
                                {SharingPermissions::statusIdentifier(QStringLiteral("changeowner"), &owner),
                                 TQProgressManager::progressManager()},
                                SharingPermissions::recordValues(m_items.items()), {entry}),
                            SharingPermissions::bannerCallback());
    m_closeConfirmed = true;
    if (window())
        window()->close();
}

bool TQChangeOwnerController::windowShouldClose(QObject*)
{
    if (m_closeConfirmed || !m_contactField || !m_contactField->hasEntries())
        return true;
    const QPointer<TQChangeOwnerController> self(this);
    // The question is about the owner, not about sharing.
    QuickShareDialogs::ClosingQuestion question;
    question.title = "ChangeOwnerUnsavedTitle";
    question.message =
        m_contactField->namesSomebody() ? "ChangeOwnerUnsavedMessage" : "ChangeOwnerUnsavedTextMessage";
    question.closeButton = "ChangeOwnerUnsavedClose";
    question.stayButton = "ChangeOwnerUnsavedStay";
    QuickShareDialogs::askBeforeClosing(
        window(),
        [self] {
            if (self && self->window()) {
                self->m_closeConfirmed = true;
                self->window()->close();
            }
        },
        question);
    return false;
}

void TQChangeOwnerController::windowDidBecomeKey(const Notification&)
{
    if (m_contactField)
        m_contactField->setFocus(Qt::ActiveWindowFocusReason);
}

} // namespace tavrel
