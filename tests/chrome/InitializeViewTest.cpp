/*
 * Checks TQInitializeViewController's progress texts, progress value and bar mode, and the
 * switching between its syncing, error and offline views. Progress reports go in through the
 * IProgressStatusConsumer interface, in one test from a separate std::thread, and the test then
 * waits for the texts to change. WarningCapture collects any Qt warnings raised meanwhile, so the
 * threaded test fails if a report produced one. The row tables pair a report's code and numbers
 * with the message, status line, syncing flag, progress value and bar mode expected after it.
 */
#include "chrome/TQInitializeViewController.h"
#include "platform/runtime/Invocation.h"
#include "support/TempHome.h"
#include "support/WaitUntil.h"

#include <QProgressBar>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

namespace tavrel {
namespace {

class InitializeViewTest : public test::TempHomeTest
{
protected:
    // One screen per test, built with the fixture.
    TQInitializeViewController m_screen;
};

// Captures the Qt warnings of its lifetime.
class WarningCapture
{
public:
    // Chains to the handler installed before and restores it on destruction; the list is static,
    // so the test clears it after creating the capture.
    WarningCapture() { s_previous = qInstallMessageHandler(&handler); }
    ~WarningCapture() { qInstallMessageHandler(s_previous); }
    static inline QStringList warnings;

private:
    static void handler(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        // Debug and info messages are ignored; every other type is kept.
        if (type != QtDebugMsg && type != QtInfoMsg)
            warnings << message;
        if (s_previous)
            s_previous(type, context, message);
    }
    static inline QtMessageHandler s_previous = nullptr;
};

TEST_F(InitializeViewTest, ReportsFromAWorkerThreadSetTheTextsOnTheMainThread)
{
    // busy means the bar is expected to be indeterminate, which the check reads as a maximum of 0.
    struct Row
    {
        int code;
        float processed;
        quint64 total;
        float percentage;
        QString message;
        QString status;
        bool syncing;
        double progress;
        bool busy; // the bar: indeterminate
    };
    const quint64 unknown = IProgressStatusConsumer::kUnknownTotal;
    // For example, code 888 with 12.9 of 40 must read "12 of 40 contacts" at 31.5 percent, and
    // code 999 with an unknown total must read "7000 documents so far" with a busy bar.
    const QList<Row> rows = {
        {666, 0, 0, 2, QStringLiteral("Fetching your contacts"),
         QStringLiteral("This can take a while for a large account."), true, 0, true},
        {777, 0, 0, 7, QStringLiteral("Fetching your documents"),
         QStringLiteral("This can take a while for a large account."), true, 0, true},
        // The processed count is cut to a whole number.
        {888, 12.9f, 40, 31.5f, QStringLiteral("Processing your contacts"),
         QStringLiteral("12 of 40 contacts"), false, 31.5, false},
        {999, 3, 1500, 55, QStringLiteral("Processing your documents"), QStringLiteral("3 of 1500 documents"),
         false, 55, false},
        // A list still coming without a total: the count so far, and the bar stays busy.
        {999, 7000, unknown, 0, QStringLiteral("Processing your documents"),
         QStringLiteral("7000 documents so far"), false, 0, true},
        {888, 250, unknown, 0, QStringLiteral("Processing your contacts"),
         QStringLiteral("250 contacts so far"), false, 0, true},
    };
    WarningCapture capture;
    WarningCapture::warnings.clear();
    for (const Row& row : rows) {
        // Each row starts from the syncing view, which sets isSynching before the report.
        m_screen.presentSyncing();
        ASSERT_TRUE(m_screen.isSynching());
        // The report is made on another thread and joined before the wait, so any text change seen
        // afterwards was made by this report.
        std::thread worker([&] {
            // As the session forwards it: called on the worker.
            IProgressStatusConsumer* consumer = &m_screen;
            consumer->progressStatus(row.code, row.processed, row.total, row.percentage);
        });
        worker.join();
        // Polls until both texts match; on timeout it prints the code and the status line actually
        // shown.
        ASSERT_TRUE(test::waitUntil([&] {
            return m_screen.syncMessage() == row.message && m_screen.syncStatus() == row.status;
        })) << row.code
            << ": " << m_screen.syncStatus().toStdString();
        EXPECT_EQ(m_screen.isSynching(), row.syncing) << row.code;
        EXPECT_DOUBLE_EQ(m_screen.syncProgress(), row.progress) << row.code;
        // The bar follows: indeterminate while fetching and until the total is known.
        EXPECT_EQ(m_screen.progressControl()->maximum(), row.busy ? 0 : 100) << row.code;
    }
    EXPECT_TRUE(WarningCapture::warnings.isEmpty()) << qPrintable(WarningCapture::warnings.join('\n'));
}

TEST_F(InitializeViewTest, FetchingAfterProcessingKeepsTheBarDeterminateAndUnknownCodesChangeNothing)
{
    m_screen.presentSyncing();
    // A processing report first gives the bar a range and 20 percent.
    m_screen.progressStatus(888, 1, 10, 20);
    // A fetching report after it changes only the message: syncing stays false and progress stays
    // at 20.
    m_screen.progressStatus(666, 0, 0, 5);
    EXPECT_EQ(m_screen.syncMessage(), QStringLiteral("Fetching your contacts"));
    EXPECT_FALSE(m_screen.isSynching());
    EXPECT_DOUBLE_EQ(m_screen.syncProgress(), 20);

    // 555 is not a known code, so the message and progress stay as they were.
    m_screen.progressStatus(555, 9, 9, 99);
    EXPECT_EQ(m_screen.syncMessage(), QStringLiteral("Fetching your contacts"));
    EXPECT_DOUBLE_EQ(m_screen.syncProgress(), 20);
}

TEST_F(InitializeViewTest, PresentationsReplaceEachOther)
{
    // Nothing is presented before the first call.
    EXPECT_EQ(m_screen.presentedView(), nullptr);
    m_screen.presentSyncing();
    EXPECT_EQ(m_screen.presentedView(), m_screen.syncingView());
    // Starting over clears the status line but keeps the message.
    m_screen.progressStatus(999, 1, 2, 50);
    m_screen.presentSyncing();
    // An empty string, not a null one, is expected.
    EXPECT_EQ(m_screen.syncStatus(), QString(""));
    EXPECT_EQ(m_screen.syncMessage(), QStringLiteral("Processing your documents"));
    EXPECT_TRUE(m_screen.isSynching());

    m_screen.presentError();
    EXPECT_FALSE(m_screen.isSynching());
    // Presenting the error a second time must leave it shown.
    m_screen.presentError();
    EXPECT_EQ(m_screen.presentedView(), m_screen.errorView());
    EXPECT_TRUE(m_screen.errorView()->isVisibleTo(m_screen.view()));
    // The offline view replaces the error view, which is then hidden inside the screen's view.
    m_screen.presentOffline();
    EXPECT_EQ(m_screen.presentedView(), m_screen.offlineView());
    EXPECT_FALSE(m_screen.errorView()->isVisibleTo(m_screen.view()));
}

} // namespace
} // namespace tavrel
