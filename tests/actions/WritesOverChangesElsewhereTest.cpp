#include "DocumentChangesFixture.h"
#include "actions/DocumentActions.h"
#include "actions/DocumentManager.h"
#include "model/FileEntryAbstract.h"
#include "support/SyncRecorder.h"
#include "support/WaitUntil.h"

#include <QRegularExpression>
#include <QUrl>
#include <iostream>

namespace tavrel::test {

namespace {

const QString kFull = QStringLiteral("/feeds/default/private/full/");

// Another client of the same account: it reads an entry and writes it back with the entity tag it read,
// over the service's own request handling.
class OtherClient
{
public:
    explicit OtherClient(localservice::LocalService& service) : m_service(service) {}

    localservice::DirectAnswer send(const QByteArray& method, const QString& path,
                                    const QString& ifMatch = {}, const QByteArray& body = {}) const
    {
        QByteArray message = method + ' ' + path.toUtf8() +
                             " HTTP/1.1\r\nHost: 127.0.0.1\r\nGData-Version: 3.0\r\nAuthorization: Bearer " +
                             m_service.issueAccessToken().toUtf8() + "\r\n";
        if (!ifMatch.isEmpty())
            message += "If-Match: " + ifMatch.toUtf8() + "\r\n";
        if (!body.isEmpty())
            message +=
                "Content-Type: application/atom+xml\r\nContent-Length: " + QByteArray::number(body.size()) +
                "\r\n";
        return m_service.handleMessage(message + "\r\n" + body);
    }
    // The entry as the service holds it now, and its entity tag.
    QPair<QString, QString> read(const QString& id) const
    {
        const localservice::DirectAnswer answer = send("GET", kFull + id);
        QString tag;
        for (const auto& [name, value] : answer.headers)
            if (name.compare("ETag", Qt::CaseInsensitive) == 0)
                tag = QString::fromUtf8(value);
        return {QString::fromUtf8(answer.body), tag};
    }
    // Reads the entry, changes its text and sends it back; the service's status.
    int edit(const QString& id, const std::function<QString(QString)>& change) const
    {
        const auto [entry, tag] = read(id);
        return send("PUT", kFull + id, tag, change(entry).toUtf8()).status;
    }

private:
    localservice::LocalService& m_service;
};

QString titleOf(const QString& entry)
{
    static const QRegularExpression title(QStringLiteral("<title[^>]*>([^<]*)</title>"));
    return title.match(entry).captured(1);
}

bool labelled(const QString& entry, const QString& label)
{
    return QRegularExpression(QStringLiteral("labels#") + label + QStringLiteral("['\"]"))
        .match(entry)
        .hasMatch();
}

bool writersCanInvite(const QString& entry)
{
    static const QRegularExpression invite(QStringLiteral("writersCanInvite value=['\"]true['\"]"));
    return invite.match(entry).hasMatch();
}

bool inCollection(const QString& entry, const QString& collection)
{
    return entry.contains(QStringLiteral("#parent")) &&
           entry.contains(kFull + QString::fromLatin1(QUrl::toPercentEncoding(collection)));
}

// What one request of the journal sent, for the reader of a run: the method, the address, the entity
// tag, what a sent entry says of the title, the marks and the sharing setting, and the answer.
QString describe(const localservice::JournalEntry& sent)
{
    QString line = sent.method + QLatin1Char(' ') + sent.path.section(QLatin1Char('/'), -2);
    if (sent.headers.contains(QStringLiteral("if-match")))
        line += QStringLiteral(" If-Match ") + sent.headers.value(QStringLiteral("if-match"));
    if (!sent.body.isEmpty()) {
        const QString entry = QString::fromUtf8(sent.body);
        QStringList marks;
        for (const QString& label : {QStringLiteral("trashed"), QStringLiteral("starred")})
            if (labelled(entry, label))
                marks << label;
        line += QStringLiteral(" {title \"%1\", %2, writersCanInvite %3}")
                    .arg(titleOf(entry), marks.isEmpty() ? QStringLiteral("no marks") : marks.join(u'+'),
                         writersCanInvite(entry) ? QStringLiteral("true") : QStringLiteral("false"));
    }
    return line + QStringLiteral(" -> %1").arg(sent.status);
}

} // namespace

using WritesOverChangesElsewhereTest = DocumentChangesTest;

// A write of one document that must land (a rename, a restore, a trash, a star, whether writers may
// share) changes only what the user changed: a change another client made a moment before, which the
// store has not read yet, stays at the service. The stored entry goes with its own entity tag; refused
// as stale, the document is read and the change sent once more on what was read.
TEST_F(WritesOverChangesElsewhereTest, AWriteOfOneDocumentKeepsWhatChangedElsewhere)
{
    localservice::LocalService& service = m_account.service;
    const OtherClient other(service);
    const QString box = service.addDocument(QStringLiteral("Box"), QStringLiteral("folder"));
    ASSERT_FALSE(box.isEmpty());

    struct Write
    {
        const char* name;
        bool inTrash; // the document is in the trash before
        std::function<ActionRequest(const ManagedObjectPtr&)> request;
        std::function<bool(const QString& entry)> done; // what the write leaves at the service
        QString field;                                  // what it changes
    };
    const QString newTitle = QStringLiteral("Renamed here");
    const QList<Write> writes{
        {"rename", false,
         [&](const ManagedObjectPtr& document) { return DocumentActions::rename({}, document, newTitle); },
         [&](const QString& entry) { return titleOf(entry) == newTitle; }, QStringLiteral("title")},
        {"restore of one", true,
         [](const ManagedObjectPtr& document) {
             return ActionRequest{ActionRequest::Manager::Documents,
                                  QStringLiteral("UntrashDocument"),
                                  {{QStringLiteral("documentEntity"), QVariant::fromValue(document)}}};
         },
         [](const QString& entry) { return !labelled(entry, QStringLiteral("trashed")); },
         QStringLiteral("trashed")},
        {"trash of one", false,
         [](const ManagedObjectPtr& document) {
             return ActionRequest{ActionRequest::Manager::Documents,
                                  QStringLiteral("TrashDocument"),
                                  {{QStringLiteral("documentEntity"), QVariant::fromValue(document)}}};
         },
         [](const QString& entry) { return labelled(entry, QStringLiteral("trashed")); },
         QStringLiteral("trashed")},
        {"star of one", false,
         [](const ManagedObjectPtr& document) {
             return ActionRequest{ActionRequest::Manager::Documents,
                                  QStringLiteral("Starred"),
                                  {{QStringLiteral("documentEntity"), QVariant::fromValue(document)},
                                   {QStringLiteral("isStarred"), 1}}};
         },
         [](const QString& entry) { return labelled(entry, QStringLiteral("starred")); },
         QStringLiteral("starred")},
        {"writers-can-invite off", false,
         [](const ManagedObjectPtr& document) {
             return DocumentActions::writersCanInvite({}, document, false);
         },
         [](const QString& entry) { return !writersCanInvite(entry); }, QStringLiteral("invite")},
    };
    struct Change
    {
        const char* name;
        std::function<int(const QString& id)> make;      // the other client's request; its status
        std::function<bool(const QString& entry)> stays; // what it leaves at the service
        QString field;
    };
    const QString otherTitle = QStringLiteral("Renamed elsewhere");
    const QList<Change> changes{
        {"renamed",
         [&](const QString& id) {
             return other.edit(id, [&](QString entry) {
                 return entry.replace(QRegularExpression(QStringLiteral("<title([^>]*)>[^<]*</title>")),
                                      QStringLiteral("<title\\1>") + otherTitle + QStringLiteral("</title>"));
             });
         },
         [&](const QString& entry) { return titleOf(entry) == otherTitle; }, QStringLiteral("title")},
        {"trashed",
         [&](const QString& id) { return other.send("DELETE", kFull + id, other.read(id).second).status; },
         [](const QString& entry) { return labelled(entry, QStringLiteral("trashed")); },
         QStringLiteral("trashed")},
        {"starred",
         [&](const QString& id) {
             return other.edit(id, [](QString entry) {
                 return entry.replace(
                     QStringLiteral("</entry>"),
                     QStringLiteral("<category scheme='http://schemas.google.com/g/2005/labels' "
                                    "term='http://schemas.google.com/g/2005/labels#starred' "
                                    "label='starred'/></entry>"));
             });
         },
         [](const QString& entry) { return labelled(entry, QStringLiteral("starred")); },
         QStringLiteral("starred")},
        {"put in a collection",
         [&](const QString& id) {
             return other
                 .send("POST", kFull + box + QStringLiteral("/contents"), {},
                       "<entry xmlns='http://www.w3.org/2005/Atom'><id>" + id.toUtf8() + "</id></entry>")
                 .status;
         },
         [&](const QString& entry) { return inCollection(entry, box); }, QStringLiteral("parents")},
        {"writers may no longer share",
         [&](const QString& id) {
             return other.edit(id, [](QString entry) {
                 return entry.replace(QStringLiteral("writersCanInvite value='true'"),
                                      QStringLiteral("writersCanInvite value='false'"));
             });
         },
         [](const QString& entry) { return !writersCanInvite(entry); }, QStringLiteral("invite")},
    };

    // One document per case, in the store as the last synchronisation read it.
    struct Case
    {
        const Write* write;
        const Change* change;
        QString id;
    };
    QList<Case> cases;
    for (const Write& write : writes)
        for (const Change& change : changes) {
            // A document in the trash cannot be trashed again elsewhere.
            if (write.inTrash && change.field == QLatin1String("trashed"))
                continue;
            const QString id = service.addDocument(QStringLiteral("%1, %2").arg(write.name, change.name));
            ASSERT_FALSE(id.isEmpty());
            if (write.inTrash) {
                ASSERT_TRUE(service.trashDocument(id));
            }
            cases.append({&write, &change, id});
        }
    SyncRecorder poll;
    ASSERT_TRUE(m_account.runFast(poll));
    ASSERT_TRUE(poll.error.isNull()) << poll.error.localizedDescription().toStdString();

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.write->name) + " after " + c.change->name + " elsewhere");
        const auto stored = record(c.id);
        ASSERT_TRUE(stored);
        const QString storedTag = stored->gdataEntry()->ETag();
        const int status = c.change->make(c.id);
        ASSERT_TRUE(status == 200 || status == 201) << status;
        const QString tagAfterChange = other.read(c.id).second;
        ASSERT_NE(tagAfterChange, storedTag);
        service.clearJournal();

        ActionRequester requester;
        ASSERT_TRUE(runAction(c.write->request(stored), requester));
        EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();

        // Both changes stand at the service; where both change one thing, the user's.
        const QString entry = other.read(c.id).first;
        EXPECT_TRUE(c.write->done(entry)) << entry.toStdString();
        if (c.change->field != c.write->field) {
            EXPECT_TRUE(c.change->stays(entry)) << entry.toStdString();
        }
        // The record shows what the service holds.
        EXPECT_EQ(record(c.id)->title(), titleOf(entry));

        // The stored entry went with its own tag, refused as stale; the change went once more with the
        // tag read, never with "*".
        QStringList sent;
        QList<localservice::JournalEntry> puts;
        for (const localservice::JournalEntry& request : service.journal()) {
            sent << describe(request);
            if (request.method == QLatin1String("PUT"))
                puts << request;
        }
        EXPECT_EQ(puts.size(), 2) << sent.join(QStringLiteral("; ")).toStdString();
        if (puts.size() == 2) {
            EXPECT_EQ(puts.at(0).headers.value(QStringLiteral("if-match")), storedTag);
            EXPECT_EQ(puts.at(0).status, 412);
            EXPECT_EQ(puts.at(1).headers.value(QStringLiteral("if-match")), tagAfterChange);
            EXPECT_EQ(puts.at(1).status, 200);
        }
        std::cout << c.write->name << " x " << c.change->name << ": "
                  << sent.join(QStringLiteral("; ")).toStdString() << "\n  at the service: title \""
                  << titleOf(entry).toStdString() << "\""
                  << (labelled(entry, QStringLiteral("trashed")) ? ", trashed" : "")
                  << (labelled(entry, QStringLiteral("starred")) ? ", starred" : "")
                  << (inCollection(entry, box) ? ", in Box" : "") << ", writersCanInvite "
                  << (writersCanInvite(entry) ? "true" : "false") << "\n"
                  << std::flush;
    }
}

// Nothing changed elsewhere: the stored entry goes once, with its own tag. A document whose tag moved
// on right after the create that made it (as the service's new entries mostly do) is read and written
// once more, and the user hears nothing of it. A second refusal (changed again while it was read) is
// the answer; nothing more is sent.
TEST_F(WritesOverChangesElsewhereTest, AWriteGoesOnceWhenNothingChangedAndStopsAtASecondRefusal)
{
    localservice::LocalService& service = m_account.service;
    const OtherClient other(service);
    const auto created = [&](bool tagMoves) {
        service.setETagMovesAfterCreate(tagMoves);
        ActionRequester requester;
        EXPECT_TRUE(runAction(
            DocumentActions::createEmptyDocument({}, QStringLiteral("document"), nullptr, false, false),
            requester));
        service.setETagMovesAfterCreate(false);
        EXPECT_TRUE(requester.error().isNull()) << requester.error().localizedDescription().toStdString();
        return requester.result().value<ManagedObjectPtr>();
    };
    const auto rename = [](const ManagedObjectPtr& document) {
        return DocumentActions::rename({}, document, QStringLiteral("Renamed here"));
    };
    const auto star = [](const ManagedObjectPtr& document) {
        return ActionRequest{ActionRequest::Manager::Documents,
                             QStringLiteral("Starred"),
                             {{QStringLiteral("documentEntity"), QVariant::fromValue(document)},
                              {QStringLiteral("isStarred"), 1}}};
    };
    const auto renamed = [](const QString& entry) { return titleOf(entry) == QLatin1String("Renamed here"); };
    const auto starred = [](const QString& entry) { return labelled(entry, QStringLiteral("starred")); };
    const struct
    {
        const char* name;
        bool tagMoves;         // the create's tag moved on before the write
        bool changedWhileRead; // the document changes again while the program reads it
        std::function<ActionRequest(const ManagedObjectPtr&)> request;
        QStringList statuses;                     // of the requests sent for the write
        std::function<bool(const QString&)> done; // the service's entry after it; nothing: it failed
    } rows[] = {
        {"rename, nothing changed", false, false, rename, {QStringLiteral("PUT 200")}, renamed},
        {"star, nothing changed", false, false, star, {QStringLiteral("PUT 200")}, starred},
        {"rename right after a create whose tag moved",
         true,
         false,
         rename,
         {QStringLiteral("PUT 412"), QStringLiteral("GET 200"), QStringLiteral("PUT 200")},
         renamed},
        {"star right after a create whose tag moved",
         true,
         false,
         star,
         {QStringLiteral("PUT 412"), QStringLiteral("GET 200"), QStringLiteral("PUT 200")},
         starred},
        {"star, changed again while it was read",
         true,
         true,
         star,
         {QStringLiteral("PUT 412"), QStringLiteral("GET 200"), QStringLiteral("PUT 412")},
         nullptr},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const ManagedObjectPtr document = created(row.tagMoves);
        ASSERT_TRUE(document);
        const QString id = std::dynamic_pointer_cast<FileEntryAbstract>(document)->gdataEntry()->resourceID();
        service.clearJournal();
        if (row.changedWhileRead) {
            // The service holds the program's second send, made of what it read, until the other
            // client's rename is in.
            localservice::Fault hold{localservice::Fault::Hang, QStringLiteral("PUT"),
                                     QStringLiteral("^/feeds/default/private/expandAcl/"), 1};
            hold.passFirst = 1;
            service.addFault(hold);
        }
        ActionRequester requester;
        documents()->executeRequest(row.request(document), requester.callback());
        if (row.changedWhileRead) {
            ASSERT_TRUE(waitUntil([&] { return service.hangingRequests() == 1; }, 15000));
            ASSERT_EQ(other.edit(id,
                                 [](QString entry) {
                                     return entry.replace(
                                         QRegularExpression(QStringLiteral("<title([^>]*)>[^<]*</title>")),
                                         QStringLiteral("<title\\1>Changed while read</title>"));
                                 }),
                      200);
            service.clearFaults();
        }
        ASSERT_TRUE(waitUntil([&] { return requester.calls() == 1; }, 15000));

        QStringList statuses;
        for (const localservice::JournalEntry& sent : service.journal())
            if (sent.path.startsWith(QLatin1String("/feeds/default/private/expandAcl/")))
                statuses << sent.method + QLatin1Char(' ') + QString::number(sent.status);
        EXPECT_EQ(statuses, row.statuses);
        EXPECT_EQ(requester.error().isNull(), bool(row.done))
            << requester.error().localizedDescription().toStdString();
        const QString entry = other.read(id).first;
        if (row.done) {
            EXPECT_TRUE(row.done(entry)) << entry.toStdString();
        } else {
            // Nothing of the refused change, and the other client's change stands.
            EXPECT_FALSE(starred(entry));
            EXPECT_EQ(titleOf(entry), QStringLiteral("Changed while read"));
        }
    }
}

} // namespace tavrel::test
