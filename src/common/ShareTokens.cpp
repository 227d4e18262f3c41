#include "common/ShareTokens.h"

#include "model/ContextFetch.h"
#include "model/Mail.h"
#include "model/SharingRoles.h"
#include "platform/store/FetchRequest.h"
#include "platform/store/Predicate.h"
#include "platform/system/TQLog.h"

#include <QRegularExpression>
#include <QUrl>
#include <algorithm>
#include <libpsl.h>
#include <memory>

namespace tavrel {

namespace {

// The person's name; a stored address without one shows the address as its name, which is none.
QString nameOf(const Mail& mail)
{
    const QString name = mail.displayName();
    return name.compare(mail.address(), Qt::CaseInsensitive) == 0 ? QString() : name;
}

struct SuffixListFree
{
    void operator()(psl_ctx_t* list) const { psl_free(list); }
};

// The system's public suffix list, or the library's own copy where that is newer, as curl reads it.
const psl_ctx_t* suffixList()
{
    static const std::unique_ptr<psl_ctx_t, SuffixListFree> latest(psl_latest(nullptr));
    static const psl_ctx_t* const list = latest ? latest.get() : psl_builtin();
    return list;
}

// Whether a label, lower case and as the name system carries it ("xn--p1ai"), is a top-level domain.
bool isTopLevelDomain(const QString& label)
{
    // Reserved for tests, examples and this machine: in no list, and never anyone's elsewhere.
    static const QStringList reserved = {QStringLiteral("test"), QStringLiteral("example"),
                                         QStringLiteral("invalid"), QStringLiteral("localhost")};
    if (reserved.contains(label))
        return true;
    const psl_ctx_t* list = suffixList();
    if (!list) {
        // Without a list nothing tells a domain from its beginning: a last label of two letters or more
        // passes.
        static const bool logged = [] {
            TQLog("E: No public suffix list: any top-level domain of two letters or more is taken");
            return true;
        }();
        Q_UNUSED(logged);
        return label.size() >= 2 &&
               (label.startsWith(QLatin1String("xn--")) ||
                std::none_of(label.cbegin(), label.cend(), [](QChar c) { return c.isDigit(); }));
    }
    // An explicit rule of the list, not the implicit "*" that makes every label a suffix.
    return psl_is_public_suffix2(list, label.toLatin1().constData(),
                                 PSL_TYPE_ICANN | PSL_TYPE_NO_STAR_RULE) != 0;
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

bool ShareTokens::isWholeAddress(const QString& text)
{
    static const QRegularExpression localPart(
        QStringLiteral("\\A[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+(?:\\.[A-Za-z0-9!#$%&'*+/=?^_`{|}~-]+)*\\z"));
    // Labels of letters, digits and inner hyphens as the name system carries them; the last one caught.
    static const QRegularExpression domain(
        QStringLiteral("\\A(?:[a-z0-9](?:[a-z0-9-]*[a-z0-9])?\\.)+([a-z0-9](?:[a-z0-9-]*[a-z0-9])?)\\z"));
    const qsizetype at = text.indexOf(QLatin1Char('@'));
    if (at <= 0 || !localPart.match(text.left(at)).hasMatch())
        return false;
    QString name = text.mid(at + 1);
    // A domain in another script ("müller.de") is compared in the name system's form ("xn--mller-kva.de").
    if (std::any_of(name.cbegin(), name.cend(), [](QChar c) { return c.unicode() > 0x7f; }))
        name = QString::fromLatin1(QUrl::toAce(name));
    const QRegularExpressionMatch match = domain.match(name.toLower());
    return match.hasMatch() && isTopLevelDomain(match.captured(1));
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
    // Whole, whatever the address book holds: "eve@example.com" beside a stored "eve@example.comm",
    // and never "ann@mail.tavrel" for a stored "ann@mail.tavrel.test", nor a stored address the rule
    // refuses, which the user corrects in the contact editor.
    if (!isWholeAddress(address))
        return ShareToken::plainText(typed);
    const QList<std::shared_ptr<Mail>> found = fetch(QStringLiteral("address ==[c] %@"), {address});
    for (const auto& mail : found)
        if (SharingRoles::sameAddress(mail->address(), address))
            return ShareToken::person(mail);
    return ShareToken::addressToken(address);
}

} // namespace tavrel
