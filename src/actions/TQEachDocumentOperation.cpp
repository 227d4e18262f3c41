#include "actions/TQEachDocumentOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "pipeline/RequestRemainder.h"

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

void TQEachDocumentOperation::collectResult(const QVariant& result, const QVariant& error)
{
    if (!DocumentActionSupport::isError(error)) {
        QVariant record = result;
        if (result.metaType() == QMetaType::fromType<QVariantMap>())
            record = result.toMap().value(TransferKeys::kDocumentEntity);
        if (DocumentActionSupport::documentFrom(record)) {
            std::lock_guard lock(m_stateMutex);
            m_results.append(record);
        }
    } else {
        std::lock_guard lock(m_stateMutex);
        m_failed = m_running;
    }
    stepDidAnswer(error);
}

Error TQEachDocumentOperation::errorForCaller() const
{
    const Error failure = error();
    qsizetype failed = -1;
    {
        std::lock_guard lock(m_stateMutex);
        failed = m_failed;
    }
    if (failure.isNull() || failed < 0 || failed >= m_steps.size())
        return failure;
    // The failed step and those after it; of the failed one, what remains of it.
    QList<QVariantMap> remaining = m_steps.mid(failed);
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
