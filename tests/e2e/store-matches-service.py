#!/usr/bin/python3
"""Whether the program's store holds what the service holds, document by document and contact by contact.

  store-matches-service.py STORE SAVED [GONE]

STORE is the program's store file (SQLite; it may be read while the program runs), SAVED the service's
account as its console's "save" writes it. Compared for every document the account has in its lists:
that it is there at all, its title, its trashed and starred marks, the collections it is in (a
collection is kept in one of its own, and in one when it has any the account sees), its owner, and its
access list as the store keeps it: people by role, and the one rule for everyone or a domain (one of
them when the service holds several). Groups are not kept: a group's address is no person of the store.
Compared for every contact: that it is there, its name and its addresses. GONE, a file of contact ids
one a line, names contacts another client deleted: only a full synchronisation reads contacts again,
not the one of the changes that the program polls with, so the store may still hold those.
Prints each difference on a line of its own and ends with status 1 when there is any.
"""
import json
import sqlite3
import sys

# The entities of documents and collections; their numbers are the store's own, read from its table.
FILE_KINDS = ("File", "Category")


def store_documents(path):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True, timeout=30)
    entities = dict(db.execute("SELECT Z_NAME, Z_ENT FROM Z_ENTITIES"))
    kinds = tuple(entities[name] for name in FILE_KINDS)
    addresses = {pk: (address or "").lower() for pk, address in db.execute("SELECT Z_PK, address FROM ZMail")}
    docs = {}
    by_pk = {}
    for pk, ent, rid, title, trashed, starred, owner, general, parent, comments in db.execute(
            "SELECT Z_PK, Z_ENT, resourceId, title, isTrashed, isStarred, owner, generalACL, parent, "
            "hasCommenterSupport FROM ZGoogleObject WHERE Z_ENT IN (?, ?)", kinds):
        doc = {
            "title": title, "trashed": bool(trashed), "starred": bool(starred),
            "owner": addresses.get(owner, ""), "general": None, "parents": set(),
            "writer": set(), "reader": set(), "commenter": set(),
            "folder": ent == entities["Category"], "parent_pk": parent, "general_pk": general,
            "comments": bool(comments),
        }
        docs[rid] = doc
        by_pk[pk] = rid
    for category, member in db.execute("SELECT Z_A, Z_B FROM Z_Category_files"):
        if member in by_pk and category in by_pk:
            docs[by_pk[member]]["parents"].add(by_pk[category])
    for table, role in (("editors", "writer"), ("viewers", "reader"), ("commenters", "commenter")):
        for entry, mail in db.execute("SELECT Z_A, Z_B FROM Z_FileEntryAbstract_%s" % table):
            if entry in by_pk:
                docs[by_pk[entry]][role].add(addresses.get(mail, ""))
    generals = {pk: (kind, role, bool(link)) for pk, kind, role, link in db.execute(
        "SELECT Z_PK, type, role, hasLink FROM ZGoogleObject WHERE Z_ENT = ?", (entities["GeneralACLPermission"],))}
    for doc in docs.values():
        if doc["folder"] and doc["parent_pk"] in by_pk:
            doc["parents"].add(by_pk[doc["parent_pk"]])
        doc["general"] = generals.get(doc["general_pk"])
    contacts = {}
    if "Contact" in entities:
        by_contact = {}
        for pk, identifier, name in db.execute("SELECT Z_PK, identifier, name FROM ZGoogleObject WHERE Z_ENT = ?",
                                               (entities["Contact"],)):
            contacts[identifier] = {"name": name or "", "addresses": set()}
            by_contact[pk] = identifier
        for contact, address in db.execute("SELECT contact, address FROM ZMail WHERE contact IS NOT NULL"):
            if contact in by_contact:
                contacts[by_contact[contact]]["addresses"].add((address or "").lower())
    db.close()
    return docs, contacts


def service_contacts(saved):
    contacts = {}
    for entry in saved.get("contacts", []):
        if entry.get("deleted"):
            continue
        addresses = [e.get("address", "") for e in entry.get("emails", [])]
        title = entry.get("title", entry.get("name", ""))
        primary = [e.get("address", "") for e in entry.get("emails", []) if e.get("primary")]
        if not title:
            title = (primary or addresses or [""])[0]
        contacts[entry["id"]] = {"name": title, "addresses": {a.lower() for a in addresses if "@" in a}}
    return contacts


def contact_differences(store, service, gone):
    out = []
    for cid in sorted(set(service) - set(store)):
        out.append("contact %s (%s): at the service, not in the store" % (cid, service[cid]["name"]))
    for cid in sorted(set(store) - set(service) - gone):
        out.append("contact %s (%s): in the store, not at the service" % (cid, store[cid]["name"]))
    # An address is one person of the store: where two contacts of the service share one, it is on
    # one of them.
    shared = {}
    for contact in service.values():
        for address in contact["addresses"]:
            shared[address] = shared.get(address, 0) + 1
    for cid in sorted(set(store) & set(service)):
        mine, theirs = store[cid], service[cid]
        if mine["name"] != theirs["name"]:
            out.append("contact %s: name %r in the store, %r at the service" % (cid, mine["name"], theirs["name"]))
        unshared = {a for a in theirs["addresses"] if shared[a] == 1}
        if not mine["addresses"] <= theirs["addresses"] or not unshared <= mine["addresses"]:
            out.append("contact %s (%s): addresses %r in the store, %r at the service" % (
                cid, theirs["name"], sorted(mine["addresses"]), sorted(theirs["addresses"])))
    return out


def service_documents(saved):
    docs = {}
    for entry in saved["documents"]:
        # One the account left (its access taken away) is out of its lists.
        if entry.get("left"):
            continue
        labels = set(entry.get("labels", []))
        doc = {
            "title": entry["title"], "trashed": "trashed" in labels,
            "starred": "starred" in labels, "owner": entry.get("owner", "").lower(),
            "parents": set(entry.get("parents", [])), "writer": set(), "reader": set(), "commenter": set(),
            "general": [], "folder": entry["kind"] == "folder",
        }
        for rule in entry.get("acl", []):
            scope, role = rule.get("scope"), rule.get("role")
            value = rule.get("value", "").lower()
            if scope == "group":
                # Groups are not kept: the program lists people; one among them is a difference.
                continue
            if scope == "user":
                if role == "owner":
                    continue
                if role == "reader" and "commenter" in rule.get("additionalRoles", []):
                    role = "commenter"
                doc.setdefault(role, set()).add(value)
            else:
                doc["general"].append((scope, role, bool(rule.get("key"))))
        docs[entry["resourceId"]] = doc
    return docs


def differences(store, service):
    out = []
    for rid in sorted(set(service) - set(store)):
        out.append("%s (%s): at the service, not in the store" % (rid, service[rid]["title"]))
    for rid in sorted(set(store) - set(service)):
        out.append("%s (%s): in the store, not at the service" % (rid, store[rid]["title"]))
    for rid in sorted(set(store) & set(service)):
        mine, theirs = store[rid], service[rid]

        def differs(what, held, truth):
            out.append("%s (%s): %s %r in the store, %r at the service" % (rid, theirs["title"], what, held, truth))

        for key in ("title", "trashed", "starred", "owner"):
            if mine[key] != theirs[key]:
                differs(key, mine[key], theirs[key])
        # Collections the account cannot see are not in its store; a collection is kept in one of its own.
        parents = {p for p in theirs["parents"] if p in service}
        if mine["folder"]:
            if not mine["parents"] <= parents or (parents and not mine["parents"]):
                differs("collection", sorted(mine["parents"]), sorted(parents))
        elif mine["parents"] != parents:
            differs("collections", sorted(mine["parents"]), sorted(parents))
        # Where the kind has no comments, a commenter is kept as a reader.
        if not mine["comments"]:
            theirs["reader"] |= theirs.pop("commenter")
            theirs["commenter"] = set()
        for role in ("writer", "reader", "commenter"):
            if mine[role] != theirs[role]:
                differs(role + "s", sorted(mine[role]), sorted(theirs[role]))
        # One rule for everyone or a domain is kept; which, when the service has several, is the
        # program's choice among them.
        if theirs["general"]:
            if mine["general"] not in theirs["general"]:
                differs("general access", mine["general"], theirs["general"])
        elif mine["general"] is not None:
            differs("general access", mine["general"], None)
    return out


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit(__doc__)
    store, store_people = store_documents(sys.argv[1])
    with open(sys.argv[2], encoding="utf-8") as f:
        saved = json.load(f)
    service = service_documents(saved)
    gone = set()
    if len(sys.argv) == 4:
        with open(sys.argv[3], encoding="utf-8") as f:
            gone = {line.strip() for line in f if line.strip()}
    found = differences(store, service)
    found += contact_differences(store_people, service_contacts(saved), gone)
    for line in found[:60]:
        print(line)
    if len(found) > 60:
        print("... and %d more" % (len(found) - 60))
    print("%d documents and %d contacts in the store, %d and %d at the service, %d differences" % (
        len(store), len(store_people), len(service), len(service_contacts(saved)), len(found)))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
