// The set-up scripts' build steps: how many compile jobs a machine takes, what a failed build
// step tells the user, how the test shards' runs are judged, and that the tests run on the
// program run.sh builds.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QTemporaryDir>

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

// A build of run.sh that stops names the command to run again as the user gave it: the demo's
// options stay in it (without them the program starts against the servers of .env). The scripts
// run from a copy of the folder, with a cmake on the PATH whose build fails and the packages
// taken as present.
TEST(BuildScripts, aStoppedBuildOfRunShRepeatsTheCommandAsGiven) {
    struct Case {
        QStringList arguments;
        const char* again;
    };
    const Case cases[] = {
        {{}, "\"bash scripts/run.sh\" again"},
        {{QStringLiteral("--demo")}, "\"bash scripts/run.sh --demo\" again"},
        {{QStringLiteral("--demo"), QStringLiteral("--products"), QStringLiteral("20000")},
         "\"bash scripts/run.sh --demo --products 20000\" again"},
    };
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QString scripts = tree.path() + QStringLiteral("/scripts");
    const QString bin = tree.path() + QStringLiteral("/bin");
    ASSERT_TRUE(QDir().mkpath(scripts) && QDir().mkpath(bin));
    for (const char* name : {"run.sh", "configure.sh", "build-step.sh", "build-jobs.sh"})
        ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/scripts/") + QString::fromLatin1(name),
                                scripts + QLatin1Char('/') + QString::fromLatin1(name)));
    const auto write = [](const QString& path, const char* text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.close();
        file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
    };
    write(scripts + QStringLiteral("/install-deps.sh"), "echo \"install-deps: all packages present\"\n");
    write(bin + QStringLiteral("/cmake"), "#!/usr/bin/env bash\n[ \"$1\" = --build ] && exit 7\nexit 0\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("MARVO_JOBS"), QStringLiteral("1"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.join(u' ').toStdString());
        QProcess bash;
        bash.setProcessEnvironment(env);
        bash.setWorkingDirectory(tree.path());
        bash.start(QStringLiteral("bash"), QStringList{scripts + QStringLiteral("/run.sh")} + c.arguments);
        ASSERT_TRUE(bash.waitForFinished(20000));
        const QString err = QString::fromUtf8(bash.readAllStandardError());
        EXPECT_EQ(bash.exitCode(), 7) << err.toStdString();
        EXPECT_TRUE(err.contains(QString::fromLatin1(c.again))) << err.toStdString();
    }
}

// A stand-in for ctest on the PATH: its n-th run fails the shards FAKE_CTEST_FAILED_<n> names (as
// ctest does: their list in Testing/Temporary/LastTestsFailed.log and exit status 8), or stops
// with FAKE_CTEST_STOP_<n> without naming any; every run's arguments are kept a line each in calls.
constexpr const char* fakeCtest = R"(#!/usr/bin/env bash
dir=.
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[$i]}" = --test-dir ] && dir=${args[$((i + 1))]}; done
n=$(( $(cat "$dir/count" 2>/dev/null || echo 0) + 1 ))
echo "$n" >"$dir/count"
echo "$*" >>"$dir/calls"
stop=FAKE_CTEST_STOP_$n
[ -n "${!stop:-}" ] && exit "${!stop}"
failed=FAKE_CTEST_FAILED_$n
[ -z "${!failed:-}" ] && exit 0
mkdir -p "$dir/Testing/Temporary"
k=0
for name in ${!failed}; do k=$((k + 1)); echo "$k:$name"; done >"$dir/Testing/Temporary/LastTestsFailed.log"
exit 8
)";

// A shard that fails and then passes is named as a failure in waiting and fails the tests only
// when they are strict; one that fails twice fails them always; only the failed shards run again.
TEST(BuildScripts, aShardThatNeededASecondRunIsNamedAndFailsStrictTests) {
    struct Case {
        const char* name;
        const char* firstFailed;   // shards the first run fails
        const char* secondFailed;  // of those, the ones the second run fails
        const char* stopFirst;     // the first run stops without a list, with this status
        bool strict;
        int exitCode;
        int runs;
        bool waiting;  // named as a failure in waiting
    };
    const Case cases[] = {
        {"every shard passes at once", "", "", nullptr, true, 0, 1, false},
        {"a race, not strict: passes, named", "tests_a/2", "", nullptr, false, 0, 2, true},
        {"a race, strict: fails", "tests_a/2 tests_b/0", "", nullptr, true, 1, 2, true},
        {"a fault that fails twice fails without strict", "tests_a/2", "tests_a/2", nullptr, false, 1, 2, false},
        {"ctest stopped before naming a shard: its status, no second run", "", "", "2", false, 2, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir bin;
        QTemporaryDir build;
        ASSERT_TRUE(bin.isValid() && build.isValid());
        QFile script(bin.filePath(QStringLiteral("ctest")));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(fakeCtest);
        script.close();
        script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PATH"), bin.path() + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
        env.insert(QStringLiteral("FAKE_CTEST_FAILED_1"), QString::fromLatin1(c.firstFailed));
        env.insert(QStringLiteral("FAKE_CTEST_FAILED_2"), QString::fromLatin1(c.secondFailed));
        if (c.stopFirst) env.insert(QStringLiteral("FAKE_CTEST_STOP_1"), QString::fromLatin1(c.stopFirst));
        env.insert(QStringLiteral("MARVO_STRICT_TESTS"), c.strict ? QStringLiteral("1") : QStringLiteral("0"));
        const Ran ran = runScript(QStringLiteral("test-shards.sh"), {build.path(), QStringLiteral("3")}, env);
        EXPECT_EQ(ran.exitCode, c.exitCode) << ran.err.toStdString();
        QFile calls(build.filePath(QStringLiteral("calls")));
        ASSERT_TRUE(calls.open(QIODevice::ReadOnly));
        const QStringList runs = QString::fromUtf8(calls.readAll()).trimmed().split(QLatin1Char('\n'));
        EXPECT_EQ(runs.size(), c.runs);
        EXPECT_TRUE(runs.first().contains(QStringLiteral("-j3"))) << runs.first().toStdString();
        if (c.runs == 2) {
            const QString wanted = QStringLiteral("^(") +
                                   QString::fromLatin1(c.firstFailed).replace(QLatin1Char(' '), QLatin1Char('|')) +
                                   QStringLiteral(")$");
            EXPECT_TRUE(runs.last().endsWith(QStringLiteral("-R ") + wanted)) << runs.last().toStdString();
        }
        EXPECT_EQ(ran.err.contains(QStringLiteral("FAILURE IN WAITING")), c.waiting) << ran.err.toStdString();
        if (c.waiting) {
            for (const QString& shard : QString::fromLatin1(c.firstFailed).split(QLatin1Char(' '))) {
                EXPECT_TRUE(ran.err.contains(shard)) << ran.err.toStdString();
            }
        }
    }
}

// A stand-in for cmake on the PATH: every call's arguments are kept a line each in $FAKE_CMAKE_CALLS;
// a configure call makes its tree and succeeds; a build succeeds, or with FAKE_CMAKE_BUILD_STOPS set stops the script
// there (as a build that fails would).
constexpr const char* fakeCmake = R"(#!/usr/bin/env bash
echo "$*" >>"$FAKE_CMAKE_CALLS"
args=("$@")
for ((i = 0; i < ${#args[@]}; i++)); do [ "${args[$i]}" = -B ] && mkdir -p "${args[$((i + 1))]}"; done
[ "$1" = --build ] && [ -n "${FAKE_CMAKE_BUILD_STOPS:-}" ] && exit 7
exit 0
)";

struct Configuration {
    QString compiler;
    QString buildType;
    QString tree;     // -B
    QString options;  // the whole configure call
};

// What each of the script's configure calls asked for: of a -D given twice, the last, as cmake takes it.
QList<Configuration> configurationsOf(const QString& calls) {
    QList<Configuration> found;
    for (const QString& call : calls.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        if (!call.startsWith(QStringLiteral("-S "))) continue;
        Configuration one;
        one.options = call;
        const QRegularExpression define(QStringLiteral(R"((?:^| )-D(CMAKE_CXX_COMPILER|CMAKE_BUILD_TYPE)=(\S*))"));
        for (auto it = define.globalMatch(call); it.hasNext();) {
            const auto match = it.next();
            (match.captured(1) == QStringLiteral("CMAKE_CXX_COMPILER") ? one.compiler : one.buildType) = match.captured(2);
        }
        const auto tree = QRegularExpression(QStringLiteral(R"((?:^| )-B (\S+))")).match(call);
        if (tree.hasMatch()) one.tree = tree.captured(1);
        found.append(one);
    }
    return found;
}

// The program the tests pass is the program a shop runs: run.sh and CI's command (.ci/run, which
// runs test.sh) configure the same compiler and the same build type, and CI runs the tests twice:
// in a tree with the sanitizers on top and in one without them, the configuration a shop runs.
// Each script's text is planted with a difference in turn, and the check must see it.
TEST(BuildScripts, runShAndCiBuildWithTheSameCompilerAndOptimisation) {
    struct Case {
        const char* name;
        const char* script;  // the script a difference is planted in, or null
        const char* from;
        const char* to;
        bool same;
    };
    const Case cases[] = {
        {"as they are", nullptr, "", "", true},
        {"run.sh builds for debugging", "scripts/run.sh", "-DMARVO_BUILD_TESTS=OFF", "-DMARVO_BUILD_TESTS=OFF -DCMAKE_BUILD_TYPE=Debug", false},
        {"test.sh asks for another compiler", "scripts/test.sh", "-DMARVO_SANITIZE=ON", "-DMARVO_SANITIZE=ON -DCMAKE_CXX_COMPILER=g++", false},
        {"run.sh configures by itself", "scripts/run.sh", "bash scripts/configure.sh \"$build\"",
         "cmake -S . -B \"$build\" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo", false},
        {"test.sh tests the shipped configuration with sanitizers", "scripts/test.sh", "-DMARVO_WERROR=ON -DMARVO_SHARED_LIBS=ON -DMARVO_TEST_TREE=ON -DMARVO_BUILD_BENCH=OFF",
         "-DMARVO_WERROR=ON -DMARVO_SHARED_LIBS=ON -DMARVO_TEST_TREE=ON -DMARVO_BUILD_BENCH=OFF -DMARVO_SANITIZE=ON", false},
        {"test.sh runs no tests in the shipped configuration", "scripts/test.sh", "run_shards \"$shipped\"", "true", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir tree;
        ASSERT_TRUE(tree.isValid());
        const QDir root(tree.path());
        ASSERT_TRUE(root.mkpath(QStringLiteral("scripts")) && root.mkpath(QStringLiteral(".ci")) && root.mkpath(QStringLiteral("bin")));
        for (const char* name : {"scripts/run.sh", "scripts/test.sh", "scripts/configure.sh", "scripts/build-step.sh",
                                 "scripts/build-jobs.sh", "scripts/test-shards.sh", ".ci/run"}) {
            QFile source(sourceDir() + QLatin1Char('/') + QString::fromLatin1(name));
            ASSERT_TRUE(source.open(QIODevice::ReadOnly)) << name;
            QString text = QString::fromUtf8(source.readAll());
            if (c.script && qstrcmp(c.script, name) == 0) {
                ASSERT_TRUE(text.contains(QString::fromLatin1(c.from))) << "nothing to plant in " << name;
                text.replace(QString::fromLatin1(c.from), QString::fromLatin1(c.to));
            }
            QFile copy(root.filePath(QString::fromLatin1(name)));
            ASSERT_TRUE(copy.open(QIODevice::WriteOnly));
            copy.write(text.toUtf8());
        }
        const auto writeExecutable = [](const QString& path, const char* text) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(text);
            file.close();
            file.setPermissions(file.permissions() | QFileDevice::ExeOwner);
        };
        writeExecutable(root.filePath(QStringLiteral("scripts/install-deps.sh")), "echo \"install-deps: all packages present\"\n");
        writeExecutable(root.filePath(QStringLiteral("bin/cmake")), fakeCmake);
        writeExecutable(root.filePath(QStringLiteral("bin/ctest")), fakeCtest);
        struct Ran {
            QList<Configuration> configurations;
            QStringList testedTrees;  // the --test-dir of every ctest run
        };
        // run.sh stops at its build (past it, it would start the program); CI's command runs to its end.
        const auto ran = [&](const QString& script, bool buildStops) {
            const QString calls = root.filePath(QFileInfo(script).fileName() + QStringLiteral(".calls"));
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("PATH"), root.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
            env.insert(QStringLiteral("FAKE_CMAKE_CALLS"), calls);
            if (buildStops) env.insert(QStringLiteral("FAKE_CMAKE_BUILD_STOPS"), QStringLiteral("1"));
            env.insert(QStringLiteral("MARVO_JOBS"), QStringLiteral("1"));
            env.insert(QStringLiteral("CI"), QStringLiteral("true"));
            QProcess bash;
            bash.setProcessEnvironment(env);
            bash.setWorkingDirectory(root.path());
            bash.start(QStringLiteral("bash"), {root.filePath(script)});
            EXPECT_TRUE(bash.waitForFinished(20000));
            EXPECT_EQ(bash.exitCode(), buildStops ? 7 : 0) << script.toStdString() << ": " << bash.readAllStandardError().toStdString();
            Ran found;
            QFile kept(calls);
            EXPECT_TRUE(kept.open(QIODevice::ReadOnly)) << script.toStdString() << " never called cmake";
            found.configurations = configurationsOf(QString::fromUtf8(kept.readAll()));
            for (const Configuration& configured : found.configurations) {
                QFile tested(root.filePath(configured.tree + QStringLiteral("/calls")));
                if (tested.open(QIODevice::ReadOnly) && !tested.readAll().isEmpty()) found.testedTrees.append(configured.tree);
            }
            return found;
        };
        const Ran run = ran(QStringLiteral("scripts/run.sh"), true);
        const Ran ci = ran(QStringLiteral(".ci/run"), false);
        ASSERT_EQ(run.configurations.size(), 1);
        const Configuration shipped = run.configurations.front();
        // A script that names no compiler builds with whatever the machine's default is: not the
        // same program. CI's trees: every one the shipped compiler and build type, one with the
        // sanitizers and one without, the tests run in each.
        bool same = !shipped.compiler.isEmpty() && !shipped.buildType.isEmpty() && ci.configurations.size() == 2;
        int sanitized = 0;
        for (const Configuration& tested : ci.configurations) {
            same = same && shipped.compiler == tested.compiler && shipped.buildType == tested.buildType &&
                   ci.testedTrees.contains(tested.tree);
            if (tested.options.contains(QStringLiteral("-DMARVO_SANITIZE=ON"))) ++sanitized;
        }
        same = same && sanitized == 1;
        QString all;
        for (const Configuration& tested : ci.configurations) all += tested.options + QLatin1Char('\n');
        EXPECT_EQ(same, c.same) << "run.sh: " << shipped.options.toStdString() << "\nCI:\n" << all.toStdString()
                                << "tested: " << ci.testedTrees.join(QLatin1Char(' ')).toStdString();
        if (!c.script) EXPECT_NE(shipped.buildType, QStringLiteral("Debug")) << "a shop runs the optimised program";
        EXPECT_TRUE(shipped.options.contains(QStringLiteral("-DMARVO_BUILD_TESTS=OFF"))) << shipped.options.toStdString();
    }
}

// A tree another compiler configured (a build of an earlier checkout) is configured afresh, not
// switched in place, where cmake would drop the options given with the switch.
TEST(BuildScripts, aTreeAnotherCompilerConfiguredStartsAfresh) {
    QTemporaryDir tree;
    ASSERT_TRUE(tree.isValid());
    const QDir root(tree.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("scripts")) && root.mkpath(QStringLiteral("bin")) &&
                root.mkpath(QStringLiteral("build/run/CMakeFiles")));
    ASSERT_TRUE(QFile::copy(sourceDir() + QStringLiteral("/scripts/configure.sh"), root.filePath(QStringLiteral("scripts/configure.sh"))));
    QFile cache(root.filePath(QStringLiteral("build/run/CMakeCache.txt")));
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write("CMAKE_CXX_COMPILER:FILEPATH=/usr/bin/c++\nMARVO_BUILD_TESTS:BOOL=OFF\n");
    cache.close();
    QFile cmake(root.filePath(QStringLiteral("bin/cmake")));
    ASSERT_TRUE(cmake.open(QIODevice::WriteOnly));
    cmake.write(fakeCmake);
    cmake.close();
    cmake.setPermissions(cmake.permissions() | QFileDevice::ExeOwner);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("PATH"), root.filePath(QStringLiteral("bin")) + QLatin1Char(':') + env.value(QStringLiteral("PATH")));
    env.insert(QStringLiteral("FAKE_CMAKE_CALLS"), root.filePath(QStringLiteral("calls")));
    const auto run = [&]() {
        QProcess bash;
        bash.setProcessEnvironment(env);
        bash.setWorkingDirectory(root.path());
        bash.start(QStringLiteral("bash"), {root.filePath(QStringLiteral("scripts/configure.sh")), QStringLiteral("build/run")});
        EXPECT_TRUE(bash.waitForFinished(20000));
        EXPECT_EQ(bash.exitCode(), 0);
        return QString::fromUtf8(bash.readAllStandardOutput());
    };
    EXPECT_TRUE(run().contains(QStringLiteral("configuring it afresh")));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("build/run/CMakeCache.txt"))));
    EXPECT_FALSE(QFile::exists(root.filePath(QStringLiteral("build/run/CMakeFiles"))));
    // A tree of this compiler is left as it is.
    ASSERT_TRUE(cache.open(QIODevice::WriteOnly));
    cache.write("CMAKE_CXX_COMPILER:UNINITIALIZED=clang++\n");
    cache.close();
    EXPECT_FALSE(run().contains(QStringLiteral("afresh")));
    EXPECT_TRUE(QFile::exists(root.filePath(QStringLiteral("build/run/CMakeCache.txt"))));
}

}  // namespace marvo::test::build_scripts_test
