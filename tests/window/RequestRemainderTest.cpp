/*
 * Tests what ActionRequests sends again after a request fails, and what it says about the failure.
 * In the first test each row turns one plain error from the manager's domain into the error the
 * request is answered with. The recorder captures the first request, and canRetry and retry on
 * that request's number are then checked against the second request, if one is recorded, and what
 * it carries. The second test checks which text failureText picks, with and without words set by
 * withFailedWhat.
 */
#include "pipeline/RequestRemainder.h"

#include "pipeline/ActionRequest.h"
#include "pipeline/ServiceRefusal.h"
#include "pipeline/TQOperation.h"
#include "pipeline/VUvodozuHandler.h"
#include "pipeline/VUvodozuManager.h"
#include "support/TempHome.h"
#include "window/ActionRequests.h"

#include <QObject>
#include <gtest/gtest.h>

namespace tavrel::test {
namespace {

// What a failed request leaves to be tried again, whatever its action: ActionRequests knows none of
// these actions, and keeps what the error says remains.
class RequestRemainderTest : public TempHomeTest
{
};

TEST_F(RequestRemainderTest, TryAgainSendsWhatTheErrorSaysRemainsAndNothingElse)
{
    // Its address rides in the parameters as the progress consumer, and the expectations compare
    // that same pointer, so a retry must carry the original consumer.
    QObject consumer;
    // The action's own keys (items, flag) are mixed with three operation keys (status id, progress
    // consumer, queue priority); only the latter outlive a remainder.
    const QVariantMap asked{{QStringLiteral("items"), QStringList{"a", "b", "c"}},
                            {QStringLiteral("flag"), true},
                            {TQOperation::kStatusIDKey, QStringLiteral("doing_1")},
                            {TQOperation::kProgressConsumerKey, QVariant::fromValue<QObject*>(&consumer)},
                            {TQOperation::kQueuePriorityKey, 4}};
    struct Row
    {
        const char* name;
        // Turns the plain failure into the error the request is answered with.
        std::function<Error(Error)> told;
        bool kept;
        QString sentAction; // when kept
        // Compared whole with ==, so any extra or missing key fails the row.
        QVariantMap sentParameters;
    };
    // Another action with only item "c": "a", "b" and the flag are dropped from what is sent
    // again.
    const RequestRemainder rest{QStringLiteral("FinishSomething"),
                                {{QStringLiteral("items"), QStringList{"c"}}}};
    // The remainder's items ["c"] plus the three operation keys copied from asked; "flag" is
    // absent.
    const QVariantMap restAsSent{
        {QStringLiteral("items"), QStringList{"c"}},
        {TQOperation::kStatusIDKey, QStringLiteral("doing_1")},
        {TQOperation::kProgressConsumerKey, QVariant::fromValue<QObject*>(&consumer)},
        {TQOperation::kQueuePriorityKey, 4}};
    const Row rows[] = {
        {"no remainder: the request as it was asked", [](Error e) { return e; }, true,
         QStringLiteral("DoSomething"), asked},
        {"what remains, another action: only that, with the request's own progress and priority",
         [&](Error e) { return RequestRemainder::withRemainder(e, rest); }, true, rest.action, restAsSent},
        {"what remains, though the failed step may have been done: what remains excludes it",
         [&](Error e) {
             // Marked as possibly done, yet the row still expects the remainder to be sent.
             e.setUserInfoValue(VUvodozuHandler::kMayHaveBeenDoneKey, true);
             return RequestRemainder::withRemainder(e, rest);
         },
         true, rest.action, restAsSent},
        {"nothing remains", [](Error e) { return RequestRemainder::withRemainder(e, {}); }, false, {}, {}},
        {"what remains was refused: it would be refused again",
         [&](Error e) {
             // A refused remainder: the row expects neither canRetry nor retry.
             e.setUserInfoValue(ServiceRefusal::kRefusedKey, true);
             return RequestRemainder::withRemainder(e, rest);
         },
         false,
         {},
         {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh recorder for each row, so the counts of 1 and 2 below hold per row.
        ActionRequests::Recorder requests;
        ActionRequests::execute({ActionRequest::Manager::Documents, QStringLiteral("DoSomething"), asked},
                                nullptr);
        ASSERT_EQ(requests.requests.size(), 1);
        // This number is the handle canRetry and retry take.
        const quint64 number = requests.requests.constFirst().number;
        // An empty result with the row's error as the second value.
        requests.answerLast(QVariant(),
                            QVariant::fromValue(row.told(Error(VUvodozuManager::kErrorDomain,
                                                               VUvodozuManager::kUnexpectedErrorCode))));
        EXPECT_EQ(ActionRequests::canRetry(number), row.kept);
        EXPECT_EQ(ActionRequests::retry(number), row.kept);
        if (!row.kept) {
            // A retry that is refused records no second request.
            EXPECT_EQ(requests.requests.size(), 1);
            continue;
        }
        ASSERT_EQ(requests.requests.size(), 2);
        EXPECT_EQ(requests.requests.last().action, row.sentAction);
        EXPECT_EQ(requests.requests.last().parameters, row.sentParameters);
    }
}

// The words of a failure that went part way: its own when it has them, else those of what remains.
TEST_F(RequestRemainderTest, AFailureThatWentPartWayIsSaidInItsOwnWords)
{
    // Built directly with number 1 and no callback.
    const ActionRequests::Request request{
        ActionRequest::Manager::Documents, QStringLiteral("DoSomething"), nullptr, {}, 1};
    const Error failed(VUvodozuManager::kErrorDomain, VUvodozuManager::kUnexpectedErrorCode);
    // With no remainder and no words of its own, the failure reads as the request alone does.
    EXPECT_EQ(ActionRequests::failureText(request, failed), ActionRequests::failureText(request));
    // An empty remainder plus words set by withFailedWhat: those words are returned as they are.
    EXPECT_EQ(ActionRequests::failureText(
                  request, RequestRemainder::withFailedWhat(RequestRemainder::withRemainder(failed, {}),
                                                            QStringLiteral("“x” arrived, but not the rest"))),
              QStringLiteral("“x” arrived, but not the rest"));
}

} // namespace
} // namespace tavrel::test
