#pragma once

#include <variant>
#include <vector>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/sql.h"
#include "core/database_sqlite/tables/product_table.h"

// What both halves of the product search (the sale search and the catalogue query) read a
// statement's answer with.
namespace marvo::product_search_rows {

inline std::vector<ProductTableData> readProducts(Sql& sql, const SearchSql& statement) {
    Query q = sql.query(statement.text, statement.variables);
    return readRows<ProductTableData>(q);
}

inline qint64 readCount(Sql& sql, const SearchSql& statement) {
    const auto v = sql.scalar(statement.text, statement.variables);
    if (!v || isNull(*v)) return 0;
    return std::get<qint64>(*v);
}

}  // namespace marvo::product_search_rows
