/*
 * Runs the update channel's handler against a helper file in a temporary folder and counts calls
 * of the quit callback. Two tests call handleDesktopUpdateCall directly and compare whole replies;
 * the others register the channel in a HostChannels and go through invokeMethod, as a caller does.
 * The callback only raises a counter, so a test can tell the answer from the quit that follows it.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "core/services/method_channel/host_channels.h"
#include "core/services/method_channel/method_channel.h"
#include "desktop_update_channel.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

namespace {
struct DesktopUpdateFixture : ::testing::Test {
    QTemporaryDir dir;
    int quits = 0;

    // Returns the path even when nothing was created there. The permissions are set after the
    // write and replace those from creation, so the owner's execute bit is the only difference
    // between the two kinds of existing helper.
    QString helper(bool exists, bool executable) {
        const QString path = dir.filePath("UpdateNix");
        if (exists) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("#!/bin/sh\n");
            f.close();
            auto perms = QFile::ReadOwner | QFile::WriteOwner;
            if (executable) perms |= QFile::ExeOwner;
            f.setPermissions(perms);
        }
        return path;
    }
    DesktopUpdateChannelSettings settings(const QString& helperPath) {
        // The callback captures the fixture, so the settings must not outlive the test that made
        // them.
        return {.pilot = true, .helperPath = helperPath, .quit = [this] { ++quits; }};
    }
};
const MethodReply unpackaged = MethodReply::error("unpackaged", "Velopack helper is missing");
}  // namespace

TEST_F(DesktopUpdateFixture, withoutTheHelperEveryMethodIsUnpackaged) {
    QDir(dir.path()).mkdir("directory");
    const std::pair<const char*, QString> helpers[] = {
        {"missing", helper(false, false)},
        {"not executable", helper(true, false)},
        {"a directory", dir.filePath("directory")},
    };
    // An unknown method is also answered with unpackaged, which pins the order: the helper is
    // checked before the method name.
    for (const auto& [what, path] : helpers)
        for (const char* method : {"canRestart", "closeForUpdate", "somethingElse"})
            EXPECT_EQ(handleDesktopUpdateCall({method, {}}, settings(path)), unpackaged) << what << " " << method;
    // A quit posted to the event loop would not be counted yet; running the pending events lets
    // the zero below cover that case too.
    QCoreApplication::processEvents();
    EXPECT_EQ(quits, 0);
}

TEST_F(DesktopUpdateFixture, withAnExecutableHelperCanRestartAndOtherMethodsAreNotImplemented) {
    const auto s = settings(helper(true, true));
    EXPECT_EQ(handleDesktopUpdateCall({"canRestart", {}}, s), MethodReply::success(true));
    EXPECT_EQ(handleDesktopUpdateCall({"somethingElse", {}}, s), MethodReply::notImplemented());
}

// The caller must have its answer before the program starts to quit.
TEST_F(DesktopUpdateFixture, closeForUpdateAnswersFirstAndQuitsOnALaterTurn) {
    HostChannels channels;
    registerDesktopUpdateChannel(channels, settings(helper(true, true)));
    const QVariant answer = runSync(channels.channel(HostChannels::desktopUpdate).invokeMethod("closeForUpdate"));
    EXPECT_FALSE(answer.isValid());
    EXPECT_EQ(quits, 0);
    EXPECT_TRUE(marvo::test::waitUntil([&] { return quits == 1; }));
}

TEST_F(DesktopUpdateFixture, outsideThePilotTheChannelHasNoHandler) {
    HostChannels channels;
    // The helper is usable here, so only the pilot flag can be the reason for the missing handler.
    auto s = settings(helper(true, true));
    s.pilot = false;
    registerDesktopUpdateChannel(channels, s);
    EXPECT_THROW(runSync(channels.channel(HostChannels::desktopUpdate).invokeMethod("canRestart")),
                 MissingMethodHandlerException);
}
