#include "app/gui/ProgramLock.h"
#include "gui/MessageDialog.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

// A second desktop program on one data folder is told so and must end; it may start once the
// first one has ended.
TEST(ProgramLockTest, SecondProgramOnOneDataFolderIsToldAndEnds)
{
    QTemporaryDir root;
    const QString folder = root.path() + QStringLiteral("/data/Tidax 2013/");
    QList<TMessage> messages;
    SetMessageAnswerer([&](const TMessage& message) {
        messages.append(message);
        return int(TMessage::OK);
    });

    std::optional<TProgramLock> first(std::in_place);
    EXPECT_TRUE(first->Take(folder)) << "the folder is made when missing";
    EXPECT_TRUE(messages.isEmpty());

    TProgramLock second;
    EXPECT_FALSE(second.Take(folder));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0].Text, QStringLiteral("Tidax 2013 is already running."));

    TProgramLock elsewhere;
    EXPECT_TRUE(elsewhere.Take(root.path())) << "another data folder is another program's";

    first.reset();
    TProgramLock third;
    EXPECT_TRUE(third.Take(folder));
    EXPECT_EQ(messages.size(), 1);
    SetMessageAnswerer({});
}

} // namespace
