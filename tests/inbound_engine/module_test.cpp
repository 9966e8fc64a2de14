/*
 * Builds inbound engines through SyncEngineModule from the harness's fakes and drives an initial
 * pass on virtual time. pending() holds the started pass, h.finish() moves it on, and pass->value
 * is read after done() has been asserted. The engines are then disposed through the module while
 * the harness that lent them its clock and timers is still alive.
 */
#include <gtest/gtest.h>

#include "features/sync_engine/di/sync_engine_module.h"
#include "inbound_engine/inbound_engine_harness.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;

namespace {
// Clock and timers go in as raw pointers into h, so the harness has to outlive an engine built
// from these parts. Without withBootstrap, bootstrapRunner stays at its default, which leaves the
// engine without a runner for that policy.
SyncEngineModule::InboundParts partsOf(InboundEngineHarness& h, bool withBootstrap) {
    SyncEngineModule::InboundParts parts;
    parts.metadata = h.metadata;
    parts.repository = h.repo;
    parts.permissions = h.permissions;
    parts.connectivity = h.connectivity;
    parts.clock = &h.time.clock();
    parts.timers = &h.time;
    if (withBootstrap) parts.bootstrapRunner = h.runners.at(SyncWritePolicy::bootstrap);
    return parts;
}
}  // namespace

TEST(SyncEngineModuleTest, buildsAnEngineOverTheRegistryThatLoadsEveryRequiredResource) {
    InboundEngineHarness h({Desc(R::company)});
    h.repo->takes.clear();
    auto engine = SyncEngineModule::inboundSyncEngine(partsOf(h, true));
    auto other = SyncEngineModule::inboundSyncEngine(partsOf(h, true));
    EXPECT_NE(engine, other);
    auto pass = pending(engine->runInitialSync(false));
    h.finish(pass);
    ASSERT_TRUE(pass->done());
    EXPECT_TRUE(pass->value->initialSyncFinished);
    EXPECT_TRUE(pass->value->failures().empty());
    // The three bootstraps and their deltas (chained) went through their own runners.
    EXPECT_EQ(h.repo->callsOf(R::ordersBootstrap), 1);
    EXPECT_EQ(h.repo->callsOf(R::ordersDelta), 1);
    runSync(SyncEngineModule::disposeInboundSyncEngine(engine));
    runSync(SyncEngineModule::disposeInboundSyncEngine(other));
}

TEST(SyncEngineModuleTest, withoutABootstrapRunnerTheBootstrapsFailAndTheRestLoads) {
    InboundEngineHarness h({Desc(R::company)});
    auto engine = SyncEngineModule::inboundSyncEngine(partsOf(h, false));
    auto pass = pending(engine->runInitialSync(false));
    h.finish(pass);
    ASSERT_TRUE(pass->done());
    const auto& products = pass->value->results.at(R::productsBootstrap);
    ASSERT_TRUE(products.failure());
    EXPECT_EQ(products.failure()->message, "no runner registered for SyncWritePolicy.bootstrap (productsBootstrap)");
    EXPECT_TRUE(pass->value->results.at(R::company).success());
    runSync(SyncEngineModule::disposeInboundSyncEngine(engine));
}

TEST(SyncEngineModuleTest, aFailingDisposalIsSwallowed) {
    // The co_return after the throw is never reached, but it makes this lambda a coroutine, so the
    // exception arises inside its task.
    auto failing = []() -> QCoro::Task<> {
        throw std::runtime_error("stuck");
        co_return;
    };
    EXPECT_NO_THROW(runSync(SyncEngineModule::_disposeQuietly(QStringLiteral("the outbound sync engine"), failing)));
}
