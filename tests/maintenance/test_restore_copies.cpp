// The private copies of the backup a restore reads: a restore killed with
// its program leaves its copy, and the next start on this computer removes
// it; a restore still running keeps its own.
#include "maintenance/data_backup.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace tarvo;

namespace {

// The temp folder of the program set to `folder` while the object lives.
class TempFolder {
public:
    explicit TempFolder(const QString& folder) : was_(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", QFile::encodeName(folder));
    }
    ~TempFolder() { was_.isEmpty() ? qunsetenv("TMPDIR") : qputenv("TMPDIR", was_); }

private:
    QByteArray was_;
};

// A restore's copy made by another program, which is then killed as it
// reads it: the path of its folder.
QString copy_of_a_killed_restore()
{
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0)
        return {};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipe_ends[0]);
        RestoreCopyFolder own("tarvo_restore");
        QFile copy(own.file_path("restored.backup"));
        copy.open(QIODevice::WriteOnly);
        copy.write("PGDMP of a backup of O'NEIL MEDICALS, 1,00,000 rows");
        copy.close();
        const QByteArray path = QFile::encodeName(own.path()) + "\n";
        if (::write(pipe_ends[1], path.constData(), size_t(path.size())) < 0)
            ::_exit(1);
        ::kill(::getpid(), SIGKILL);
    }
    ::close(pipe_ends[1]);
    QByteArray path;
    char c = 0;
    while (::read(pipe_ends[0], &c, 1) == 1 && c != '\n') path += c;
    ::close(pipe_ends[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFSIGNALED(status) ? QFile::decodeName(path) : QString();
}

}  // namespace

TEST(RestoreCopies, AKilledRestoresCopyIsRemovedByTheNextStartALiveOnesStays)
{
    QTemporaryDir temp;
    ASSERT_TRUE(temp.isValid());
    const TempFolder in_temp(temp.path());

    const QString killed = copy_of_a_killed_restore();
    ASSERT_FALSE(killed.isEmpty());
    ASSERT_TRUE(QFileInfo::exists(killed + "/restored.backup"));

    // A restore of this program under way meanwhile.
    const RestoreCopyFolder live("tarvo_restore");
    ASSERT_TRUE(live.is_valid());
    QFile mine(live.file_path("restored.backup"));
    ASSERT_TRUE(mine.open(QIODevice::WriteOnly));
    mine.close();

    // The next start on this computer.
    EXPECT_EQ(remove_left_over_restore_copies(), 1);
    EXPECT_FALSE(QFileInfo::exists(killed));
    EXPECT_TRUE(QFileInfo::exists(live.file_path("restored.backup")));
    // A second start finds nothing more to remove.
    EXPECT_EQ(remove_left_over_restore_copies(), 0);
}
