/*
 * Declares the contact entry: name parts read from gd:name, mail addresses held as gd:email
 * elements, a photo link found by its relation, and a deleted mark.
 */
#pragma once

#include "platform/gdata/GDataEmail.h"
#include "platform/gdata/GDataEntryBase.h"

namespace tavrel {

class GDataEntryContact;
using GDataEntryContactPtr = std::shared_ptr<GDataEntryContact>;

// A contact: name, mail addresses (one may be primary) and the photo link with the photo's ETag.
class GDataEntryContact : public GDataEntryBase
{
    TAVREL_GDATA_OBJECT(GDataEntryContact, GDataEntryBase)

    static GDataEntryContactPtr contactEntryWithFullNameString(const QString& fullName);
    static QMap<QString, QString> contactNamespaces();

    // Each part reads as a null string when there is no gd:name element or that part is absent.
    QString fullName() const { return nameText("gd:fullName"); }
    QString givenName() const { return nameText("gd:givenName"); }
    QString familyName() const { return nameText("gd:familyName"); }
    QString additionalName() const { return nameText("gd:additionalName"); }
    QString namePrefix() const { return nameText("gd:namePrefix"); }
    QString nameSuffix() const { return nameText("gd:nameSuffix"); }
    // Empty parts are not written, and any earlier name element is discarded.
    void setName(const QString& fullName, const QString& givenName = {}, const QString& familyName = {});

    QList<GDataEmail> emailAddresses() const;
    // The address marked primary, or nullopt.
    std::optional<GDataEmail> primaryEmailAddress() const;
    void addEmailAddress(const GDataEmail& email);
    void removeEmailAddress(const QString& address);

    GDataLink photoLink() const { return linkWithRelAttributeValue(kGDataLinkRelContactPhoto); }
    // The presence of a gd:deleted child is enough, whatever it holds.
    bool isDeleted() const { return hasChild("gd:deleted"); }

private:
    // `part` is a qualified child name such as "gd:givenName", looked up under the first gd:name
    // only.
    QString nameText(const char* part) const;
};

} // namespace tavrel
