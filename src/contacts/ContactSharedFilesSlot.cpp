/*
 * Lists the File records shared with one contact's address, for a contact page. The constructor
 * makes a ListModel sorted by updatedDate, newest first; setEmail, setSearchString and
 * setSortDescriptor each change that model's filter, search or order, then refresh the table once
 * its view is loaded.
 */
#include "contacts/ContactSharedFilesSlot.h"

#include "lists/ListModel.h"
#include "model/Mail.h"

namespace tavrel {

ContactSharedFilesSlot::ContactSharedFilesSlot(QObject* parent)
    : TQTableViewController(QStringLiteral("ContactSharedFilesSlot"), parent)
{
    auto* provider = new ListModel(managedObjectContext(), QStringLiteral("File"));
    provider->setSortDescriptors({SortDescriptor(QStringLiteral("updatedDate"), false)});
    setDataProvider(provider);
    // With no email set, the false predicate matches nothing, so the list starts empty.
    applyFilter();
}

Predicate ContactSharedFilesSlot::sharedWith(const QString& address)
{
    // ==[c] compares without letter case; ANY matches when one entry of the to-many relation
    // matches.
    return Predicate::format(
        QStringLiteral("owner.address ==[c] %@ OR ANY editors.address ==[c] %@ OR "
                       "ANY viewers.address ==[c] %@ OR ANY commenters.address ==[c] %@"),
        address, address, address, address);
}

void ContactSharedFilesSlot::setEmail(const std::shared_ptr<Mail>& email)
{
    m_email = email;
    applyFilter();
    if (isViewLoaded())
        refresh();
}

void ContactSharedFilesSlot::applyFilter()
{
    if (ListModel* provider = dataProvider())
        provider->setFilterPredicate(m_email ? sharedWith(m_email->address()) : Predicate::falsePredicate());
}

void ContactSharedFilesSlot::setSearchString(const QString& searchString)
{
    TQTableViewController::setSearchString(searchString);
    if (ListModel* provider = dataProvider())
        provider->setSearchString(searchString);
    if (isViewLoaded())
        refresh();
}

void ContactSharedFilesSlot::setSortDescriptor(const std::optional<SortDescriptor>& descriptor)
{
    // The descriptor is stored even when there is no model to reorder.
    TQViewController::setSortDescriptor(descriptor);
    if (!descriptor || !dataProvider())
        return;
    // The owner and sharing entries order by date, as the contact's own list does.
    const QString key =
        descriptor->key() == QLatin1String("owner") || descriptor->key() == QLatin1String("sharings")
            ? QStringLiteral("updatedDate")
            : descriptor->key();
    dataProvider()->setSortDescriptors({SortDescriptor(key, descriptor->ascending())});
    if (isViewLoaded())
        refresh();
}

QStringList ContactSharedFilesSlot::titles() const
{
    QStringList titles;
    if (ListModel* provider = dataProvider())
        for (int row = 0; row < provider->count(); ++row)
            titles.append(provider->data(provider->index(row), ListModel::TitleRole).toString());
    return titles;
}

} // namespace tavrel
