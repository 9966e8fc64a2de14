#pragma once

namespace marvo {

class MarvoSqliteDatabase;

// Makes the product, order and customer stores ask the outbound queue, inside their merge
// transactions, which rows still carry unsent local changes, so an inbound page never overwrites
// them.
void connectOutboundQueueToStores(MarvoSqliteDatabase& db);

}  // namespace marvo
