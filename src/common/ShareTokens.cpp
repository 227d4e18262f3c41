#include "common/ShareTokens.h"

#include "model/ContextFetch.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/system/TQLog.h"

#include <QRegularExpression>

namespace tavrel {

namespace {

// The person's name; a stored address without one shows the address as its name, which is none.
QString nameOf(const Mail& mail)
{
    const QString name = mail.displayName();
    return name.compare(mail.address(), Qt::CaseInsensitive) == 0 ? QString() : name;
}

} // namespace

QString ShareToken::displayName() const
{
    return mail ? nameOf(*mail) : QString();
}

QString ShareToken::displayString() const
{
    if (kind == Text)
        return text;
    const QString name = displayName();
    return name.isEmpty() ? address : QStringLiteral("%1 <%2>").arg(name, address);
}

ShareToken ShareToken::person(const std::shared_ptr<Mail>& mail)
{
    ShareToken token;
    token.kind = Person;
    token.mail = mail;
    token.address = mail ? mail->address() : QString();
    token.text = token.displayString();
    return token;
}

ShareToken ShareToken::addressToken(const QString& address)
{
    ShareToken token;
    token.kind = Address;
    token.address = address;
    token.text = address;
    return token;
}

ShareToken ShareToken::plainText(const QString& text)
{
    ShareToken token;
    token.text = text;
    return token;
}

ShareTokens::ShareTokens(Rules rules, ManagedObjectContext* context, QString username)
    : m_rules(rules), m_context(context), m_username(std::move(username))
{}

bool ShareTokens::isWellFormedAddress(const QString& text)
{
    // A domain of one label ("ann@tavrel") or a last label of one letter ("ann@tavrel.t") is only the
    // beginning of an address: nobody has it.
    static const QRegularExpression pattern(
        QStringLiteral("\\A[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*@"
                       "(?:[A-Za-z0-9](?:[A-Za-z0-9-]*[A-Za-z0-9])?\\.)+[A-Za-z]{2,}\\z"));
    return pattern.match(text).hasMatch();
}

QList<std::shared_ptr<Mail>> ShareTokens::fetch(const QString& format, const QStringList& arguments) const
{
    if (!m_context)
        return {};
    FetchRequest request(QStringLiteral("Mail"));
    QVariantList values;
    for (const QString& argument : arguments)
        values.append(argument);
    request.setPredicate(Predicate::fromFormat(format, values));
    Error error;
    const QList<std::shared_ptr<Mail>> found =
        ContextFetch::executeFetchRequestSafely<Mail>(m_context, request, &error);
    if (!error.isNull()) {
        TQLog("E: Cannot fetch contact for: %@ - error %@", arguments.value(0), error.localizedDescription());
        return {};
    }
    return found;
}

QStringList ShareTokens::completions(const QString& substring) const
{
    const QList<std::shared_ptr<Mail>> found = fetch(
        QStringLiteral("address BEGINSWITH[cd] %@ OR displayName BEGINSWITH[cd] %@"), {substring, substring});
    QStringList list;
    QStringList seen;
    const QString lowered = substring.toLower();
    for (const auto& mail : found) {
        const QString address = mail->address();
        if (address.isEmpty() || SharingRoles::sameAddress(address, m_username))
            continue;
        if (m_rules == Rules::ShareWith && seen.contains(address, Qt::CaseInsensitive))
            continue;
        seen.append(address);
        const QString name = nameOf(*mail);
        if (!name.isEmpty() && name.toLower().startsWith(lowered))
            list.append(QStringLiteral("%1 <%2>").arg(name, address));
        else if (name.isEmpty())
            list.append(address);
        else
            list.append(QStringLiteral("%1 (%2)").arg(address, name));
    }
    return list;
}

QString ShareTokens::wholeAddressIn(const QString& typed)
{
    const QString text = typed.trimmed();
    // "Name <address>", the name optional.
    static const QRegularExpression bracketed(QStringLiteral("\\A(?:[^<>]*\\s)?<\\s*([^<>\\s]+)\\s*>\\z"));
    // "address (Name)".
    static const QRegularExpression parenthesised(QStringLiteral("\\A([^\\s()<>]+)\\s+\\([^()]*\\)\\z"));
    if (const QRegularExpressionMatch match = bracketed.match(text); match.hasMatch())
        return match.captured(1);
    if (const QRegularExpressionMatch match = parenthesised.match(text); match.hasMatch())
        return match.captured(1);
    return text.contains(QRegularExpression(QStringLiteral("[\\s<>()]"))) ? QString() : text;
}

ShareToken ShareTokens::tokenForEditingString(const QString& typed) const
{
    const QString text = typed.trimmed();
    if (text.isEmpty() || SharingRoles::sameAddress(text, m_username))
        return ShareToken::plainText(typed);
    if (m_rules == Rules::ChangeOwner)
        TQLog("Tokenizing object for string: %@", text);
    const QString address = wholeAddressIn(text);
    if (address.isEmpty() || SharingRoles::sameAddress(address, m_username))
        return ShareToken::plainText(typed);
    // The stored person of exactly that address: "bob@x.com" is never "bob@x.com.evil.org", and "b"
    // is nobody, however many people's names or addresses begin with it.
    const QList<std::shared_ptr<Mail>> found = fetch(QStringLiteral("address BEGINSWITH[c] %@"), {address});
    for (const auto& mail : found)
        if (SharingRoles::sameAddress(mail->address(), address))
            return ShareToken::person(mail);
    // Typed alone, an address that stops inside a label of one the completions offer for it
    // ("ann@tavrel.te" while "ann@tavrel.test" is offered) is that person left unpicked, not somebody
    // else. One that stops where a label ends ("bob@x.com" beside "bob@x.com.example.org") is whole.
    if (address == text)
        for (const auto& mail : found) {
            const QString offered = mail->address();
            if (offered.size() > address.size() && offered.at(address.size()) != QLatin1Char('.') &&
                !SharingRoles::sameAddress(offered, m_username))
                return ShareToken::plainText(typed);
        }
    if (isWellFormedAddress(address))
        return ShareToken::addressToken(address);
    return ShareToken::plainText(typed);
}

} // namespace tavrel
