#include "platform/runtime/FreedMemory.h"

#include "platform/runtime/ThreadDispatch.h"
#include "platform/runtime/Timing.h"

#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <mutex>
#include <utility>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tavrel {

namespace {

// From the last ask to the release: a phase asks again with each of its steps.
inline const Timing kReleaseDelay{"freedMemoryReleaseDelay", 2000};

std::atomic<int> g_releases{0};

struct Releasers
{
    std::mutex mutex;
    QMap<int, FreedMemory::Releaser> all;
    int lastId = 0;
};

// Never destroyed: a store kept by a static object removes its releaser after the statics of this file went.
Releasers& releasers()
{
    static auto* registry = new Releasers;
    return *registry;
}

// Main thread only.
struct Releases
{
    QPointer<QTimer> timer;
    bool running = false;
    bool askedWhileRunning = false;
};

Releases& releaseState()
{
    static Releases state;
    return state;
}

void startRelease()
{
    releaseState().running = true;
    ThreadDispatch::runInBackground([] { FreedMemory::releaseNow(); }, QCoreApplication::instance(),
                                    [] {
                                        Releases& done = releaseState();
                                        done.running = false;
                                        if (std::exchange(done.askedWhileRunning, false))
                                            FreedMemory::releaseSoon();
                                    });
}

} // namespace

void FreedMemory::releaseSoon()
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (!ThreadDispatch::isMainThread()) {
        ThreadDispatch::performOnMainThread([] { releaseSoon(); }, false);
        return;
    }
    Releases& state = releaseState();
    if (state.running) {
        state.askedWhileRunning = true;
        return;
    }
    if (!state.timer) {
        state.timer = new QTimer(application);
        state.timer->setSingleShot(true);
        QObject::connect(state.timer, &QTimer::timeout, application, startRelease);
    }
    state.timer->start(int(kReleaseDelay.milliseconds()));
}

void FreedMemory::releaseNow()
{
    {
        Releasers& registry = releasers();
        std::lock_guard lock(registry.mutex);
        for (const Releaser& release : std::as_const(registry.all))
            release();
    }
#ifdef __GLIBC__
    // Gives back the free pages of every arena, not only the top of the main one.
    malloc_trim(0);
#endif
    ++g_releases;
}

int FreedMemory::releases()
{
    return g_releases.load();
}

int FreedMemory::addReleaser(Releaser releaser)
{
    Releasers& registry = releasers();
    std::lock_guard lock(registry.mutex);
    registry.all.insert(++registry.lastId, std::move(releaser));
    return registry.lastId;
}

void FreedMemory::removeReleaser(int id)
{
    Releasers& registry = releasers();
    std::lock_guard lock(registry.mutex);
    registry.all.remove(id);
}

} // namespace tavrel
