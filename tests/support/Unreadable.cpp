/*
 * Sets a path's permissions for the object's lifetime and, where the thread has the two overrides,
 * drops them from its effective set so the permissions apply even to root; the destructor restores
 * both. runTestWherePermissionsCount reruns the current test, for a root process, in a child
 * started through setpriv without those capabilities in its bounding and inheritable sets. The
 * child is marked by an environment variable, and its output decides the outcome of the test in
 * the parent.
 */
#include "support/Unreadable.h"

#include <QCoreApplication>
#include <QProcess>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace tavrel::test {

namespace {

// Set in the child's environment, where it makes runTestWherePermissionsCount return false, so the
// child runs the test body itself instead of starting yet another child.
constexpr char kChild[] = "TAVREL_TEST_PERMISSIONS_COUNT";
// Both capability numbers are below 32, so their bits fit in the first data word.
constexpr quint32 kOverrides = (1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH);

// Clears or sets the overrides in the calling thread's effective set; false when they were not there.
bool setOverrides(bool on)
{
    // Version 3 of the interface uses two data words, and pid 0 means the calling thread.
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    // Where capget fails or neither override is permitted, nothing changes and the result is
    // false, so the destructor restores nothing.
    if (::syscall(SYS_capget, &header, data) != 0 || (data[0].permitted & kOverrides) == 0)
        return false;
    // Turning them on restores only those the thread is permitted to hold.
    if (on)
        data[0].effective |= data[0].permitted & kOverrides;
    else
        data[0].effective &= ~kOverrides;
    return ::syscall(SYS_capset, &header, data) == 0;
}

} // namespace

// The old permissions are read before the change so the destructor can put them back.
Unreadable::Unreadable(const QString& path, QFile::Permissions permissions)
    : m_path(path), m_saved(QFile::permissions(path))
{
    QFile::setPermissions(path, permissions);
    m_dropped = setOverrides(false);
}

Unreadable::~Unreadable()
{
    // Restores the overrides only when this object dropped them.
    if (m_dropped)
        setOverrides(true);
    QFile::setPermissions(m_path, m_saved);
}

void Unreadable::startAsUser(QString& program, QStringList& arguments)
{
    // A process that is not root keeps its program and arguments unchanged.
    if (::geteuid() != 0)
        return;
    // Prepending in reverse gives: setpriv, then --inh-caps, then --bounding-set, then --, the
    // program and its arguments.
    arguments.prepend(program);
    arguments.prepend(QStringLiteral("--"));
    arguments.prepend(QStringLiteral("--bounding-set=-dac_override,-dac_read_search"));
    arguments.prepend(QStringLiteral("--inh-caps=-dac_override,-dac_read_search"));
    program = QStringLiteral("setpriv");
}

namespace {

// The current test in a child for which file permissions count; its outcome is this test's.
void runInChild()
{
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QString program = QCoreApplication::applicationFilePath();
    // The filter selects only this suite and test in the child.
    QStringList arguments{
        QStringLiteral("--gtest_filter=%1.%2")
            .arg(QString::fromUtf8(test->test_suite_name()), QString::fromUtf8(test->name()))};
    Unreadable::startAsUser(program, arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(kChild), QStringLiteral("1"));
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(program, arguments);
    // A child that does not start or finish in time is killed, and the test then fails below with
    // its output.
    const bool finished = child.waitForStarted(30000) && child.waitForFinished(280000);
    if (!finished) {
        child.kill();
        child.waitForFinished(10000);
    }
    const QString output = QString::fromUtf8(child.readAll());
    // A skip in the child skips this test too, with the child's output attached.
    if (output.contains(QLatin1String("[  SKIPPED ]")))
        GTEST_SKIP() << "skipped where file permissions count:\n" << output.toStdString();
    // Passes only when the child finished, exited normally with code 0 and reported one test
    // passed.
    EXPECT_TRUE(finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0 &&
                output.contains(QLatin1String("[  PASSED  ] 1 test")))
        << "run where file permissions count, as " << program.toStdString() << " "
        << arguments.join(QLatin1Char(' ')).toStdString() << ":\n"
        << output.toStdString();
}

} // namespace

bool Unreadable::runTestWherePermissionsCount()
{
    // False for a process that is not root, or inside the child, so the caller runs the test where
    // it is; true means the outcome has already been recorded here.
    if (::geteuid() != 0 || qEnvironmentVariableIsSet(kChild))
        return false;
    runInChild();
    return true;
}

} // namespace tavrel::test
