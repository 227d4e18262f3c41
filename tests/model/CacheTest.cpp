/*
 * Tests the per-session file cache and the records that read cached copies, thumbnails and photos.
 * The fixture rebuilds the store's manager on a RecordingSession, which logs every download
 * request, and makes a TQCacheManager on the same session. The cache tests cover how folder URLs
 * follow from identifier and version tag, and how addData files copies and drops older versions.
 * They also cover how searchObject treats a damaged leaf and an add running on another thread. The
 * record tests read filePath, iconPath and avatar and count requests to see when a read asks for a
 * download, when a failure allows another ask, and when asking is held back.
 */
#include "StoreFixture.h"
#include "model/Contact.h"
#include "model/ContactCachedAvatar.h"
#include "model/File.h"
#include "model/FileCacheManager.h"
#include "model/FileCachedFile.h"
#include "model/FileCachedIcon.h"
#include "model/GoogleObjectAdapter.h"
#include "model/ISessionRequests.h"
#include "model/TQCacheManager.h"
#include "platform/gdata/GDataConstants.h"
#include "platform/system/Paths.h"
#include "support/WaitUntil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <thread>
#include <vector>

namespace tavrel::test {

namespace {

// A session that records the actions the bookkeeping records ask for.
class RecordingSession : public QObject, public ISessionRequests
{
    Q_OBJECT
public:
    enum class Copy { File, Thumbnail, Avatar };
    // One logged request; from is set only for a thumbnail, which is made from an existing local
    // copy.
    struct Asked
    {
        Copy copy;
        ManagedObjectPtr owner;
        QUrl from;
        int priority;
    };
    // Update operations play no part in these tests and are dropped.
    void scheduleUpdateOperation(const QString&, bool, QObject*) override {}
    void requestFile(const ManagedObjectPtr& document, int priority) override
    {
        asked.append({Copy::File, document, {}, priority});
    }
    void requestThumbnail(const ManagedObjectPtr& document, const QUrl& copy, int priority) override
    {
        asked.append({Copy::Thumbnail, document, copy, priority});
    }
    void requestAvatar(const ManagedObjectPtr& contact, int priority) override
    {
        asked.append({Copy::Avatar, contact, {}, priority});
    }
    // A test sets signedOut to make the records behave as if the account is waiting for a sign-in.
    bool waitsForSignIn() const override { return signedOut; }
    QList<Asked> asked;
    bool signedOut = false;
};

} // namespace

class CacheTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        // The store and its manager are made by the fixture; the manager is then rebuilt on the
        // recording session so that the records' requests reach it.
        StoreFixture::SetUp();
        // The store's session is one that records what is asked of it.
        m_manager.reset();
        auto session = std::make_unique<RecordingSession>();
        // The cache base path is derived from this username; the first cache test checks that it
        // sits under the account's folder.
        session->setProperty("username", QString::fromLatin1(kUser));
        // Kept as a raw pointer because ownership moves to m_session on the next line.
        m_recording = session.get();
        m_session = std::move(session);
        m_manager = std::make_unique<TQMOCManager>(m_session.get());
        m_cache = std::make_unique<TQCacheManager>(m_session.get());
    }
    void TearDown() override
    {
        // The cache is destroyed before the fixture tears down the session it was built on.
        m_cache.reset();
        StoreFixture::TearDown();
    }

    std::shared_ptr<File> newFile(const QString& identifier, const QString& eTag)
    {
        // Inserted into the master context; later tests depend on this when they count requests.
        auto file = moc()->insertNewObject<File>(QStringLiteral("File"));
        file->setIdentifier(identifier);
        file->setETag(eTag);
        return file;
    }
    QUrl source(const QString& name, const QByteArray& content)
    {
        // Each source gets its own numbered folder, so two sources may share a file name; the
        // first call writes <home>/incoming/1/<name>.
        const QString folder = home().path() + QStringLiteral("/incoming/") + QString::number(++m_sources);
        QDir().mkpath(folder);
        QFile file(folder + QLatin1Char('/') + name);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return QUrl::fromLocalFile(file.fileName());
    }
    QString base() const { return TQCacheManager::URLCacheBaseForSession(m_session.get()).toLocalFile(); }

    RecordingSession* m_recording = nullptr;
    std::unique_ptr<TQCacheManager> m_cache;
    int m_sources = 0;
};

TEST_F(CacheTest, FoldersAreNamedByIdentifierAndUnquotedTagAndNeverLeaveTheCache)
{
    struct Row
    {
        // A strong tag loses its quotes. A weak tag keeps its prefix with the slash and quote
        // percent-encoded. ".." is encoded so it can never name a parent folder. An empty tag or
        // an empty identifier gives no URL at all.
        QString identifier, tag, expected; // expected: below <cache>/documents, empty for none
    } rows[] = {
        {"abc", "\"A1INR0\"", "abc/A1INR0"},
        {"abc", "plain", "abc/plain"},
        {"abc", "W/\"weak\"", "abc/W%2F%22weak"},
        {"..", "\"t\"", "%2E%2E/t"},
        {"abc", "\"..\"", "abc/%2E%2E"},
        {"abc", "", ""},
        {"", "\"t\"", ""},
    };
    for (const Row& row : rows) {
        const QUrl url =
            FileCacheManager::URLForObject(GoogleObjectAdapter(row.identifier, row.tag), m_session.get());
        if (row.expected.isEmpty()) {
            EXPECT_TRUE(url.isEmpty()) << row.identifier.toStdString() << " " << row.tag.toStdString();
            continue;
        }
        EXPECT_EQ(url.toLocalFile(), base() + QStringLiteral("/documents/") + row.expected)
            << row.tag.toStdString();
    }
    // Every case above also stays below this account's cache folder under the data home.
    EXPECT_TRUE(base().startsWith(Paths::dataHome() + QStringLiteral("/Tavrel/me@example.com/cache")));
}

TEST_F(CacheTest, ANewVersionReplacesTheOldFolderOnceCopyAndThumbnailAreIn)
{
    const auto file = newFile(QStringLiteral("doc1"), QStringLiteral("\"v1\""));
    m_cache->addData({{kTQCacheTypeFileDocument, source("Plan.doc", "one")},
                      {kTQCacheTypeFileThumbnail, source("thumb.png", "t1")}},
                     file.get());
    // Each version has its own folder under the identifier, with a document and a thumbnail
    // subfolder.
    const QString v1 = base() + QStringLiteral("/documents/doc1/v1");
    ASSERT_TRUE(QFileInfo::exists(v1 + QStringLiteral("/document/Plan.doc")));

    file->setETag(QStringLiteral("\"v2\""));
    // addData answers, per cache type, the URL the copy was filed at.
    const auto added = m_cache->addData({{kTQCacheTypeFileDocument, source("Plan.doc", "two")}}, file.get());
    EXPECT_EQ(added.value(kTQCacheTypeFileDocument).toLocalFile(),
              base() + QStringLiteral("/documents/doc1/v2/document/Plan.doc"));
    // Only the copy is new: the older version keeps its thumbnail until a new one comes.
    EXPECT_FALSE(QFileInfo::exists(v1 + QStringLiteral("/document")));
    EXPECT_TRUE(QFileInfo::exists(v1 + QStringLiteral("/thumbnail/thumb.png")));

    m_cache->addData({{kTQCacheTypeFileThumbnail, source("thumb.png", "t2")}}, file.get());
    // With both the copy and the thumbnail of v2 in place, the whole v1 folder goes, and the
    // search finds exactly those two entries.
    EXPECT_FALSE(QFileInfo::exists(v1));
    const auto found = m_cache->searchObject(file.get());
    EXPECT_EQ(found.size(), 2);
}

TEST_F(CacheTest, AnExistingTargetIsAnsweredAndTheSourceLeftAlone)
{
    const auto file = newFile(QStringLiteral("doc2"), QStringLiteral("\"v1\""));
    const QUrl first = source("Same.txt", "first");
    const QUrl cached =
        m_cache->addData({{kTQCacheTypeFileDocument, first}}, file.get()).value(kTQCacheTypeFileDocument);
    const QUrl second = source("Same.txt", "second");
    EXPECT_EQ(
        m_cache->addData({{kTQCacheTypeFileDocument, second}}, file.get()).value(kTQCacheTypeFileDocument),
        cached);
    // Because the target already exists, the existing URL is returned, the second source stays
    // where it was and the cached content is not overwritten.
    EXPECT_TRUE(QFileInfo::exists(second.toLocalFile()));
    QFile kept(cached.toLocalFile());
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "first");
}

TEST_F(CacheTest, ALeafWithTwoFilesIsTreatedAsNoneAndRemoved)
{
    const auto file = newFile(QStringLiteral("doc3"), QStringLiteral("\"v1\""));
    const QUrl cached = m_cache->addData({{kTQCacheTypeFileDocument, source("One.txt", "1")}}, file.get())
                            .value(kTQCacheTypeFileDocument);
    // A second file in the copy's leaf folder makes the leaf ambiguous.
    QFile stray(QFileInfo(cached.toLocalFile()).path() + QStringLiteral("/Two.txt"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();

    // The search reports no copy and removes the whole leaf folder, so the next download starts
    // clean.
    EXPECT_TRUE(m_cache->searchObject(file.get(), kTQCacheTypeFileDocument).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(cached.toLocalFile()).path()));
}

TEST_F(CacheTest, ASearchWhileAnotherThreadAddsNeverRemovesTheCopyBeingAdded)
{
    // A download is cached on one worker thread while another asks whether a copy is there: the
    // search must not take the half-made folder for a damaged one and remove it under the add.
    constexpr int kRounds = 2000;
    // Each round has its own record and source, so one round's folder cannot satisfy a search in
    // another.
    std::vector<std::shared_ptr<File>> files;
    std::vector<QUrl> sources;
    for (int round = 0; round < kRounds; ++round) {
        files.push_back(newFile(QStringLiteral("race%1").arg(round), QStringLiteral("\"v1\"")));
        sources.push_back(source("Copy.doc", "c"));
    }
    std::atomic<int> round{-1};
    std::atomic<bool> added{false};
    std::atomic<int> lost{0};
    // A searcher waits until the round reaches r and then searches until the add is reported done.
    // Because added is cleared before round is advanced, a searcher never sees the previous
    // round's true flag for round r. A searcher that arrives late skips that round's searches.
    const auto search = [&] {
        for (int r = 0; r < kRounds; ++r) {
            while (round.load() < r)
                std::this_thread::yield();
            while (!added.load())
                m_cache->searchObject(files[size_t(r)].get(), kTQCacheTypeFileDocument);
        }
    };
    std::vector<std::thread> searchers;
    for (int i = 0; i < 3; ++i)
        searchers.emplace_back(search);
    for (int r = 0; r < kRounds; ++r) {
        added = false;
        round = r;
        m_cache->addData({{kTQCacheTypeFileDocument, sources[size_t(r)]}}, files[size_t(r)].get());
        // The adding thread's own search afterwards must find the copy; an empty answer means a
        // concurrent search deleted it.
        if (m_cache->searchObject(files[size_t(r)].get(), kTQCacheTypeFileDocument).isEmpty())
            ++lost;
        added = true;
    }
    for (std::thread& searcher : searchers)
        searcher.join();
    EXPECT_EQ(lost.load(), 0);
}

TEST_F(CacheTest, PhotosAreFiledByPhotoVersionAndCleanRemovesEverything)
{
    auto contact = moc()->insertNewObject<Contact>(QStringLiteral("Contact"));
    contact->setIdentifier(QStringLiteral("c1"));
    EXPECT_TRUE(
        m_cache->addData({{kTQCacheTypeContactAvatar, source("a.png", "p")}}, contact.get()).isEmpty());
    contact->setAvatarETag(QStringLiteral("\"p1\""));
    const QUrl avatar = m_cache->addData({{kTQCacheTypeContactAvatar, source("a.png", "p")}}, contact.get())
                            .value(kTQCacheTypeContactAvatar);
    // Photos are filed under contacts/<identifier>/avatar/<unquoted photo version>.
    EXPECT_EQ(avatar.toLocalFile(), base() + QStringLiteral("/contacts/c1/avatar/p1/a.png"));
    EXPECT_EQ(m_cache->searchObject(contact.get(), kTQCacheTypeContactAvatar), avatar);
    // Only a File or a Contact has caches.
    auto collection = moc()->insertNewObject(QStringLiteral("Category"));
    EXPECT_TRUE(m_cache->searchObject(collection.get()).isEmpty());

    std::atomic<bool> cleaned{false};
    // clean finishes asynchronously and reports through the callback; the test waits for it and
    // then expects the session's whole cache folder to be gone.
    m_cache->clean([&] { cleaned = true; });
    ASSERT_TRUE(waitUntil([&] { return cleaned.load(); }));
    EXPECT_FALSE(QFileInfo::exists(base()));
}

TEST_F(CacheTest, ReadingACopyAsksOncePerVersionAndAFailureLetsTheNextReadAskAgain)
{
    const auto file = newFile(QStringLiteral("doc4"), QStringLiteral("\"v1\""));
    save();
    // No copy exists yet, so both reads answer empty, but only the first asks the session for a
    // download.
    EXPECT_TRUE(file->filePath().isEmpty());
    EXPECT_TRUE(file->filePath().isEmpty());
    ASSERT_EQ(m_recording->asked.size(), 1);
    EXPECT_EQ(m_recording->asked.first().copy, RecordingSession::Copy::File);
    EXPECT_EQ(m_recording->asked.first().owner, file);
    EXPECT_EQ(m_recording->asked.first().priority, -4);

    // A plain failure clears the pending request, so the next read asks again.
    file->fileCachedFile()->getFileDidFinishWithURL({}, Error(QStringLiteral("x"), 1));
    file->filePath();
    EXPECT_EQ(m_recording->asked.size(), 2);

    file->fileCachedFile()->getFileDidFinishWithURL(QUrl::fromLocalFile(QStringLiteral("/c/Plan.doc")),
                                                    Error());
    // A successful download is answered from then on without asking again.
    EXPECT_EQ(file->filePath(), QStringLiteral("file:///c/Plan.doc"));
    EXPECT_EQ(m_recording->asked.size(), 2);

    // A version whose body is past every bound would come alike again: it is not asked for again, a
    // newer version is.
    file->setETag(QStringLiteral("\"v2\""));
    file->filePath();
    ASSERT_EQ(m_recording->asked.size(), 3);
    file->fileCachedFile()->getFileDidFinishWithURL(
        {}, Error(kGTMHTTPFetcherErrorDomain, kGTMHTTPFetcherErrorBodyTooLarge));
    file->filePath();
    file->filePath();
    EXPECT_EQ(m_recording->asked.size(), 3);
    file->setETag(QStringLiteral("\"v3\""));
    file->filePath();
    EXPECT_EQ(m_recording->asked.size(), 4);

    // Nor is a version the service no longer has (deleted elsewhere): it would answer 404 again to every
    // row drawn until a synchronisation takes the record out.
    file->fileCachedFile()->getFileDidFinishWithURL({}, Error(kGTMHTTPFetcherStatusDomain, 404));
    file->filePath();
    file->filePath();
    EXPECT_EQ(m_recording->asked.size(), 4);
}

// Signed out, a row drawn again and again asks for no copy and no photo (each would need the refused
// sign-in); the first read after the sign-in asks for each, once.
TEST_F(CacheTest, NothingIsAskedForWhileTheAccountWaitsForASignInAndTheFirstReadAfterItAsks)
{
    const auto file = newFile(QStringLiteral("doc9"), QStringLiteral("\"v1\""));
    auto contact = moc()->insertNewObject<Contact>(QStringLiteral("Contact"));
    contact->setIdentifier(QStringLiteral("c9"));
    contact->setAvatarETag(QStringLiteral("\"p1\""));
    save();
    m_recording->signedOut = true;
    // Each redraw reads the copy, the thumbnail and the photo.
    for (int redraw = 0; redraw < 3; ++redraw) {
        EXPECT_TRUE(file->filePath().isEmpty());
        EXPECT_TRUE(file->iconPath().isEmpty());
        contact->avatar();
    }
    EXPECT_TRUE(m_recording->asked.isEmpty());

    m_recording->signedOut = false;
    // After sign-in, the first redraw asks once for the copy and once for the photo; the later
    // redraws add nothing because those requests are still pending.
    for (int redraw = 0; redraw < 3; ++redraw) {
        file->filePath();
        contact->avatar();
    }
    ASSERT_EQ(m_recording->asked.size(), 2);
    EXPECT_EQ(m_recording->asked.at(0).copy, RecordingSession::Copy::File);
    EXPECT_EQ(m_recording->asked.at(1).copy, RecordingSession::Copy::Avatar);
}

TEST_F(CacheTest, APhotoIsAskedForOnlyWithAPhotoVersionAndAgainAfterAFailure)
{
    auto contact = moc()->insertNewObject<Contact>(QStringLiteral("Contact"));
    contact->setIdentifier(QStringLiteral("c2"));
    save();
    // Without a photo version there is nothing to ask for.
    contact->avatar();
    EXPECT_TRUE(m_recording->asked.isEmpty());

    contact->setAvatarETag(QStringLiteral("\"p1\""));
    contact->avatar();
    contact->avatar();
    ASSERT_EQ(m_recording->asked.size(), 1);
    EXPECT_EQ(m_recording->asked.first().copy, RecordingSession::Copy::Avatar);
    EXPECT_EQ(m_recording->asked.first().owner, contact);

    // After a failure the next read asks again, just as for a file copy.
    contact->contactCachedAvatar()->getAvatarDidFinishWithURL({}, Error(QStringLiteral("x"), 701));
    contact->avatar();
    EXPECT_EQ(m_recording->asked.size(), 2);
}

TEST_F(CacheTest, ThumbnailsFollowNewCopiesAndANothingToShowErrorIsNotAskedAgain)
{
    const auto file = newFile(QStringLiteral("doc5"), QStringLiteral("\"v1\""));
    save();
    const auto icon = file->fileCachedIcon();
    // Reading the stored value registers the icon record, and from then on it watches the file
    // record for new copies.
    icon->storedValue(); // brought into memory: it watches from here
    ASSERT_TRUE(icon->isRegistered());

    // A new version tag alone makes no thumbnail; a new copy does, from that copy.
    file->setETag(QStringLiteral("\"v2\""));
    EXPECT_TRUE(m_recording->asked.isEmpty());
    // The finished download counts as the current copy only when it matches the last requested
    // tag, so the test sets that tag first.
    file->fileCachedFile()->setLastRequestedETag(QStringLiteral("\"v2\""));
    file->fileCachedFile()->getFileDidFinishWithURL(QUrl::fromLocalFile(QStringLiteral("/c/v2.doc")),
                                                    Error());
    ASSERT_EQ(m_recording->asked.size(), 1);
    EXPECT_EQ(m_recording->asked.first().copy, RecordingSession::Copy::Thumbnail);
    EXPECT_EQ(m_recording->asked.first().from, QUrl::fromLocalFile(QStringLiteral("/c/v2.doc")));

    // Treated as nothing to show: the following read of the value does not ask for a thumbnail
    // again.
    icon->generatePreviewDidFinishWithURL({},
                                          Error(QStringLiteral("TQdmhGenerateThumbnailOperation"), -1002));
    icon->value();
    EXPECT_EQ(m_recording->asked.size(), 1);
}

TEST_F(CacheTest, RecordsOfAWorkerContextNeverAsk)
{
    const auto file = newFile(QStringLiteral("doc6"), QStringLiteral("\"v1\""));
    save();
    // A context other than the master, as a worker thread has.
    ManagedObjectContext other(manager().persistentStoreCoordinator());
    // Fetched through a separate context on the same store coordinator; reads through such a
    // record must log no requests.
    const auto copy = File::fileWithIdentifier(QStringLiteral("doc6"), &other);
    ASSERT_TRUE(copy);
    copy->filePath();
    copy->iconPath();
    EXPECT_TRUE(m_recording->asked.isEmpty());
}

} // namespace tavrel::test

#include "CacheTest.moc"
