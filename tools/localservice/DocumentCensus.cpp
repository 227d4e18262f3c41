/*
 * Counts the state's documents that meet every condition of an expression of words joined by "+",
 * such as "starred+own" or "in:x+untrashed", leaving out those hidden from the state's account.
 * Every word is turned into a predicate before any document is looked at, so an unknown word gives
 * -1 and an error message without counting anything.
 */
#include "DocumentCensus.h"

#include "LocalServiceState.h"

#include <QStringList>
#include <algorithm>
#include <functional>
#include <optional>

namespace tavrel::localservice {

namespace {

using Doc = LocalServiceState::Doc;
using Condition = std::function<bool(const Doc&)>;

bool hasLabel(const Doc& doc, const char* label)
{
    return doc.labels.contains(QLatin1String(label));
}

std::optional<Condition> conditionOf(const QString& word, const QString& owner)
{
    // The captured label is a string literal, so its pointer stays valid as long as the predicate
    // lives.
    const auto labelled = [](const char* label, bool wanted) {
        return Condition([label, wanted](const Doc& doc) { return hasLabel(doc, label) == wanted; });
    };
    // Each label has a word for having it and one for lacking it: "trashed" keeps documents with
    // the label, "untrashed" those without.
    if (word == QLatin1String("trashed") || word == QLatin1String("untrashed"))
        return labelled("trashed", word == QLatin1String("trashed"));
    if (word == QLatin1String("starred") || word == QLatin1String("unstarred"))
        return labelled("starred", word == QLatin1String("starred"));
    if (word == QLatin1String("viewed") || word == QLatin1String("unviewed"))
        return labelled("viewed", word == QLatin1String("viewed"));
    if (word == QLatin1String("hidden") || word == QLatin1String("unhidden"))
        return labelled("hidden", word == QLatin1String("hidden"));
    if (word == QLatin1String("own") || word == QLatin1String("others")) {
        const bool own = word == QLatin1String("own");
        // Ownership is decided by the document's owner address against the state's account,
        // ignoring letter case.
        return Condition([owner, own](const Doc& doc) {
            return (doc.ownerEmail.compare(owner, Qt::CaseInsensitive) == 0) == own;
        });
    }
    if (word == QLatin1String("folders") || word == QLatin1String("files")) {
        const bool folders = word == QLatin1String("folders");
        return Condition(
            [folders](const Doc& doc) { return (doc.kind == QLatin1String("folder")) == folders; });
    }
    if (word == QLatin1String("linked"))
        return Condition([](const Doc& doc) {
            // A document counts as linked when any of its rules carries a key, whatever its scope.
            return std::any_of(doc.acl.cbegin(), doc.acl.cend(),
                               [](const LocalServiceState::Acl& rule) { return !rule.key.isEmpty(); });
        });
    // "in:" with nothing after it is an unknown word, not a match on an empty folder.
    if (word.startsWith(QLatin1String("in:")) && word.size() > 3) {
        const QString folder = word.mid(3);
        return Condition([folder](const Doc& doc) { return doc.parents.contains(folder); });
    }
    if (word.startsWith(QLatin1String("shared:")) && word.size() > 7) {
        const QString address = word.mid(7);
        // Only user rules count, and addresses match ignoring case; groups and domains are not
        // searched.
        return Condition([address](const Doc& doc) {
            return std::any_of(doc.acl.cbegin(), doc.acl.cend(), [&](const LocalServiceState::Acl& rule) {
                return rule.scopeType == QLatin1String("user") &&
                       rule.scopeValue.compare(address, Qt::CaseInsensitive) == 0;
            });
        });
    }
    return std::nullopt;
}

} // namespace

qint64 DocumentCensus::count(const LocalServiceState& state, const QString& expression, QString* error)
{
    QList<Condition> conditions;
    // Empty parts are skipped, so "a++b" reads as "a+b", and an empty expression has no conditions
    // and counts every visible document.
    for (const QString& word : expression.split(QLatin1Char('+'), Qt::SkipEmptyParts)) {
        std::optional<Condition> condition = conditionOf(word, state.ownerEmail);
        if (!condition) {
            if (error)
                *error = QStringLiteral("unknown condition ") + word;
            // -1 marks an unknown word; error is filled only when the caller passed one.
            return -1;
        }
        conditions.append(*condition);
    }
    qint64 count = 0;
    // Documents hidden from the state's account are left out before any condition is tried.
    for (const auto& [seq, doc] : state.docs)
        if (!state.hiddenFrom(doc, state.ownerEmail) &&
            std::all_of(conditions.cbegin(), conditions.cend(), [&](const Condition& c) { return c(doc); }))
            ++count;
    return count;
}

} // namespace tavrel::localservice
