#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace tavrel {

class Mail;
class ManagedObjectContext;

// One finished entry of a field where people are typed (share-with, change-owner, the contact
// editor): a person of the address book (a stored mail record), a well-formed address nobody stored,
// or plain text that names nobody exactly. Only the first two are ever sent.
struct ShareToken
{
    enum Kind { Text, Address, Person };

    Kind kind = Text;
    std::shared_ptr<Mail> mail; // Person only
    QString address;            // Person and Address
    QString text;               // what was typed

    bool isPerson() const { return kind != Text; }
    // The person's name, for a stored person only.
    QString displayName() const;
    // As the field shows it: plain text as typed; a person "Name <address>", or the bare address.
    QString displayString() const;

    static ShareToken person(const std::shared_ptr<Mail>& mail);
    static ShareToken addressToken(const QString& address);
    static ShareToken plainText(const QString& text);
};

// The one rule by which every field where people are typed turns finished text into a token, and
// offers completions. Lookups read the mail records of the context; the typed text is only ever an
// argument of the predicates. The signed-in user's own address never becomes a person.
class ShareTokens
{
public:
    // The share-with dialog's completions or the change-owner dialog's (which lists a person as often
    // as the store holds them, and logs the text it tokenizes). Both finish text alike.
    enum class Rules { ShareWith, ChangeOwner };

    ShareTokens(Rules rules, ManagedObjectContext* context, QString username);

    // The completion texts for a typed substring: "Name <address>" when the name begins with it,
    // the bare address for a person without a name, else "address (Name)".
    QStringList completions(const QString& substring) const;
    // The token for finished text. Text names a person only when it holds one whole address
    // (isWholeAddress): alone, as "Name <address>" or as "address (Name)" (a picked completion is one of
    // these). That address gives the stored person of exactly that address, else an address token.
    // Anything else stays plain text for the user to correct, a stored person's address the rule
    // refuses included: nobody is guessed, and which stored addresses begin with the text decides
    // nothing.
    ShareToken tokenForEditingString(const QString& text) const;
    // The address a finished text holds, alone or with a name as above, or an empty string.
    static QString wholeAddressIn(const QString& text);

    // A whole mail address: a local part of dot-separated runs of letters, digits and
    // "! # $ % & ' * + / = ? ^ _ ` { | } ~ -", "@", and a domain of two labels or more (letters of any
    // script, digits, inner hyphens) whose last label is a top-level domain that exists by the
    // system's public suffix list, or a name reserved for tests and examples (test, example, invalid,
    // localhost). What falls short ("ann@mail.tavrel", the beginning of "ann@mail.tavrel.test";
    // "tim@example.comm") is nobody's address.
    static bool isWholeAddress(const QString& text);

private:
    QList<std::shared_ptr<Mail>> fetch(const QString& format, const QStringList& arguments) const;

    Rules m_rules;
    ManagedObjectContext* m_context;
    QString m_username;
};

} // namespace tavrel
