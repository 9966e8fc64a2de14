#pragma once

#include <type_traits>

namespace marvo {

class Sql;


// Sets the connection's durability for the next commit: NORMAL (not synced) when it runs with the
// write-ahead log, or FULL, the level every connection is opened with. Outside a transaction only.
// (A whole write that does not wait for the disk: MarvoSqliteDatabase::writeUnsynced.)
void setCommitSynced(Sql& sql, bool synced);

// Commits that do not wait for the disk from its making until end() or its end (synced again then).
// For commits outside a body, such as one left for after a job's answer (after_answer.h).
class UnsyncedCommits {
public:
    explicit UnsyncedCommits(Sql& sql);
    UnsyncedCommits(const UnsyncedCommits&) = delete;
    UnsyncedCommits& operator=(const UnsyncedCommits&) = delete;
    ~UnsyncedCommits();
    void end();

private:
    Sql* _sql;
};

// Runs `body` (which commits transactions of its own) with commits that do not wait for the disk,
// and puts synced commits back afterwards, also when it throws. Its answer is body's.
template <typename F>
std::invoke_result_t<F&> withUnsyncedCommits(Sql& sql, F&& body) {
    UnsyncedCommits unsynced(sql);
    if constexpr (std::is_void_v<std::invoke_result_t<F&>>) {
        body();
        unsynced.end();
    } else {
        auto answer = body();
        unsynced.end();
        return answer;
    }
}

}  // namespace marvo
