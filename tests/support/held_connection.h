#pragma once

#include <atomic>
#include <future>
#include <memory>

#include <gtest/gtest.h>

#include "core/database_sqlite/marvo_sqlite_database.h"
#include "support/run_sync.h"

namespace marvo::test {

// A job on one of the database's connections that holds it until let go (or the holder ends), as a
// long read or a making step would.
class HeldConnection {
public:
    HeldConnection(MarvoSqliteDatabase& db, DbJobKind kind) {
        auto held = _held;
        db.submit(
            kind,
            [held, letGo = _letGo.get_future().share()](Sql&) {
                held->store(true);
                letGo.wait();
            },
            [done = _done](std::exception_ptr) { done->store(true); });
        EXPECT_TRUE(waitUntil([held] { return held->load(); }));
    }
    ~HeldConnection() {
        _letGo.set_value();
        EXPECT_TRUE(waitUntil([done = _done] { return done->load(); }));
    }
    HeldConnection(const HeldConnection&) = delete;
    HeldConnection& operator=(const HeldConnection&) = delete;

    // Whether the job has ended (it never does before it is let go).
    [[nodiscard]] bool ended() const { return _done->load(); }

private:
    std::promise<void> _letGo;
    std::shared_ptr<std::atomic<bool>> _held = std::make_shared<std::atomic<bool>>(false);
    std::shared_ptr<std::atomic<bool>> _done = std::make_shared<std::atomic<bool>>(false);
};

}  // namespace marvo::test
