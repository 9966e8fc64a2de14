#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <thread>
#include <utility>

#include "core/async/completer.h"
#include "core/database_sqlite/marvo_sqlite_database.h"

namespace marvo {

namespace detail {

template <typename R>
struct ReadRace {
    enum Taker : int { nobody, beside, main };
    std::atomic<int> taker{nobody};
    std::function<std::optional<R>(Sql&)> besideRead;
    std::function<R(Sql&)> mainRead;
    // Written by the taking job on its worker, read on the event loop once the job is done.
    std::optional<R> found;
    Completer<R> answer;

    bool take(Taker who) {
        int expected = nobody;
        return taker.compare_exchange_strong(expected, who);
    }
    void finish(std::exception_ptr error) {
        if (error) answer.completeError(std::move(error));
        else answer.complete(std::move(*found));
    }
};

// The read on the main connection, in a job of its own (the reading connection declined it).
template <typename R>
void readOnMain(MarvoSqliteDatabase& db, const std::shared_ptr<ReadRace<R>>& race) {
    db.submit(
        DbJobKind::read, [race](Sql& sql) { race->found.emplace(race->mainRead(sql)); },
        [race](std::exception_ptr error) { race->finish(std::move(error)); });
}

}  // namespace detail

// A read asked of the main connection and of the reading connection `side` beside it at once: the
// job that starts first takes it and the other does nothing, so the read waits neither behind the
// main connection's queue (a catalogue page, a server page, a cart write's commit) nor behind a
// long job on the other connection. The reading connection sees a write only once it has ended:
// while a write counted in `writesBefore` (db.writesPosted(), with the tables the read reads) has
// not, it leaves the read to the main connection, which runs the jobs in order.
//
// `beside` may decline (nothing: it would have to write, say): then `onMain` runs on the main
// connection in a job of its own, as it does when the reading connection fails. A database without
// a file reads on the main connection only.
//
// With `rival` another reading connection (readSearch), the read is raced between the two reading
// connections instead and the main connection only answers what both decline: the rival waits
// there for the writes before it (up to 2 s) as readApart does.
template <typename R>
QCoro::Task<R> raceRead(MarvoSqliteDatabase& db, DbJobKind side, quint64 writesBefore,
                        std::function<std::optional<R>(Sql&)> beside, std::function<R(Sql&)> onMain,
                        DbJobKind rival = DbJobKind::read) {
    if (!db.readsBeside()) return db.read(std::move(onMain));
    using Race = detail::ReadRace<R>;
    auto race = std::make_shared<Race>();
    race->besideRead = std::move(beside);
    race->mainRead = std::move(onMain);
    // (The database outlives the jobs it runs: its completions end with it.)
    db.submit(
        side,
        [race, writesBefore, db = &db](Sql& sql) {
            // (Answered already, as a scan queued behind the sale index's full read is.)
            if (race->taker.load() != Race::nobody || !db->writesEnded(writesBefore)) return;
            // The view is taken first, and with it the schema read again if another connection
            // changed it (a making's tables and triggers: 10-25 ms at a time on a loaded machine);
            // the main connection takes the read meanwhile if it is free.
            sql.readTransaction([&] {
                (void)sql.scalar(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
                if (race->take(Race::beside)) race->found = race->besideRead(sql);
            });
        },
        [race, db = &db](std::exception_ptr error) {
            // (A job that failed before its body ran takes the read here, unless the other has it.)
            if (race->taker.load() != Race::beside && !(error && race->take(Race::beside))) return;
            if (error || !race->found) return detail::readOnMain(*db, race);
            race->finish(nullptr);
        });
    if (rival != DbJobKind::read) {
        db.submit(
            rival,
            [race, writesBefore, db = &db](Sql& sql) {
                const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(2000);
                while (!db->writesEnded(writesBefore)) {
                    if (race->taker.load() != Race::nobody) return;
                    // (Taken with nothing found: the main connection answers after the writes.)
                    if (std::chrono::steady_clock::now() >= giveUpAt) {
                        (void)race->take(Race::main);
                        return;
                    }
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
                sql.readTransaction([&] {
                    (void)sql.scalar(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
                    if (race->take(Race::main)) race->found = race->besideRead(sql);
                });
            },
            [race, db = &db](std::exception_ptr error) {
                if (race->taker.load() != Race::main && !(error && race->take(Race::main))) return;
                if (error || !race->found) return detail::readOnMain(*db, race);
                race->finish(nullptr);
            });
        return race->answer.future();
    }
    db.submit(
        DbJobKind::read,
        [race](Sql& sql) {
            if (race->take(Race::main)) race->found.emplace(race->mainRead(sql));
        },
        [race](std::exception_ptr error) {
            if (race->taker.load() != Race::main && !(error && race->take(Race::main))) return;
            race->finish(std::move(error));
        });
    return race->answer.future();
}

// The same read on either connection.
template <typename R>
QCoro::Task<R> raceRead(MarvoSqliteDatabase& db, DbJobKind side, quint64 writesBefore, std::function<R(Sql&)> read) {
    std::function<std::optional<R>(Sql&)> beside = [read](Sql& sql) { return std::optional<R>(read(sql)); };
    return raceRead<R>(db, side, writesBefore, std::move(beside), std::move(read));
}

// A read kept off the main connection (where the till's scans and cart writes queue): it runs on the
// reading connection `side` alone, whose view holds every write counted in `writesBefore` once those
// have ended; it waits there for them (a cart write's commit, a server page), up to `waitAtMost`.
// When they have not ended by then, or `beside` declines (nothing: it would have to write), or the
// reading connection fails, `onMain` runs on the main connection in a job of its own, after the
// writes before it. A database without a file reads on the main connection only.
template <typename R>
QCoro::Task<R> readApart(MarvoSqliteDatabase& db, DbJobKind side, quint64 writesBefore,
                         std::function<std::optional<R>(Sql&)> beside, std::function<R(Sql&)> onMain,
                         std::chrono::milliseconds waitAtMost = std::chrono::milliseconds(2000)) {
    if (!db.readsBeside()) return db.read(std::move(onMain));
    using Race = detail::ReadRace<R>;
    auto race = std::make_shared<Race>();
    race->besideRead = std::move(beside);
    race->mainRead = std::move(onMain);
    db.submit(
        side,
        [race, writesBefore, waitAtMost, db = &db](Sql& sql) {
            // (The writes end on the main connection's thread, which never waits for this one.)
            const auto giveUpAt = std::chrono::steady_clock::now() + waitAtMost;
            while (!db->writesEnded(writesBefore)) {
                if (std::chrono::steady_clock::now() >= giveUpAt) return;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            sql.readTransaction([&] { race->found = race->besideRead(sql); });
        },
        [race, db = &db](std::exception_ptr error) {
            if (error || !race->found) return detail::readOnMain(*db, race);
            race->finish(nullptr);
        });
    return race->answer.future();
}

// A short read of the till (a scan's products, the order's line of them) raced on the sale index's
// connection, which is idle but for the index's catch-ups (and its full read at a start, when the
// main connection takes the read): it starts there at once unless a write posted before it that
// declared one of `tables` (the tables it reads), or none, has not ended yet. (A connection of its
// own would add a thread whose heap holds its pages apart; the index's is free while the making
// and the till's pages hold the other two.)
template <typename R>
QCoro::Task<R> lookUp(MarvoSqliteDatabase& db, const QStringList& tables, std::function<R(Sql&)> read) {
    return raceRead<R>(db, DbJobKind::readIndex, db.writesPosted(tables), std::move(read));
}

}  // namespace marvo
