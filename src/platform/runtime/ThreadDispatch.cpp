#include "platform/runtime/ThreadDispatch.h"

#include <QCoreApplication>
#include <QHash>
#include <QList>
#include <QMetaObject>
#include <QSemaphore>
#include <memory>
#include <mutex>
#include <utility>

namespace tavrel {

namespace {

std::mutex& registryMutex()
{
    static std::mutex mutex;
    return mutex;
}

QHash<QThread*, QObject*>& registry()
{
    static QHash<QThread*, QObject*> contexts;
    return contexts;
}

// Threads started by runInBackground that have not been deleted yet.
struct BackgroundThreads
{
    std::mutex mutex;
    QList<QThread*> threads;
    bool waitsAtExit = false;
};

BackgroundThreads& backgroundThreads()
{
    static BackgroundThreads all;
    return all;
}

// Called as the application object goes: a thread that ended after the last events were handled
// would never be deleted, and one still running must not outlive the program's end.
void waitForBackgroundThreadsAtExit()
{
    {
        BackgroundThreads& all = backgroundThreads();
        std::lock_guard lock(all.mutex);
        all.waitsAtExit = false;
    }
    ThreadDispatch::waitForBackgroundThreads();
}

// Owns the calling thread's context object; its destructor runs when the thread ends.
struct ThreadContextHolder
{
    QThread* thread = nullptr;
    std::unique_ptr<QObject> context;

    ~ThreadContextHolder() { release(); }
    void release()
    {
        if (!context)
            return;
        {
            std::lock_guard lock(registryMutex());
            registry().remove(thread);
        }
        context.reset();
    }
};

thread_local ThreadContextHolder t_holder;

} // namespace

QThread* ThreadDispatch::mainThread()
{
    if (QCoreApplication* app = QCoreApplication::instance())
        return app->thread();
    return nullptr;
}

bool ThreadDispatch::isMainThread()
{
    QThread* main = mainThread();
    return main && QThread::currentThread() == main;
}

QObject* ThreadDispatch::contextForCurrentThread()
{
    if (isMainThread())
        return QCoreApplication::instance();
    if (!t_holder.context) {
        t_holder.thread = QThread::currentThread();
        t_holder.context = std::make_unique<QObject>();
        t_holder.context->setObjectName(QStringLiteral("ThreadContext"));
        // Gone with the thread's loop: calls posted after that are refused, not lost in silence.
        QObject::connect(t_holder.thread, &QThread::finished, [] { t_holder.release(); });
        std::lock_guard lock(registryMutex());
        registry().insert(t_holder.thread, t_holder.context.get());
    }
    return t_holder.context.get();
}

void ThreadDispatch::releaseContextForCurrentThread()
{
    t_holder.release();
}

QObject* ThreadDispatch::contextForThread(QThread* thread)
{
    if (!thread)
        return nullptr;
    if (thread == mainThread())
        return QCoreApplication::instance();
    std::lock_guard lock(registryMutex());
    return registry().value(thread, nullptr);
}

void ThreadDispatch::performOnMainThread(std::function<void()> work, bool wait)
{
    QObject* context = QCoreApplication::instance();
    if (!context) {
        // No application object: there is no main loop to queue to.
        work();
        return;
    }
    if (wait) {
        if (isMainThread())
            work();
        else
            QMetaObject::invokeMethod(context, std::move(work), Qt::BlockingQueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(context, std::move(work), Qt::QueuedConnection);
}

bool ThreadDispatch::performOnThread(QThread* thread, std::function<void()> work, bool wait)
{
    if (thread && thread == mainThread()) {
        performOnMainThread(std::move(work), wait);
        return true;
    }
    if (wait && thread && QThread::currentThread() == thread) {
        work();
        return true;
    }
    const bool block = wait && !isMainThread();
    // Released when the posted call has run or has been dropped because its thread ended, so a
    // waiting caller never hangs on a thread that is gone.
    struct Release
    {
        QSemaphore* semaphore = nullptr;
        ~Release()
        {
            if (semaphore)
                semaphore->release();
        }
    };
    QSemaphore done;
    auto release = std::make_shared<Release>();
    release->semaphore = block ? &done : nullptr;
    {
        // Posting under the registry lock keeps the context alive until the event is queued.
        std::lock_guard lock(registryMutex());
        QObject* context = registry().value(thread, nullptr);
        if (!context)
            return false;
        QMetaObject::invokeMethod(
            context, [work = std::move(work), release]() { work(); }, Qt::QueuedConnection);
    }
    release.reset();
    if (block)
        done.acquire();
    return true;
}

namespace {
// An object on its way to its own thread; deleted wherever this goes if the call never ran.
struct DeletionOnThread
{
    QObject* object = nullptr;
    ~DeletionOnThread() { delete object; }
    void run() { delete std::exchange(object, nullptr); }
};
} // namespace

void ThreadDispatch::deleteOnOwnThread(QObject* object)
{
    if (!object)
        return;
    QThread* own = object->thread();
    if (!own || own == QThread::currentThread()) {
        delete object;
        return;
    }
    auto deletion = std::make_shared<DeletionOnThread>();
    deletion->object = object;
    // Not reached (the thread has ended): the last copy of `deletion` goes here, and the object with it.
    performOnThread(
        own, [deletion] { deletion->run(); }, false);
}

void ThreadDispatch::waitForBackgroundThreads()
{
    QList<QThread*> threads;
    {
        BackgroundThreads& all = backgroundThreads();
        std::lock_guard lock(all.mutex);
        threads = std::exchange(all.threads, {});
    }
    for (QThread* thread : std::as_const(threads)) {
        thread->wait();
        delete thread;
    }
}

QThread* ThreadDispatch::runInBackground(std::function<void()> work, QObject* receiver,
                                         std::function<void()> done)
{
    QThread* thread = QThread::create(std::move(work));
    {
        BackgroundThreads& all = backgroundThreads();
        std::lock_guard lock(all.mutex);
        all.threads.append(thread);
        if (!all.waitsAtExit && QCoreApplication::instance()) {
            qAddPostRoutine(waitForBackgroundThreadsAtExit);
            all.waitsAtExit = true;
        }
    }
    QObject::connect(thread, &QObject::destroyed, [thread] {
        BackgroundThreads& all = backgroundThreads();
        std::lock_guard lock(all.mutex);
        all.threads.removeOne(thread);
    });
    if (receiver && done)
        QObject::connect(thread, &QThread::finished, receiver, std::move(done));
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    return thread;
}

} // namespace tavrel
