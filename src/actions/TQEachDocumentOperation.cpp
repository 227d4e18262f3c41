#include "actions/TQEachDocumentOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/RequestRemainder.h"
#include "pipeline/ServiceRefusal.h"

#include <algorithm>

namespace tavrel {

QVariantList TQEachDocumentOperation::results() const
{
    std::lock_guard lock(m_stateMutex);
    return m_results;
}

void TQEachDocumentOperation::setup()
{
    const QVariantMap all = arguments();
    QList<QVariantMap> planned;
    if (all.contains(kStepsKey))
        for (const QVariant& step : all.value(kStepsKey).toList())
            planned.append(step.toMap());
    else
        planned = stepArgumentsList(all);
    QList<TQOperationPtr> steps;
    for (const QVariantMap& arguments : std::as_const(planned))
        if (auto step = makeStep(stepAction(), stepAnswer(), arguments)) {
            steps.append(step);
            m_steps.append(arguments);
        }
    m_stepOperations = steps;
    setOperations(steps);
}

void TQEachDocumentOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQStepChainOperation::willStartOperation(operation);
    ++m_running;
}

QList<QVariantMap> TQEachDocumentOperation::stepArgumentsList(const QVariantMap& arguments) const
{
    QList<QVariantMap> list;
    const QVariantMap extra = extraArguments(arguments);
    for (const QVariant& record : arguments.value(TransferKeys::kDocumentEntities).toList()) {
        QVariantMap step = extra;
        step.insert(TransferKeys::kDocumentEntity, record);
        list.append(step);
    }
    return list;
}

QVariantMap TQEachDocumentOperation::extraArguments(const QVariantMap& arguments) const
{
    Q_UNUSED(arguments);
    return {};
}

bool TQEachDocumentOperation::endsItsStep(const Error& error)
{
    return ServiceRefusal::isGone(error) ||
           (RequestRemainder::carriesRemainder(error) && RequestRemainder::remainderOf(error).isEmpty());
}

void TQEachDocumentOperation::collectResult(const QVariant& result, const QVariant& error)
{
    const Error failure = DocumentActionSupport::errorFrom(error);
    if (failure.isNull()) {
        QVariant record = result;
        if (result.metaType() == QMetaType::fromType<QVariantMap>())
            record = result.toMap().value(TransferKeys::kDocumentEntity);
        if (DocumentActionSupport::documentFrom(record)) {
            std::lock_guard lock(m_stateMutex);
            m_results.append(record);
        }
        stepDidAnswer(error);
        return;
    }
    if (!endsItsStep(failure)) {
        {
            std::lock_guard lock(m_stateMutex);
            m_failed = m_running;
        }
        stepDidAnswer(error);
        return;
    }
    // Failed for its document alone: the others go on, but those that name what is gone.
    QList<TQOperationPtr> dropped;
    {
        std::lock_guard lock(m_stateMutex);
        m_ended.append({m_running, failure});
        for (qsizetype i = m_running + 1; i < m_steps.size(); ++i) {
            QVariantList named;
            for (const QString& key : {TransferKeys::kDocumentEntity, TransferKeys::kCollectionEntity})
                if (const QVariant record = m_steps.at(i).value(key); record.isValid())
                    named.append(record);
            if (DocumentActionSupport::recordsGone(named, failure).isEmpty())
                continue;
            m_ended.append({i, failure});
            dropped.append(m_stepOperations.at(i));
        }
    }
    for (const TQOperationPtr& step : std::as_const(dropped))
        step->cancel();
    stepDidAnswer(QVariant());
}

QString TQEachDocumentOperation::endedWords(const QList<std::pair<qsizetype, Error>>& ended) const
{
    QStringList gone;
    QStringList words;
    for (const auto& [index, error] : ended) {
        if (!ServiceRefusal::isGone(error)) {
            if (!words.contains(error.localizedDescription()))
                words.append(error.localizedDescription());
            continue;
        }
        const auto record =
            DocumentActionSupport::documentFrom(m_steps.at(index).value(TransferKeys::kDocumentEntity));
        const QString name = TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadItemName"))
                                 .arg(record ? record->title() : QString());
        if (!gone.contains(name))
            gone.append(name);
    }
    if (!gone.isEmpty())
        words.prepend(TQLocalizedStrings::localizedStringForKey(QStringLiteral("DocumentsGoneElsewhere"))
                          .arg(gone.join(QStringLiteral(", "))));
    return words.join(QLatin1Char(' '));
}

Error TQEachDocumentOperation::errorForCaller() const
{
    Error failure = error();
    qsizetype failed = -1;
    QList<std::pair<qsizetype, Error>> ended;
    {
        std::lock_guard lock(m_stateMutex);
        failed = m_failed;
        ended = m_ended;
    }
    if (failure.isNull() && !ended.isEmpty()) {
        // Only steps that ended with nothing to send failed: said in the words of the first, and
        // nothing is left to send again.
        return RequestRemainder::withRemainder(ended.constFirst().second, {}, results());
    }
    if (failure.isNull() || failed < 0 || failed >= m_steps.size())
        return failure;
    if (const QString words = endedWords(ended); !words.isEmpty()) {
        failure = Error::errorWithError(failure, failure.localizedDescription() + QLatin1Char(' ') + words);
        failure.setUserInfoValue(RequestRemainder::kOtherPartsKey, words);
    }
    // The failed step and those after it (but those that ended already); of the failed one, what
    // remains of it.
    QList<QVariantMap> remaining;
    for (qsizetype i = failed; i < m_steps.size(); ++i)
        if (std::none_of(ended.cbegin(), ended.cend(), [i](const auto& step) { return step.first == i; }))
            remaining.append(m_steps.at(i));
    if (RequestRemainder::carriesRemainder(failure)) {
        const RequestRemainder ofStep = RequestRemainder::remainderOf(failure);
        if (ofStep.isEmpty())
            remaining.removeFirst();
        else if (ofStep.action == stepAction())
            remaining.first().insert(ofStep.parameters);
    }
    QVariantList done = results();
    RequestRemainder rest;
    if (!remaining.isEmpty()) {
        rest = RequestRemainder::ofArguments(name(), arguments());
        QVariantList steps;
        QVariantList documents;
        QVariantList changed;
        for (const QVariantMap& step : std::as_const(remaining)) {
            steps.append(step);
            const QVariant record = step.value(TransferKeys::kDocumentEntity);
            if (!RequestRemainder::containsRecord(documents, record))
                documents.append(record);
            for (const QVariant& made : RequestRemainder::changeMade(step))
                if (!RequestRemainder::containsRecord(changed, made))
                    changed.append(made);
        }
        rest.parameters.insert(kStepsKey, steps);
        rest.parameters.insert(TransferKeys::kDocumentEntities, documents);
        rest.parameters.remove(RequestRemainder::kChangeMadeKey);
        if (!changed.isEmpty())
            rest.parameters.insert(RequestRemainder::kChangeMadeKey, changed);
        done += changed;
    }
    return RequestRemainder::withRemainder(failure, rest, done);
}

} // namespace tavrel
