#pragma once

// What the two halves of OrderKeptRows (its reads, order_dao_kept_rows.cpp, and its searches,
// order_dao_kept_rows_search.cpp) share: the marks of a slot.

#include <cstdint>
#include <limits>

namespace marvo::order_kept_rows_parts {

constexpr std::uint32_t none = std::numeric_limits<std::uint32_t>::max();
constexpr std::uint16_t noText = std::numeric_limits<std::uint16_t>::max();

// What the flags of a slot say; each but `present` is the statements' own expression, worked out
// by SQLite when the row is read (rowSelect).
enum Flag : std::uint16_t {
    present = 1,            // the slot holds a row of the copy
    listable = 2,           // paid or not a later order, as the search keeps them
    deletedYes = 4,         // deleted = 1
    deletedNo = 8,          // deleted null or 0
    eposYes = 16,           // a receipt's QR code
    eposNo = 32,            // no fiscal information or no code
    recorded = 64,          // made here and confirmed by the server
    keptFlag = 128,         // not deleted
    detailed = 256,         // not deleted, with a detail
    unpricedDetailed = 512, // no total, with a detail
    priced = 1024,          // a total
    priceText = 2048,       // a total that is no number (above every number)
    numberNull = 4096,
    customerNull = 8192,
    userNull = 16384,
    lineSold = 32768,  // the lines' sold measure is there
};
constexpr std::uint16_t namesNull = numberNull | customerNull | userNull;

// A search's marks of the orders the outbound queue names.
enum Mark : std::uint8_t { named = 1, queued = 2, delivered = 4, underway = 8, refused = 16 };
enum Kind : std::uint8_t { other, sale, returned, exchanged };
// Added to a slot's kind when the order was made at this till.
constexpr std::uint8_t madeHereMark = 128;

}  // namespace marvo::order_kept_rows_parts
