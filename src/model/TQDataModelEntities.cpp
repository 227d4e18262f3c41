/*
 * Describes the store's entities, with their attributes, relationships and indexes, in one model.
 * buildModel declares them and lets the caller bind record classes to each, finalizedModel seals
 * the result, and model() keeps one sealed copy for the process.
 */
#include "model/TQDataModelEntities.h"

namespace tavrel {

namespace {
using T = AttributeDescription::Type;
using R = RelationshipDescription::DeleteRule;
} // namespace

// Declares entities in order on a fresh model and returns it unsealed; when bind is empty, no
// entity is bound.
std::shared_ptr<ManagedObjectModel> TQDataModelEntities::buildModel(const RecordClassBinding& bind)
{
    auto model = std::make_shared<ManagedObjectModel>();
    QList<EntityDescription*> declared;
    // Each entity is remembered as it is declared, so the binding later runs in declaration order.
    // The pointers rely on addEntity's references staying valid as more entities are added.
    auto declare = [&](const QString& name, const QString& parent = {}) -> EntityDescription& {
        EntityDescription& entity = model->addEntity(name, parent);
        declared.append(&entity);
        return entity;
    };

    // Companion records (XmlInfo, cache bookkeeping, the general access) belong to their owner alone:
    // deleting the owner deletes them. People (Mail) are shared by documents and contacts and outlive
    // both, so every relationship towards Mail only nullifies.
    declare("GoogleObject")
        .setAbstract(true)
        .addAttribute("identifier", T::String, {}, true)
        .addAttribute("eTag", T::String)
        .addToOne("xmlInfo", "XmlInfo", "googleObject", R::Cascade);

    // Every relationship names its inverse on the other entity, as xmlInfo and googleObject name
    // each other here. The delete rule is set per side: cascade from owner to companion, nullify
    // back.
    declare("XmlInfo")
        .addAttribute("xmlValue", T::String)
        .addToOne("googleObject", "GoogleObject", "xmlInfo", R::Nullify);

    // Abstract: File and Category are declared with it as their parent, so a fetch over it, such
    // as SharedWithPerson's count, takes both.
    declare("FileEntryAbstract", "GoogleObject")
        .setAbstract(true)
        .addAttribute("resourceId", T::String)
        .addAttribute("kind", T::String)
        .addAttribute("title", T::String, {}, true)
        .addAttribute("filename", T::String)
        .addAttribute("alternateLink", T::String)
        .addAttribute("editedDate", T::Date)
        .addAttribute("publishedDate", T::Date)
        .addAttribute("updatedDate", T::Date)
        .addAttribute("lastViewed", T::Date)
        .addAttribute("lastCommented", T::Date)
        .addAttribute("isHidden", T::Bool, false)
        .addAttribute("isTrashed", T::Bool, false)
        .addAttribute("isStarred", T::Bool, false)
        .addAttribute("isViewed", T::Bool, false)
        .addAttribute("isNew", T::Bool, false)
        .addAttribute("hasChange", T::Bool, false)
        .addAttribute("hasCommenterSupport", T::Bool, false)
        .addAttribute("writersCanInvite", T::Bool, false)
        .addAttribute("accessListUnavailable", T::Bool, false)
        .addAttribute("accessListFailedRun", T::Int64)
        .addAttribute("quotaBytesUsed", T::Int64)
        .addToOne("owner", "Mail", "owns", R::Nullify)
        .addToOne("lastModifiedBy", "Mail", "lastModifiedFiles", R::Nullify)
        .addToMany(QStringLiteral("editors"), "Mail", "edits", R::Nullify)
        .addToMany(QStringLiteral("viewers"), "Mail", "views", R::Nullify)
        .addToMany(QStringLiteral("commenters"), "Mail", "comments", R::Nullify)
        // People with a role the program does not know: they can open the document all the same.
        .addToMany(QStringLiteral("others"), "Mail", "otherAccess", R::Nullify)
        .addToOne("generalACL", "GeneralACLPermission", "entry", R::Cascade)
        .addToOne("listOfFiles", "FileList", "files", R::Nullify)
        // The document list's orders by date (the first, and the one owners are grouped over) and by
        // size read their first screen, and the values their groups need, from these alone.
        .addSortIndex({QStringLiteral("isTrashed"), QStringLiteral("updatedDate")},
                      {QStringLiteral("publishedDate"), QStringLiteral("owner"), QStringLiteral("owner_ent")})
        .addSortIndex({QStringLiteral("isTrashed"), QStringLiteral("quotaBytesUsed")});

    // Its cached copy and icon records are cascaded, so deleting a File deletes its cache
    // bookkeeping rows.
    declare("File", "FileEntryAbstract")
        .addToMany(QStringLiteral("categories"), "Category", "files", R::Nullify)
        .addToOne("fileCachedFile", "FileCachedFile", "file", R::Cascade)
        .addToOne("fileCachedIcon", "FileCachedIcon", "file", R::Cascade);

    // A category links to files both ways and to itself through parent and sons. Deleting one only
    // clears those links, so its sons stay, with no parent.
    declare("Category", "FileEntryAbstract")
        .addToMany(QStringLiteral("files"), "File", "categories", R::Nullify)
        .addToOne("parent", "Category", "sons", R::Nullify)
        .addToMany(QStringLiteral("sons"), "Category", "parent", R::Nullify);

    // Contact and Mail are linked twice: mails with contact for every address, and primaryMail
    // with primaryForContact for one of them. Both sides nullify.
    declare("Contact", "GoogleObject")
        .addAttribute("name", T::String)
        .addAttribute("avatarETag", T::String)
        .addAttribute("favourite", T::Bool, false)
        .addToMany(QStringLiteral("mails"), "Mail", "contact", R::Nullify)
        .addToOne("primaryMail", "Mail", "primaryForContact", R::Nullify)
        .addToOne("contactList", "ContactList", "contacts", R::Nullify)
        .addToOne("contactCachedAvatar", "ContactCachedAvatar", "contact", R::Cascade);

    declare("ContactList", "GoogleObject")
        .addToMany(QStringLiteral("contacts"), "Contact", "contactList", R::Nullify);

    declare("FileList", "GoogleObject")
        .addAttribute("batchLinkAddress", T::String)
        .addToMany(QStringLiteral("files"), "FileEntryAbstract", "listOfFiles", R::Nullify);

    // Cascaded from FileEntryAbstract's generalACL, so it goes with its document.
    declare("GeneralACLPermission", "GoogleObject")
        .addAttribute("type", T::String)
        .addAttribute("role", T::String)
        .addAttribute("hasLink", T::Bool, false)
        .addToOne("entry", "FileEntryAbstract", "generalACL", R::Nullify);

    // It has only nullifying relationships, so deleting a document or contact never deletes a
    // person, and deleting a person leaves documents without that owner or role. The
    // case-insensitive index on address serves lookups that ignore letter case.
    declare("Mail")
        .addAttribute("address", T::String, {}, true)
        .addAttribute("label", T::String)
        .addAttribute("displayName", T::String)
        .addAttribute("favorite", T::Bool)
        .addAttribute("visible", T::Bool)
        .addToMany(QStringLiteral("owns"), "FileEntryAbstract", "owner", R::Nullify)
        .addToMany(QStringLiteral("lastModifiedFiles"), "FileEntryAbstract", "lastModifiedBy", R::Nullify)
        .addToMany(QStringLiteral("edits"), "FileEntryAbstract", "editors", R::Nullify)
        .addToMany(QStringLiteral("views"), "FileEntryAbstract", "viewers", R::Nullify)
        .addToMany(QStringLiteral("comments"), "FileEntryAbstract", "commenters", R::Nullify)
        .addToMany(QStringLiteral("otherAccess"), "FileEntryAbstract", "others", R::Nullify)
        .addToOne("contact", "Contact", "mails", R::Nullify)
        .addToOne("primaryForContact", "Contact", "primaryMail", R::Nullify)
        .addCaseInsensitiveIndex("address");

    // The three cache records share one shape. Each nullifies its link back, while its owner
    // cascades to it.
    declare("FileCachedFile")
        .addAttribute("value", T::String)
        .addAttribute("eTag", T::String)
        .addAttribute("lastRequestedETag", T::String)
        .addToOne("file", "File", "fileCachedFile", R::Nullify);

    declare("FileCachedIcon")
        .addAttribute("value", T::String)
        .addAttribute("eTag", T::String)
        .addAttribute("lastRequestedETag", T::String)
        .addToOne("file", "File", "fileCachedIcon", R::Nullify);

    declare("ContactCachedAvatar")
        .addAttribute("value", T::String)
        .addAttribute("eTag", T::String)
        .addAttribute("lastRequestedETag", T::String)
        .addToOne("contact", "Contact", "contactCachedAvatar", R::Nullify);

    // Runs only after every entity exists, so a binding sees all relationships and inverses
    // declared.
    if (bind)
        for (EntityDescription* entity : std::as_const(declared))
            bind(*entity);
    return model;
}

std::shared_ptr<const ManagedObjectModel> TQDataModelEntities::finalizedModel(const RecordClassBinding& bind)
{
    // buildModel returns the model unsealed; this adds the finalize step.
    auto model = buildModel(bind);
    model->finalize();
    return model;
}

std::shared_ptr<const ManagedObjectModel> TQDataModelEntities::model()
{
    // Built once, on the first call, with the default binding; a function-local static makes that
    // first build thread-safe.
    static const std::shared_ptr<const ManagedObjectModel> model = finalizedModel();
    return model;
}

} // namespace tavrel
