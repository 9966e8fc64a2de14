// The set-up scripts' build steps: how many compile jobs a machine takes, and what a failed build
// step tells the user.
#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include "support/source_tree.h"

namespace marvo::test::build_scripts_test {
namespace {

struct Ran {
    int exitCode = -1;
    QString out;
    QString err;
};

Ran runScript(const QString& script, const QStringList& arguments, const QProcessEnvironment& env) {
    QProcess bash;
    bash.setProcessEnvironment(env);
    bash.setWorkingDirectory(sourceDir());
    bash.start(QStringLiteral("bash"), QStringList{sourceDir() + QStringLiteral("/scripts/") + script} + arguments);
    EXPECT_TRUE(bash.waitForFinished(20000));
    return {bash.exitCode(), QString::fromUtf8(bash.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(bash.readAllStandardError()).trimmed()};
}

}  // namespace

TEST(BuildScripts, theJobsAreOneAProcessorAsFarAsTheFreeMemoryGoes) {
    constexpr qint64 gib = 1024 * 1024;  // in KiB
    struct Case {
        const char* name;
        int cores;
        qint64 availableKib;
        const char* override;  // MARVO_JOBS, or null
        int exitCode;
        const char* jobs;
    };
    const Case cases[] = {
        {"an 8-thread laptop with 8 GB: the memory holds two", 8, 8 * gib, nullptr, 0, "2"},
        {"two cores and plenty of memory: two", 2, 64 * gib, nullptr, 0, "2"},
        {"16 cores and 60 GB: the memory holds 17, the cores take 16", 16, 60 * gib, nullptr, 0, "16"},
        {"less memory than one job takes: still one", 4, gib, nullptr, 0, "1"},
        {"just one job's worth", 4, 3500 * 1024, nullptr, 0, "1"},
        {"MARVO_JOBS is taken as it is", 2, gib, "6", 0, "6"},
        {"MARVO_JOBS that is no count is refused", 8, 8 * gib, "many", 2, ""},
        {"MARVO_JOBS of 0 is refused", 8, 8 * gib, "0", 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("MARVO_CORES"), QString::number(c.cores));
        env.insert(QStringLiteral("MARVO_MEM_AVAILABLE_KIB"), QString::number(c.availableKib));
        env.remove(QStringLiteral("MARVO_JOBS"));
        if (c.override) env.insert(QStringLiteral("MARVO_JOBS"), QString::fromLatin1(c.override));
        const Ran ran = runScript(QStringLiteral("build-jobs.sh"), {QStringLiteral("3500")}, env);
        EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err.toStdString();
        EXPECT_EQ(ran.out, QString::fromLatin1(c.jobs));
        if (c.exitCode != 0) {
            EXPECT_TRUE(ran.err.contains(QStringLiteral("MARVO_JOBS"))) << ran.err.toStdString();
        }
    }
}

// A failed step keeps its exit status and says that running the script again carries on; a step
// that succeeds says nothing of the kind.
TEST(BuildScripts, aFailedBuildStepSaysThatRunningItAgainCarriesOn) {
    const QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const Ran failed = runScript(QStringLiteral("build-step.sh"), {QStringLiteral("run.sh"), QStringLiteral("bash"),
                                                                   QStringLiteral("-c"), QStringLiteral("exit 3")},
                                 env);
    EXPECT_EQ(failed.exitCode, 3);
    EXPECT_TRUE(failed.err.contains(QStringLiteral("\"bash scripts/run.sh\" again"))) << failed.err.toStdString();
    EXPECT_TRUE(failed.err.contains(QStringLiteral("MARVO_JOBS"))) << failed.err.toStdString();
    const Ran passed = runScript(QStringLiteral("build-step.sh"), {QStringLiteral("run.sh"), QStringLiteral("true")}, env);
    EXPECT_EQ(passed.exitCode, 0);
    EXPECT_TRUE(passed.err.isEmpty()) << passed.err.toStdString();
}

}  // namespace marvo::test::build_scripts_test
