#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "features/catalog/domain/catalog_entities.h"

namespace marvo {

class Sql;

// What the filter panel's wide conditions test of each product, held in memory by the product's
// row beside the copy of its kept rows (CatalogKeptColumns, which reads and follows it), so that a
// unit, the free price, a brand, categories, suppliers or a price range over a million products is
// one pass over compact columns rather than a test of each product's rows in the store:
//   - its own columns (brand, unit with a missing one read as the empty one, free-price flag):
//     9 bytes a product;
//   - its categories and its suppliers: 4 bytes a product each, the first linked one's number,
//     and the whole list apart for the few products linked to more than one;
//   - whether it has a stock row in one of the company's shops (1 byte a product, read again
//     whole for another list of shops);
//   - the statistics' sums over its stock rows in the shops the filter chooses (positive, active,
//     inactive and negative stock, the retail and supply value at the prices of the same shop) and
//     whether such a row is small-left, at nought active stock or there at all: 49 bytes a product,
//     read again whole for another choice of shops;
//   - each price (supply, retail, wholesale): the smallest and largest over its price rows in
//     every shop (none without price rows), 16 bytes a product, with the values between them
//     apart for the products whose rows hold three or more different values; and the same over
//     the price rows of the chosen shops alone, when a range asks for them (made again for
//     another choice).
// Each part is read whole when a filter first asks for it, and only what it holds is read again
// for the products written since (see CatalogKeptColumns::follow). The prices are read whole from
// the products' kept rows (their smallest and largest price, how many price rows they have and
// how many name a shop: catalog_kept_sums), not from the price rows: a product whose price rows
// are at most two, or all of one value, is told by its kept row alone, in every shop; in the
// chosen shops too when its rows name every shop any price row names (the price rows' index of
// shops tells which, a look-up per shop), for it then has a row in each of them. Only the other
// products' price rows are read (none where every shop has one price per product). Texts are
// compared as the statements compare them, byte for byte; a stored value of a type the
// statements would compare otherwise (a brand stored as a number, a price as a text) leaves the
// part unable to answer, and the statements answer instead.
// One thread at a time (the database's own).
class CatalogFilterColumns {
public:
    enum Part : unsigned {
        own = 1,
        categories = 2,
        suppliers = 4,
        supplyPrices = 8,
        retailPrices = 16,
        wholesalePrices = 32,
        stocked = 64,  // whether the product has a stock row in one of the shops given (stockShops)
        shopFigures = 128,  // the statistics' sums over the stock rows of the chosen shops (chosenShops)
        // each price over the price rows of the chosen shops alone
        supplyPricesThere = 256,
        retailPricesThere = 512,
        wholesalePricesThere = 1024,
    };
    // The parts the filter's conditions read (none for a filter they leave alone).
    [[nodiscard]] static unsigned partsOf(const CatalogSearchFilter& filter);

    [[nodiscard]] unsigned held() const { return _held; }
    // Whether the parts `parts` are held and can answer.
    [[nodiscard]] bool answers(unsigned parts) const { return (_held & parts) == parts && !(_odd & parts); }
    void forget();
    // What the kept rows say of each product's price rows, by product row (CatalogKeptColumns
    // holds them): how many it has, and how many of them name a shop.
    struct PriceRows {
        const std::vector<std::uint32_t>* all = nullptr;
        const std::vector<std::uint32_t>* inShops = nullptr;
    };
    // Reads the parts of `parts` not yet held, for the products' rows below `size` and above;
    // `stockShops`, the shops of the part `stocked`, and `chosenShops`, those of `shopFigures` and
    // the prices there, read them again when they differ from their own. A price in the chosen
    // shops is made of the same price in every shop, held (and read along when it is not) and
    // `priceRows`: another choice of shops reads only the products those do not tell. At most
    // `sliceRows` product rows a call: the parts being read hold nothing until their last slice
    // (the rows written meanwhile are read again as for the parts held). True once every part of
    // `parts` is held.
    bool readWhole(Sql& sql, unsigned parts, std::size_t size, const PriceRows& priceRows, const std::vector<QString>& stockShops = {},
                   const std::vector<QString>& chosenShops = {}, std::size_t sliceRows = SIZE_MAX);
    // Reads again what it holds of the products of `rows` (sorted), which were written since.
    void readAgain(Sql& sql, const std::vector<qint64>& rows);
    // Makes every held column hold at least `size` rows (a product unknown to it matches nothing).
    void grow(std::size_t size);

    // The filter's conditions over the columns, made once for a pass.
    class Test {
    public:
        [[nodiscard]] bool passes(std::size_t row) const;

    private:
        friend class CatalogFilterColumns;
        struct Range {
            unsigned part = 0;
            double low = 0;
            std::optional<double> high;
            bool positiveOnly = false;
            [[nodiscard]] bool holds(double v) const { return v >= low && (!high || v <= *high) && (!positiveOnly || v > 0); }
        };
        const CatalogFilterColumns* _of = nullptr;
        std::vector<bool> _brands, _units, _categories, _suppliers;  // by number; empty: not asked
        bool _brandAsked = false, _unitAsked = false, _categoryAsked = false, _supplierAsked = false;
        int _free = -1;  // the free-price state asked (-1: any)
        bool _stocked = false;
        std::vector<Range> _ranges;
    };
    // The test of `filter`'s conditions (the parts it reads held and answering), and of the stock
    // rows in the shops of `stocked` when `inStockShops`.
    [[nodiscard]] Test testOf(const CatalogSearchFilter& filter, bool inStockShops) const;

    // What the stock rows of the chosen shops add up to for a product (the part `shopFigures`).
    enum ShopFlag : std::uint8_t { stockedThere = 1, smallLeftThere = 2, noughtActiveThere = 4 };
    struct ShopFigures {
        std::vector<double> positive, active, inactive, below, retailValue, supplyValue;
        std::vector<std::uint8_t> flags;
    };
    [[nodiscard]] const ShopFigures& shopFiguresHeld() const { return _figures; }

    // The memory it holds, in bytes (the dictionaries of texts aside).
    [[nodiscard]] std::size_t bytes() const;

private:
    // Texts numbered from 1 in the order first seen (0: none, which matches nothing).
    struct Numbers {
        QHash<QByteArray, std::uint32_t> of;
        std::uint32_t numberOf(const QByteArray& text);
        [[nodiscard]] std::uint32_t find(const QString& text) const { return of.value(text.toUtf8(), 0); }
    };
    // A product's linked numbers: the first one by row, all of them apart when more than one.
    struct Links {
        static constexpr std::uint32_t many = 0xffffffffu;
        std::vector<std::uint32_t> first;
        std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> more;
        void add(std::size_t row, std::uint32_t number);
        void clear(std::size_t row);
    };
    // One price's smallest and largest value by row, and the other values of a product apart.
    struct Prices {
        std::vector<double> low, high;
        std::unordered_map<std::uint32_t, std::vector<double>> between;
    };
    void readOwn(Sql& sql, const QString& from, const QString* rows);
    void readLinks(Sql& sql, unsigned part, const QString& from, const QString* rows);
    void readPrices(Sql& sql, unsigned parts, const QString& from, const QString* rows);
    // The price parts of `parts` for the product rows from `from` up to `to` (none: to the end):
    // each price in every shop, its smallest and largest by product, from the kept rows; the
    // prices there made of them (tellPrices); for the products they do not tell, their price rows.
    void readPricesKept(Sql& sql, unsigned parts, const PriceRows& priceRows, std::size_t from, std::optional<std::size_t> to);
    // The prices of `parts` for the rows from `from` up to `to`, as far as the same price in every
    // shop (held, or just read) and `priceRows` tell them; `rowsRead` gains the others.
    void tellPrices(unsigned parts, const PriceRows& priceRows, std::size_t from, std::size_t to, std::vector<qint64>& rowsRead);
    // The prices of `parts` of the products of `rows` read from their price rows.
    void readPriceRows(Sql& sql, unsigned parts, std::vector<qint64> rows);
    // The shops any price row names, counted, and whether one of them is chosen (for the prices
    // there, made after it).
    void countPricedShops(Sql& sql, const std::vector<QString>& chosenShops);
    void readStocked(Sql& sql, const QString& from, const QString* rows);
    void readShopFigures(Sql& sql, const QString& from, const QString* rows);
    void readParts(Sql& sql, unsigned parts, const QString& from, const QString* rows);
    void clear(unsigned parts);
    void clearRows(unsigned parts, const std::vector<qint64>& rows);
    [[nodiscard]] Links& linksOf(unsigned part) { return part == categories ? _categories : _suppliers; }
    [[nodiscard]] Prices& pricesOf(unsigned part) { return const_cast<Prices&>(std::as_const(*this).pricesOf(part)); }
    [[nodiscard]] const Prices& pricesOf(unsigned part) const {
        switch (part) {
            case supplyPrices: return _supply;
            case retailPrices: return _retail;
            case wholesalePrices: return _wholesale;
            case supplyPricesThere: return _supplyThere;
            case retailPricesThere: return _retailThere;
            default: return _wholesaleThere;
        }
    }

    unsigned _held = 0;
    unsigned _reading = 0;     // parts read a slice at a time, up to `_nextRow` so far
    std::size_t _nextRow = 0;
    unsigned _odd = 0;  // parts holding a value the statements compare otherwise
    std::size_t _size = 0;
    Numbers _brandNumbers, _unitNumbers, _categoryNumbers, _supplierNumbers;
    std::vector<std::uint32_t> _brand, _unit;
    std::vector<std::uint8_t> _free;  // 0: free_price 0 or NULL, 1: free_price 1, 2: neither
    Links _categories, _suppliers;
    QString _stockShops;  // of `_stocked`, a JSON list
    std::vector<std::uint8_t> _stocked;
    QString _chosenShops;  // of `_figures` and the prices there, a JSON list
    qint64 _pricedShops = 0;     // the shops any price row names, when the prices there were read
    bool _chosenPriced = false;  // one of them chosen
    ShopFigures _figures;
    Prices _supply, _retail, _wholesale, _supplyThere, _retailThere, _wholesaleThere;
};

}  // namespace marvo
