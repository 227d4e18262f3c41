/*
 * Builds a chain of up to three steps: creating the document, then sharing it when the arguments
 * carry a non-empty ACL list, then starring it when "isStarred" is a number that reads true.
 * Before each later step starts, willStartOperation reads the kept record under m_stateMutex and
 * hands it to that step. Sharing gets it as a one-element "documentEntities" list and starring as
 * "documentEntity". Every step's answer goes through keepDocument into stepDidAnswerKeepingRecord
 * together with m_createdDocument, and the requester gets recordResult of that member.
 */
#include "actions/TQdmhCreateEmptyDocumentOperation.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(TQdmhCreateEmptyDocumentOperation)

namespace {

// Step names; willStartOperation compares a starting step's name against these to choose how the
// created record is passed.
const QString kCreate = QStringLiteral("CreateEmptyDocumentHandler");
const QString kShare = QStringLiteral("SetPermissions");
const QString kStar = QStringLiteral("Starred");

} // namespace

ManagedObjectPtr TQdmhCreateEmptyDocumentOperation::createdDocument() const
{
    std::lock_guard lock(m_stateMutex);
    return m_createdDocument;
}

QVariant TQdmhCreateEmptyDocumentOperation::resultForCaller() const
{
    return recordResult(m_createdDocument);
}

void TQdmhCreateEmptyDocumentOperation::setup()
{
    const QVariantMap arguments = this->arguments();
    QList<TQOperationPtr> steps;
    if (auto step =
            makeStep(kCreate, &TQdmhCreateEmptyDocumentOperation::createEmptyDocumentDidFinishWithResult, {}))
        steps.append(step);
    // An absent or empty ACL list adds no sharing step; a null answer from makeStep is left out
    // rather than appended.
    if (!arguments.value(TransferKeys::kACLEntries).toList().isEmpty())
        if (auto step =
                makeStep(kShare, &TQdmhCreateEmptyDocumentOperation::permissionDidFinishWithResult, {}))
            steps.append(step);
    const QVariant starred = arguments.value(TransferKeys::kIsStarred);
    // Only a value isNumber accepts and that reads true adds the star step.
    if (DocumentActionSupport::isNumber(starred) && starred.toBool())
        if (auto step = makeStep(kStar, &TQdmhCreateEmptyDocumentOperation::starredDidFinishWithResult, {}))
            steps.append(step);
    // The order set here is the run order: creation first, so later steps find a record to act on.
    setOperations(steps);
}

void TQdmhCreateEmptyDocumentOperation::willStartOperation(const TQOperationPtr& operation)
{
    TQStepChainOperation::willStartOperation(operation);
    // The new record exists only once the first step is done.
    QVariantMap arguments = this->arguments();
    // Read under the lock, so a starting step sees the record the previous step's answer left.
    const ManagedObjectPtr created = createdDocument();
    if (operation->name() == kShare)
        arguments.insert(TransferKeys::kDocumentEntities, QVariantList{QVariant::fromValue(created)});
    else if (operation->name() == kStar)
        arguments.insert(TransferKeys::kDocumentEntity, QVariant::fromValue(created));
    // Every step gets the full arguments; the creation step matches neither branch and gets them
    // unchanged.
    setStepArguments(operation, arguments);
}

void TQdmhCreateEmptyDocumentOperation::keepDocument(const QVariant& result, const QVariant& error)
{
    stepDidAnswerKeepingRecord(result, error, m_createdDocument);
}

void TQdmhCreateEmptyDocumentOperation::createEmptyDocumentDidFinishWithResult(const QVariant& result,
                                                                               const QVariant& error)
{
    keepDocument(result, error);
}

void TQdmhCreateEmptyDocumentOperation::permissionDidFinishWithResult(const QVariant& result,
                                                                      const QVariant& error)
{
    const QVariantList shared = result.toList();
    // The sharing step answers a list; its last element is kept as the record, and an empty list
    // passes a null variant.
    keepDocument(shared.isEmpty() ? QVariant() : shared.last(), error);
}

void TQdmhCreateEmptyDocumentOperation::starredDidFinishWithResult(const QVariant& result,
                                                                   const QVariant& error)
{
    keepDocument(result, error);
}

QStringList TQdmhCreateEmptyDocumentOperation::parameterKeys() const
{
    return {TransferKeys::kType,      TransferKeys::kNewName,          TransferKeys::kIsStarred,
            TransferKeys::kIsTrashed, TransferKeys::kCollectionEntity, TransferKeys::kACLEntries};
}

} // namespace tavrel
