#include "support/TestProgram.h"

#include "platform/store/ManagedObjectContext.h"
#include "support/TempHome.h"

#include <QString>
#include <array>
#include <atomic>
#include <cstdio>
#include <gmock/gmock.h>
#include <memory>

namespace tavrel::test {

void removeBaseFolder();

namespace {

// Qt's words for a program that broke Qt's rules of ownership (an object deleted twice, or deleted
// while something still holds it): whatever else a test checks, meeting one fails it.
constexpr std::array kMalformedProgram{"shared QObject was deleted directly", "The program is malformed"};

QtMessageHandler g_previousHandler = nullptr;
std::atomic<bool> g_malformedOutsideTests{false};

void failOnMalformedProgram(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    for (const char* words : kMalformedProgram) {
        if (!message.contains(QLatin1String(words)))
            continue;
        if (::testing::UnitTest::GetInstance()->current_test_info())
            ADD_FAILURE() << "Qt: " << message.toStdString();
        else
            g_malformedOutsideTests = true;
        break;
    }
    if (g_previousHandler)
        g_previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

// Records made or read in a context by another thread than the context's own, without its lock, race the
// context's thread on its registry and records: lost records, or a corrupted hash, some runs. Counted always,
// so a test meets it every run.
class UnguardedRecordUses : public ::testing::EmptyTestEventListener
{
public:
    void OnTestStart(const ::testing::TestInfo&) override
    {
        m_before = ManagedObjectContext::unguardedRecordUses();
    }
    void OnTestEnd(const ::testing::TestInfo& test) override
    {
        const qint64 made = ManagedObjectContext::unguardedRecordUses() - m_before;
        if (made == 0)
            return;
        std::fprintf(
            stderr,
            "FAILED: %s.%s made or read records of a context off its thread without its lock %lld times\n",
            test.test_suite_name(), test.name(), static_cast<long long>(made));
        found = true;
    }
    bool found = false;

private:
    qint64 m_before = 0;
};

} // namespace

int runTestProgram(int argc, char** argv, const std::function<int(int& argc, char** argv)>& run)
{
    // Headless, and never the real home: both must hold before the application object exists.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("TAVREL_TESTING", "1");
    auto home = std::make_unique<TempHome>();
    ::testing::InitGoogleMock(&argc, argv);
    // First, so that the log's handler, installed by tests, passes Qt's messages on to it.
    g_previousHandler = qInstallMessageHandler(&failOnMalformedProgram);
    auto* unguarded = new UnguardedRecordUses;
    ::testing::UnitTest::GetInstance()->listeners().Append(unguarded); // owned by the listeners
    int result = run(argc, argv);
    if (unguarded->found)
        result = result == 0 ? 1 : result;
    // The application object's end (and what it deletes) comes after the last test.
    if (g_malformedOutsideTests.load()) {
        std::fprintf(stderr, "FAILED: Qt found the program malformed outside any test (see above)\n");
        result = result == 0 ? 1 : result;
    }
    home.reset();
    removeBaseFolder();
    return result;
}

} // namespace tavrel::test
