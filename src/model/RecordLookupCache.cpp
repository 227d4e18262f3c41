/*
 * Keeps a per-thread stack of lookup caches. Constructing one pushes it and seeds it with the
 * context's unsaved mail records, destroying it pops it, and current() finds the nearest one for a
 * context. Each hit is checked against the live record before it is answered.
 */
#include "model/RecordLookupCache.h"

#include "model/Category.h"
#include "model/Mail.h"
#include "platform/store/KeyValueCoding.h"
#include "platform/store/ManagedObjectContext.h"
#include "platform/store/Predicate.h"

namespace tavrel {

namespace {
// The innermost cache on this thread; each cache links to the one it hid.
thread_local RecordLookupCache* t_current = nullptr;

template <class T> bool isLive(const std::shared_ptr<T>& record, const ManagedObjectContext* context)
{
    return record && !record->isDeleted() && record->managedObjectContext() == context;
}
} // namespace

RecordLookupCache::RecordLookupCache(ManagedObjectContext* context)
    : m_context(context), m_previous(t_current)
{
    // The destructor restores the previous cache, so caches on one thread must end in the reverse
    // order they began.
    t_current = this;
    if (!context)
        return;
    // Inserted objects come first, so an unsaved record takes an address before an updated one
    // with the same spelling.
    for (const auto& records : {context->insertedObjects(), context->updatedObjects()})
        for (const ManagedObjectPtr& record : records)
            if (auto mail = std::dynamic_pointer_cast<Mail>(record))
                rememberMail(mail);
}

RecordLookupCache::~RecordLookupCache()
{
    t_current = m_previous;
}

RecordLookupCache* RecordLookupCache::current(const ManagedObjectContext* context)
{
    for (RecordLookupCache* cache = t_current; cache; cache = cache->m_previous)
        if (context && cache->m_context == context)
            return cache;
    return nullptr;
}

std::shared_ptr<Mail> RecordLookupCache::mail(const QString& address) const
{
    const auto found = m_mails.value(address);
    // A record whose address changed since it was remembered is a miss, not a wrong answer.
    return isLive(found, m_context) && found->address() == address ? found : nullptr;
}

std::shared_ptr<Mail> RecordLookupCache::mailIgnoringCase(const QString& address) const
{
    const QString folded = KeyValueCoding::fold(address, Predicate::CaseInsensitive);
    const auto found = m_foldedMails.value(folded);
    return isLive(found, m_context) &&
                   KeyValueCoding::fold(found->address(), Predicate::CaseInsensitive) == folded
               ? found
               : nullptr;
}

void RecordLookupCache::rememberMail(const std::shared_ptr<Mail>& mail)
{
    if (!mail)
        return;
    const QString address = mail->address();
    if (address.isEmpty())
        return;
    // The first live record with the spelling stays, as the store's first match would; one that has
    // changed its address since gives its place up.
    if (!this->mail(address))
        m_mails.insert(address, mail);
    if (!mailIgnoringCase(address))
        m_foldedMails.insert(KeyValueCoding::fold(address, Predicate::CaseInsensitive), mail);
}

std::shared_ptr<Category> RecordLookupCache::category(const QString& identifier) const
{
    const auto found = m_categories.value(identifier);
    return isLive(found, m_context) && found->identifier() == identifier ? found : nullptr;
}

void RecordLookupCache::rememberCategory(const std::shared_ptr<Category>& category)
{
    if (!category)
        return;
    const QString identifier = category->identifier();
    // Unlike mail, a later category with the same identifier replaces the earlier one. A null
    // identifier is skipped, but an empty one is kept.
    if (!identifier.isNull())
        m_categories.insert(identifier, category);
}

} // namespace tavrel
