/*
 * Turns a progress action into the title of a menu row, in two parts. The base title names the
 * uploaded file when there is one, or gives the file count otherwise. The title extension is a
 * percentage that progressDidChange recomputes. setProgressAction must run first, because
 * progressDidChange does nothing until an action is set.
 */
#include "app/TQActionMenuItemController.h"

#include "actions/TransferKeys.h"
#include "platform/ui/StringTable.h"

#include <QFileInfo>
#include <QUrl>

namespace tavrel {

TQActionMenuItemController::TQActionMenuItemController(QWidgetAction* controlledItem)
    : TQActiveMenuItemController(controlledItem)
{
    setActiveIcon(QStringLiteral("icon-uploading"));
}

// The percentage is an integer and always rounds down: part 3 of total 8 gives 300 / 8 = 37, so "
// (37%)". A total of 0 gives an empty extension, so no percentage is shown.
QString TQActionMenuItemController::percentageExtension(quint64 part, quint64 total)
{
    if (total == 0)
        return {};
    return QStringLiteral(" (%1%)").arg(part * 100 / total);
}

void TQActionMenuItemController::setProgressAction(const TQProgressActionPtr& action)
{
    // Passing the same action again returns early, so the title is not rebuilt on repeated calls.
    if (action == m_progressAction)
        return;
    m_progressAction = action;
    // The extension is cleared before the null check. Removing the action therefore drops its
    // percentage, while the last base title stays as it was.
    setTitleExtension({});
    if (!action)
        return;
    // The URLs may be stored either as a QList<QUrl> or as a variant list. The first form is
    // copied item by item, so both forms give a QVariantList of URLs.
    const QVariantList urls = [&] {
        const QVariant value = action->arguments().value(TransferKeys::kFileURLs);
        if (value.canConvert<QList<QUrl>>() && value.metaType() == QMetaType::fromType<QList<QUrl>>()) {
            QVariantList list;
            for (const QUrl& url : value.value<QList<QUrl>>())
                list.append(url);
            return list;
        }
        return value.toList();
    }();
    // Exactly one URL gives the file name from the last part of its path. Zero URLs or several use
    // the count form.
    if (urls.size() == 1)
        setTitle(StringTable::format(QStringLiteral("UploadingOne"),
                                     QFileInfo(urls.first().toUrl().path()).fileName()));
    else
        setTitle(StringTable::format(QStringLiteral("UploadingMany"), urls.size()));
    // Shows the current percentage straight away instead of waiting for the next progress change.
    progressDidChange();
}

void TQActionMenuItemController::progressDidChange()
{
    if (m_progressAction)
        setTitleExtension(
            percentageExtension(m_progressAction->progressPart(), m_progressAction->progressTotal()));
}

} // namespace tavrel
