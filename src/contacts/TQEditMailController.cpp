/*
 * Runs the sheet that creates or edits one person's name and address. setEmail fills the fields
 * from a Mail record, or clears them for a new contact; showWindowModalToWindow attaches the
 * sheet; Save and Cancel both end in editorDidEnd, which closes the sheet and, on Save, sends a
 * create or update action in the master context. The address field holds a single address: an edit
 * that makes two tokens is rolled back to m_acceptedText, completions are fetched from stored
 * mails as the user types, and finishAddress reduces the text to a whole address before
 * validation. A warning band grows the sheet by its own height when an address is refused or held
 * by someone else.
 */
#include "contacts/TQEditMailController.h"

#include "actions/ContactActions.h"
#include "common/ShareTokens.h"
#include "model/ContextFetch.h"
#include "model/Mail.h"
#include "model/MailCorrection.h"
#include "model/SharingRoles.h"
#include "pipeline/TQSessionContexts.h"
#include "platform/runtime/NotificationCenter.h"
#include "platform/system/DMTracker.h"
#include "platform/system/TQLog.h"
#include "platform/ui/CompletionLists.h"
#include "platform/ui/MessageNames.h"
#include "platform/ui/StringTable.h"
#include "progress/TQProgressManager.h"
#include "session/TQSession.h"
#include "session/TQSessionManager.h"
#include "window/ActionError.h"
#include "window/ActionRequests.h"
#include "window/TQViewController.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

namespace tavrel {

namespace {

TQSession* currentSession()
{
    return TQSessionManager::sharedManager()->currentSession();
}

QString currentUser()
{
    TQSession* session = currentSession();
    return session ? session->username() : QString();
}

ManagedObjectContext* masterContext()
{
    TQSession* session = currentSession();
    // Null when there is no session or it has no context manager; fetchMails then returns an empty
    // list.
    return session && session->mocManager()
               ? qobject_cast<ManagedObjectContext*>(
                     TQSessionContexts::masterManagedObjectContext(session->mocManager()).value<QObject*>())
               : nullptr;
}

QList<std::shared_ptr<Mail>> fetchMails(const Predicate& predicate, const QString& text)
{
    ManagedObjectContext* context = masterContext();
    if (!context)
        return {};
    FetchRequest request(QStringLiteral("Mail"));
    request.setPredicate(predicate);
    Error error;
    const auto mails = ContextFetch::executeFetchRequestSafely<Mail>(context, request, &error);
    // A fetch error is logged rather than raised; the caller gets whatever the fetch returned.
    if (error)
        TQLog("E: Cannot fetch contact for: %@ - error %@", text, error.description());
    return mails;
}

} // namespace

TQEditMailController* TQEditMailController::mailEditor()
{
    static QPointer<TQEditMailController> shared;
    // A sheet that went with a window that closed while it showed is made anew.
    if (shared && !shared->window())
        delete shared.data();
    // Made on the first call, and again after the previous editor was deleted, which the QPointer
    // shows by turning null.
    if (!shared)
        shared = new TQEditMailController;
    return shared;
}

TQEditMailController::TQEditMailController()
{
    // The sheet has no parent until showWindowModalToWindow attaches it to a window.
    auto* sheet = new QDialog;
    sheet->setObjectName(QStringLiteral("EditMailWindow"));
    auto* column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 18, 20, 16);
    column->setSpacing(12);
    m_titleLabel = new QLabel(sheet);
    QFont titleFont = m_titleLabel->font();
    titleFont.setBold(true);
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.15);
    m_titleLabel->setFont(titleFont);
    column->addWidget(m_titleLabel);
    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_nameField = new QLineEdit(sheet);
    m_nameField->setObjectName(QStringLiteral("nameField"));
    m_nameField->setMinimumWidth(300);
    m_contactField = new QLineEdit(sheet);
    m_contactField->setObjectName(QStringLiteral("contactField"));
    m_contactField->setPlaceholderText(StringTable::text(QStringLiteral("ContactAddressPlaceholder")));
    form->addRow(StringTable::text(QStringLiteral("ContactNameLabel")), m_nameField);
    form->addRow(StringTable::text(QStringLiteral("ContactAddressLabel")), m_contactField);
    column->addLayout(form);

    // The band and the buttons share a column without spacing, so the band adds exactly its height.
    auto* bottom = new QVBoxLayout;
    bottom->setSpacing(0);
    m_warningArea = new QFrame(sheet);
    m_warningArea->setObjectName(QStringLiteral("warningArea"));
    // A fixed height lets setWarningShown grow and shrink the sheet by exactly kWarningHeight.
    m_warningArea->setFixedHeight(kWarningHeight);
    auto* bandLayout = new QVBoxLayout(m_warningArea);
    bandLayout->setContentsMargins(0, 0, 0, 10);
    auto* band = new QFrame(m_warningArea);
    band->setObjectName(QStringLiteral("warningBand"));
    band->setStyleSheet(QStringLiteral("#warningBand { background: #FFF4D6; border: 1px solid #E8C66A;"
                                       " border-radius: 4px; }"));
    bandLayout->addWidget(band);
    auto* warning = new QHBoxLayout(band);
    warning->setContentsMargins(10, 4, 10, 4);
    auto* caution = new QLabel(band);
    caution->setObjectName(QStringLiteral("cautionSign"));
    caution->setPixmap(sheet->style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(22, 22));
    m_warningMessage = new QLabel(StringTable::text(QStringLiteral("ContactAddressInvalid")), band);
    m_warningMessage->setObjectName(QStringLiteral("warningMessage"));
    m_warningMessage->setWordWrap(true);
    warning->addWidget(caution);
    warning->addWidget(m_warningMessage, 1);
    m_warningArea->hide();
    bottom->addWidget(m_warningArea);
    column->addLayout(bottom);

    auto* buttons = new QDialogButtonBox(sheet);
    QPushButton* cancel =
        buttons->addButton(StringTable::text(QStringLiteral("Cancel")), QDialogButtonBox::RejectRole);
    QPushButton* save =
        buttons->addButton(StringTable::text(QStringLiteral("Save")), QDialogButtonBox::AcceptRole);
    save->setObjectName(QStringLiteral("saveButton"));
    save->setDefault(true);
    bottom->addWidget(buttons);
    connect(save, &QPushButton::clicked, this, [this] { this->save(nullptr); });
    connect(cancel, &QPushButton::clicked, this, [this] { this->cancel(nullptr); });
    // Escape or the close box rejects the sheet, which cancels just as the Cancel button does.
    connect(sheet, &QDialog::rejected, this, [this] { this->cancel(nullptr); });

    // The field holds one address: a second one typed is not taken.
    connect(m_contactField, &QLineEdit::textEdited, this, [this](const QString& text) {
        if (!shouldAddTokens(tokens())) {
            m_contactField->setText(m_acceptedText);
            return;
        }
        m_acceptedText = text;
        refreshCompletions(text);
    });
    // The completion rows are rebuilt by refreshCompletions on every accepted edit.
    m_completions = new QStandardItemModel(this);
    // The editor opens the list itself, so that it can lay it clear of the sheet's buttons.
    m_completer = new QCompleter(m_completions, this);
    m_completer->setCaseSensitivity(Qt::CaseInsensitive);
    // The completer shows every row as given; choosing rows by prefix is done in
    // completionsForSubstring, not by the completer.
    m_completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    m_completer->setWidget(m_contactField);
    connect(m_completer, qOverload<const QString&>(&QCompleter::activated), this,
            [this](const QString& text) {
                m_contactField->setText(text);
                m_acceptedText = text;
            });
    // Return and Tab in the open list take the address the user moved to, or else the text as typed.
    CompletionLists::finishOnReturnAndTab(m_completer, [this](const QString& chosen) {
        if (!chosen.isEmpty()) {
            m_contactField->setText(chosen);
            m_acceptedText = chosen;
        }
        finishAddress();
    });
    connect(m_contactField, &QLineEdit::editingFinished, this, [this] { finishAddress(); });
    // title() is read only after the window is set; with no record yet it gives the new-contact
    // title.
    setWindow(sheet);
    m_titleLabel->setText(title());
    sheet->setWindowTitle(title());
}

TQEditMailController::~TQEditMailController() = default;

void TQEditMailController::setEmail(const QVariant& email)
{
    setEmail(std::dynamic_pointer_cast<Mail>(email.value<ManagedObjectPtr>()));
}

void TQEditMailController::setEmail(const std::shared_ptr<Mail>& email)
{
    m_email = email;
    // Each new record clears the automatic-favourite flag, so it cannot carry over from an earlier
    // use of the shared editor.
    m_autoFavorite = false;
    m_nameField->setText(email ? email->displayName() : QString());
    m_contactField->setText(email ? email->address() : QString());
    // The loaded address becomes the accepted text that a refused edit falls back to.
    m_acceptedText = m_contactField->text();
    m_isValid = true;
    // A band left from the last use is hidden, and the sheet shrinks back by its height.
    setWarningShown(false);
    m_titleLabel->setText(title());
    if (window())
        window()->setWindowTitle(title());
}

QString TQEditMailController::name() const
{
    return m_nameField->text();
}

void TQEditMailController::setName(const QString& name)
{
    m_nameField->setText(name);
}

QString TQEditMailController::title() const
{
    return StringTable::text(m_email ? QStringLiteral("EditContact") : QStringLiteral("NewContact"));
}

bool TQEditMailController::emailHasNoRelations() const
{
    // True only for a record that exists but has no contact and appears in no owned, viewed,
    // edited or last-modified documents; false when there is no record.
    return m_email && !m_email->contact() && m_email->owns().isEmpty() && m_email->views().isEmpty() &&
           m_email->edits().isEmpty() && m_email->lastModifiedFiles().isEmpty();
}

bool TQEditMailController::isWarningShown() const
{
    return !m_warningArea->isHidden();
}

QStringList TQEditMailController::tokens() const
{
    static const QRegularExpression separators(QStringLiteral("[,;\\n]"));
    QStringList result;
    for (const QString& part : m_contactField->text().split(separators))
        if (!part.trimmed().isEmpty())
            result.append(part.trimmed());
    return result;
}

bool TQEditMailController::shouldAddTokens(const QStringList& tokens)
{
    // Zero or one token may stay in the field; two or more are refused.
    return tokens.size() < 2;
}

bool TQEditMailController::validate() const
{
    const QStringList all = tokens();
    // Valid only with exactly one token whose whole address the field takes; an empty field is
    // invalid.
    return all.size() == 1 && takesAddress(ShareTokens::wholeAddressIn(all.constFirst()));
}

bool TQEditMailController::takesAddress(const QString& address) const
{
    // The rule of every field where people are typed decides, whatever else is stored: a typo corrected
    // ("tim@example.comm" to "tim@example.com") is taken, the beginning of a stored address refused.
    if (ShareTokens::isWholeAddress(address))
        return true;
    // The address the record has, kept as it is: its name may change though the rule would not take
    // that address typed anew.
    return m_email && !address.isEmpty() && address == m_email->address();
}

QStringList TQEditMailController::completionsForSubstring(const QString& text) const
{
    // An empty field asks the store for nothing and offers no completions.
    if (text.isEmpty())
        return {};
    const QString user = currentUser();
    const auto mails = fetchMails(
        Predicate::format(QStringLiteral("address BEGINSWITH[cd] %@ OR displayName BEGINSWITH[cd] %@"), text,
                          text),
        text);
    QStringList addresses;
    for (const auto& mail : mails) {
        // The signed-in user is never offered as a completion.
        if (SharingRoles::sameAddress(mail->address(), user))
            continue;
        // A new contact is made of an address nobody lists yet.
        if (!m_email && mail->visible().toBool())
            continue;
        addresses.append(mail->address());
    }
    addresses.sort(Qt::CaseInsensitive);
    return addresses;
}

QString TQEditMailController::representedAddressForEditingString(const QString& text) const
{
    // The rule of every field where people are typed: a whole address, alone or with a name, gives
    // that address; anything else stays as typed, for validation to refuse.
    const QString address = ShareTokens::wholeAddressIn(text);
    return takesAddress(address) ? address : text;
}

void TQEditMailController::finishAddress()
{
    const QString text = m_contactField->text().trimmed();
    // An empty field or more than one token is left untouched, for validation to refuse.
    if (text.isEmpty() || tokens().size() != 1)
        return;
    const QString address = representedAddressForEditingString(text);
    // Compared with the untrimmed text, so surrounding spaces are removed even when the address
    // itself is unchanged.
    if (address != m_contactField->text()) {
        m_contactField->setText(address);
        m_acceptedText = address;
    }
}

void TQEditMailController::refreshCompletions(const QString& text)
{
    // Old rows go first, so a narrower prefix never keeps rows from the previous one.
    m_completions->clear();
    for (const QString& address : completionsForSubstring(text.trimmed()))
        m_completions->appendRow(new QStandardItem(address));
    // With no matches the list is hidden rather than opened empty.
    if (m_completions->rowCount() == 0) {
        m_completer->popup()->hide();
        return;
    }
    // An empty prefix keeps the completer from filtering the rows a second time.
    m_completer->setCompletionPrefix(QString());
    CompletionLists::open(m_completer, m_contactField, CompletionLists::buttonsOf(m_contactField));
}

void TQEditMailController::setWarningShown(bool shown)
{
    // Only a real change resizes, so repeated calls cannot grow the sheet twice.
    if (shown == isWarningShown())
        return;
    QWidget* sheet = window();
    // The height is read before the band changes: a sheet 200 pixels high becomes 200 +
    // kWarningHeight when the band shows, and 200 again when it hides.
    const int before = sheet ? sheet->height() : 0;
    m_warningArea->setVisible(shown);
    if (sheet && sheet->layout())
        sheet->layout()->activate();
    if (sheet)
        sheet->resize(sheet->width(), before + (shown ? kWarningHeight : -kWarningHeight));
}

void TQEditMailController::showWindowModalToWindow(QWidget* window)
{
    // The constructor made the window a QDialog, which is what lets this cast stand.
    auto* sheet = static_cast<QDialog*>(this->window());
    sheet->setParent(window, Qt::Sheet | Qt::Dialog);
    // Modal to the given window; with a null window the sheet blocks the whole application
    // instead.
    sheet->setWindowModality(window ? Qt::WindowModal : Qt::ApplicationModal);
    // open() returns at once; the outcome arrives later through the button and rejected
    // connections.
    sheet->open();
}

void TQEditMailController::save(QObject*)
{
    // What is typed is judged as finished, however Save was reached.
    if (m_completer->popup())
        m_completer->popup()->hide();
    finishAddress();
    // The result is kept in m_isValid as well as used here.
    m_isValid = validate();
    if (!m_isValid) {
        m_warningMessage->setText(StringTable::text(QStringLiteral("ContactAddressInvalid")));
        setWarningShown(true);
        return;
    }
    // Two people never share one address: an address somebody else listed has stays theirs.
    if (const auto holder = listedHolder()) {
        m_isValid = false;
        m_warningMessage->setText(addressTakenText(tokens().constLast(), holder->displayName()));
        setWarningShown(true);
        return;
    }
    setWarningShown(false);
    // Code 1 means Save to editorDidEnd; any other code only closes the sheet.
    editorDidEnd(1);
}

std::shared_ptr<Mail> TQEditMailController::listedHolder() const
{
    // A new contact of a listed address names that person, as it always did.
    if (!m_email || tokens().size() != 1)
        return nullptr;
    return MailCorrection::listedHolder(tokens().constLast(), m_email, masterContext());
}

QString TQEditMailController::addressTakenText(const QString& address, const QString& holder) const
{
    // The band keeps its height: the field shows the address, the band who has it, shortened to fit.
    if (holder.isEmpty() || holder.compare(address, Qt::CaseInsensitive) == 0)
        return StringTable::text(QStringLiteral("ContactAddressListedBand"));
    const QFontMetrics metrics(m_warningMessage->font());
    // The name gets half the message width, and at least 120 pixels, before it is cut with an
    // ellipsis.
    const int room = std::max(120, m_warningMessage->width() / 2);
    return StringTable::format(QStringLiteral("ContactAddressTakenBand"),
                               metrics.elidedText(holder, Qt::ElideRight, room));
}

void TQEditMailController::cancel(QObject*)
{
    editorDidEnd(0);
}

void TQEditMailController::editorDidEnd(int returnCode)
{
    if (QWidget* sheet = window()) {
        // done is called only while the sheet is shown, so a sheet already closed by rejection is
        // not closed again.
        if (sheet->isVisible())
            static_cast<QDialog*>(sheet)->done(returnCode);
        // The one editor outlives the window it was shown on.
        sheet->setParent(nullptr, sheet->windowFlags());
    }
    if (returnCode != 1)
        return;
    // An existing, visible record is updated; a new contact, or a record that exists but is not
    // visible, is created from the typed address instead.
    if (m_email && m_email->visible().toBool())
        updateContact();
    else
        createContact();
}

ActionRequest::Progress TQEditMailController::progress(const char* verb) const
{
    // Each request gets its own progress name, such as "create_17": the verb joined to
    // ActionRequests::uniqueNumber.
    return {QStringLiteral("%1_%2").arg(QLatin1String(verb)).arg(ActionRequests::uniqueNumber()),
            TQProgressManager::progressManager()};
}

ActionRequest TQEditMailController::inMasterContext(ActionRequest request) const
{
    TQSession* session = currentSession();
    // Without a session or a context manager the request runs in whatever context it already had.
    if (session && session->mocManager())
        request.inContext(TQSessionContexts::masterManagedObjectContext(session->mocManager()));
    return request;
}

void TQEditMailController::createContact()
{
    // The last token is the address; an empty field creates the contact with an empty address.
    const QString address = tokens().isEmpty() ? QString() : tokens().constLast();
    ActionRequests::execute(
        inMasterContext(ContactActions::createMail(progress("create"), address, name(), m_autoFavorite)),
        Invocation::invocationForMethod(this, &TQEditMailController::operationDidFinishWithResult));
    // Every create sent is also counted as a toolbar event.
    DMTracker::defaultTracker()->trackEventInCategory(QStringLiteral("Toolbar"), QStringLiteral("Create"),
                                                      QStringLiteral("Contact"));
}

void TQEditMailController::updateContact()
{
    // The typed name and address replace the ones the mail had; what is left empty stays.
    ContactActions::MailChange change;
    if (!name().isEmpty())
        change.label = name();
    if (!tokens().isEmpty())
        change.address = tokens().constLast();
    // The one record goes as a single-item list, wrapped as a managed-object pointer.
    ActionRequests::execute(
        inMasterContext(ContactActions::updateMails(
            progress("update"), QVariantList{QVariant::fromValue(ManagedObjectPtr(m_email))}, change)),
        Invocation::invocationForMethod(this, &TQEditMailController::operationDidFinishWithResult));
}

void TQEditMailController::operationDidFinishWithResult(const QVariant&, const QVariant& error)
{
    TQLog("Received action callback");
    const Error failure = ActionError::errorFromValue(error);
    // A failure is logged and handed to the common error handling, and no refresh is posted.
    if (failure) {
        TQLog("E: Got error on requested operation: %@", failure.description());
        ActionError::processActionError(failure);
        return;
    }
    // On success, installed pages are told to refresh, which redraws the person's header on a
    // TQContactViewController.
    NotificationCenter::defaultCenter().post(TQViewController::kRefreshIfInstalledNotification, QVariant());
}

} // namespace tavrel
