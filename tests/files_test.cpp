// Which file a query by name answers for: the one an open handle of that name
// holds, the newest of several, else the one the name leads to now. Files
// that only their mode tells apart (0644: ARCHIVE, 0444: ARCHIVE and
// READONLY) take the name in turn, as another program may move them there
// while the report runs.

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "kernel32.h"

namespace {

constexpr DWORD kWritable = FILE_ATTRIBUTE_ARCHIVE;
constexpr DWORD kReadOnly = FILE_ATTRIBUTE_ARCHIVE | FILE_ATTRIBUTE_READONLY;

class Files : public testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        folder_ = std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/files_testXXXXXX";
        ASSERT_NE(mkdtemp(folder_.data()), nullptr) << folder_;
        name_ = folder_ + "/file";
    }

    void TearDown() override
    {
        std::remove(name_.c_str());
        std::remove((folder_ + "/new").c_str());
        rmdir(folder_.c_str());
    }

    // A new file of the mode put in the place of the name.
    void replaceWith(mode_t mode)
    {
        const std::string made = folder_ + "/new";
        const int fd = ::open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL, mode);
        ASSERT_GE(fd, 0) << made;
        close(fd);
        ASSERT_EQ(chmod(made.c_str(), mode), 0);
        ASSERT_EQ(std::rename(made.c_str(), name_.c_str()), 0);
    }

    HANDLE openName() const
    {
        return CreateFileA(name_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                           OPEN_EXISTING, 0, nullptr);
    }

    DWORD query() const { return GetFileAttributesA(name_.c_str()); }

    std::string folder_;
    std::string name_;
};

TEST_F(Files, AHeldNameAnswersForTheFileItsHandleHolds)
{
    replaceWith(0644);
    const HANDLE held = openName();
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    replaceWith(0444);
    EXPECT_EQ(query(), kWritable) << "the held file, not the one the name leads to now";
    EXPECT_EQ(CloseHandle(held), TRUE);
    EXPECT_EQ(query(), kReadOnly) << "no handle holds the name any more";
}

// Descriptor numbers are reused: the newest handle can have a lower number
// than an older one still open.
TEST_F(Files, OfSeveralHandlesTheNewestAnswers)
{
    replaceWith(0644);
    const HANDLE first = openName();
    replaceWith(0444);
    const HANDLE second = openName();
    ASSERT_NE(first, INVALID_HANDLE_VALUE);
    ASSERT_NE(second, INVALID_HANDLE_VALUE);
    EXPECT_EQ(query(), kReadOnly);
    EXPECT_EQ(CloseHandle(first), TRUE);
    replaceWith(0644);
    const HANDLE third = openName(); // takes the first one's number, below the second's
    ASSERT_NE(third, INVALID_HANDLE_VALUE);
    ASSERT_LT(third, second) << "the descriptor number is not reused here";
    EXPECT_EQ(query(), kWritable);
    EXPECT_EQ(CloseHandle(third), TRUE);
    EXPECT_EQ(CloseHandle(second), TRUE);
}

// No handle holds the name: the file it leads to, a folder too, which the
// open refuses; none where it leads nowhere.
TEST_F(Files, AnUnheldNameAnswersForWhatItLeadsTo)
{
    replaceWith(0444);
    EXPECT_EQ(query(), kReadOnly);
    EXPECT_EQ(GetFileAttributesA(folder_.c_str()), FILE_ATTRIBUTE_DIRECTORY);
    EXPECT_EQ(CreateFileA(folder_.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ, nullptr,
                          OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    ASSERT_EQ(std::remove(name_.c_str()), 0);
    EXPECT_EQ(query(), INVALID_FILE_ATTRIBUTES);
}

} // namespace
