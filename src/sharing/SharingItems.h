#pragma once

#include "common/SharingPermissions.h"

namespace tavrel {

// The documents a sharing dialog acts on: one, or several standing as one item (a wrapper), also
// when only one of them is left.
class SharingItems
{
public:
    const SharingPermissions::Items& items() const { return m_items; }
    bool isWrapper() const { return m_wrapped; }
    // Each answers whether the documents changed; the same ones again change nothing.
    bool setItem(const std::shared_ptr<FileEntryAbstract>& item);
    bool setItems(const SharingPermissions::Items& items);
    // The words for them in the log: the title of one, else "N items".
    QString subject() const;
    // A heading naming them: the format of one with its title, or that of several with their number.
    QString heading(const QString& oneKey, const QString& severalKey) const;
    void clear() { m_items.clear(); }

private:
    SharingPermissions::Items m_items;
    bool m_wrapped = false;
};

} // namespace tavrel
