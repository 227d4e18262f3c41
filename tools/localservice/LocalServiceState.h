#pragma once

#include "LocalService.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>

namespace tavrel::localservice {

// The account the service holds, with its serialisation to Atom. Not thread-safe: LocalService
// guards it with its one mutex.
class LocalServiceState
{
public:
    struct Acl
    {
        QString scopeType; // user, group, domain, default
        QString scopeValue;
        QString role; // owner, writer, reader
        QStringList additionalRoles;
        QString key; // non-empty: the rule holds only with the link key (gAcl:withKey)
        quint64 version = 1;
        // Which rule of that id this is: a rule removed and made again is another rule, whose ETag no
        // one held (0 for the seed's rules).
        quint64 serial = 0;
        QDateTime updated;
        QString id() const;
    };

    // A document's labels: a few words, kept in a list (a hash set of one word takes some 600 bytes,
    // which a million documents would pay).
    class LabelSet
    {
    public:
        bool contains(const QString& label) const { return m_labels.contains(label); }
        void insert(const QString& label)
        {
            if (!contains(label))
                m_labels.append(label);
        }
        void remove(const QString& label) { m_labels.removeAll(label); }
        QStringList::const_iterator begin() const { return m_labels.cbegin(); }
        QStringList::const_iterator end() const { return m_labels.cend(); }

    private:
        QStringList m_labels;
    };

    struct Doc
    {
        qint64 seq = 0;
        QString rid;   // "document:1abc"
        QString kind;  // document spreadsheet presentation drawing form pdf file folder
        QString local; // "1abc"
        QString title;
        QString mime;
        QString filename;
        QString ownerEmail, ownerName;
        QString modifiedByEmail, modifiedByName;
        QStringList parents; // folder resource ids
        LabelSet labels;     // starred trashed viewed hidden
        bool writersCanInvite = true;
        QDateTime published, updated, edited, lastViewed;
        QByteArray content;
        QList<Acl> acl;
        QList<QByteArray> extras; // elements the service does not model, written back unchanged
        quint64 version = 1;
        int revisions = 1;
        qint64 changestamp = 0;
        // The account left it (removed it from its list without owning it): gone from the account's
        // lists and changes, kept for its owner and everyone it is shared with.
        bool left = false;
    };

    struct ChangeRecord
    {
        QString rid;
        QString kind;
        QString title;
        bool removed = false;
        QDateTime when;
    };

    struct Email
    {
        QString address;
        QString rel; // full URI, e.g. http://schemas.google.com/g/2005#work
        QString label;
        bool primary = false;
    };

    struct Contact
    {
        qint64 seq = 0;
        QString id; // 16 hex digits
        QString title, fullName, givenName, familyName, notes;
        QList<Email> emails;
        QList<QByteArray> extras;
        QByteArray photo;
        QString photoMime;
        quint64 photoVersion = 0;
        quint64 version = 1;
        QDateTime updated;
        bool deleted = false;
        mutable QByteArray cache;
    };

    QString base; // http://127.0.0.1:PORT
    QString ownerEmail = QStringLiteral("demo@tavrel.test");
    QString ownerName = QStringLiteral("Demo User");

    std::map<qint64, Doc> docs;
    QHash<QString, qint64> docSeq;    // resource id -> seq
    QHash<QString, QString> docLocal; // local id -> resource id
    qint64 nextDocSeq = 1;
    qint64 changestamp = 0;
    std::map<qint64, ChangeRecord> changes;

    std::map<qint64, Contact> contacts;
    QHash<QString, qint64> contactSeq;
    qint64 nextContactSeq = 1;
    quint64 contactsVersion = firstContactsVersion(); // the contact list's tag; never saved

    // The documents a request made that the service goes on working on (movesOnAfterCreate) get a new
    // ETag once it is answered, as the service's own do; off only where asked
    // (LocalService::setETagMovesAfterCreate).
    bool etagMovesAfterCreate = true;

    quint64 aclSerial = 0; // the last rule made; never reset, so no ETag comes back
    quint64 idCounter = 0;
    quint64 idSalt = 0x9e3779b97f4a7c15ULL;
    QDateTime lastNow;

    void clear();
    static quint64 firstContactsVersion();
    QDateTime now();
    QString newLocalId(const QString& kind);
    QString newContactId();
    QString etag(const QString& key, quint64 version, bool weak = false) const;

    Doc* doc(const QString& rid);
    Doc* docByLocal(const QString& local);
    // Whether the collection `folder` is `ancestor` or lies inside it, through any chain of parents:
    // putting `ancestor` into `folder` would make a cycle.
    bool isWithin(const QString& folder, const QString& ancestor);
    Doc& insertDoc(Doc doc); // assigns seq, and a changestamp unless it has one (a saved document)
    // Records a change of the document: new ETag, times, changestamp.
    void touch(Doc& doc, bool modified = true);
    // Under etagMovesAfterCreate, the documents made since `firstSeq` (nextDocSeq before a request) that
    // the service works on after their create move on to a new ETag: no edit of the document.
    void moveOnCreatedSince(qint64 firstSeq);
    // Whether the service's own work on a new document moves its ETag on once the create is answered, as
    // the creates recorded and read back at once show: a text document (made empty, uploaded and
    // converted, copied) and a video file move on; a collection, a spreadsheet, a presentation and any
    // other file keep the ETag they were made with. Kinds never recorded (drawings, forms, PDFs) move on.
    static bool movesOnAfterCreate(const Doc& doc);
    void removeDoc(const QString& rid); // permanent: leaves a removed change
    // `account` removes a document it does not own from its list: its own rules go; for the
    // account the service holds, the document leaves its lists as a removed change.
    void leaveDoc(Doc& doc, const QString& account);
    // A document the account left, which the account's requests no longer reach.
    bool hiddenFrom(const Doc& doc, const QString& account) const
    {
        return doc.left && account.compare(ownerEmail, Qt::CaseInsensitive) == 0;
    }
    Contact* contact(const QString& id);
    Contact& insertContact(Contact contact);
    void touch(Contact& contact);

    static QString kindFromTerm(const QString& term);
    static QString labelForKind(const Doc& doc);
    static bool isNative(const QString& kind);
    QString docEtag(const Doc& d) const { return etag(d.rid, d.version); }
    QString aclEtag(const Doc& d, const Acl& a) const
    {
        const QString key = d.rid + a.id();
        return etag(a.serial ? key + QLatin1Char('#') + QString::number(a.serial) : key, a.version, true);
    }
    // A rule made now, by a request or by someone else.
    Acl newAcl()
    {
        Acl a;
        a.serial = ++aclSerial;
        return a;
    }
    QString contactEtag(const Contact& c) const { return etag(c.id, c.version); }
    QString photoEtag(const Contact& c) const
    {
        return etag(c.id + QStringLiteral("/photo"), c.photoVersion);
    }

    // Links
    QByteArray docUrl(const QString& rid, const QString& projection = QStringLiteral("full")) const;
    QByteArray docIdUrl(const QString& rid) const;
    QByteArray contentUrl(const Doc& d) const;
    QByteArray contactsFeedUrl() const;
    QByteArray contactUrl(const Contact& c) const;
    QByteArray photoUrl(const Contact& c) const;

    // Whether the document sits in the account's root: its own, in no collection.
    bool inRoot(const Doc& d) const;
    // The entry with a parent link to the root collection (lists asked with showroot=true).
    QByteArray withRootParent(const QByteArray& entry) const;

    // Serialisation. Entries come without namespace declarations (wrap with entryDocument()). A
    // document's entry is written for each answer, never kept: a million documents would hold gigabytes.
    QByteArray docEntry(const Doc& d, bool expandAcl) const;
    QByteArray aclEntry(const Doc& d, const Acl& a) const;
    QByteArray aclFeedBody(const Doc& d) const; // the <feed> of the access list, no declarations
    // One page of it: `count` rules from the `start`th (1-based), and a link to the next page (`next`,
    // empty when this is the last).
    QByteArray aclFeedBody(const Doc& d, int start, int count, const QByteArray& next) const;
    const QByteArray& contactEntry(const Contact& c) const;
    QByteArray photoEntry(const Contact& c) const;
    QByteArray metadataEntry() const;
    static QByteArray entryDocument(const QByteArray& entry); // adds the XML header and declarations
    static QByteArray withTail(const QByteArray& entry, const QByteArray& tail); // before </entry>

    qint64 quotaUsed(bool trashOnly) const;
};

} // namespace tavrel::localservice
