#pragma once

#include <QFuture>
#include <QString>

#include <qcoro/qcorofuture.h>
#include <qcoro/qcorotask.h>

#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace marvo {

class Sql;

// Connections of their own that read the database file side by side, all on one view of it: a
// long read in parts (the catalogue's export) that one connection would take too long over. Each
// connection only reads and holds one read transaction from begin() until the readers are
// dropped, so every part read on any of them sees the database as it stood when they began,
// whatever is committed meanwhile. The file's log keeps what is written meanwhile until then (a
// checkpoint copies only what no reader still needs).
class SnapshotReaders {
public:
    // `count` connections (at least one) to the file at `path`, none opened yet.
    SnapshotReaders(QString path, int count);
    ~SnapshotReaders();  // each transaction rolled back and its connection closed once its body ends
    SnapshotReaders(const SnapshotReaders&) = delete;
    SnapshotReaders& operator=(const SnapshotReaders&) = delete;

    // Opens every connection and begins its transaction with a read of the file, which fixes the
    // view, all on the calling thread. Call it where nothing can be committed until it returns:
    // inside a job of the database's first connection (MarvoSqliteDatabase::read), which runs
    // every write; then each connection reads what that job reads. Throws DbException.
    void begin();

    [[nodiscard]] int count() const { return int(_lanes.size()); }

    // Runs `body` on connection `lane` (modulo count()) inside its transaction, on the shared
    // pool; bodies on one connection run one at a time. The future holds the body's failure, or
    // null. A body given before begin() fails.
    [[nodiscard]] QFuture<std::exception_ptr> run(int lane, std::function<void(Sql&)> body);

private:
    struct Lane;
    QString _path;
    std::vector<std::shared_ptr<Lane>> _lanes;
};

// The parts of a long read handed out in order, each read on the readers while the ones before it
// are handed on: every connection has a part to read until none is left. `nextPart` gives the body
// that reads the next part (on the connection it is given), none once every part was given.
template <typename T>
class PartsAhead {
public:
    using Part = std::function<T(Sql&)>;
    PartsAhead(std::shared_ptr<SnapshotReaders> readers, std::function<std::optional<Part>()> nextPart)
        : _readers(std::move(readers)), _nextPart(std::move(nextPart)) {}

    // The next part, none after the last; a part's failure is thrown on. One call at a time.
    QCoro::Task<std::optional<T>> next() {
        readAhead();
        if (_ahead.empty()) co_return std::nullopt;
        Reading reading = std::move(_ahead.front());
        _ahead.pop_front();
        const std::exception_ptr failed = co_await std::move(reading.done);
        if (failed) std::rethrow_exception(failed);
        readAhead();  // the connection just freed takes the next part
        co_return std::move(*reading.value);
    }

private:
    struct Reading {
        std::shared_ptr<std::optional<T>> value;
        QFuture<std::exception_ptr> done;
    };

    void readAhead() {
        while (_ahead.size() < std::size_t(_readers->count())) {
            std::optional<Part> part = _nextPart();
            if (!part) return;
            auto value = std::make_shared<std::optional<T>>();
            auto body = [value, part = std::move(*part)](Sql& sql) { value->emplace(part(sql)); };
            _ahead.push_back({value, _readers->run(_given++, std::move(body))});
        }
    }

    std::shared_ptr<SnapshotReaders> _readers;
    std::function<std::optional<Part>()> _nextPart;
    std::deque<Reading> _ahead;
    int _given = 0;
};

}  // namespace marvo
