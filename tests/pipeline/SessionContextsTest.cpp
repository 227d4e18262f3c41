#include "model/File.h"
#include "model/StoreFixture.h"
#include "pipeline/TQSessionContexts.h"
#include "platform/store/PersistentStoreCoordinator.h"
#include "support/WaitUntil.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace tavrel::test {

using SessionContexts = StoreFixture;

// Records re-built for a worker's context carry what the store holds now, whether the worker had
// loaded them before (an older value) or reads them for the first time; unsaved values stay.
TEST_F(SessionContexts, RebuiltRecordsCarryTheStoredValuesAndKeepUnsavedOnes)
{
    QList<std::shared_ptr<File>> files;
    for (const char* title : {"held", "fault", "unseen", "unsaved"}) {
        files.append(moc()->insertNewObject<File>("File"));
        files.last()->setTitle(QString::fromLatin1(title));
    }
    save();
    std::atomic<bool> done = false;
    QThread* thread = QThread::create([&] {
        ManagedObjectContext* worker = manager().managedObjectContextForCurrentThread();
        QList<ManagedObjectPtr> held;
        for (int i : {0, 1, 3})
            held.append(worker->existingObjectWithID(files[i]->objectID()));
        worker->refreshObject(held[1], false); // a fault again
        std::static_pointer_cast<File>(held[2])->setTitle(QStringLiteral("mine"));
        {
            // Another writer changes every title; the worker hears nothing of it.
            ManagedObjectContext writer(worker->coordinator());
            for (const auto& file : files)
                std::static_pointer_cast<File>(writer.existingObjectWithID(file->objectID()))
                    ->setTitle(file->title() + QStringLiteral(" 2"));
            ASSERT_TRUE(writer.save());
        }
        QVariantList given;
        for (const auto& file : files)
            given.append(QVariant::fromValue(ManagedObjectPtr(file)));
        const QVariantList rebuilt =
            TQSessionContexts::fetchEntitiesFromObject(TQSessionContexts::valueForContext(worker), given)
                .toList();
        QStringList titles;
        for (const QVariant& record : rebuilt) {
            const auto file = std::dynamic_pointer_cast<File>(record.value<ManagedObjectPtr>());
            ASSERT_TRUE(file);
            EXPECT_EQ(file->managedObjectContext(), worker);
            titles.append(file->title());
        }
        EXPECT_EQ(titles, QStringList({"held 2", "fault 2", "unseen 2", "mine"}));
        EXPECT_EQ(rebuilt[0].value<ManagedObjectPtr>(), held[0]);
        done = true;
    });
    thread->start();
    EXPECT_TRUE(waitUntil([&] { return done.load(); }, 20000));
    thread->wait();
    delete thread;
}

// A worker's answers are re-built for the window's context while the window reads records of that
// context and lets them go, without its lock, as lists do while they scroll: every answer comes back
// whole, and the window's records stay its own.
TEST_F(SessionContexts, AnswersAreRebuiltForTheWindowsContextWhileTheWindowReadsIt)
{
    QList<std::shared_ptr<File>> files;
    for (int i = 0; i < 600; ++i) {
        files.append(moc()->insertNewObject<File>("File"));
        files.last()->setTitle(QStringLiteral("f%1").arg(i));
    }
    save();
    QList<ManagedObjectID> ids;
    for (const auto& file : files)
        ids.append(file->objectID());
    files.clear();
    moc()->reset();
    std::atomic<int> rounds = 0;
    std::atomic<int> wrong = 0;
    std::atomic<bool> stop = false;
    QThread* thread = QThread::create([&] {
        ManagedObjectContext* worker = manager().managedObjectContextForCurrentThread();
        const QVariant window = TQSessionContexts::valueForContext(moc());
        while (!stop) {
            QVariantList answer;
            for (qsizetype i = rounds % 2; i < ids.size(); i += 2)
                answer.append(QVariant::fromValue(worker->objectWithID(ids[i])));
            const QVariantList rebuilt = TQSessionContexts::fetchEntitiesFromObject(window, answer).toList();
            for (const QVariant& value : rebuilt) {
                const auto file = std::dynamic_pointer_cast<File>(value.value<ManagedObjectPtr>());
                if (!file || file->managedObjectContext() != moc())
                    ++wrong;
            }
            if (rebuilt.size() != answer.size())
                ++wrong;
            ++rounds;
        }
    });
    thread->start();
    QElapsedTimer clock;
    clock.start();
    while (rounds < 30 && clock.elapsed() < 30000) {
        for (const ManagedObjectID& id : std::as_const(ids))
            if (moc()->objectWithID(id)->objectID() != id)
                ++wrong;
        QCoreApplication::processEvents();
    }
    stop = true;
    EXPECT_TRUE(waitUntil([&] { return thread->isFinished(); }, 20000));
    thread->wait();
    delete thread;
    EXPECT_GE(rounds.load(), 30);
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace tavrel::test
