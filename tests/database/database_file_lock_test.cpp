#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSysInfo>

#include <cerrno>
#include <cstring>

#include <gtest/gtest.h>

#include "core/database_sqlite/database_file_lock.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempFolders;
using marvo::test::waitUntil;

namespace {

QCoro::Task<> openAndProbe(QString path, bool& done, std::exception_ptr& failure) {
    try {
        DatabaseOpenOptions options;
        options.path = path;
        auto opening = MarvoSqliteDatabase::open(true, options);
        auto db = co_await opening;
        auto probe = db->read([](Sql& s) { (void)s.scalar("SELECT count(*) FROM orders"); });
        co_await probe;
    } catch (...) {
        failure = std::current_exception();
    }
    done = true;
}

}  // namespace

// Two programs starting at once on a new documents folder: both connections open the file and
// find the schema, whichever of them created it.
TEST(DatabaseOpen, twoConnectionsOpeningANewFileAtOnceBothSucceed) {
    for (int round = 0; round < 5; ++round) {
        SCOPED_TRACE(round);
        TempFolders folders;
        const QString path = folders.documents() + "/marvo.sqlite";
        bool firstDone = false;
        bool secondDone = false;
        std::exception_ptr firstFailure;
        std::exception_ptr secondFailure;
        auto first = openAndProbe(path, firstDone, firstFailure);
        auto second = openAndProbe(path, secondDone, secondFailure);
        ASSERT_TRUE(waitUntil([&] { return firstDone && secondDone; }, 30000));
        for (const auto& failure : {firstFailure, secondFailure}) {
            if (!failure) continue;
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                ADD_FAILURE() << e.what();
            }
        }
    }
}

TEST(DatabaseFileLock, oneHolderAtATimeAndTheDatabaseFileIsNotTouched) {
    TempFolders folders;
    const QString path = folders.documents() + "/marvo.sqlite";
    DatabaseFileLock running(path);
    ASSERT_TRUE(running.tryLock());
    EXPECT_TRUE(running.tryLock());  // already held by this holder
    EXPECT_EQ(running.lockFilePath(), path + ".lock");

    DatabaseFileLock second(path);
    EXPECT_FALSE(second.tryLock());
    EXPECT_FALSE(QFileInfo::exists(path));

    running.unlock();
    EXPECT_TRUE(second.tryLock());
    EXPECT_FALSE(running.tryLock());
}

TEST(DatabaseFileLock, aLockLeftByAProgramThatEndedIsTakenOver) {
    TempFolders folders;
    const QString path = folders.documents() + "/marvo.sqlite";
    QDir().mkpath(folders.documents());
    {
        // The lock file of a process that no longer runs (no process has this id).
        QFile stale(path + ".lock");
        ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
        stale.write("2147480000\nMARVO\n" + QSysInfo::machineHostName().toUtf8() + "\n");
    }
    DatabaseFileLock lock(path);
    EXPECT_TRUE(lock.tryLock());
}

TEST(DatabaseFileLock, theProcessHoldsTheLockOnceForEachFile) {
    TempFolders folders;
    const QString path = folders.documents() + "/marvo.sqlite";
    EXPECT_TRUE(DatabaseFileLock::holdForProcess(path));
    EXPECT_TRUE(DatabaseFileLock::holdForProcess(path));  // a second call of the same program
    DatabaseFileLock another(path);                        // as another program sees it
    EXPECT_FALSE(another.tryLock());

    TempFolders elsewhere;
    DatabaseFileLock other(elsewhere.documents() + "/marvo.sqlite");
    ASSERT_TRUE(other.tryLock());
    EXPECT_FALSE(DatabaseFileLock::holdForProcess(elsewhere.documents() + "/marvo.sqlite"));
}

// A lock that cannot be taken because the folder refuses files is told apart from another
// program's lock, and the system's reason reads as what the user can act on.
TEST(DatabaseFileLock, aFolderThatRefusesFilesIsNamedWithWhatIsWrong) {
    struct Case {
        const char* name;
        int error;
        FolderWriteProblem::Kind kind;
    };
    const Case cases[] = {
        {"disk full", ENOSPC, FolderWriteProblem::Kind::noSpace},
        {"quota used up", EDQUOT, FolderWriteProblem::Kind::noSpace},
        {"no permission", EACCES, FolderWriteProblem::Kind::noAccess},
        {"not permitted", EPERM, FolderWriteProblem::Kind::noAccess},
        {"read-only file system", EROFS, FolderWriteProblem::Kind::noAccess},
        {"input/output error", EIO, FolderWriteProblem::Kind::other},
    };
    for (const auto& c : cases) EXPECT_EQ(FolderWriteProblem::kindOf(c.error), c.kind) << c.name;

    TempFolders folders;
    const QString usable = folders.documents() + "/marvo.sqlite";
    EXPECT_EQ(DatabaseFileLock::writeProblem(usable), std::nullopt);
    EXPECT_TRUE(QDir(folders.documents()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
        << "the probe left a file behind";

    // Where the folder should be stands a file: the lock fails, and nobody else holds it.
    QFile notAFolder(folders.root() + "/blocked");
    ASSERT_TRUE(notAFolder.open(QIODevice::WriteOnly));
    notAFolder.close();
    const QString blocked = folders.root() + "/blocked/marvo.sqlite";
    EXPECT_FALSE(DatabaseFileLock::holdForProcess(blocked));
    const std::optional<FolderWriteProblem> problem = DatabaseFileLock::writeProblem(blocked);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->folder, folders.root() + "/blocked");
    EXPECT_EQ(problem->reason, QString::fromLocal8Bit(std::strerror(ENOTDIR)));
    EXPECT_EQ(QString::fromUtf8(FolderNotWritableException(*problem).what()),
              "MARVO cannot write in " + folders.root() + "/blocked: " + problem->reason);
}
