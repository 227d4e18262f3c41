#!/usr/bin/python3
"""Whether the program's store holds what the service holds, document by document.

  store-matches-service.py STORE SAVED

STORE is the program's store file (SQLite), SAVED the service's account as its console's "save" writes
it. Compared for every document the account has in its lists: that it is there at all, its title, its
trashed and starred marks, the collections it is in, its owner, and its access list as the store keeps
it (people by role, and the one rule for everyone or a domain; groups are not kept). Contacts are
left out: only a full synchronisation reads them again, not the one of the changes that a start runs.
Prints each difference on a line of its own and ends with status 1 when there is any.
"""
import json
import sqlite3
import sys

# The entities of documents and collections; their numbers are the store's own, read from its table.
FILE_KINDS = ("File", "Category")


def store_documents(path):
    db = sqlite3.connect("file:%s?mode=ro" % path, uri=True)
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
    db.close()
    return docs


def service_documents(path):
    with open(path, encoding="utf-8") as f:
        saved = json.load(f)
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
                # Groups are not kept: the program lists people.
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
            if (mine["parents"] or parents) and not mine["parents"] <= parents:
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
        # program's choice.
        if len(theirs["general"]) <= 1:
            truth = theirs["general"][0] if theirs["general"] else None
            if mine["general"] != truth and not (mine["general"] is None and truth is None):
                differs("general access", mine["general"], truth)
    return out


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    store = store_documents(sys.argv[1])
    service = service_documents(sys.argv[2])
    found = differences(store, service)
    for line in found[:60]:
        print(line)
    if len(found) > 60:
        print("... and %d more" % (len(found) - 60))
    print("%d documents in the store, %d at the service, %d differences" % (len(store), len(service), len(found)))
    sys.exit(1 if found else 0)


if __name__ == "__main__":
    main()
