/*
 * Checks a create-empty-document request, gives it a default title for its kind, and forwards it
 * as "CreateEmptyDocument". The service's answer is stored through the shared support helper.
 */
#include "actions/dmhCreateEmptyDocumentHandler.h"

#include "actions/DocumentActionSupport.h"
#include "actions/TransferKeys.h"
#include "platform/runtime/ClassRegistry.h"

namespace tavrel {

TAVREL_REGISTER_CLASS(dmhCreateEmptyDocumentHandler)

namespace {

// The map's keys are also the only accepted "type" values. The function-local static is built
// once, on the first call.
const QMap<QString, QString>& defaultTitles()
{
    static const QMap<QString, QString> titles = {
        {QStringLiteral("document"), QStringLiteral("Untitled Document")},
        {QStringLiteral("spreadsheet"), QStringLiteral("Untitled Spreadsheet")},
        {QStringLiteral("presentation"), QStringLiteral("Untitled Presentation")},
        {QStringLiteral("drawing"), QStringLiteral("Untitled Drawing")},
        {QStringLiteral("folder"), QStringLiteral("Untitled Folder")},
    };
    return titles;
}

} // namespace

void dmhCreateEmptyDocumentHandler::executeActionAndCall(const InvocationPtr& invocation,
                                                         const QVariantMap& parameters)
{
    const QVariant type = parameters.value(TransferKeys::kType);
    const QVariant trashed = parameters.value(TransferKeys::kIsTrashed);
    // Rejects a type that is not a string, a type outside the map such as "file", and an
    // "isTrashed" that is present but not a number. An absent "isTrashed" passes.
    if (type.metaType() != QMetaType::fromType<QString>() || !defaultTitles().contains(type.toString()) ||
        (trashed.isValid() && !DocumentActionSupport::isNumber(trashed))) {
        callExternalInvocation(invocation, QVariant(), missingParameterError());
        return;
    }
    QVariantMap forwarded = parameters;
    // An absent or empty "newName" becomes the kind's title: for example, type "spreadsheet"
    // forwards "Untitled Spreadsheet". The copy made above leaves the caller's map unchanged.
    if (forwarded.value(TransferKeys::kNewName).toString().isEmpty())
        forwarded.insert(TransferKeys::kNewName, defaultTitles().value(type.toString()));
    forwardAction(QStringLiteral("CreateEmptyDocument"), invocation, forwarded);
}

// On a 404 this picks the record reported as gone: the collection the document was to be made in,
// not a document.
QVariant dmhCreateEmptyDocumentHandler::addressedRecord(const QVariantMap& parameters) const
{
    return parameters.value(TransferKeys::kCollectionEntity);
}

QVariantMap dmhCreateEmptyDocumentHandler::defaultCallbackForParams(const QVariantMap& result)
{
    return DocumentActionSupport::answerWithStoredEntry(*this, result, true);
}

} // namespace tavrel
