/*
 * Builds the service's route table. Each row pairs a method, or "*" for any method, with an
 * anchored regular expression and a handler on one of the resource objects, and the table tries
 * the rows in the order they are added. Paths are put together from the string constants below.
 * Their named groups (projection, rid, folder, child, rule, user, id) become the arguments that
 * handlers read through r.arg. Wrapper lambdas run a check before a handler: a folder that must
 * exist, a document hidden from the account, or a contact list that must be the account's own.
 * Order carries meaning: a path's own methods come before its "*" row, and fixed segments such as
 * "-" and "batch" come before the rows that would read them as a document id.
 */
#include "LocalServiceImpl.h"

namespace tavrel::localservice {

namespace {
// Below a projection, and below a user's contact list, a path is read segment by segment: "//" and a
// trailing "/" do not count. kEnd closes a path at its last segment; kMore lets further segments follow,
// unread.
const QString kEnd = QStringLiteral("/*$");
// Lets any further segments follow without reading them: both "/acl/x" and "/acl/x/y/z" match a
// rule row, with rule "x".
const QString kMore = QStringLiteral("(?:/.*)?$");
// Only the two projections match here; any other projection word matches none of the rows built on
// kDocs.
const QString kDocs = QStringLiteral("^/feeds/default/private/(?<projection>full|expandAcl)");
// The "/+" accepts doubled slashes. With kEnd, "/feeds/default/private/full//document:abc/"
// matches with rid "document:abc".
const QString kDoc = kDocs + QStringLiteral("/+(?<rid>[^/]+)");
const QString kFolder = kDocs + QStringLiteral("/+(?<folder>[^/]+)/+contents");
const QString kAcl = kDoc + QStringLiteral("/+acl");
const QString kContacts = QStringLiteral("^/m8/feeds/contacts/(?<user>[^/]+)/full");

// A request expands its access lists either through the expandAcl projection or through its
// "expand-acl" flag.
bool expands(const Request& r)
{
    return r.arg("projection") == QLatin1String("expandAcl") || r.flag("expand-acl");
}

// The handler of the "*" rows that follow a path's own methods: any other method on a known path
// gets 405 rather than 404.
Response notAllowed(const Request&)
{
    return Response::text(405, "Method not allowed");
}
} // namespace

// The service's endpoints, tried in this order (see RouteTable). A later row never sees a request an
// earlier one took: "*" rows after a path's own methods answer the rest of them.
void LocalService::Impl::addRoutes()
{
    using Handler = RouteTable::Handler;
    RouteTable& t = routes;

    // Everything below a collection's content is 404 while the folder does not exist.
    auto inFolder = [this](Handler handler) -> Handler {
        // The folder check comes before the wrapped handler, including notAllowed, so an
        // unsupported method on a missing folder answers 404, not 405.
        return [this, handler](const Request& r) {
            const LocalServiceState::Doc* f = state.doc(r.arg("folder"));
            // An id that names a document rather than a folder is treated like a missing one.
            if (!f || f->kind != QLatin1String("folder"))
                return Response::text(404, "Not Found");
            return handler(r);
        };
    };
    // A document the account left is out of its reach, as if it were gone; its owner still reaches it.
    auto reachable = [this](const char* arg, Handler handler) -> Handler {
        return [this, arg, handler](const Request& r) {
            // A missing document passes through to the handler, which gives its own answer. Only a
            // document that exists and is hidden from the request's account is turned into 404
            // here.
            const LocalServiceState::Doc* d = state.doc(r.arg(arg));
            if (d && state.hiddenFrom(*d, r.account))
                return Response::text(404, "Not Found");
            return handler(r);
        };
    };
    // The contact list of anyone but the account's user is out of reach.
    auto ownContacts = [this](Handler handler) -> Handler {
        return [this, handler](const Request& r) {
            const QString user = r.arg("user");
            // "default" names the account's own user. An explicit user matches the owner's email
            // without regard to case; anyone else gets 403 before the handler runs.
            if (user != QLatin1String("default") && user.compare(state.ownerEmail, Qt::CaseInsensitive) != 0)
                return Response::text(403, "Forbidden");
            return handler(r);
        };
    };

    // Without a token.
    t.add(
        "GET", QStringLiteral("^/$"),
        [this](const Request&) {
            // The root page is open to anyone and is built from the account's base URL and owner
            // email, converted to UTF-8.
            return Response::text(
                200, "Tavrel local service: a stand-in for the cloud document and contacts service.\n"
                     "Documents feed: " +
                         state.base.toUtf8() +
                         "/feeds/default/private/full (Bearer token required)\n"
                         "Account: " +
                         state.ownerEmail.toUtf8() + "\n");
        },
        RouteTable::Public);
    // Public rows skip the token check; every row without it needs a token.
    t.add(
        "GET", QStringLiteral("^/o/oauth2/auth$"), [this](const Request& r) { return oauth.authorize(r); },
        RouteTable::Public);
    // The last argument is this route's own body limit; it applies when it is smaller than the
    // service-wide limit.
    t.add(
        "POST", QStringLiteral("^/o/oauth2/token$"), [this](const Request& r) { return oauth.token(r); },
        RouteTable::Public, OAuthResource::kMostFormBytes);

    // Answers v1, v2 and v3 of the path, for any method, and needs a token.
    t.add("*", QStringLiteral("^/oauth2/v[123]/userinfo$"),
          [this](const Request& r) { return oauth.userInfo(r); });
    // These rows sit before the kDocs rows but share no path with them; here order does not change
    // the outcome.
    t.add("GET", QStringLiteral("^/feeds/default/private/changes$"),
          [this](const Request& r) { return feeds.changes(r); });
    t.add("GET", QStringLiteral("^/feeds/metadata/default$"),
          [this](const Request&) { return feeds.metadata(); });

    // Transfers. A session's own URL is its creation URL with an upload_id.
    t.add("*",
          QStringLiteral(
              "^/feeds/upload/create-session/default/private/(?<projection>[^/]*)(?:/(?<rest>.*))?$"),
          [this](const Request& r) {
              // The session URL and the creation URL share this row: an upload_id in the query
              // picks putChunk, otherwise a new session starts. Here the projection is any
              // segment, even an empty one, unlike kDocs.
              if (r.query.contains(QStringLiteral("upload_id")))
                  return transfers.putChunk(r, r.param("upload_id"));
              return transfers.startUpload(r, r.arg("rest"), r.arg("projection"));
          });
    // Anchored only at its start, so any path below the download prefix reaches download.
    t.add("*", QStringLiteral("^/feeds/download/"),
          [this](const Request& r) { return transfers.download(r); });
    // A document's edit-media link: its content read, or replaced in one request; nothing else is done there.
    const QString media = QStringLiteral("^/feeds/default/media/+(?<rid>[^/]+)") + kEnd;
    t.add("GET", media, [this](const Request& r) { return transfers.download(r); });
    t.add("HEAD", media, [this](const Request& r) { return transfers.download(r); });
    // Only the PUT row checks that the document is reachable; GET and HEAD go straight to
    // download.
    t.add("PUT", media,
          reachable("rid", [this](const Request& r) { return transfers.putMedia(r, r.arg("rid")); }));
    t.add("*", media, notAllowed);
    // Comes after the media rows: anything deeper than one id under media, for any method, is 404.
    t.add("*", QStringLiteral("^/feeds/default/media/"),
          [](const Request&) { return Response::text(404, "Not Found"); });
    t.add("*", QStringLiteral("^/feeds/vt$"), [this](const Request&) { return transfers.thumbnail(); });

    // The document list, by category, and batches.
    t.add("GET", kDocs + kEnd,
          [this](const Request& r) { return feeds.list(r, r.arg("projection"), {}, {}); });
    // A POST to the list or a collection sends an entry, or uploads a document in one request.
    const auto create = [this](const Request& r, const QString& folder) {
        // TransferResource::isUpload decides whether the body is file content or an entry; an
        // empty folder means the top of the list.
        return TransferResource::isUpload(r) ? transfers.upload(r, folder)
                                             : documents.create(r, folder, expands(r));
    };
    t.add("POST", kDocs + kEnd, [create](const Request& r) { return create(r, {}); });
    t.add("*", kDocs + kEnd, notAllowed);
    // Categories are split on "/" and empty parts are dropped: "/-/starred//mine" gives
    // ["starred", "mine"], and a bare "/-" gives none.
    t.add("GET", kDocs + QStringLiteral("/+-(?<categories>/.*)?$"), [this](const Request& r) {
        return feeds.list(r, r.arg("projection"),
                          r.arg("categories").split(QLatin1Char('/'), Qt::SkipEmptyParts), {});
    });
    // Placed before the kDoc rows so that "-" never reaches them as a document id.
    t.add("*", kDocs + QStringLiteral("/+-") + kMore, notAllowed);
    // Placed before the kDoc rows: a GET to ".../full/batch" reaches the "*" row below and gets
    // 405, not a document lookup for id "batch".
    t.add("POST", kDocs + QStringLiteral("/+batch") + kEnd,
          [this](const Request& r) { return documents.batch(r, expands(r)); });
    t.add("*", kDocs + QStringLiteral("/+batch") + kEnd, notAllowed);

    // One document.
    t.add("GET", kDoc + kEnd,
          reachable("rid", [this](const Request& r) { return documents.get(r, r.arg("rid"), expands(r)); }));
    t.add("PUT", kDoc + kEnd,
          reachable("rid", [this](const Request& r) { return documents.put(r, r.arg("rid"), expands(r)); }));
    t.add("DELETE", kDoc + kEnd,
          reachable("rid", [this](const Request& r) { return documents.remove(r, r.arg("rid")); }));
    t.add("*", kDoc + kEnd, notAllowed);

    // A collection's content.
    t.add("GET", kFolder + kEnd, inFolder([this](const Request& r) {
              // The folder's id limits the list to the collection's content.
              return feeds.list(r, r.arg("projection"), {}, r.arg("folder"));
          }));
    t.add("POST", kFolder + kEnd,
          inFolder([create](const Request& r) { return create(r, r.arg("folder")); }));
    t.add("*", kFolder + kEnd, inFolder(notAllowed));
    // The child's segment is read, and kMore ignores anything after it.
    const QString child = kFolder + QStringLiteral("/+(?<child>[^/]+)") + kMore;
    t.add("DELETE", child, inFolder([this](const Request& r) {
              return documents.removeFromFolder(r, r.arg("folder"), r.arg("child"));
          }));
    // inFolder runs first, so a missing folder gives 404 before the child is looked up.
    t.add("GET", child, inFolder(reachable("child", [this](const Request& r) {
              return documents.get(r, r.arg("child"), expands(r));
          })));
    t.add("PUT", child, inFolder(reachable("child", [this](const Request& r) {
              return documents.put(r, r.arg("child"), expands(r));
          })));
    t.add("*", child, inFolder(notAllowed));

    // A document's access list.
    t.add("GET", kAcl + kEnd,
          reachable("rid", [this](const Request& r) { return accessLists.feed(r, r.arg("rid")); }));
    t.add("POST", kAcl + kEnd,
          reachable("rid", [this](const Request& r) { return accessLists.create(r, r.arg("rid")); }));
    t.add("*", kAcl + kEnd, notAllowed);
    // Only POST is routed here; any other method on ".../acl/batch" falls through to the rule
    // rows, with rule "batch".
    t.add("POST", kAcl + QStringLiteral("/+batch") + kMore,
          reachable("rid", [this](const Request& r) { return accessLists.batch(r, r.arg("rid")); }));
    // Comes after the access-list and batch rows, so "batch" reaches it only for methods other
    // than POST.
    const QString rule = kAcl + QStringLiteral("/+(?<rule>[^/]+)") + kMore;
    t.add("GET", rule, reachable("rid", [this](const Request& r) {
              return accessLists.getRule(r, r.arg("rid"), r.arg("rule"));
          }));
    t.add("PUT", rule, reachable("rid", [this](const Request& r) {
              return accessLists.putRule(r, r.arg("rid"), r.arg("rule"));
          }));
    t.add("DELETE", rule, reachable("rid", [this](const Request& r) {
              return accessLists.deleteRule(r, r.arg("rid"), r.arg("rule"));
          }));
    t.add("*", rule,
          [this](const Request& r) { return accessLists.ruleOtherMethod(r, r.arg("rid"), r.arg("rule")); });

    // Must come before the next row, whose kMore would also match ".../revisions/3" and send it to
    // the full revision list.
    t.add("GET", kDoc + QStringLiteral("/+revisions/+(?<revision>[^/]+)") + kEnd,
          [this](const Request& r) { return feeds.revision(r.arg("rid"), r.arg("revision")); });
    t.add("GET", kDoc + QStringLiteral("/+revisions") + kMore,
          [this](const Request& r) { return feeds.revisions(r.arg("rid")); });

    // Contacts and their photos.
    t.add("GET", kContacts + kEnd, ownContacts([this](const Request& r) { return contacts.feed(r); }));
    t.add("POST", kContacts + kEnd, ownContacts([this](const Request& r) { return contacts.create(r); }));
    t.add("*", kContacts + kEnd, ownContacts(notAllowed));
    t.add("POST", kContacts + QStringLiteral("/+batch") + kMore,
          ownContacts([this](const Request& r) { return contacts.batch(r); }));
    // A contact id is one segment; any later segments are ignored.
    const QString contact = kContacts + QStringLiteral("/+(?<id>[^/]+)") + kMore;
    t.add("GET", contact, ownContacts([this](const Request& r) { return contacts.get(r, r.arg("id")); }));
    t.add("PUT", contact, ownContacts([this](const Request& r) { return contacts.put(r, r.arg("id")); }));
    t.add("DELETE", contact,
          ownContacts([this](const Request& r) { return contacts.remove(r, r.arg("id")); }));
    t.add("*", contact, ownContacts(notAllowed));
    // Exactly two segments after "media", with no trailing slash allowed.
    const QString photo = QStringLiteral("^/m8/feeds/photos/media/(?<user>[^/]+)/(?<id>[^/]+)$");
    t.add("GET", photo, [this](const Request& r) { return contacts.getPhoto(r.arg("id")); });
    t.add("PUT", photo, [this](const Request& r) { return contacts.putPhoto(r, r.arg("id")); });
    t.add("DELETE", photo, [this](const Request& r) { return contacts.deletePhoto(r, r.arg("id")); });
    t.add("*", photo, [this](const Request& r) { return contacts.photoOtherMethod(r, r.arg("id")); });
}

} // namespace tavrel::localservice
