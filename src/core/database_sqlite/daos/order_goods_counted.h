#pragma once

// What the lines of a document count among the goods of a day, by the document's type: what they
// sold, unless it is a return (a return sells nothing); what they took back, unless it is a sale
// (a sale's lines only note what later returns and exchanges took back from them, and those count
// it). The shift report's sums, in each of the ways they are read, and the sales sheet's rows
// count the lines by these rules.

#include <QString>

namespace marvo::order_goods {

template <typename Kind>
constexpr bool countsSold(Kind kind) {
    return kind != Kind::returned;
}
template <typename Kind>
constexpr bool countsReturned(Kind kind) {
    return kind != Kind::sale;
}

// The same rules by the type an order is stored with ("SALE", "RETURN", "EXCHANGE"; empty when
// none, which counts both as SQL's "is not" does).
inline bool countsSold(const QString& orderType) { return orderType != QLatin1String("RETURN"); }
inline bool countsReturned(const QString& orderType) { return orderType != QLatin1String("SALE"); }

// The same rules in SQL, over the order of alias `order` and its line of alias `line`: null where
// the line counts nothing.
inline QString soldSql(const QString& order, const QString& line) {
    return QStringLiteral("case when ") + order + QStringLiteral(".order_type is not 'RETURN' then ") + line +
           QStringLiteral(".measurement_value end");
}
inline QString returnedSql(const QString& order, const QString& line) {
    return QStringLiteral("case when ") + order + QStringLiteral(".order_type is not 'SALE' then ") + line +
           QStringLiteral(".returned_measurement_value end");
}

}  // namespace marvo::order_goods
