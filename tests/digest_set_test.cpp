#include "engine/DigestSet.h"

#include <QByteArray>

#include <gtest/gtest.h>

TEST(DigestSet, EachStringIsNewOnceThroughEveryGrowth)
{
    TDigestSet set;
    // Enough strings to grow the table several times; every one is remembered across growths.
    for (int i = 0; i < 50000; ++i)
        ASSERT_TRUE(set.Insert(QByteArray::number(i) + "/name.tmp")) << i;
    for (int i = 0; i < 50000; i += 7)
        ASSERT_FALSE(set.Insert(QByteArray::number(i) + "/name.tmp")) << i;
    EXPECT_EQ(set.Size(), 50000);
    // Strings that differ only in letter case, or by one byte, are different strings.
    EXPECT_TRUE(set.Insert("1/NAME.tmp"));
    EXPECT_TRUE(set.Insert(QByteArray("1/name.tmp\0", 11)));
    EXPECT_TRUE(set.Insert(QByteArray()));
    EXPECT_FALSE(set.Insert(QByteArray()));

    set.Clear();
    EXPECT_EQ(set.Size(), 0);
    EXPECT_TRUE(set.Insert("0/name.tmp"));
}
