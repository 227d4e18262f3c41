#include "progress/TQSavingProgressSession.h"

#include "platform/store/ManagedObject.h"
#include "platform/system/TQLog.h"

#include <QSet>

namespace tavrel {

namespace {
// Records come as objects with a "title" property or as plain maps with a "title"; values of any
// other kind (record pointers) are read through their conversion to text.
QString titleOf(const QVariant& record)
{
    if (QObject* object = record.value<QObject*>())
        return object->property("title").toString();
    if (record.metaType() == QMetaType::fromType<QVariantMap>())
        return record.toMap().value(QStringLiteral("title")).toString();
    return record.toString();
}

// The object a record value points at, to tell one record from another in constant time; null for a
// value that is no pointer (a map), which is compared whole.
const void* identityOf(const QVariant& record)
{
    if (record.metaType() == QMetaType::fromType<ManagedObjectPtr>())
        return record.value<ManagedObjectPtr>().get();
    if (record.metaType().flags() & QMetaType::PointerToQObject)
        return record.value<QObject*>();
    return nullptr;
}

} // namespace

void TQSavingProgressSession::actionsDidChange()
{
    // The same record named by several actions counts once (pointers compare by the object), in time
    // linear in the records: a download of every row names tens of thousands.
    QVariantList records;
    QSet<const void*> seen;
    QVariantList values;
    for (const TQProgressActionPtr& action : allActions()) {
        const QVariantList named = action->arguments().value(QStringLiteral("documentEntities")).toList();
        seen.reserve(seen.size() + named.size());
        for (const QVariant& record : named) {
            if (const void* identity = identityOf(record)) {
                if (seen.contains(identity))
                    continue;
                seen.insert(identity);
            } else if (values.contains(record)) {
                continue;
            } else {
                values.append(record);
            }
            records.append(record);
        }
    }
    if (records.size() == 1) {
        setHumanReadableName(detail::formatLogMessage(
            localizedString(QStringLiteral("SavingOne")).toUtf8().constData(), {titleOf(records.first())}));
    } else {
        setHumanReadableName(
            detail::formatLogMessage(localizedString(QStringLiteral("SavingMany")).toUtf8().constData(),
                                     {QString::number(records.size())}));
    }
}

} // namespace tavrel
