/*
 * Runs a request and reply channel through its outcomes: a handler is set under a channel name, a
 * caller invokes a method there, and a value, an error reply or the lack of an answer comes back
 * as a result or a typed exception. Each test builds its own channel or registry, so no handler
 * carries over. runSync turns the returned task into a plain value or a throw.
 */
#include <gtest/gtest.h>

#include "core/services/method_channel/host_channels.h"
#include "core/services/method_channel/method_channel.h"
#include "support/run_sync.h"

using namespace marvo;
using marvo::test::runSync;

TEST(MethodChannel, handlerSeesTheCallAndItsValueReachesTheCaller) {
    HostChannels channels;
    MethodCall seen;
    // `seen` is captured by reference, so the request can be checked after the reply. The reply
    // differs from the arguments: an echo would not pass.
    channels.channel("marvo/test").setMethodCallHandler([&](const MethodCall& call) {
        seen = call;
        return MethodReply::success(QVariantList{1, "two"});
    });
    const QVariant value = runSync(channels.channel("marvo/test").invokeMethod("list", QVariantMap{{"a", 1}}));
    EXPECT_EQ(value, QVariant(QVariantList{1, "two"}));
    EXPECT_EQ(seen.method, "list");
    EXPECT_EQ(seen.arguments, QVariant(QVariantMap{{"a", 1}}));
}

TEST(MethodChannel, errorReplyFailsTheCallWithCodeMessageAndDetails) {
    MethodChannel channel("marvo/test");
    channel.setMethodCallHandler([](const MethodCall&) { return MethodReply::error("bad_args", "no", 42); });
    try {
        runSync(channel.invokeMethod("m"));
        FAIL() << "expected MethodCallError";
    } catch (const MethodCallError& e) {
        EXPECT_EQ(e.code(), "bad_args");
        EXPECT_EQ(e.message(), "no");
        EXPECT_EQ(e.details(), QVariant(42));
        EXPECT_EQ(e.channel(), "marvo/test");
        EXPECT_EQ(e.method(), "m");
    }
}

// The three failures must stay apart: callers treat "not served" differently from "host said no".
TEST(MethodChannel, notImplementedAndMissingHandlerAreDistinctFailures) {
    HostChannels channels;
    channels.channel("marvo/served").setMethodCallHandler([](const MethodCall&) { return MethodReply::notImplemented(); });
    EXPECT_THROW(runSync(channels.channel("marvo/served").invokeMethod("x")), MethodNotImplementedException);
    EXPECT_THROW(runSync(channels.channel("marvo/unregistered").invokeMethod("x")), MissingMethodHandlerException);

    // An empty handler takes the registration back: the name that just answered "not implemented"
    // must now fail like one never served.
    channels.channel("marvo/served").setMethodCallHandler({});
    EXPECT_THROW(runSync(channels.channel("marvo/served").invokeMethod("x")), MissingMethodHandlerException);
}

TEST(HostChannels, sameNameGivesTheSameChannel) {
    HostChannels channels;
    // Addresses are compared, since equal names must share one handler.
    EXPECT_EQ(&channels.channel(HostChannels::desktopUpdate), &channels.channel("marvo/desktop_update"));
    EXPECT_NE(&channels.channel(HostChannels::desktopUpdate), &channels.channel(HostChannels::printerCapabilities));
}
