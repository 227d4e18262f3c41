#include <QtGlobal>
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace tavrel::test {

namespace {
// Qt's words when a QObject's count of watchers was freed under it, as a deletion twice or a watcher
// written after its owner went leaves it.
void sayTheProgramIsMalformed()
{
    qWarning("QObject: shared QObject was deleted directly. The program is malformed and may crash.");
}
} // namespace

TEST(QtOwnershipRules, QtSayingTheProgramIsMalformedFailsTheTestThatMeetsIt)
{
    EXPECT_NONFATAL_FAILURE(sayTheProgramIsMalformed(), "shared QObject was deleted directly");
}

} // namespace tavrel::test
