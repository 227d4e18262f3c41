#pragma once

#include "controls/TQWindowController.h"
#include "pipeline/ActionRequest.h"
#include "window/IMailEditor.h"

#include <QPointer>
#include <QStringList>
#include <memory>

class QCompleter;
class QFrame;
class QLabel;
class QLineEdit;
class QStandardItemModel;

namespace tavrel {

class Mail;

// The one sheet with which the user creates a contact or edits one address of a contact: a display
// name and a field for one address, completed from the account's stored addresses. Save validates the
// address and, when it is wrong or another listed person has it, shows a warning band saying so (the
// sheet stays open); a valid save creates ("CreateMail") or updates ("UpdateMails") through the contact
// manager. Every lookup of typed text is a bound value, so quotes or predicate syntax in it match
// literally.
class TQEditMailController : public TQWindowController, public IMailEditor
{
    Q_OBJECT
    Q_PROPERTY(bool autoFavorite READ autoFavorite WRITE setAutoFavorite)
public:
    static constexpr int kWarningHeight = 55;

    // The shared editor, made with its window on first use.
    static TQEditMailController* mailEditor();

    TQEditMailController();
    ~TQEditMailController() override;

    std::shared_ptr<Mail> email() const { return m_email; }
    // Loads an address (none: a new contact): clears autoFavorite, takes the name and the address,
    // counts as valid and hides the warning.
    void setEmail(const std::shared_ptr<Mail>& email) override;
    // The window's factory hands the record by name (ViewClassesFactory).
    void setEmail(const QVariant& email);
    QString name() const;
    void setName(const QString& name);
    bool autoFavorite() const { return m_autoFavorite; }
    void setAutoFavorite(bool favorite) { m_autoFavorite = favorite; }
    bool isValid() const { return m_isValid; }
    // "EditContact" while an address is edited, else "NewContact".
    QString title() const;
    // The edited address has no contact and no document.
    bool emailHasNoRelations() const;

    QLineEdit* nameField() const { return m_nameField; }
    QLineEdit* contactField() const { return m_contactField; }
    QCompleter* completer() const { return m_completer; }
    QFrame* warningArea() const { return m_warningArea; }
    QLabel* warningMessage() const { return m_warningMessage; }
    bool isWarningShown() const;

    // The tokens of the address field (one at most is kept).
    QStringList tokens() const;
    // Whether the proposed tokens may be added: fewer than two.
    static bool shouldAddTokens(const QStringList& tokens);
    // The address typed text stands for: the address it holds (alone, or with a name as
    // "Name <address>" or "address (Name)") when validation takes it, else the text as typed.
    QString representedAddressForEditingString(const QString& text) const;
    // The addresses offered for typed text.
    QStringList completionsForSubstring(const QString& text) const;
    // Valid: one token holding a whole address by the rule of every field where people are typed
    // (ShareTokens::isWholeAddress), alone or with a name, or the edited record's own address unchanged.
    bool validate() const;

    // Also called by name by the window's factory (ViewClassesFactory).
    void showWindowModalToWindow(QWidget* window) override;
    // The sheet's buttons.
    void save(QObject* sender);
    void cancel(QObject* sender);
    void editorDidEnd(int returnCode);
    void operationDidFinishWithResult(const QVariant& result, const QVariant& error);

private:
    // Whether the address may be saved: whole by the rule, or the record's own unchanged.
    bool takesAddress(const QString& address) const;
    // The listed person other than the edited one who has the address typed; nothing when none does.
    std::shared_ptr<Mail> listedHolder() const;
    // The band's words for an address somebody listed has: who has it.
    QString addressTakenText(const QString& address, const QString& holder) const;
    void setWarningShown(bool shown);
    void createContact();
    void updateContact();
    // What a request of the sheet's own shares: its progress, and the master context its answer reads.
    ActionRequest::Progress progress(const char* verb) const;
    ActionRequest inMasterContext(ActionRequest request) const;
    void refreshCompletions(const QString& text);
    // Replaces finished text by the address it stands for.
    void finishAddress();

    std::shared_ptr<Mail> m_email;
    bool m_autoFavorite = false;
    bool m_isValid = true;
    QLabel* m_titleLabel = nullptr;
    QLineEdit* m_nameField = nullptr;
    QLineEdit* m_contactField = nullptr;
    QFrame* m_warningArea = nullptr;
    QLabel* m_warningMessage = nullptr;
    QStandardItemModel* m_completions = nullptr;
    QCompleter* m_completer = nullptr;
    QString m_acceptedText;
};

} // namespace tavrel
