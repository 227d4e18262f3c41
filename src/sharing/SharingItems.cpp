/*
 * Holds the documents a sharing dialog acts on and whether they came as a wrapped set. setItem and
 * setItems report a change only when the list or the wrapped state differs. subject and heading
 * build their text from the one title or from the count.
 */
#include "sharing/SharingItems.h"

#include "model/FileEntryAbstract.h"
#include "platform/ui/StringTable.h"

namespace tavrel {

bool SharingItems::setItem(const std::shared_ptr<FileEntryAbstract>& item)
{
    // Only an unwrapped list holding exactly this item counts as no change. A null item gives an
    // empty list.
    if (!m_wrapped && m_items.size() == 1 && m_items.constFirst() == item)
        return false;
    m_items = item ? SharingPermissions::Items{item} : SharingPermissions::Items{};
    m_wrapped = false;
    return true;
}

bool SharingItems::setItems(const SharingPermissions::Items& items)
{
    if (m_wrapped && m_items == items)
        return false;
    m_items = items;
    m_wrapped = true;
    return true;
}

QString SharingItems::subject() const
{
    // A wrapper, even of one document, and an empty list are counted rather than titled.
    if (m_wrapped || m_items.isEmpty())
        return StringTable::format(QStringLiteral("SharingNItems"), m_items.size());
    return m_items.constFirst()->title();
}

QString SharingItems::heading(const QString& oneKey, const QString& severalKey) const
{
    if (m_items.size() == 1)
        return StringTable::format(oneKey, m_items.constFirst()->title());
    return StringTable::format(severalKey, m_items.size());
}

} // namespace tavrel
