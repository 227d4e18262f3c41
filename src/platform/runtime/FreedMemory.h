#pragma once

#include <functional>

namespace tavrel {

// What the program no longer uses goes back to the system. The allocator keeps freed memory for reuse,
// and caches keep what they read: after a large phase (a first synchronisation, a long list read again,
// an act on every row) the heaps of the threads that did it, and the caches of what they read, hold
// hundreds of megabytes that nothing will use again.
class FreedMemory
{
public:
    // Asks for that memory to go back, from any thread. It goes on a thread of its own once no other
    // ask came for a moment: the asks of a phase of many steps come to one release at its end, and the
    // main thread never waits for it.
    static void releaseSoon();
    // Gives it back now, on the calling thread: every releaser first, then the allocator's free memory.
    static void releaseNow();
    // How many releases ran since the start.
    static int releases();

    // A cache that lets go of what it holds when memory is released (its owner calls removeReleaser
    // before it goes, which waits for a release under way). Called on the releasing thread.
    using Releaser = std::function<void()>;
    static int addReleaser(Releaser releaser);
    static void removeReleaser(int id);
};

} // namespace tavrel
