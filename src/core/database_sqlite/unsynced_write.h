#pragma once

namespace marvo {

class Sql;


// Sets the connection's durability for the next commit: NORMAL (not synced) when it runs with the
// write-ahead log, or FULL, the level every connection is opened with. Outside a transaction only.
// (A whole write that does not wait for the disk: MarvoSqliteDatabase::writeUnsynced.)
void setCommitSynced(Sql& sql, bool synced);

}  // namespace marvo
