#include "TransferFixture.h"
#include "actions/TransferKeys.h"
#include "model/TQLocalizedStrings.h"
#include "pipeline/VUvodozuManager.h"
#include "support/Unreadable.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <utility>

namespace tavrel::test {

namespace {

const QString kUploadFiles = QStringLiteral("UploadFiles");

QVariantList urls(const QStringList& paths)
{
    QVariantList list;
    for (const QString& path : paths)
        list.append(QUrl::fromLocalFile(path));
    return list;
}

QString quoted(const QStringList& names)
{
    QStringList each;
    for (const QString& name : names)
        each << QStringLiteral("“%1”").arg(name);
    return each.join(QStringLiteral(", "));
}

QString words(const char* key, const QStringList& names)
{
    return TQLocalizedStrings::localizedStringForKey(QLatin1String(key)).arg(quoted(names));
}

QByteArray md5(const QByteArray& bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex();
}

bool canOpenFolder(const QString& path)
{
    DIR* dir = ::opendir(QFile::encodeName(path).constData());
    if (dir)
        ::closedir(dir);
    return dir != nullptr;
}

} // namespace

class UploadFolderWalkTest : public TransferTest
{
protected:
    // A link at `relativePath` below the test's folder, to `target` as it is written.
    bool link(const QString& target, const QString& relativePath)
    {
        return QFile::link(target, localFolder() + QLatin1Char('/') + relativePath);
    }
    QString path(const QString& relativePath) const
    {
        return localFolder() + QLatin1Char('/') + relativePath;
    }
    // The service's collections, by title.
    int collectionsTitled(const QString& title) const
    {
        int count = 0;
        for (const QString& id : serviceDocumentsTitled(title))
            count += m_account.service.document(id).kind == QLatin1String("folder");
        return count;
    }
    // What the requester of an upload of `paths` got: the records and the error.
    Error upload(const QVariantMap& parameters, QVariantList* results = nullptr)
    {
        ActionRequester requester;
        EXPECT_TRUE(runAction(kUploadFiles, requester, parameters, 60000));
        if (results)
            *results = requester.result().toList();
        return requester.error();
    }
    // The request a try again makes of a failed upload: what the error names to send again.
    static QVariantMap tryAgain(const Error& error)
    {
        QList<QUrl> rest;
        for (const QVariant& url : error.userInfo().value(TransferKeys::kUploadToRetry).toList())
            rest.append(url.toUrl());
        return {{TransferKeys::kFileURLs, QVariant::fromValue(rest)},
                {TransferKeys::kUploadSessions, error.userInfo().value(TransferKeys::kUploadSessions)},
                {TransferKeys::kUploadTargets, error.userInfo().value(TransferKeys::kUploadTargets)}};
    }
};

// A folder's links to folders are never followed, wherever they lead (the folder itself, its parent,
// the home folder, a folder outside), and are said as not uploaded; what else the folder holds arrives
// once, a link to a file as the file it names. A link the user dropped is the folder it names, once.
TEST_F(UploadFolderWalkTest, LinksToFoldersAreNotFollowedAndSaidLinksToFilesSendTheirFile)
{
    const QByteArray outsideBytes = patternBytes(3000, 9);
    writeFile(QStringLiteral("outside/o.bin"), outsideBytes);
    struct Row
    {
        const char* name;
        const char* folder;
        QStringList files;                    // written in the folder: name, then its bytes are the name's
        QList<QPair<QString, QString>> links; // name in the folder, target
        QStringList arrived;                  // titles at the service inside the collection, once each
        QStringList notFollowed;              // links said as not uploaded, in name order
        const char* dropped = nullptr;        // a link to the folder dropped in its place
    };
    const QList<Row> rows = {
        {"a link to the folder itself, after its file",
         "L1",
         {QStringLiteral("l-file.bin")},
         {{QStringLiteral("loop"), QStringLiteral(".")}},
         {QStringLiteral("l-file.bin")},
         {QStringLiteral("loop")}},
        {"a link to the folder itself, before its file",
         "L2",
         {QStringLiteral("m-file.bin")},
         {{QStringLiteral("loop"), QStringLiteral(".")}},
         {QStringLiteral("m-file.bin")},
         {QStringLiteral("loop")}},
        {"links to the parent and to the home folder",
         "L3",
         {QStringLiteral("f3.bin")},
         {{QStringLiteral("up"), QStringLiteral("..")}, {QStringLiteral("home"), home().path()}},
         {QStringLiteral("f3.bin")},
         {QStringLiteral("home"), QStringLiteral("up")}},
        {"a link to a folder outside",
         "L4",
         {QStringLiteral("f4.bin")},
         {{QStringLiteral("out"), path(QStringLiteral("outside"))}},
         {QStringLiteral("f4.bin")},
         {QStringLiteral("out")}},
        {"links to files, outside and within",
         "L5",
         {QStringLiteral("f5.bin")},
         {{QStringLiteral("near.bin"), QStringLiteral("f5.bin")},
          {QStringLiteral("far.bin"), path(QStringLiteral("outside/o.bin"))}},
         {QStringLiteral("f5.bin"), QStringLiteral("near.bin"), QStringLiteral("far.bin")},
         {}},
        {"a dropped link to a folder that holds a link to itself",
         "L6",
         {QStringLiteral("f6.bin")},
         {{QStringLiteral("loop6"), QStringLiteral(".")}},
         {QStringLiteral("f6.bin")},
         {QStringLiteral("loop6")},
         "L6-link"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString folder = QLatin1String(row.folder);
        for (const QString& file : row.files)
            writeFile(folder + QLatin1Char('/') + file, file.toUtf8());
        for (const auto& [name, target] : row.links)
            ASSERT_TRUE(link(target, folder + QLatin1Char('/') + name));
        QString dropped = path(folder);
        QString collection = folder;
        if (row.dropped) {
            collection = QLatin1String(row.dropped);
            ASSERT_TRUE(link(folder, collection));
            dropped = path(collection);
        }
        m_account.service.clearJournal();

        ProgressRecorder progress;
        QVariantList results;
        const Error error =
            upload({{TransferKeys::kFileURLs, urls({dropped})},
                    {TransferKeys::kProgressID, QStringLiteral("upload_walk")},
                    {QStringLiteral("progressConsumer"), QVariant::fromValue<QObject*>(&progress)}},
                   &results);
        if (row.notFollowed.isEmpty()) {
            EXPECT_TRUE(error.isNull()) << error.description().toStdString();
        } else {
            EXPECT_EQ(error.localizedDescription(),
                      words(row.notFollowed.size() == 1 ? "UploadLinkToFolderNotFollowed"
                                                        : "UploadLinksToFoldersNotFollowed",
                            row.notFollowed));
            // Nothing failed: there is nothing to try again.
            EXPECT_TRUE(error.userInfo().value(TransferKeys::kUploadFailed).toUrl().isEmpty());
            EXPECT_TRUE(error.userInfo().value(TransferKeys::kUploadToRetry).toList().isEmpty());
        }
        EXPECT_EQ(results.size(), 1);

        // One collection, holding each file once; no link became a collection or a document.
        ASSERT_EQ(collectionsTitled(collection), 1);
        const QString made = serviceDocumentsTitled(collection).constFirst();
        EXPECT_EQ(m_account.service.document(made).parents, QStringList());
        for (const QString& title : row.arrived) {
            const QStringList there = serviceDocumentsTitled(title);
            ASSERT_EQ(there.size(), 1) << title.toStdString();
            const localservice::DocumentSnapshot stored = m_account.service.document(there.constFirst());
            EXPECT_EQ(stored.parents, QStringList{made}) << title.toStdString();
            const QByteArray expected = title == QLatin1String("far.bin")    ? outsideBytes
                                        : title == QLatin1String("near.bin") ? QByteArray("f5.bin")
                                                                             : title.toUtf8();
            EXPECT_EQ(md5(stored.content), md5(expected)) << title.toStdString();
        }
        for (const QString& name : row.notFollowed)
            EXPECT_TRUE(serviceDocumentsTitled(name).isEmpty()) << name.toStdString();
        int sessions = 0;
        for (const auto& request : m_account.service.journal())
            sessions += request.method == QLatin1String("POST") &&
                        request.path.startsWith(QLatin1String("/feeds/upload/create-session/"));
        EXPECT_EQ(sessions, row.arrived.size());
        // The measured total is what went out: nothing behind a link was counted.
        qint64 bytes = 0;
        for (const QString& title : row.arrived)
            bytes += title == QLatin1String("far.bin")    ? outsideBytes.size()
                     : title == QLatin1String("near.bin") ? 6
                                                          : title.toUtf8().size();
        const auto steps = progress.steps();
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_EQ(steps.last().part, quint64(bytes));
        EXPECT_EQ(steps.last().total, quint64(bytes));
    }
}

// What cannot be read when its upload begins (a file that does not open, a link to one, a folder that
// cannot be listed), dropped or inside a dropped folder, is said as not uploaded, and the walk goes on:
// every file that can be read arrives, once, and no collection is made for a folder that cannot be
// read. The words name every file that arrived, at any depth, or count them when many; when a file
// after it fails, that file's failure is said first. The progress counts only what is sent, and ends at
// its total. A try again, once all can be read, sends only what did not arrive, into the collections
// already made. Run where file permissions count (as root, in a child without the override).
TEST_F(UploadFolderWalkTest, WhatCannotBeReadIsSaidTheWalkGoesOnAndATryAgainSendsOnlyThat)
{
    if (Unreadable::runTestWherePermissionsCount())
        return;
    writeFile(QStringLiteral("F/a-normal.txt"), "a-normal");
    writeFile(QStringLiteral("F/f-unreadable.txt"), "f-unreadable");
    writeFile(QStringLiteral("F/locked/hidden.bin"), "hidden");
    writeFile(QStringLiteral("F/locked/inner/deep.bin"), "deep");
    writeFile(QStringLiteral("F/m-normal.txt"), "m-normal");
    writeFile(QStringLiteral("F/z-last.bin"), "z-last");
    writeFile(QStringLiteral("secret.bin"), "secret");
    ASSERT_TRUE(link(path(QStringLiteral("secret.bin")), QStringLiteral("F/g-link")));
    writeFile(QStringLiteral("G/g.bin"), "g");
    writeFile(QStringLiteral("G/sub/g2.bin"), "g2");
    writeFile(QStringLiteral("z.bin"), "z");
    writeFile(QStringLiteral("H/h-a.bin"), "h-a");
    writeFile(QStringLiteral("H/h-unreadable.bin"), "h-unreadable");
    writeFile(QStringLiteral("H/m-fails.bin"), "m-fails");
    writeFile(QStringLiteral("H/z-after.bin"), "z-after");
    // Files at the top beside a folder within that holds the unreadable one, and a link to it.
    writeFile(QStringLiteral("K/k-a.txt"), "k-a");
    writeFile(QStringLiteral("K/k-b/b1.txt"), "b1");
    writeFile(QStringLiteral("K/k-b/b2.txt"), "b2");
    writeFile(QStringLiteral("K/k-b/b3-unreadable.txt"), patternBytes(40000, 4));
    writeFile(QStringLiteral("K/k-c.txt"), "k-c");
    writeFile(QStringLiteral("K/k-d.txt"), "k-d");
    ASSERT_TRUE(link(QStringLiteral("k-b/b3-unreadable.txt"), QStringLiteral("K/k-e-link")));
    QStringList many;
    for (int i = 1; i <= 6; ++i) {
        many << QStringLiteral("n%1.bin").arg(i);
        writeFile(QStringLiteral("N/") + many.constLast(), "n");
    }
    writeFile(QStringLiteral("N/n-closed.bin"), patternBytes(30000, 5));
    const QStringList closedFiles = {QStringLiteral("F/f-unreadable.txt"), QStringLiteral("secret.bin"),
                                     QStringLiteral("H/h-unreadable.bin"),
                                     QStringLiteral("K/k-b/b3-unreadable.txt"),
                                     QStringLiteral("N/n-closed.bin")};
    const QStringList closedFolders = {QStringLiteral("F/locked"), QStringLiteral("G")};
    const auto reopen = [&] {
        for (const QString& file : closedFiles)
            QFile::setPermissions(path(file), QFile::ReadOwner | QFile::WriteOwner);
        for (const QString& folder : closedFolders)
            QFile::setPermissions(path(folder), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const auto open = qScopeGuard(reopen);
    for (const QString& closed : closedFiles + closedFolders)
        ASSERT_TRUE(QFile::setPermissions(path(closed), {}));
    if (canOpenFolder(path(QStringLiteral("G"))))
        GTEST_SKIP() << "a folder of mode 000 can be read here";

    struct Row
    {
        const char* name;
        QStringList dropped;
        QString failing;        // the file whose upload the service refuses ("" for none)
        QStringList unreadable; // said, in the walk's order
        QStringList arrived;    // said as arrived, in the walk's order
        QStringList retried;    // what a try again sends, below the test's folder
        bool counted = false;   // what arrived is said by its number
    };
    const QList<Row> rows = {
        {"a folder holding an unreadable file, a link to one and a folder that cannot be listed",
         {QStringLiteral("F")},
         {},
         {QStringLiteral("f-unreadable.txt"), QStringLiteral("g-link"), QStringLiteral("locked")},
         {QStringLiteral("a-normal.txt"), QStringLiteral("m-normal.txt"), QStringLiteral("z-last.bin")},
         {QStringLiteral("F/f-unreadable.txt"), QStringLiteral("F/g-link"), QStringLiteral("F/locked")}},
        {"a dropped folder that cannot be listed, before a file",
         {QStringLiteral("G"), QStringLiteral("z.bin")},
         {},
         {QStringLiteral("G")},
         {QStringLiteral("z.bin")},
         {QStringLiteral("G")}},
        {"a file after an unreadable one fails",
         {QStringLiteral("H")},
         QStringLiteral("m-fails.bin"),
         {QStringLiteral("h-unreadable.bin")},
         {QStringLiteral("h-a.bin")},
         {QStringLiteral("H/m-fails.bin"), QStringLiteral("H/z-after.bin"),
          QStringLiteral("H/h-unreadable.bin")}},
        {"files at the top beside a folder within that holds an unreadable file, and a link to it",
         {QStringLiteral("K")},
         {},
         {QStringLiteral("b3-unreadable.txt"), QStringLiteral("k-e-link")},
         {QStringLiteral("k-a.txt"), QStringLiteral("b1.txt"), QStringLiteral("b2.txt"),
          QStringLiteral("k-c.txt"), QStringLiteral("k-d.txt")},
         {QStringLiteral("K/k-b/b3-unreadable.txt"), QStringLiteral("K/k-e-link")}},
        {"many files beside an unreadable one",
         {QStringLiteral("N")},
         {},
         {QStringLiteral("n-closed.bin")},
         many,
         {QStringLiteral("N/n-closed.bin")},
         true},
    };
    QList<Error> errors;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList paths;
        for (const QString& name : row.dropped)
            paths << path(name);
        m_account.service.clearFaults();
        if (!row.failing.isEmpty()) {
            localservice::Fault refused{localservice::Fault::Status, QStringLiteral("POST"),
                                        QStringLiteral("^/feeds/upload/create-session/"), 100, 500};
            refused.header = QStringLiteral("Slug");
            refused.headerPattern =
                QLatin1Char('^') + QRegularExpression::escape(row.failing) + QLatin1Char('$');
            m_account.service.addFault(refused);
        }
        ProgressRecorder progress;
        const Error error =
            upload({{TransferKeys::kFileURLs, urls(paths)},
                    {TransferKeys::kProgressID, QStringLiteral("upload_unreadable")},
                    {QStringLiteral("progressConsumer"), QVariant::fromValue<QObject*>(&progress)}});
        ASSERT_FALSE(error.isNull());
        errors << error;
        const QString unreadable = words(
            row.unreadable.size() == 1 ? "UploadUnreadableItem" : "UploadUnreadableItems", row.unreadable);
        const QString arrived =
            row.counted ? TQLocalizedStrings::localizedStringForKey(QStringLiteral("UploadFilesArrivedCount"))
                              .arg(row.arrived.size())
                        : words("UploadFilesArrived", row.arrived);
        if (row.failing.isEmpty()) {
            EXPECT_EQ(error.localizedDescription(), unreadable + QLatin1Char(' ') + arrived);
            EXPECT_TRUE(error.userInfo().value(TransferKeys::kUploadFailed).toUrl().isEmpty());
        } else {
            EXPECT_TRUE(error.localizedDescription().endsWith(
                words("UploadFilesNotTried", {QStringLiteral("z-after.bin")}) + QLatin1Char(' ') +
                unreadable + QLatin1Char(' ') + arrived))
                << error.localizedDescription().toStdString();
            EXPECT_EQ(error.userInfo().value(TransferKeys::kUploadFailed).toUrl(),
                      QUrl::fromLocalFile(path(QStringLiteral("H/") + row.failing)));
        }
        QStringList retried;
        for (const QVariant& url : error.userInfo().value(TransferKeys::kUploadToRetry).toList())
            retried << QDir(localFolder()).relativeFilePath(url.toUrl().toLocalFile());
        EXPECT_EQ(retried, row.retried);
        // Everything that could be read arrived, once; what could not is not at the service at all.
        for (const QString& title : row.arrived)
            EXPECT_EQ(serviceDocumentsTitled(title).size(), 1) << title.toStdString();
        for (const QString& title : row.unreadable)
            EXPECT_TRUE(serviceDocumentsTitled(title).isEmpty()) << title.toStdString();
        // The progress ends where it was to: at the bytes sent, not counting what could not be read.
        if (!row.failing.isEmpty())
            continue;
        quint64 sent = 0;
        for (const QString& title : row.arrived)
            for (const QString& id : serviceDocumentsTitled(title))
                sent += quint64(m_account.service.document(id).content.size());
        const auto steps = progress.steps();
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_EQ(steps.last().part, sent);
        EXPECT_EQ(steps.last().total, sent);
    }
    EXPECT_EQ(collectionsTitled(QStringLiteral("F")), 1);
    EXPECT_EQ(serviceDocumentsTitled(QStringLiteral("hidden.bin")).size(), 0);

    // Readable again, each tried again: what did not arrive arrives, once, in its place.
    reopen();
    m_account.service.clearFaults();
    for (const Error& error : std::as_const(errors)) {
        const Error again = upload(tryAgain(error));
        EXPECT_TRUE(again.isNull()) << again.description().toStdString();
    }
    const auto parentTitle = [&](const QString& title) {
        const QStringList there = serviceDocumentsTitled(title);
        if (there.size() != 1)
            return QStringLiteral("%1 times").arg(there.size());
        const QStringList parents = m_account.service.document(there.constFirst()).parents;
        return parents.isEmpty() ? QString() : m_account.service.documentTitle(parents.constFirst());
    };
    const QList<QPair<QString, QString>> placed = {
        {QStringLiteral("F"), QString()},
        {QStringLiteral("a-normal.txt"), QStringLiteral("F")},
        {QStringLiteral("f-unreadable.txt"), QStringLiteral("F")},
        {QStringLiteral("g-link"), QStringLiteral("F")},
        {QStringLiteral("locked"), QStringLiteral("F")},
        {QStringLiteral("hidden.bin"), QStringLiteral("locked")},
        {QStringLiteral("inner"), QStringLiteral("locked")},
        {QStringLiteral("deep.bin"), QStringLiteral("inner")},
        {QStringLiteral("m-normal.txt"), QStringLiteral("F")},
        {QStringLiteral("z-last.bin"), QStringLiteral("F")},
        {QStringLiteral("G"), QString()},
        {QStringLiteral("g.bin"), QStringLiteral("G")},
        {QStringLiteral("sub"), QStringLiteral("G")},
        {QStringLiteral("g2.bin"), QStringLiteral("sub")},
        {QStringLiteral("z.bin"), QString()},
        {QStringLiteral("H"), QString()},
        {QStringLiteral("h-a.bin"), QStringLiteral("H")},
        {QStringLiteral("h-unreadable.bin"), QStringLiteral("H")},
        {QStringLiteral("m-fails.bin"), QStringLiteral("H")},
        {QStringLiteral("z-after.bin"), QStringLiteral("H")},
        {QStringLiteral("k-a.txt"), QStringLiteral("K")},
        {QStringLiteral("b1.txt"), QStringLiteral("k-b")},
        {QStringLiteral("b3-unreadable.txt"), QStringLiteral("k-b")},
        {QStringLiteral("k-e-link"), QStringLiteral("K")},
        {QStringLiteral("n-closed.bin"), QStringLiteral("N")},
        {QStringLiteral("n6.bin"), QStringLiteral("N")},
    };
    for (const auto& [title, parent] : placed)
        EXPECT_EQ(parentTitle(title), parent) << title.toStdString();
}

// What is neither a file nor a folder (a named pipe, a socket, a link to a device), dropped or within a
// dropped folder at any depth, is never opened nor sent: it is said as not uploaded, with nothing to try
// again, and the walk goes on past it, so every file after it arrives, once. Nothing waits on a pipe.
TEST_F(UploadFolderWalkTest, PipesSocketsAndDevicesAreSaidAsNotUploadedAndTheWalkGoesOn)
{
    const auto fifo = [&](const QString& relative) {
        return ::mkfifo(QFile::encodeName(path(relative)).constData(), 0600) == 0;
    };
    const auto socketFile = [&](const QString& relative) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(path(relative));
        if (size_t(name.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
        const int descriptor = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound =
            descriptor >= 0 && ::bind(descriptor, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (descriptor >= 0)
            ::close(descriptor);
        return bound;
    };
    writeFile(QStringLiteral("P/p-a.bin"), "p-a.bin");
    writeFile(QStringLiteral("P/p-z.bin"), "p-z.bin");
    writeFile(QStringLiteral("P/sub/q.bin"), "q.bin");
    writeFile(QStringLiteral("t.bin"), "t.bin");
    ASSERT_TRUE(fifo(QStringLiteral("P/p-pipe")));
    ASSERT_TRUE(socketFile(QStringLiteral("P/p-sock")));
    ASSERT_TRUE(link(QStringLiteral("/dev/null"), QStringLiteral("P/p-null")));
    ASSERT_TRUE(fifo(QStringLiteral("P/sub/q-pipe")));
    ASSERT_TRUE(fifo(QStringLiteral("top-pipe")));

    const struct
    {
        const char* name;
        QStringList dropped;
        QStringList left;    // said as not uploaded, in the walk's order
        QStringList arrived; // with the collection each is in ("" for none)
        QStringList parents;
    } rows[] = {
        {"a folder holding them, one in a folder within",
         {QStringLiteral("P")},
         {QStringLiteral("p-null"), QStringLiteral("p-pipe"), QStringLiteral("p-sock"),
          QStringLiteral("q-pipe")},
         {QStringLiteral("p-a.bin"), QStringLiteral("p-z.bin"), QStringLiteral("q.bin")},
         {QStringLiteral("P"), QStringLiteral("P"), QStringLiteral("sub")}},
        {"a pipe dropped before a file",
         {QStringLiteral("top-pipe"), QStringLiteral("t.bin")},
         {QStringLiteral("top-pipe")},
         {QStringLiteral("t.bin")},
         {QString()}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList paths;
        for (const QString& name : row.dropped)
            paths << path(name);
        m_account.service.clearJournal();
        QVariantList results;
        const Error error = upload({{TransferKeys::kFileURLs, urls(paths)}}, &results);
        EXPECT_EQ(
            error.localizedDescription(),
            words(row.left.size() == 1 ? "UploadNotFileOrFolder" : "UploadNotFilesOrFolders", row.left));
        EXPECT_TRUE(error.userInfo().value(TransferKeys::kUploadFailed).toUrl().isEmpty());
        EXPECT_TRUE(error.userInfo().value(TransferKeys::kUploadToRetry).toList().isEmpty());
        for (qsizetype i = 0; i < row.arrived.size(); ++i) {
            const QStringList there = serviceDocumentsTitled(row.arrived.at(i));
            ASSERT_EQ(there.size(), 1) << row.arrived.at(i).toStdString();
            const localservice::DocumentSnapshot stored = m_account.service.document(there.constFirst());
            EXPECT_EQ(stored.content, row.arrived.at(i).toUtf8());
            EXPECT_EQ(stored.parents.isEmpty() ? QString()
                                               : m_account.service.documentTitle(stored.parents.constFirst()),
                      row.parents.at(i));
        }
        for (const QString& name : row.left)
            EXPECT_TRUE(serviceDocumentsTitled(name).isEmpty()) << name.toStdString();
        int sessions = 0;
        for (const auto& request : m_account.service.journal())
            sessions += request.method == QLatin1String("POST") &&
                        request.path.startsWith(QLatin1String("/feeds/upload/create-session/"));
        EXPECT_EQ(sessions, row.arrived.size());
    }
}

// A link whose target cannot be read (it points nowhere, or at itself) has nothing to send: within a
// dropped folder or dropped itself, it is said as not uploaded and the walk goes on past it, so every
// file after it arrives, once. When a file after it fails, Try Again offers only the files: the link is
// never in it, and the try again arrives whole.
TEST_F(UploadFolderWalkTest, LinksToNothingReadableAreSaidAsNotUploadedAndTheWalkGoesOn)
{
    writeFile(QStringLiteral("D/a.bin"), "a.bin");
    writeFile(QStringLiteral("D/z-last.bin"), "z-last.bin");
    writeFile(QStringLiteral("E/e-a.bin"), "e-a.bin");
    writeFile(QStringLiteral("E/f-fails.bin"), "f-fails.bin");
    writeFile(QStringLiteral("E/z-after.bin"), "z-after.bin");
    writeFile(QStringLiteral("t.bin"), "t.bin");
    ASSERT_TRUE(link(path(QStringLiteral("D/gone")), QStringLiteral("D/e-dangling")));
    ASSERT_TRUE(link(path(QStringLiteral("D/l-loop")), QStringLiteral("D/l-loop")));
    ASSERT_TRUE(link(path(QStringLiteral("E/gone")), QStringLiteral("E/e-dangling")));
    ASSERT_TRUE(link(path(QStringLiteral("nowhere")), QStringLiteral("top-dangling")));

    const struct
    {
        const char* name;
        QStringList dropped;
        QStringList left;    // said as not uploaded, in the walk's order
        QString failing;     // the file whose upload the service refuses ("" for none)
        QStringList arrived; // by the first try
        QStringList retried; // what Try Again offers
    } rows[] = {
        {"a folder holding a link to nothing and a link to itself",
         {QStringLiteral("D")},
         {QStringLiteral("e-dangling"), QStringLiteral("l-loop")},
         {},
         {QStringLiteral("a.bin"), QStringLiteral("z-last.bin")},
         {}},
        {"a link to nothing dropped before a file",
         {QStringLiteral("top-dangling"), QStringLiteral("t.bin")},
         {QStringLiteral("top-dangling")},
         {},
         {QStringLiteral("t.bin")},
         {}},
        {"a file after the link fails",
         {QStringLiteral("E")},
         {QStringLiteral("e-dangling")},
         QStringLiteral("f-fails.bin"),
         {QStringLiteral("e-a.bin")},
         {QStringLiteral("E/f-fails.bin"), QStringLiteral("E/z-after.bin")}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        QStringList paths;
        for (const QString& name : row.dropped)
            paths << path(name);
        if (!row.failing.isEmpty()) {
            localservice::Fault refused{localservice::Fault::Status, QStringLiteral("POST"),
                                        QStringLiteral("^/feeds/upload/create-session/"), 100, 500};
            refused.header = QStringLiteral("Slug");
            refused.headerPattern =
                QLatin1Char('^') + QRegularExpression::escape(row.failing) + QLatin1Char('$');
            m_account.service.addFault(refused);
        }
        const Error error = upload({{TransferKeys::kFileURLs, urls(paths)}});
        ASSERT_FALSE(error.isNull());
        const QString left = words(row.left.size() == 1 ? "UploadBrokenLink" : "UploadBrokenLinks", row.left);
        if (row.failing.isEmpty())
            EXPECT_EQ(error.localizedDescription(), left);
        else
            EXPECT_TRUE(error.localizedDescription().endsWith(left))
                << error.localizedDescription().toStdString();
        EXPECT_EQ(error.userInfo().value(TransferKeys::kUploadFailed).toUrl().isEmpty(),
                  row.failing.isEmpty());
        QStringList retried;
        for (const QVariant& url : error.userInfo().value(TransferKeys::kUploadToRetry).toList())
            retried << QDir(localFolder()).relativeFilePath(url.toUrl().toLocalFile());
        EXPECT_EQ(retried, row.retried);
        for (const QString& name : row.arrived)
            EXPECT_EQ(serviceDocumentsTitled(name).size(), 1) << name.toStdString();
        for (const QString& name : row.left)
            EXPECT_TRUE(serviceDocumentsTitled(name).isEmpty()) << name.toStdString();
        if (row.retried.isEmpty())
            continue;
        m_account.service.clearFaults();
        const Error again = upload(tryAgain(error));
        EXPECT_TRUE(again.isNull()) << again.description().toStdString();
        for (const QString& name : row.retried)
            EXPECT_EQ(serviceDocumentsTitled(QFileInfo(name).fileName()).size(), 1) << name.toStdString();
    }
}

namespace {

// A recorder that runs a hook once the first bytes went (on the upload's thread): after every folder
// of the first item measured what it holds.
class FirstBytesHook : public ProgressRecorder
{
public:
    std::function<void()> hook;
    void actionDidProgress(const QString& progressID, const QVariantMap& arguments, quint64 part,
                           quint64 total) override
    {
        if (hook && part > 0)
            std::exchange(hook, nullptr)();
        ProgressRecorder::actionDidProgress(progressID, arguments, part, total);
    }
};

} // namespace

// The progress of a folder's upload: its total is what will be sent, known before the first byte goes
// (a file that cannot be opened, and a link to one, count nothing; a link to a readable file counts
// what it sends; an empty file nothing), the count rises to it and ends there, never standing short
// of it. A file that can no longer be read when its turn comes takes its bytes out of the total then.
TEST_F(UploadFolderWalkTest, TheProgressTotalIsWhatWillBeSentKnownBeforeTheFirstByte)
{
    if (Unreadable::runTestWherePermissionsCount())
        return;
    struct Row
    {
        const char* name;
        QList<QPair<QString, qint64>> files;  // below the row's folder, with their sizes
        QStringList closed;                   // cannot be read from the start
        QList<QPair<QString, QString>> links; // name, target (relative to the link)
        QString closedOnTheWay;               // becomes unreadable after the measure, before its turn
        quint64 total;                        // before the first byte
        quint64 sent;                         // at the end
        bool removedInstead = false;          // goes away instead of becoming unreadable
    };
    const QList<Row> rows = {
        {"readable files beside unreadable ones",
         {{QStringLiteral("a.bin"), 300000},
          {QStringLiteral("b-closed.bin"), 1500000},
          {QStringLiteral("c.bin"), 200000},
          {QStringLiteral("d-closed.bin"), 700000}},
         {QStringLiteral("b-closed.bin"), QStringLiteral("d-closed.bin")},
         {},
         {},
         500000,
         500000},
        {"links to an unreadable file and to a readable one",
         {{QStringLiteral("closed.bin"), 900000}, {QStringLiteral("open.bin"), 100000}},
         {QStringLiteral("closed.bin")},
         {{QStringLiteral("link-closed"), QStringLiteral("closed.bin")},
          {QStringLiteral("link-open"), QStringLiteral("open.bin")}},
         {},
         200000,
         200000},
        {"an empty file and folders within folders",
         {{QStringLiteral("empty.txt"), 0},
          {QStringLiteral("sub/x.bin"), 50000},
          {QStringLiteral("sub/deeper/y.bin"), 70000},
          {QStringLiteral("sub/deeper/z-closed.bin"), 400000}},
         {QStringLiteral("sub/deeper/z-closed.bin")},
         {},
         {},
         120000,
         120000},
        {"a file closed after the measure",
         {{QStringLiteral("a.bin"), 100000}, {QStringLiteral("z-late.bin"), 300000}},
         {},
         {},
         QStringLiteral("z-late.bin"),
         400000,
         100000},
        {"a file closed after the measure, in a folder within",
         {{QStringLiteral("a.bin"), 100000},
          {QStringLiteral("sub/b.bin"), 60000},
          {QStringLiteral("sub/late.bin"), 300000}},
         {},
         {},
         QStringLiteral("sub/late.bin"),
         460000,
         160000},
        {"the only file of a folder within gone after the measure",
         {{QStringLiteral("a.bin"), 100000}, {QStringLiteral("sub/gone.bin"), 300000}},
         {},
         {},
         QStringLiteral("sub/gone.bin"),
         400000,
         100000,
         true},
    };
    QStringList closed;
    const auto reopen = qScopeGuard([&] {
        for (const QString& file : std::as_const(closed))
            QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner);
    });
    int folder = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const QString top = QStringLiteral("P%1").arg(++folder);
        for (const auto& [name, size] : row.files)
            writeFile(top + QLatin1Char('/') + name, patternBytes(size, folder));
        for (const auto& [name, target] : row.links)
            ASSERT_TRUE(link(target, top + QLatin1Char('/') + name));
        for (const QString& name : row.closed) {
            closed << path(top + QLatin1Char('/') + name);
            ASSERT_TRUE(QFile::setPermissions(closed.constLast(), {}));
        }
        FirstBytesHook progress;
        if (!row.closedOnTheWay.isEmpty()) {
            const QString file = path(top + QLatin1Char('/') + row.closedOnTheWay);
            if (row.removedInstead) {
                progress.hook = [file] { QFile::remove(file); };
            } else {
                closed << file;
                progress.hook = [file] { QFile::setPermissions(file, {}); };
            }
        }
        upload({{TransferKeys::kFileURLs, urls({path(top)})},
                {TransferKeys::kProgressID, QStringLiteral("upload_progress_rows")},
                {QStringLiteral("progressConsumer"), QVariant::fromValue<QObject*>(&progress)}});

        const auto steps = progress.steps();
        ASSERT_FALSE(steps.isEmpty());
        EXPECT_EQ(steps.first().part, 0u);
        EXPECT_EQ(steps.first().total, row.total);
        quint64 part = 0;
        quint64 total = row.total;
        for (const auto& step : steps) {
            EXPECT_EQ(step.progressID, QStringLiteral("upload_progress_rows"));
            EXPECT_GE(step.part, part);
            EXPECT_LE(step.total, total) << "the total only ever shrinks, by what will not be sent";
            EXPECT_LE(step.part, step.total);
            part = step.part;
            total = step.total;
        }
        EXPECT_EQ(steps.last().part, row.sent);
        EXPECT_EQ(steps.last().total, row.sent);
    }
}

} // namespace tavrel::test
