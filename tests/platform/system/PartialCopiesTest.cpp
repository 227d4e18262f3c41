#include "platform/system/PartialCopies.h"

#include "platform/system/Paths.h"
#include "platform/system/WriterLock.h"
#include "support/LockHoldingProcess.h"
#include "support/TempHome.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <cerrno>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel::test {

using PartialCopiesTest = TempHomeTest;

namespace {

bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

} // namespace

// A copy noted by a writer that still runs stays, however long ago it began; one whose writer was
// killed goes at the next start, also while the killed writer is a zombie its parent has not reaped
// (its number is still taken then), and once it is reaped. Notes of this process stay too.
TEST_F(PartialCopiesTest, ACopyGoesOnceItsWriterEndedReapedOrNotAndStaysWhileItRuns)
{
    const QDir downloads(home().path());
    const QDir notes(PartialCopies::notesFolder());
    ASSERT_TRUE(notes.mkpath(QStringLiteral(".")));
    struct Case
    {
        const char* name;
        bool kill;
        bool reap;
        bool goes;
    };
    const Case cases[] = {
        {"a writer that still runs", false, false, false},
        {"a writer killed a moment ago, not yet reaped", true, false, true},
        {"a writer killed and reaped", true, true, true},
    };
    struct Noted
    {
        const Case* row;
        QString copy;
        QString note;
        std::unique_ptr<LockHoldingProcess> writer;
    };
    QList<std::shared_ptr<Noted>> noted;
    for (const Case& row : cases) {
        auto one = std::make_shared<Noted>();
        one->row = &row;
        one->copy = downloads.filePath(QStringLiteral(".%1.abcdef.part").arg(noted.size()));
        ASSERT_TRUE(writeFile(one->copy, "half"));
        // As a writer notes its copy: its process number first in the note's name, the note locked.
        one->note = notes.filePath(QStringLiteral("%1.n%2oted").arg(100000 + noted.size()).arg(noted.size()));
        ASSERT_TRUE(writeFile(one->note, QFile::encodeName(one->copy)));
        one->writer = std::make_unique<LockHoldingProcess>(one->note);
        ASSERT_TRUE(one->writer->isHolding()) << row.name;
        if (row.kill) {
            ASSERT_TRUE(one->writer->killLeavingZombie()) << row.name;
            if (row.reap)
                one->writer->reap();
            else
                ASSERT_TRUE(LockHoldingProcess::isZombie(one->writer->pid()));
        }
        noted.append(one);
    }
    // One of this process, as TQCopyHelper notes it.
    const QString own = downloads.filePath(QStringLiteral(".own.ghijkl.part"));
    ASSERT_TRUE(writeFile(own, "being written"));
    PartialCopies::Note note;
    ASSERT_TRUE(note.take(own));

    EXPECT_EQ(PartialCopies::removeLeftovers(), 2);
    for (const auto& one : noted) {
        SCOPED_TRACE(one->row->name);
        EXPECT_EQ(QFileInfo::exists(one->copy), !one->row->goes);
        EXPECT_EQ(QFileInfo::exists(one->note), !one->row->goes);
        // The start did not wait for the killed writer to be reaped.
        if (one->row->kill && !one->row->reap) {
            EXPECT_TRUE(LockHoldingProcess::isZombie(one->writer->pid()));
        }
    }
    EXPECT_TRUE(QFileInfo::exists(own));

    // The running writer is killed in turn: the next look removes its copy.
    noted.constFirst()->writer->killLeavingZombie();
    EXPECT_EQ(PartialCopies::removeLeftovers(), 1);
    EXPECT_FALSE(QFileInfo::exists(noted.constFirst()->copy));
    EXPECT_TRUE(QFileInfo::exists(own));
}

// Where no lock can be taken the copy is noted all the same, and its note goes with it; where another
// process holds every lock, no note is made and none of the tries stays behind.
TEST_F(PartialCopiesTest, WhereNoLockCanBeTakenTheNoteIsKeptOrNothingStays)
{
    const QDir notes(PartialCopies::notesFolder());
    const auto noted = [&] { return notes.entryList(QDir::Files | QDir::Hidden); };
    const QString copy = home().path() + QStringLiteral("/.report.pdf.part");
    ASSERT_TRUE(writeFile(copy, "part"));
    const auto unrefused = qScopeGuard([] { WriterLock::setLockFailureForTesting(0); });
    const struct
    {
        const char* name;
        int failure;
        bool noted;
    } rows[] = {
        {"the file system takes no locks", ENOLCK, true},
        {"another process holds every lock", EWOULDBLOCK, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        WriterLock::setLockFailureForTesting(row.failure);
        {
            PartialCopies::Note note;
            EXPECT_EQ(note.take(copy), row.noted);
            EXPECT_EQ(noted().size(), row.noted ? 1 : 0) << noted().join(u' ').toStdString();
            // A later start cannot take it for a leftover: the copy being written stays.
            EXPECT_EQ(PartialCopies::removeLeftovers(), 0);
            EXPECT_TRUE(QFile::exists(copy));
        }
        EXPECT_TRUE(noted().isEmpty()) << noted().join(u' ').toStdString();
    }
}

} // namespace tavrel::test
