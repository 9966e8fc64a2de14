#pragma once

#include <QString>

#include <vector>

#include "features/catalog/domain/catalog_cells.h"
#include "features/catalog/domain/catalog_columns.h"
#include "features/catalog/domain/catalog_entities.h"
#include "shared/data/xlsx/xlsx_workbook.h"

namespace marvo {

// The translated titles of the sheet's columns: the row number, the chosen columns, the unit.
struct CatalogSheetTitles {
    QString number;
    std::vector<QString> columns;
    QString unit;
};

// The sheet's header row.
[[nodiscard]] std::vector<XlsxCell> catalogSheetHeader(const CatalogSheetTitles& titles);
// The rows of `count` products from `first` on, numbered from `numberedAfter + first + 1` (a
// part of a longer sheet numbers on from the rows before it). Pure, for building a long sheet in
// parts off the user-interface thread.
[[nodiscard]] std::vector<std::vector<XlsxCell>> catalogSheetRows(const std::vector<CatalogProductEntity>& products,
                                                                  std::size_t first, std::size_t count,
                                                                  const std::vector<CatalogColumn>& columns,
                                                                  const CatalogCurrency& currency = {},
                                                                  const CatalogCounting& counting = {},
                                                                  std::size_t numberedAfter = 0);

// The sheet "Catalog": a header row, then one row per product in the columns the grid shows.
// Stock and prices are numbers (empty where a product has none), the rest texts; the stock and
// each price are the grid's over the counted shops (the lowest of a price's range). Pure, so it
// may be built off the user-interface thread.
[[nodiscard]] XlsxWorkbook catalogWorkbook(const std::vector<CatalogProductEntity>& products,
                                           const std::vector<CatalogColumn>& columns, const CatalogSheetTitles& titles,
                                           const CatalogCurrency& currency = {}, const CatalogCounting& counting = {});

}  // namespace marvo
