#pragma once

#include "pipeline/ActionRequest.h"
#include "platform/runtime/Error.h"
#include "platform/runtime/Invocation.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace tavrel {

// The way the window and its views ask the current session's managers for an action: one place that
// knows where the managers are, and where a test can see the requests instead of running them. It is
// also the one path of every failure: a failed request's callback gets the error, and whatever the
// callback does with it (or when its requester is gone), the error goes up the responder chain once
// ("processActionError:") with what failed in words and the request's number, by which it can be run
// again. A request whose handler learns of its failure only later (ActionRequest::kLateFailureKey) has
// that failure take the same path when it comes. A refusal of the account's sign-in is the session's
// to hear at once.
class ActionRequests
{
public:
    using Manager = ActionRequest::Manager;

    struct Request
    {
        Manager manager = Manager::Documents;
        QString action;
        InvocationPtr callback;
        QVariantMap parameters;
        quint64 number = 0; // this run's, for a retry
        // Runs once the request was answered (retryInOrder); never kept with a failure.
        std::function<void()> answered = {};
    };

    // Queues the request (made by DocumentActions or ContactActions) on its manager of the current
    // session with the callback (may be null); without a session it is logged and dropped.
    static void execute(const ActionRequest& request, const InvocationPtr& callback);

    // A number no other request of the process has, for the status identifiers ("upload_%llu") and
    // the notification identifiers of the requests.
    static quint64 uniqueNumber();

    // What a failed request was to do, in words, naming the items and the title the user typed.
    static QString failureText(const Request& request);
    // The same, knowing how it failed: a request that went part way (RequestRemainder) says what failed
    // in the words its error carries (none before its description when they are empty), or names what
    // remains of it.
    static QString failureText(const Request& request, const Error& error);
    // Runs a failed request again: as it was asked, or, when it went part way, only what remains of it
    // (RequestRemainder), whatever its action; false when it is not kept (too old, never failed, or
    // nothing to send again). The few latest failures are kept.
    static bool retry(quint64 requestNumber);
    static bool canRetry(quint64 requestNumber);
    // A kept failed request's parameters (empty when it is not kept), and its run again with some of
    // them replaced (Open With another application).
    static QVariantMap failedParameters(quint64 requestNumber);
    static bool retryWith(quint64 requestNumber, const QVariantMap& replaced);
    // A kept failed request that nothing offers to run again any more: it is no longer kept, and what
    // it began on disk for its later run (a tree staged for the downloads folder) goes, as it goes for
    // a failure that is not kept at all or that newer ones push out.
    static void letGo(quint64 requestNumber);
    static constexpr int kKeptFailures = 16;
    // A kept failed request that waits for the user to sign in again: it is kept whatever fails after
    // it (newer failures push out only those that do not wait), until it is run again or let go. False
    // when it is not kept.
    static bool holdForSignIn(quint64 requestNumber);
    // Runs kept failed requests again one after another, each once the one before it was answered, so
    // that the service gets them in the order given; one no longer kept is passed over.
    static void retryInOrder(const QList<quint64>& requestNumbers);

    // While one exists, requests are recorded here and nothing is queued (tests).
    class Recorder
    {
    public:
        Recorder();
        ~Recorder();
        Recorder(const Recorder&) = delete;
        Recorder& operator=(const Recorder&) = delete;

        QList<Request> requests;
        // The requests of one action, in order.
        QList<Request> requestsOf(const QString& action) const;
        // Answers the last request as the pipeline does: its callback hears the result and error, and
        // a failure takes the one path of failures.
        void answerLast(const QVariant& result, const QVariant& error = {});
    };
};

} // namespace tavrel
