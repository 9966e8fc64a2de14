/*
 * Runs the inbound engine against in-memory fakes that share one virtual clock, so a pass lasting
 * minutes of sync time needs no real waiting. The harness builds the fakes, one runner per write
 * policy and the engine. A test seeds cursors and scripted answers first, then starts a request.
 * The request is wrapped in a shared result slot, and virtual time is stepped until that slot is
 * filled. Meanwhile the engine's runners call the scripted facade, which sleeps on the same clock
 * and logs starts, ends and overlap for the test to check afterwards.
 */
#pragma once

// Fakes and a harness for the inbound engine in virtual time: an in-memory cursor store, a
// scripted persistence facade whose calls take virtual time, and the engine over them.

#include <QDateTime>
#include <QStringList>
#include <QTimeZone>

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "core/async/detached.h"
#include "features/sync_engine/core/sync_primitives.h"
#include "features/sync_engine/inbound_sync/data/registry/inbound_sync_resource_registry.h"
#include "features/sync_engine/public/inbound_sync_engine.h"
#include "features/sync_engine/inbound_sync/domain/engine/resource_runners.h"
#include "features/sync_engine/inbound_sync/domain/engine/sync_resource_graph.h"
#include "features/sync_engine/inbound_sync/domain/entities/inbound_sync_exceptions.h"
#include "features/sync_engine/inbound_sync/domain/repositories/inbound_sync_repository.h"
#include "features/sync_engine/inbound_sync/domain/repositories/sync_metadata_repository.h"
#include "features/sync_engine/inbound_sync/domain/repositories/sync_permission_repository.h"
#include "support/qt_printers.h"
#include "support/virtual_time.h"

namespace marvo::test {

using std::chrono::milliseconds;
using std::chrono::seconds;
using R = SyncResource;

// The facade's logs are written and searched with this same string, so lookups by resource match
// exactly.
inline QString nameOf(SyncResource r) { return QString::fromLatin1(enumName(r)); }

class MemoryMetadata final : public SyncMetadataRepository {
public:
    // A resource without an entry counts as one that has no history: read() answers with an empty
    // cursor and inserts nothing.
    std::map<SyncResource, InboundSyncCursor> cursors;
    bool firstLoadDone = false;
    std::optional<qint64> offsetSeconds;
    // Counts read, readAll and readInitialSyncCompleted. Reads and writes of the server offset
    // change neither this counter nor the one for writes.
    int reads = 0;
    int writes = 0;
    int clears = 0;
    // Called before the cursor is stored, so the hook still finds the previous value in the map.
    // If it throws, the write has been counted but the map is unchanged.
    std::function<void(const InboundSyncCursor&)> onWrite;

    QCoro::Task<InboundSyncCursor> read(SyncResource resource) override {
        ++reads;
        const auto found = cursors.find(resource);
        co_return found == cursors.end() ? InboundSyncCursor::empty(resource) : found->second;
    }
    QCoro::Task<> write(InboundSyncCursor cursor) override {
        ++writes;
        if (onWrite) onWrite(cursor);
        cursors.insert_or_assign(cursor.resource, cursor);
        co_return;
    }
    // While set, readAll fails after counting the read. Single reads keep working.
    bool failReadAll = false;
    QCoro::Task<std::map<SyncResource, InboundSyncCursor>> readAll() override {
        ++reads;
        if (failReadAll) throw std::runtime_error("the cursor table is locked");
        // A copy: GCC 12 moves from a member named in co_return.
        std::map<SyncResource, InboundSyncCursor> copy = cursors;
        co_return copy;
    }
    QCoro::Task<bool> readInitialSyncCompleted() override {
        ++reads;
        co_return firstLoadDone;
    }
    QCoro::Task<> writeInitialSyncCompleted() override {
        ++writes;
        firstLoadDone = true;
        co_return;
    }
    QCoro::Task<std::optional<qint64>> readServerUtcOffsetSeconds() override {
        std::optional<qint64> copy = offsetSeconds;
        co_return copy;
    }
    QCoro::Task<> writeServerUtcOffsetSeconds(qint64 seconds) override {
        offsetSeconds = seconds;
        co_return;
    }
    QCoro::Task<> resetStaleLocks(std::chrono::seconds) override { co_return; }
    // Resets the cursors and the first-load flag only. The server offset and the counters survive,
    // so a test can still compare counts across a clear.
    QCoro::Task<> clear() override {
        ++clears;
        cursors.clear();
        firstLoadDone = false;
        co_return;
    }
    // Inserts an empty cursor when there is none, so even a lookup adds an entry that readAll will
    // then return. The reference stays valid while other resources are written, but not after
    // clear().
    [[nodiscard]] const InboundSyncCursor& at(SyncResource r) { return cursors.try_emplace(r, InboundSyncCursor::empty(r)).first->second; }
};

class FixedPermissions final : public SyncPermissionRepository {
public:
    SyncPermissionSnapshot snapshot;
    QCoro::Task<SyncPermissionSnapshot> readSnapshot() override {
        SyncPermissionSnapshot copy = snapshot;
        co_return copy;
    }
};

class TestConnectivity final : public SyncConnectivity {
public:
    bool online = true;
    Stream<bool> stream;
    [[nodiscard]] bool isOnline() const override { return online; }
    [[nodiscard]] Stream<bool> changes() const override { return stream; }
    // The flag changes before the event goes out, so a listener that asks isOnline() sees the new
    // state. Setting the same value again still sends an event.
    void set(bool value) {
        online = value;
        stream.add(value);
    }
};

// A persistence facade from a script. Every call is written down ("snapshot:company@0", times in
// virtual ms since the harness started) and takes the virtual time given for its resource; a
// failure queued for the resource is thrown after that time. An answer that arrives after its
// token was cancelled is dropped, as the real request wrapper does.
class ScriptedRepository final : public InboundSyncRepository {
public:
    explicit ScriptedRepository(VirtualTime& time) : _time(time) {}

    // A resource without an entry takes 1000 ms per call.
    std::map<SyncResource, milliseconds> takes;
    // Each failure is used once, oldest first: with two queued, the first two calls that get that
    // far fail and the third succeeds.
    std::map<SyncResource, std::deque<std::exception_ptr>> failures;
    std::map<SyncResource, std::vector<PagePersistResult>> pages;  // page n answers pages[n-1], then empty
    std::function<PagePersistResult(SyncResource, qint64 page)> pageFn;  // used when set
    std::map<SyncResource, BootstrapPersistResult> bootstraps;
    std::map<SyncResource, milliseconds> awaitServer;  // a bootstrap's wait for the cache answer
    SyncLimits limits = SyncLimits::defaults();
    QStringList calls;  // "<kind>:<resource>" in call order
    std::vector<std::pair<QString, qint64>> started;  // resource and start time
    std::vector<std::pair<QString, qint64>> ended;
    std::vector<std::optional<QDateTime>> sinces;
    int inFlight = 0;
    int mostInFlight = 0;
    // Handles from beginPages still held, and how many were held as each page was asked for.
    std::shared_ptr<int> pagesHeld = std::make_shared<int>(0);
    // Filled together with sinces, so the same index in both lists describes the same page
    // request.
    std::vector<int> heldAtPage;

    // The handle holds a null pointer, yet its deleter still runs when the last copy goes, and
    // that is what lowers the count. Testing the handle for null therefore says nothing about
    // whether it is held. The deleter shares ownership of the counter, so a handle may outlive
    // this repository.
    std::shared_ptr<void> beginPages(SyncResource) override {
        ++*pagesHeld;
        return {nullptr, [held = pagesHeld](void*) { --*held; }};
    }

    QCoro::Task<SyncLimits> readLimits() override {
        SyncLimits copy = limits;
        co_return copy;
    }
    QCoro::Task<qint64> countPersisted(SyncResource) override { co_return 0; }
    QCoro::Task<BootstrapPersistResult> persistBootstrap(SyncResource resource, Token token, BootstrapEvents onEvent) override {
        const auto wait = awaitServer.find(resource);
        // This wait comes before step() and so is not part of the logged call. With a wait of 5 s
        // and the default duration, a bootstrap asked for at 0 is logged as started at 5000 and
        // ended at 6000. The token is not looked at during the wait; a cancellation in that time
        // shows only at the end of step().
        if (wait != awaitServer.end()) {
            onEvent(SyncBootstrapEvent::awaitingServerStarted);
            auto sleep = _time.sleepFor(wait->second);
            co_await sleep;
            onEvent(SyncBootstrapEvent::awaitingServerEnded);
        }
        auto work = step(QStringLiteral("bootstrap"), resource, token);
        co_await work;
        co_return bootstraps[resource];
    }
    QCoro::Task<PagePersistResult> persistDeltaPage(SyncResource resource, Token token, qint64, qint64 page,
                                                    std::optional<QDateTime> since, std::optional<SyncDateWindow>) override {
        // Recorded before the call takes any time, so pages that later fail or are cancelled are
        // listed too.
        sinces.push_back(since);
        heldAtPage.push_back(*pagesHeld);
        auto work = step(QStringLiteral("page") + QString::number(page), resource, token);
        co_await work;
        // Evaluated after the delay, and only if the call was neither cancelled nor failed, so the
        // function can answer from the state at that moment. It takes precedence over the page
        // lists.
        if (pageFn) co_return pageFn(resource, page);
        const auto& list = pages[resource];
        // Pages are numbered from 1. With two scripted pages, page 2 answers list[1] and page 3
        // falls through to the empty result.
        if (page <= static_cast<qint64>(list.size())) co_return list[static_cast<std::size_t>(page - 1)];
        co_return PagePersistResult{};
    }
    QCoro::Task<SnapshotPersistResult> replaceSnapshot(SyncResource resource, Token token, SyncLimits) override {
        auto work = step(QStringLiteral("snapshot"), resource, token);
        co_await work;
        co_return SnapshotPersistResult{1, 0};
    }
    QCoro::Task<ReconcilePersistResult> reconcileDeletedProducts(Token token, qint64) override {
        // No resource is passed in, so durations and failures for this call must be scripted under
        // deletedProductsReconcile.
        auto work = step(QStringLiteral("reconcile"), SyncResource::deletedProductsReconcile, token);
        co_await work;
        co_return ReconcilePersistResult{10, 1, 0};
    }

    [[nodiscard]] int callsOf(SyncResource r) const {
        int n = 0;
        // The colon is part of the match, so a resource whose name is merely the tail of another's
        // is not counted. All kinds of call count, and each delta page counts separately.
        for (const auto& c : calls) n += c.endsWith(u':' + nameOf(r)) ? 1 : 0;
        return n;
    }
    [[nodiscard]] std::optional<qint64> startOf(SyncResource r, int nth = 0) const {
        for (const auto& [name, at] : started) {
            // nth counts from 0 and is lowered only on a name match, because && stops before it
            // otherwise. For nth = 1 the first match compares 1 with 0 and moves on, and the
            // second returns its time.
            if (name == nameOf(r) && nth-- == 0) return at;
        }
        return std::nullopt;
    }
    // Gives the first end only. Failed and cancelled calls have ends as well, so a value here does
    // not mean success.
    [[nodiscard]] std::optional<qint64> endOf(SyncResource r) const {
        for (const auto& [name, at] : ended) {
            if (name == nameOf(r)) return at;
        }
        return std::nullopt;
    }

private:
    // The common path of every timed call: log the start, sleep, log the end, then decide the
    // outcome. The in-flight count drops before anything can throw, so a failed call does not
    // distort later overlap figures. Two overlapping calls raise inFlight to 2, and mostInFlight
    // keeps that 2 after both have ended.
    QCoro::Task<> step(QString kind, SyncResource resource, Token token) {
        calls << kind + u':' + nameOf(resource);
        started.emplace_back(nameOf(resource), _time.elapsedMs());
        mostInFlight = std::max(mostInFlight, ++inFlight);
        const auto take = takes.find(resource);
        const milliseconds delay = take == takes.end() ? milliseconds(1000) : take->second;
        auto sleep = _time.sleepFor(delay);
        co_await sleep;
        --inFlight;
        ended.emplace_back(nameOf(resource), _time.elapsedMs());
        // Checked before the failure queue, so a cancelled call leaves its scripted failure for
        // the next one.
        token->throwIfCancelled();
        auto& queue = failures[resource];
        if (!queue.empty()) {
            auto error = queue.front();
            queue.pop_front();
            std::rethrow_exception(error);
        }
    }
    VirtualTime& _time;
};

// A bootstrap runner for the engine's tests: downloads through the facade and hands the cache's
// time to its delta, as the real one does when the cache is there.
class CacheOnlyBootstrapRunner final : public BaseResourceRunner {
public:
    CacheOnlyBootstrapRunner(std::shared_ptr<InboundSyncRepository> repository, std::shared_ptr<SyncMetadataRepository> metadata,
                             const SyncClock& clock, TimerSource& timers)
        : BaseResourceRunner(std::move(metadata), clock, timers), _repository(std::move(repository)) {}

protected:
    QCoro::Task<ResourceRunOutcome> execute(SyncResourceDescriptor descriptor, SyncRunContext context, InboundSyncCursor,
                                            QDateTime inProgress) override {
        // The local pointer lives in the coroutine frame and keeps the facade alive across the
        // co_await, whatever happens to the runner's own member.
        auto repository = _repository;
        auto onEvent = [context](SyncBootstrapEvent event) {
            if (event == SyncBootstrapEvent::progress) context.reportProgress();
            if (event == SyncBootstrapEvent::awaitingServerStarted) context.reportAwaitingServer(true);
            if (event == SyncBootstrapEvent::awaitingServerEnded) context.reportAwaitingServer(false);
        };
        auto download = repository->persistBootstrap(descriptor.resource, context.cancellationToken, onEvent);
        const BootstrapPersistResult result = co_await download;
        ResourceRunOutcome outcome;
        // The cache's own time wins over the inProgress time passed in. For a cache taken at 06:00
        // and an inProgress of 08:00, the watermark is 06:00, and the delta is seeded with it so
        // that the two hours between are not skipped.
        outcome.nextWatermarkUtc = result.snapshotAt.value_or(inProgress);
        outcome.fetched = result.fetched;
        outcome.persisted = result.persisted;
        const std::map<SyncResource, SyncResource> deltas{{R::productsBootstrap, R::productsDelta},
                                                         {R::ordersBootstrap, R::ordersDelta},
                                                         {R::customersBootstrap, R::customersDelta}};
        // Only the three bootstraps in the map seed a delta; any other resource just gets its own
        // watermark. The dereference below relies on the assignment above having always filled the
        // optional.
        if (const auto d = deltas.find(descriptor.resource); d != deltas.end()) {
            outcome.seedWatermarks.emplace(d->second, *outcome.nextWatermarkUtc);
        }
        co_return outcome;
    }

private:
    std::shared_ptr<InboundSyncRepository> _repository;
};

// A descriptor for the engine's tests.
struct Desc {
    SyncResourceDescriptor d;
    // The policy sets the defaults, and the chained setters run afterwards and so override them. A
    // snapshot is required for the initial flow with a 300 s timeout. A bootstrap is also one-shot
    // and exclusive, with 900 s. A delta is not required.
    explicit Desc(SyncResource r, SyncWritePolicy policy = SyncWritePolicy::snapshot) {
        d.resource = r;
        d.displayNameKey = InboundSyncResourceRegistry::displayNameKey(r);
        d.endpoint = QStringLiteral("/v1/") + nameOf(r);
        d.writePolicy = policy;
        d.requiredForInitialFlow = true;
        d.cadence = seconds(60);
        d.timeout = seconds(300);
        d.maxRetries = 2;
        if (policy == SyncWritePolicy::bootstrap) {
            d.oneShot = true;
            d.exclusive = true;
            d.watchProgress = true;
            d.timeout = seconds(900);
        }
        if (policy == SyncWritePolicy::delta) {
            d.requiredForInitialFlow = false;
            d.watermarkFromData = true;
        }
    }
    // Satisfied by a past success of whatever age, hence no age limit; fresh() adds one that has a
    // limit. Both append, so a descriptor can collect several dependencies.
    Desc& needs(SyncResource r) {
        d.dependsOn.push_back({r, DependencyFreshness::everSucceeded, std::nullopt});
        return *this;
    }
    Desc& fresh(SyncResource r, seconds maxAge) {
        d.dependsOn.push_back({r, DependencyFreshness::maxAge, maxAge});
        return *this;
    }
    Desc& optional() {
        d.requiredForInitialFlow = false;
        return *this;
    }
    Desc& exclusive() {
        d.exclusive = true;
        return *this;
    }
    Desc& retries(int n) {
        d.maxRetries = n;
        return *this;
    }
    Desc& timeout(seconds t) {
        d.timeout = t;
        return *this;
    }
    Desc& gate(const SyncGate& g) {
        d.permission = g;
        return *this;
    }
    // Lets a chain such as Desc(a).needs(b) go straight into a list of descriptors. It returns a
    // copy, so the builder can be changed and used again.
    operator SyncResourceDescriptor() const { return d; }  // NOLINT(google-explicit-constructor)
};

// The result of a request started now and finished whenever virtual time lets it.
template <typename T>
struct Pending {
    // Both fields are empty while the request runs, and exactly one is set once it ends. A failure
    // therefore counts as done, and callers must look at error before reading value.
    std::optional<T> value;
    std::exception_ptr error;
    [[nodiscard]] bool done() const { return value.has_value() || error; }
};

// The slot is owned jointly by the caller and the running coroutine, so a test may drop its handle
// before the request ends.
template <typename T>
std::shared_ptr<Pending<T>> pending(QCoro::Task<T> task) {
    auto state = std::make_shared<Pending<T>>();
    // The lambda captures nothing on purpose: parameters are kept in the coroutine frame, while
    // captures would die with the lambda object when this function returns, possibly before the
    // task resumes.
    auto body = [](QCoro::Task<T> task, std::shared_ptr<Pending<T>> into) -> QCoro::Task<> {
        try {
            T value = co_await std::move(task);
            into->value.emplace(std::move(value));
        } catch (...) {
            // Stored rather than let out, since nobody awaits the detached coroutine; the test can
            // rethrow it later.
            into->error = std::current_exception();
        }
    };
    startDetached(body(std::move(task), state), QStringLiteral("test request"));
    return state;
}

// A result slot cannot hold void, so success is turned into true. Errors pass through the wrapper
// to the same error field.
inline std::shared_ptr<Pending<bool>> pendingVoid(QCoro::Task<> task) {
    auto wrap = [](QCoro::Task<> task) -> QCoro::Task<bool> {
        co_await std::move(task);
        co_return true;
    };
    return pending(wrap(std::move(task)));
}

// Member order matters: time is built on clock and repo on time, and destruction runs in reverse,
// so the subscriptions end before the vectors their listeners fill. Those listeners capture this,
// so the harness must stay where it was constructed.
struct InboundEngineHarness {
    FakeClock clock{QDateTime(QDate(2024, 5, 1), QTime(8, 0), QTimeZone::utc())};
    VirtualTime time{clock};
    std::shared_ptr<MemoryMetadata> metadata = std::make_shared<MemoryMetadata>();
    std::shared_ptr<FixedPermissions> permissions = std::make_shared<FixedPermissions>();
    std::shared_ptr<ScriptedRepository> repo = std::make_shared<ScriptedRepository>(time);
    std::shared_ptr<TestConnectivity> connectivity = std::make_shared<TestConnectivity>();
    std::shared_ptr<SyncResourceGraph> graph;
    std::shared_ptr<SyncScheduler> scheduler;
    InboundSyncEngine::Runners runners;
    std::shared_ptr<InboundSyncEngine> engine;
    std::vector<InboundSyncProgress> progress;
    std::vector<SyncPassReport> reports;
    Subscription progressSubscription;
    Subscription reportSubscription;

    // By default the engine runs the full resource registry. When a store is given, the engine and
    // the runners use it instead of metadata, so cursors seeded through succeeded() reach them
    // only if that store reads from metadata.
    explicit InboundEngineHarness(std::vector<SyncResourceDescriptor> descriptors = InboundSyncResourceRegistry::build(),
                                  std::shared_ptr<SyncMetadataRepository> store = nullptr) {
        std::shared_ptr<SyncMetadataRepository> cursors = store ? store : std::static_pointer_cast<SyncMetadataRepository>(metadata);
        graph = std::make_shared<SyncResourceGraph>(std::move(descriptors));
        scheduler = std::make_shared<SyncScheduler>(*graph, time.clock());
        runners[SyncWritePolicy::snapshot] = std::make_shared<SnapshotResourceRunner>(repo, cursors, time.clock(), time);
        runners[SyncWritePolicy::delta] = std::make_shared<DeltaResourceRunner>(repo, cursors, time.clock(), time);
        runners[SyncWritePolicy::reconcile] = std::make_shared<ReconcileResourceRunner>(repo, cursors, time.clock(), time);
        runners[SyncWritePolicy::bootstrap] = std::make_shared<CacheOnlyBootstrapRunner>(repo, cursors, time.clock(), time);
        InboundSyncEngine::Collaborators c;
        c.graph = graph;
        c.scheduler = scheduler;
        c.runners = runners;
        c.metadata = cursors;
        c.permissions = permissions;
        c.repository = repo;
        c.connectivity = connectivity;
        // The clock and the timers are handed over as plain pointers into this harness, so an
        // engine pointer kept by a test must not be used after the harness is gone.
        c.clock = &time.clock();
        c.timers = &time;
        engine = std::make_shared<InboundSyncEngine>(std::move(c));
        progressSubscription = engine->progressStream().listen([this](const InboundSyncProgress& p) { progress.push_back(p); });
        reportSubscription = engine->passReports().listen([this](const SyncPassReport& r) { reports.push_back(r); });
    }
    // Disposal may need time to pass before it completes, so the clock is driven here while all
    // members still exist. The cap of 400 virtual seconds keeps a disposal that never ends from
    // hanging the test run. An error stays in the slot and is not thrown from the destructor.
    ~InboundEngineHarness() {
        auto disposed = pendingVoid(engine->dispose());
        for (int i = 0; i < 400 && !disposed->done(); ++i) time.advance(seconds(1));
    }

    [[nodiscard]] qint64 nowMs() const { return const_cast<VirtualTime&>(time).elapsedMs(); }
    // Advances virtual time in 1 s steps until `p` is done (at most `limit`).
    template <typename T>
    bool finish(const std::shared_ptr<Pending<T>>& p, seconds limit = seconds(3600)) {
        // Time moves in whole steps: a request that needs 1500 ms leaves the clock 2000 ms further
        // on. One that is already done moves it not at all, and false means the limit was reached
        // first.
        for (qint64 s = 0; s < limit.count() && !p->done(); ++s) time.advance(seconds(1));
        return p->done();
    }
    // Drives a whole pass and rethrows its failure in the test. To look at the engine halfway
    // through, start the request with pending() and advance time by hand instead.
    SyncPassReport initial(bool retry = false) {
        auto p = pending(engine->runInitialSync(retry));
        finish(p);
        if (p->error) std::rethrow_exception(p->error);
        return *p->value;
    }
    SyncPassReport periodic() {
        auto p = pending(engine->runPeriodicPass());
        finish(p);
        if (p->error) std::rethrow_exception(p->error);
        return *p->value;
    }
    // Puts a finished run straight into the map, replacing any earlier cursor, without touching
    // the write counter or onWrite. The default time is exactly 24 hours before the harness clock
    // starts, so pass a later one where a dependency sets a shorter maximum age.
    void succeeded(SyncResource r, QDateTime at = QDateTime(QDate(2024, 4, 30), QTime(8, 0), QTimeZone::utc())) {
        InboundSyncCursor c = InboundSyncCursor::empty(r);
        c.lastSuccessfulWatermarkUtc = at;
        c.lastAttemptAt = at;
        c.lastFinishedAt = at;
        metadata->cursors.insert_or_assign(r, c);
    }
};

}  // namespace marvo::test
