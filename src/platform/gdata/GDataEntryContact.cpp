/*
 * Builds contact entries and handles their name and mail-address elements. The factory marks a new
 * entry with the contact kind category, then sets its title and gd:name from the full name. These
 * calls append in that order, so the children come out as category, title, name. The name parts
 * are read from the children of the first gd:name element. Addresses are gd:email elements. They
 * are read into GDataEmail values, inserted after the last existing address, and removed by exact
 * address.
 */
#include "platform/gdata/GDataEntryContact.h"

namespace tavrel {

GDataEntryContactPtr GDataEntryContact::contactEntryWithFullNameString(const QString& fullName)
{
    auto document = GDataXMLDocument::createWithRoot(QStringLiteral("entry"));
    auto entry = std::make_shared<GDataEntryContact>(document, document->root());
    entry->addCategory(GDataCategory(kGDataCategoryScheme, kGDataCategoryContact));
    entry->setTitleWithString(fullName);
    entry->setName(fullName);
    return entry;
}

QMap<QString, QString> GDataEntryContact::contactNamespaces()
{
    // The empty key stands for the default namespace, here Atom.
    return {{QString(), kGDataNamespaceAtom},
            {QStringLiteral("gd"), kGDataNamespaceGData},
            {QStringLiteral("gContact"), kGDataNamespaceContact},
            {QStringLiteral("batch"), kGDataNamespaceBatch}};
}

QString GDataEntryContact::nameText(const char* part) const
{
    pugi::xml_node name = childElement("gd:name");
    // Only the first gd:name element is read; without one the result is a null string.
    return name ? text(name.child(part)) : QString();
}

void GDataEntryContact::setName(const QString& fullName, const QString& givenName, const QString& familyName)
{
    // The whole name element is replaced, so setName(full) alone drops any given and family names
    // held before; empty parts get no element.
    removeChildElements("gd:name");
    pugi::xml_node name = appendChildElement("gd:name");
    if (!fullName.isEmpty())
        setText(name.append_child("gd:fullName"), fullName);
    if (!givenName.isEmpty())
        setText(name.append_child("gd:givenName"), givenName);
    if (!familyName.isEmpty())
        setText(name.append_child("gd:familyName"), familyName);
}

QList<GDataEmail> GDataEntryContact::emailAddresses() const
{
    QList<GDataEmail> list;
    for (pugi::xml_node node : childElements("gd:email")) {
        // An address counts as primary only when its attribute is exactly "true".
        list << GDataEmail(attributeOf(node, "address"), attributeOf(node, "rel"), attributeOf(node, "label"),
                           attributeOf(node, "primary") == QLatin1String("true"),
                           attributeOf(node, "displayName"));
    }
    return list;
}

std::optional<GDataEmail> GDataEntryContact::primaryEmailAddress() const
{
    // When several addresses are marked primary, the first one in document order wins.
    for (const GDataEmail& email : emailAddresses()) {
        if (email.isPrimary())
            return email;
    }
    return std::nullopt;
}

void GDataEntryContact::addEmailAddress(const GDataEmail& email)
{
    pugi::xml_node last;
    for (pugi::xml_node node : childElements("gd:email"))
        last = node;
    noteChanged();
    pugi::xml_node node =
        last ? m_element.insert_child_after("gd:email", last) : appendChildElement("gd:email");
    // The service wants either a relation or a label; "other" when the caller gave neither.
    if (!email.rel().isEmpty() || email.label().isEmpty())
        setAttributeOf(node, "rel", email.rel().isEmpty() ? kGDataEmailOther : email.rel());
    if (!email.label().isEmpty())
        setAttributeOf(node, "label", email.label());
    setAttributeOf(node, "address", email.address());
    if (email.isPrimary())
        setAttributeOf(node, "primary", QStringLiteral("true"));
    if (!email.displayName().isEmpty())
        setAttributeOf(node, "displayName", email.displayName());
}

void GDataEntryContact::removeEmailAddress(const QString& address)
{
    for (pugi::xml_node node : childElements("gd:email")) {
        // Exact string comparison; every element with that address is removed, not only the first.
        if (attributeOf(node, "address") == address) {
            noteChanged();
            m_element.remove_child(node);
        }
    }
}

} // namespace tavrel
