#include "actions/KeptIdentifiers.h"

#include <gtest/gtest.h>

namespace tavrel::test {

// Membership is exact: no prefix, extension or other spelling of a kept identifier passes, whatever
// the order they came in, and questions may come while identifiers are still added.
TEST(KeptIdentifiers, AnswersExactlyWhatWasKept)
{
    KeptIdentifiers kept;
    EXPECT_FALSE(kept.contains(QStringLiteral("a")));
    for (const char* identifier : {"0Bzz", "1abc", "ab", "1ab", "", "é1", "1abc"})
        kept.insert(QString::fromUtf8(identifier));
    for (const char* identifier : {"0Bzz", "1abc", "ab", "1ab", "", "é1"})
        EXPECT_TRUE(kept.contains(QString::fromUtf8(identifier))) << identifier;
    for (const char* identifier : {"1a", "1abcd", "ABC", "0bzz", "e1", "b"})
        EXPECT_FALSE(kept.contains(QString::fromUtf8(identifier))) << identifier;
    kept.insert(QStringLiteral("1a"));
    EXPECT_TRUE(kept.contains(QStringLiteral("1a")));
    EXPECT_TRUE(kept.contains(QStringLiteral("1abc")));
    kept.clear();
    EXPECT_FALSE(kept.contains(QStringLiteral("1abc")));
}

} // namespace tavrel::test
