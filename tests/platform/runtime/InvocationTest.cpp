/*
 * Tests Invocation, which calls a target's method either by a colon-separated selector looked up
 * in its meta-object or by a typed member pointer. Arguments go into numbered slots from 2 up, and
 * the return value is read after invoke. Recorder logs what it receives, Counted counts its calls
 * in a counter it does not own, and BaseAnswer/DerivedAnswer test virtual dispatch. LoopThread
 * supplies a worker with its own event loop for cross-thread delivery. The tests cover argument
 * conversion, deleted or shared targets, chaining two invocations, and performing on the main
 * thread, on a worker, or on an ended thread.
 */
#include "platform/runtime/Invocation.h"

#include "platform/runtime/Error.h"
#include "platform/runtime/ThreadDispatch.h"
#include "support/WaitUntil.h"

#include <QThread>
#include <atomic>
#include <future>
#include <gtest/gtest.h>
#include <memory>

namespace tavrel::test {

// A requester in the shape of the views: callbacks named by selector, taking (result, error).
class Recorder : public QObject
{
    Q_OBJECT
public:
    // Names of the methods called, in order; tests compare the whole list to prove that a chain
    // reached both methods, or that a custom encapsulation reached none.
    QStringList calls;
    QVariant lastResult;
    Error lastError;
    // Atomic because it is written on the worker thread while the main thread polls it through
    // waitUntil.
    std::atomic<QThread*> calledOn{nullptr};

    // Returns the parameter map with "seen" set to true, so a chain's second invocation can show
    // that it got the first one's result.
    Q_INVOKABLE QVariant transform(const QVariant& parameter)
    {
        calls << QStringLiteral("transform");
        QVariantMap map = parameter.toMap();
        map.insert(QStringLiteral("seen"), true);
        return map;
    }
    // Selector "documentsDidTrashWithResult:error:" reaches this method: argument 2 becomes result
    // and argument 3 becomes error.
    Q_INVOKABLE void documentsDidTrashWithResult(const QVariant& result, const tavrel::Error& error)
    {
        calls << QStringLiteral("documentsDidTrashWithResult");
        lastResult = result;
        lastError = error;
        calledOn = QThread::currentThread();
    }
    // Used for return values: argument 21 gives returnValue 42.
    Q_INVOKABLE int twice(int value) { return value * 2; }
    // Not invokable by name: reached only by a typed invocation.
    QString joined(const QString& text, int count, const QVariant& tail)
    {
        // "ab" with count 3 and an empty tail gives "ababab"; a tail that was never set arrives as
        // nil and also adds nothing.
        calls << QStringLiteral("joined");
        return text.repeated(count) + tail.toString();
    }
};

// Counts its calls outside itself, so that a call after its end would show.
class Counted : public QObject
{
    Q_OBJECT
public:
    // The counter belongs to the test and is not owned here, so it can still be read after this
    // object is deleted.
    explicit Counted(std::atomic<int>* hits) : m_hits(hits) {}
    void hit(const QVariant&) { ++*m_hits; }

private:
    std::atomic<int>* m_hits;
};

// A callback declared in a base and overridden below it: the typed call dispatches virtually.
class BaseAnswer : public QObject
{
    Q_OBJECT
public:
    QString heard;
    // Records which override ran; a typed call through &BaseAnswer::answer on a DerivedAnswer must
    // write "derived ...".
    virtual void answer(const QVariant& result) { heard = QStringLiteral("base ") + result.toString(); }
};
class DerivedAnswer : public BaseAnswer
{
    Q_OBJECT
public:
    void answer(const QVariant& result) override { heard = QStringLiteral("derived ") + result.toString(); }
};

// A thread running its own event loop, reachable through its context object.
class LoopThread
{
public:
    // Creates the thread's dispatch context from inside the new thread, then blocks until that is
    // done, so tests can send work to the thread right away.
    LoopThread()
    {
        // A functor connected without a context object runs directly in the emitting thread, which
        // is the new thread for started.
        QObject::connect(&m_thread, &QThread::started, [this] {
            ThreadDispatch::contextForCurrentThread();
            m_ready = true;
        });
        m_thread.start();
        waitUntil([this] { return m_ready.load(); });
    }
    ~LoopThread()
    {
        // The loop is ended and the thread joined before m_thread is destroyed, because destroying
        // a running QThread is an error.
        m_thread.quit();
        m_thread.wait();
    }
    QThread* thread() { return &m_thread; }

private:
    QThread m_thread;
    std::atomic<bool> m_ready{false};
};

// Each value must arrive with its own metaType unchanged, including an invalid variant, a map
// holding a null value and a list. This shows that a QVariant parameter gets the variant itself,
// not a conversion of it.
TEST(Invocation, QVariantParametersReceiveTheVariantItself)
{
    Recorder recorder;
    auto invocation =
        Invocation::invocationForSelector(QStringLiteral("documentsDidTrashWithResult:error:"), &recorder);
    const QVariant values[] = {QVariant(), QVariant::fromValue(Error(QStringLiteral("D"), 5)),
                               QVariantMap{{QStringLiteral("feed"), QVariant()}}, QVariantList{1, 2}};
    for (const QVariant& value : values) {
        // Slot 2 is the method's first parameter; slot 3 (error) is left unset in this loop.
        invocation->setArgument(2, value);
        ASSERT_TRUE(invocation->invoke());
        EXPECT_EQ(recorder.lastResult.metaType(), value.metaType());
        EXPECT_EQ(recorder.lastResult, value);
    }

    auto transform = Invocation::invocationForSelector(QStringLiteral("transform:"), &recorder);
    transform->setArgument(2, QVariantMap{{QStringLiteral("a"), 1}});
    ASSERT_TRUE(transform->invoke());
    EXPECT_EQ(transform->returnValue().toMap(),
              (QVariantMap{{QStringLiteral("a"), 1}, {QStringLiteral("seen"), true}}));
}

// The name before the first colon picks the method, and the two colons call for two parameters,
// filled from slots 2 and 3.
TEST(Invocation, SelectorCallsTheMethodBeforeTheFirstColonWithNumberedArguments)
{
    Recorder recorder;
    auto invocation =
        Invocation::invocationForSelector(QStringLiteral("documentsDidTrashWithResult:error:"), &recorder);
    const Error error(QStringLiteral("D"), 704);
    invocation->setArgument(2, QStringLiteral("feed"));
    invocation->setArgument(3, QVariant::fromValue(error));
    EXPECT_TRUE(invocation->invoke());
    EXPECT_EQ(recorder.calls, QStringList{QStringLiteral("documentsDidTrashWithResult")});
    EXPECT_EQ(recorder.lastResult.toString(), QStringLiteral("feed"));
    EXPECT_EQ(recorder.lastError, error);

    auto twice = Invocation::invocationForSelector(QStringLiteral("twice:"), &recorder);
    twice->setArgument(2, 21);
    ASSERT_TRUE(twice->invoke());
    EXPECT_EQ(twice->returnValue().toInt(), 42);
}

// A typed invocation converts each slot to the parameter type: "3" becomes int 3 for joined's
// count.
TEST(Invocation, MethodInvocationConvertsNumberedArgumentsAndAnswersTheReturnValue)
{
    Recorder recorder;
    auto trash = Invocation::invocationForMethod(&recorder, &Recorder::documentsDidTrashWithResult);
    const Error error(QStringLiteral("D"), 704);
    trash->setArgument(2, QStringLiteral("feed"));
    trash->setArgument(3, QVariant::fromValue(error));
    EXPECT_TRUE(trash->invoke());
    EXPECT_EQ(recorder.lastResult.toString(), QStringLiteral("feed"));
    EXPECT_EQ(recorder.lastError, error);
    // An argument that does not convert, or none at all, arrives as nil.
    trash->setArgument(3, QStringLiteral("not an error"));
    EXPECT_TRUE(trash->invoke());
    EXPECT_TRUE(recorder.lastError.isNull());

    auto joined = Invocation::invocationForMethod(&recorder, &Recorder::joined);
    joined->setArgument(2, QStringLiteral("ab"));
    joined->setArgument(3, QStringLiteral("3")); // converted to int
    EXPECT_TRUE(joined->invoke());
    EXPECT_EQ(joined->returnValue().toString(), QStringLiteral("ababab"));
    // An empty list converts to an empty string as tail, so the result stays "ababab".
    joined->setArgument(4, QVariantList{});
    EXPECT_TRUE(joined->invoke());
    EXPECT_EQ(joined->returnValue().toString(), QStringLiteral("ababab"));

    // invokesMethod compares the stored member pointer; an invocation made from a member pointer
    // has no selector.
    EXPECT_TRUE(trash->invokesMethod(&Recorder::documentsDidTrashWithResult));
    EXPECT_FALSE(trash->invokesMethod(&Recorder::twice));
    EXPECT_FALSE(joined->invokesMethod(&Recorder::documentsDidTrashWithResult));
    EXPECT_TRUE(trash->selector().isEmpty());

    DerivedAnswer derived;
    // A base-class member pointer called on a DerivedAnswer dispatches virtually, so it gives
    // "derived 1".
    auto answer = Invocation::invocationForMethod(&derived, &BaseAnswer::answer);
    answer->setArgument(2, 1);
    EXPECT_TRUE(answer->invoke());
    EXPECT_EQ(derived.heard, QStringLiteral("derived 1"));
}

TEST(Invocation, MethodInvocationOfAGoneTargetCallsNothing)
{
    auto* recorder = new Recorder;
    // Pointer kept so the call count can be read through it before the recorder is deleted.
    QStringList* calls = &recorder->calls;
    auto invocation = Invocation::invocationForMethod(recorder, &Recorder::documentsDidTrashWithResult);
    invocation->setArgument(2, 1);
    ASSERT_TRUE(invocation->invoke());
    EXPECT_EQ(calls->size(), 1);
    delete recorder;
    // Once the target is deleted, the invocation reports no target, invoke fails, and no return
    // value is left behind.
    EXPECT_FALSE(invocation->hasTarget());
    EXPECT_FALSE(invocation->invoke());
    EXPECT_FALSE(invocation->returnValue().isValid());

    // Gone between the queueing and the delivery on another thread, whose loop is held meanwhile.
    LoopThread worker;
    std::atomic<int> hits{0};
    auto* late = new Counted(&hits);
    auto queued = Invocation::invocationForMethod(late, &Counted::hit);
    // The first task queued to the worker blocks its loop on this future. The invocation is
    // therefore still queued when late is deleted. The third task, setting ran, shows that the
    // queue has drained past the invocation.
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<bool> ran{false};
    ThreadDispatch::performOnThread(
        worker.thread(), [released] { released.wait(); }, false);
    ASSERT_TRUE(queued->performOnThread(worker.thread(), false));
    ThreadDispatch::performOnThread(
        worker.thread(), [&] { ran = true; }, false);
    delete late;
    release.set_value();
    ASSERT_TRUE(waitUntil([&] { return ran.load(); }));
    // The queued invocation found its target gone on delivery and called nothing.
    EXPECT_EQ(hits.load(), 0);
}

TEST(Invocation, MethodInvocationKeepsASharedTargetAlive)
{
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watch = recorder;
    // Given a shared_ptr, the invocation holds a strong reference: the recorder outlives the
    // test's reset and dies only when the invocation does.
    auto invocation = Invocation::invocationForMethod(recorder, &Recorder::twice);
    recorder.reset();
    ASSERT_FALSE(watch.expired());
    invocation->setArgument(2, 5);
    EXPECT_TRUE(invocation->invoke());
    EXPECT_EQ(invocation->returnValue().toInt(), 10);
    invocation.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(Invocation, RespondsIsAMetaObjectLookup)
{
    Recorder recorder;
    EXPECT_TRUE(
        Invocation::respondsToSelector(&recorder, QStringLiteral("documentsDidTrashWithResult:error:")));
    EXPECT_TRUE(Invocation::respondsToSelector(&recorder, QStringLiteral("twice:")));
    // Same name, other number of arguments.
    EXPECT_FALSE(Invocation::respondsToSelector(&recorder, QStringLiteral("twice:by:")));
    EXPECT_FALSE(Invocation::respondsToSelector(&recorder, QStringLiteral("actionWillStart:arguments:")));
    // A null target responds to nothing.
    EXPECT_FALSE(Invocation::respondsToSelector(nullptr, QStringLiteral("twice:")));

    // An invocation can be made for a method the target lacks; only invoke reports the failure.
    auto missing = Invocation::invocationForSelector(QStringLiteral("nothing:"), &recorder);
    EXPECT_FALSE(missing->invoke());
}

TEST(Invocation, ChainPassesTheParameterToTheFirstAndItsResultToTheSecond)
{
    Recorder recorder;
    auto first = Invocation::invocationForSelector(QStringLiteral("transform:"), &recorder);
    auto second =
        Invocation::invocationForSelector(QStringLiteral("documentsDidTrashWithResult:error:"), &recorder);
    const Error kept(QStringLiteral("kept"), 1);
    second->setArgument(3, QVariant::fromValue(kept));

    // The chain stores first in slot 2 and second in slot 3 and invokes neither yet.
    auto chain = Invocation::invocationWithInvocation(first, second, QVariant());
    EXPECT_TRUE(recorder.calls.isEmpty()) << "chaining invokes nothing";
    EXPECT_EQ(chain->argument(2).value<InvocationPtr>(), first);
    EXPECT_EQ(chain->argument(3).value<InvocationPtr>(), second);

    // The party that completes the work stores its result at index 4 and invokes.
    chain->setArgument(4, QVariantMap{{QStringLiteral("feed"), QStringLiteral("entries")}});
    // {"feed": "entries"} goes through transform and becomes {"feed": "entries", "seen": true}.
    // That map fills second's slot 2, while its slot 3 keeps the error set earlier.
    ASSERT_TRUE(chain->invoke());
    EXPECT_EQ(recorder.calls,
              (QStringList{QStringLiteral("transform"), QStringLiteral("documentsDidTrashWithResult")}));
    const QVariantMap result = recorder.lastResult.toMap();
    EXPECT_EQ(result.value(QStringLiteral("feed")).toString(), QStringLiteral("entries"));
    EXPECT_TRUE(result.value(QStringLiteral("seen")).toBool());
    EXPECT_EQ(recorder.lastError, kept) << "the second invocation's other arguments keep their values";
}

// A fourth argument replaces the default chain: that same invocation is returned, with first in
// slot 2, second in slot 3 and the parameter in slot 4. Its function calls neither invocation, so
// the recorder stays untouched.
TEST(Invocation, CustomEncapsulationReceivesTheArgumentLayout)
{
    Recorder recorder;
    auto first = Invocation::invocationForSelector(QStringLiteral("transform:"), &recorder);
    auto second = Invocation::invocationForSelector(QStringLiteral("twice:"), &recorder);
    QVariant seenParameter;
    bool sawBoth = false;
    auto custom = Invocation::invocationWithFunction(Invocation::kEncapsulateSelector, [&](Invocation& self) {
        sawBoth = self.argument(2).value<InvocationPtr>() == first &&
                  self.argument(3).value<InvocationPtr>() == second;
        seenParameter = self.argument(4);
        return QVariant();
    });
    auto chain = Invocation::invocationWithInvocation(first, second, QStringLiteral("p"), custom);
    EXPECT_EQ(chain, custom);
    chain->invoke();
    EXPECT_TRUE(sawBoth);
    EXPECT_EQ(seenParameter.toString(), QStringLiteral("p"));
    EXPECT_TRUE(recorder.calls.isEmpty());
}

// The selector form behaves like the typed form when the target is deleted; a call posted to the
// main thread and delivered afterwards does nothing.
TEST(Invocation, GoneTargetMakesTheInvocationDoNothing)
{
    auto* recorder = new Recorder;
    auto invocation = Invocation::invocationForSelector(QStringLiteral("twice:"), recorder);
    invocation->setArgument(2, 1);
    delete recorder;
    EXPECT_FALSE(invocation->hasTarget());
    EXPECT_FALSE(invocation->invoke());
    EXPECT_FALSE(invocation->returnValue().isValid());
    // Performed later on the main thread, it still does nothing and does not crash.
    invocation->performOnMainThread(false);
    QCoreApplication::processEvents();
}

TEST(Invocation, SharedTargetLivesUntilTheInvocationIsReleased)
{
    auto recorder = std::make_shared<Recorder>();
    std::weak_ptr<Recorder> watch = recorder;
    auto invocation = Invocation::invocationForSelector(QStringLiteral("twice:"), recorder);
    recorder.reset();
    ASSERT_FALSE(watch.expired()) << "the requester lives until it is called back";
    invocation->setArgument(2, 5);
    EXPECT_TRUE(invocation->invoke());
    EXPECT_EQ(invocation->returnValue().toInt(), 10);
    invocation.reset();
    EXPECT_TRUE(watch.expired());
}

TEST(Invocation, PerformOnAnotherThreadRunsThereAndBackOnTheMainThread)
{
    LoopThread worker;
    Recorder recorder;
    auto invocation =
        Invocation::invocationForSelector(QStringLiteral("documentsDidTrashWithResult:error:"), &recorder);
    invocation->setArgument(2, QStringLiteral("r"));
    // Runs on the worker, as calledOn shows once the worker's loop has delivered it.
    ASSERT_TRUE(invocation->performOnThread(worker.thread(), false));
    ASSERT_TRUE(waitUntil([&] { return recorder.calledOn != nullptr; }));
    EXPECT_EQ(recorder.calledOn.load(), worker.thread());

    // From the worker, back to the main thread, waiting for the call to have run.
    recorder.calledOn = nullptr;
    std::atomic<bool> returned{false};
    QThread* seenAfterReturn = nullptr;
    ThreadDispatch::performOnThread(
        worker.thread(),
        [&] {
            // With true, the worker waits until the main thread has run the call, which happens
            // while the main thread waits below. So calledOn is already set when the next line
            // reads it.
            invocation->performOnMainThread(true);
            seenAfterReturn = recorder.calledOn.load();
            returned = true;
        },
        false);
    ASSERT_TRUE(waitUntil([&] { return returned.load(); }));
    EXPECT_EQ(seenAfterReturn, QThread::currentThread());
}

TEST(Invocation, PerformUsesItsOwnThreadOrRunsHere)
{
    LoopThread worker;
    Recorder recorder;
    auto invocation =
        Invocation::invocationForSelector(QStringLiteral("documentsDidTrashWithResult:error:"), &recorder);
    // With no thread set, perform invokes at once on the calling thread.
    EXPECT_TRUE(invocation->perform(false));
    EXPECT_EQ(recorder.calledOn.load(), QThread::currentThread()) << "no thread set: invoked at once";
    recorder.calledOn = nullptr;
    invocation->setThread(worker.thread());
    EXPECT_TRUE(invocation->perform(false));
    ASSERT_TRUE(waitUntil([&] { return recorder.calledOn != nullptr; }));
    EXPECT_EQ(recorder.calledOn.load(), worker.thread());
}

// Leaving the inner scope quits and joins the worker, so performOnThread to it must fail even
// though it had a context while running.
TEST(Invocation, PerformOnAnEndedThreadRunsNothing)
{
    QThread* ended = nullptr;
    {
        LoopThread worker;
        ended = worker.thread();
        EXPECT_NE(ThreadDispatch::contextForThread(ended), nullptr);
    }
    Recorder recorder;
    auto invocation = Invocation::invocationForSelector(QStringLiteral("twice:"), &recorder);
    EXPECT_FALSE(invocation->performOnThread(ended, false));
}

} // namespace tavrel::test

#include "InvocationTest.moc"
