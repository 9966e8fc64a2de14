#include "core/database_sqlite/daos/product_sale_index.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <ranges>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/sql.h"

namespace marvo {

namespace {

// The texts of one product: the four columns joined by this byte, and apart from them its
// additional barcodes joined by it. A word never holds it (such a word is left to the statements),
// so a match never spans two columns.
constexpr char fieldSeparator = '\x1f';

// Rows are kept in chunks of about this many, so that a change rewrites one chunk.
constexpr std::size_t chunkTarget = 1024;
constexpr std::size_t chunkMax = 2 * chunkTarget;
// Rows taken in one by one up to this share of the index; beyond it a fresh read is cheaper.
constexpr std::size_t changesForRebuild = 20000;
// The scan is split over threads only for indexes this large.
constexpr std::size_t parallelFrom = 150000;

constexpr const char* logSchema = R"sql(
CREATE TABLE IF NOT EXISTS product_sale_index_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, product_id TEXT);
CREATE TRIGGER IF NOT EXISTS product_sale_index_product_insert AFTER INSERT ON products BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (NEW.id);
END;
DROP TRIGGER IF EXISTS product_sale_index_product_update;
CREATE TRIGGER IF NOT EXISTS product_sale_index_product_change AFTER UPDATE ON products
WHEN OLD.rowid IS NOT NEW.rowid OR OLD.id IS NOT NEW.id OR OLD.is_visible IS NOT NEW.is_visible OR OLD.name IS NOT NEW.name
    OR OLD.created_at IS NOT NEW.created_at OR OLD.product_type_id IS NOT NEW.product_type_id
    OR OLD.name_lower IS NOT NEW.name_lower OR OLD.base_name_lower IS NOT NEW.base_name_lower
    OR OLD.sku_lower IS NOT NEW.sku_lower OR OLD.barcode_lower IS NOT NEW.barcode_lower BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (OLD.id);
    INSERT INTO product_sale_index_log (product_id) SELECT NEW.id WHERE NEW.id IS NOT OLD.id;
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_product_delete AFTER DELETE ON products BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (OLD.id);
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_barcode_insert AFTER INSERT ON product_barcodes BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (NEW.product_id);
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_barcode_update AFTER UPDATE ON product_barcodes
WHEN OLD.product_id IS NOT NEW.product_id OR OLD.barcode_lower IS NOT NEW.barcode_lower BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (OLD.product_id);
    INSERT INTO product_sale_index_log (product_id) SELECT NEW.product_id WHERE NEW.product_id IS NOT OLD.product_id;
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_barcode_delete AFTER DELETE ON product_barcodes BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (OLD.product_id);
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_stock_insert AFTER INSERT ON product_shop_stocks BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (NEW.product_id);
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_stock_update AFTER UPDATE ON product_shop_stocks
WHEN OLD.product_id IS NOT NEW.product_id OR OLD.shop_id IS NOT NEW.shop_id
    OR (OLD.total_active_measurement_value > 0) IS NOT (NEW.total_active_measurement_value > 0) BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (OLD.product_id);
    INSERT INTO product_sale_index_log (product_id) SELECT NEW.product_id WHERE NEW.product_id IS NOT OLD.product_id;
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_stock_delete AFTER DELETE ON product_shop_stocks BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (OLD.product_id);
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_log_prune AFTER INSERT ON product_sale_index_log
WHEN NEW.seq % 4096 = 0 BEGIN
    DELETE FROM product_sale_index_log WHERE seq <= NEW.seq - 200000;
END;
)sql";

// A 256-bit summary of the bytes and byte pairs of a text: a text holds a word only if its
// summary holds the word's. It passes a row to the substring test; it never decides alone.
using Signature = std::array<std::uint64_t, 4>;

inline void setBit(Signature& s, unsigned bit) { s[bit >> 6] |= std::uint64_t{1} << (bit & 63u); }
inline unsigned byteBit(unsigned char a) { return (static_cast<std::uint32_t>(a) * 0x9E3779B1u) >> 24; }
inline unsigned pairBit(unsigned char a, unsigned char b) {
    return ((static_cast<std::uint32_t>(a) << 8 | b) * 0x85EBCA6Bu + 0x7F4A7C15u) >> 24;
}

void addSignature(Signature& s, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        setBit(s, byteBit(a));
        if (i + 1 < text.size()) setBit(s, pairBit(a, static_cast<unsigned char>(text[i + 1])));
    }
}

inline bool covers(const Signature& row, const Signature& wanted) {
    return (row[0] & wanted[0]) == wanted[0] && (row[1] & wanted[1]) == wanted[1] && (row[2] & wanted[2]) == wanted[2] &&
           (row[3] & wanted[3]) == wanted[3];
}

// A word to find, with the byte its search looks for first: the rarest-looking one, so that the
// scan does not stop at every lead byte of Cyrillic text, space or digit. Never empty.
struct Needle {
    std::string bytes;
    std::size_t anchor = 0;

    explicit Needle(std::string word) : bytes(std::move(word)) {
        const auto commonness = [](unsigned char b) {
            if (b == 0xD0 || b == 0xD1) return 3;
            if (b == ' ' || (b >= '0' && b <= '9')) return 2;
            return 1;
        };
        for (std::size_t i = 1; i < bytes.size(); ++i)
            if (commonness(static_cast<unsigned char>(bytes[i])) < commonness(static_cast<unsigned char>(bytes[anchor]))) anchor = i;
    }

    [[nodiscard]] bool foundIn(const char* text, std::size_t length) const {
        const std::size_t m = bytes.size();
        if (m > length) return false;
        const char wanted = bytes[anchor];
        const char* at = text + anchor;
        const char* end = text + (length - m) + anchor + 1;
        while (at < end) {
            at = static_cast<const char*>(std::memchr(at, wanted, static_cast<std::size_t>(end - at)));
            if (!at) return false;
            if (std::memcmp(at - anchor, bytes.data(), m) == 0) return true;
            ++at;
        }
        return false;
    }
};

std::uint32_t hashOf(std::string_view id) { return static_cast<std::uint32_t>(std::hash<std::string_view>{}(id)); }

// The place of a product in the sale order: newest creation time first (no time last), then by
// id, both texts compared byte by byte as SQLite's BINARY collation does.
struct Key {
    bool createdNull = true;
    std::string_view created;
    std::string_view id;
};

bool before(const Key& a, const Key& b) {
    if (a.createdNull != b.createdNull) return !a.createdNull;
    if (!a.createdNull) {
        const int c = a.created.compare(b.created);
        if (c != 0) return c > 0;
    }
    return a.id < b.id;
}

constexpr std::uint32_t none = UINT32_MAX;
constexpr std::uint16_t noCreated = UINT16_MAX;
// Ids and creation times are kept with 16-bit lengths; a longer one leaves the search to the statements.
constexpr std::size_t longestKey = UINT16_MAX - 1;

enum : std::uint8_t {
    stocklessFlag = 1,
    shoplessStockFlag = 2,
    // Some column or additional barcode is not NULL: an empty catalogue text finds the product.
    textedFlag = 4,
    // A name or type stored as a number: the catalogue's order or type test is left to the statements.
    oddNameFlag = 8,
    oddTypeFlag = 16,
};

// How one product's bytes are laid out: [created][id][name][the four columns], the additional
// barcodes elsewhere.
struct Layout {
    std::uint32_t nameLength = none;  // none: no name
    std::uint32_t mainLength = 0;
    std::uint16_t createdLength = noCreated;
    std::uint16_t idLength = 0;
    std::uint16_t type = 0;  // 0: no type, else the type's number + 1
    std::uint8_t flags = 0;

    [[nodiscard]] std::uint32_t idOffset() const { return createdLength == noCreated ? 0u : createdLength; }
    [[nodiscard]] std::uint32_t nameOffset() const { return idOffset() + idLength; }
    [[nodiscard]] std::uint32_t mainOffset() const { return nameOffset() + (nameLength == none ? 0u : nameLength); }
};

// A product as it is read for a change or taken out of a chunk to be changed.
struct Item {
    qint64 rowid = 0;
    Layout layout;
    std::vector<char> bytes;
    std::vector<char> extra;
    std::vector<std::uint32_t> shops;

    [[nodiscard]] std::string_view at(std::uint32_t offset, std::uint32_t length) const { return {bytes.data() + offset, length}; }
    [[nodiscard]] std::string_view id() const { return at(layout.idOffset(), layout.idLength); }
    [[nodiscard]] Key key() const {
        const bool null = layout.createdLength == noCreated;
        return {null, null ? std::string_view() : at(0, layout.createdLength), id()};
    }
};

// A product inside a chunk: its bytes live in the chunk's arena, its additional barcodes in the
// chunk's list of them.
struct Entry {
    qint64 rowid = 0;
    std::uint64_t shops = 0;       // shops numbered below 64
    std::uint32_t wide = none;     // index into Chunk::wideShops for the others
    std::uint32_t offset = 0;      // of the layout's bytes
    std::uint32_t extraOffset = 0;  // in Chunk::extras
    std::uint32_t extraLength = 0;
    std::uint32_t idHash = 0;
    Layout layout;
};

void append(std::vector<char>& out, const char* data, std::size_t size) { out.insert(out.end(), data, data + size); }

// Room for `more` bytes, growing by a quarter rather than doubling: the byte lists are most of the
// index, and a full read fills them all at once.
void makeRoom(std::vector<char>& bytes, std::size_t more) {
    const std::size_t needed = bytes.size() + more;
    if (needed > bytes.capacity()) bytes.reserve(std::max(needed, bytes.capacity() + bytes.capacity() / 4 + 256));
}

struct Chunk {
    std::vector<Signature> signatures;
    std::vector<Entry> entries;
    // Per product its created time, id, name and columns.
    std::vector<char> arena;
    // The additional barcodes, apart: the full read takes them in after the products, and a list
    // that grows moves to the end of this one only.
    std::vector<char> extras;
    std::vector<std::vector<std::uint32_t>> wideShops;

    [[nodiscard]] std::string_view at(std::uint32_t offset, std::uint32_t length) const { return {arena.data() + offset, length}; }
    [[nodiscard]] std::string_view created(const Entry& e) const {
        return e.layout.createdLength == noCreated ? std::string_view() : at(e.offset, e.layout.createdLength);
    }
    [[nodiscard]] std::string_view id(const Entry& e) const { return at(e.offset + e.layout.idOffset(), e.layout.idLength); }
    [[nodiscard]] std::string_view name(const Entry& e) const {
        return e.layout.nameLength == none ? std::string_view() : at(e.offset + e.layout.nameOffset(), e.layout.nameLength);
    }
    [[nodiscard]] const char* main(const Entry& e) const { return arena.data() + e.offset + e.layout.mainOffset(); }
    [[nodiscard]] const char* extra(const Entry& e) const { return extras.data() + e.extraOffset; }
    [[nodiscard]] Key key(const Entry& e) const { return {e.layout.createdLength == noCreated, created(e), id(e)}; }

    // Exactly the room these items need, for a chunk made of them.
    template <typename Items>
    void reserveFor(const Items& items) {
        std::size_t count = 0;
        std::size_t bytes = 0;
        std::size_t extra = 0;
        for (const Item& item : items) {
            ++count;
            bytes += item.bytes.size();
            extra += item.extra.size();
        }
        entries.reserve(count);
        signatures.reserve(count);
        arena.reserve(bytes);
        extras.reserve(extra);
    }

    [[nodiscard]] Signature signatureOf(const Entry& e) const {
        Signature s{};
        addSignature(s, std::string_view(main(e), e.layout.mainLength));
        if (e.extraLength > 0) addSignature(s, std::string_view(extra(e), e.extraLength));
        return s;
    }

    void addShop(Entry& e, std::uint32_t shop) {
        if (shop < 64) {
            e.shops |= std::uint64_t{1} << shop;
            return;
        }
        if (e.wide == none) {
            e.wide = static_cast<std::uint32_t>(wideShops.size());
            wideShops.emplace_back();
        }
        wideShops[e.wide].push_back(shop);
    }

    // Adds an additional barcode to the product's list, moving the list to the end when something
    // was written after it.
    void addExtra(Entry& e, const char* text, std::size_t size) {
        const std::size_t joined = e.extraLength > 0 ? 1 : 0;
        makeRoom(extras, e.extraLength + joined + size);
        if (e.extraLength > 0 && e.extraOffset + e.extraLength != extras.size()) {
            const std::size_t from = e.extraOffset;
            e.extraOffset = static_cast<std::uint32_t>(extras.size());
            for (std::size_t i = 0; i < e.extraLength; ++i) extras.push_back(extras[from + i]);
        }
        if (e.extraLength == 0) e.extraOffset = static_cast<std::uint32_t>(extras.size());
        if (joined) extras.push_back(fieldSeparator);
        append(extras, text, size);
        e.extraLength += static_cast<std::uint32_t>(joined + size);
    }

    void add(const Item& item) {
        Entry e;
        e.rowid = item.rowid;
        e.layout = item.layout;
        e.idHash = hashOf(item.id());
        makeRoom(arena, item.bytes.size());
        e.offset = static_cast<std::uint32_t>(arena.size());
        append(arena, item.bytes.data(), item.bytes.size());
        makeRoom(extras, item.extra.size());
        e.extraOffset = static_cast<std::uint32_t>(extras.size());
        e.extraLength = static_cast<std::uint32_t>(item.extra.size());
        append(extras, item.extra.data(), item.extra.size());
        for (const auto shop : item.shops) addShop(e, shop);
        entries.push_back(e);
        signatures.push_back(signatureOf(entries.back()));
    }

    [[nodiscard]] Item item(std::size_t i) const {
        const Entry& e = entries[i];
        Item out;
        out.rowid = e.rowid;
        out.layout = e.layout;
        const auto begin = arena.begin() + e.offset;
        out.bytes.assign(begin, begin + e.layout.mainOffset() + e.layout.mainLength);
        out.extra.assign(extras.begin() + e.extraOffset, extras.begin() + e.extraOffset + e.extraLength);
        for (std::uint32_t shop = 0; shop < 64; ++shop)
            if (e.shops & (std::uint64_t{1} << shop)) out.shops.push_back(shop);
        if (e.wide != none) out.shops.insert(out.shops.end(), wideShops[e.wide].begin(), wideShops[e.wide].end());
        return out;
    }

    [[nodiscard]] bool holdsShop(const Entry& e, std::uint32_t shop) const {
        if (shop < 64) return (e.shops & (std::uint64_t{1} << shop)) != 0;
        if (e.wide == none) return false;
        const auto& w = wideShops[e.wide];
        return std::find(w.begin(), w.end(), shop) != w.end();
    }

    // Whether the product holds every word, in its own columns or, when asked, in its additional barcodes.
    [[nodiscard]] bool holdsAll(const Entry& e, const std::vector<Needle>& words, bool additional) const {
        const char* text = main(e);
        for (const auto& w : words) {
            if (w.foundIn(text, e.layout.mainLength)) continue;
            if (additional && e.extraLength > 0 && w.foundIn(extra(e), e.extraLength)) continue;
            return false;
        }
        return true;
    }
};

// Cuts items, already in sale order, into chunks. Each item's memory is given back once it is copied.
void appendChunks(std::vector<Chunk>& out, std::vector<Item>& items) {
    if (items.empty()) return;
    const std::size_t pieces = (items.size() + chunkTarget - 1) / chunkTarget;
    const std::size_t per = (items.size() + pieces - 1) / pieces;
    for (std::size_t start = 0; start < items.size(); start += per) {
        const auto first = items.begin() + static_cast<std::ptrdiff_t>(start);
        const auto last = items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), start + per));
        Chunk chunk;
        chunk.reserveFor(std::ranges::subrange(first, last));
        for (auto it = first; it != last; ++it) {
            chunk.add(*it);
            *it = Item();
        }
        out.push_back(std::move(chunk));
    }
}

// Appends the text SQLite's instr() would search in a cell; false for a real or a blob, whose
// text forms the index does not reproduce.
bool appendText(std::vector<char>& out, const Query::Cell& cell) {
    if (cell.type == SqlType::null) return true;
    if (cell.type == SqlType::text) {
        append(out, cell.text, static_cast<std::size_t>(cell.size));
        return true;
    }
    if (cell.type == SqlType::integer) {
        const std::string digits = std::to_string(cell.integer);
        append(out, digits.data(), digits.size());
        return true;
    }
    return false;
}

// The columns every read of the products takes, in this order.
const QString productColumns = QStringLiteral(
    "select p.rowid, p.id, p.created_at, p.name, p.name_lower, p.base_name_lower, p.sku_lower, p.barcode_lower, "
    "coalesce(p.product_type_id = ?1 or p.product_type_id = ?2, 0), p.product_type_id from products p where p.is_visible = 1");

// Runs `scan(from, to, part)` over ranges of the chunks, on several threads for large indexes;
// the parts come back in chunk order.
template <typename Part, typename Scan>
std::vector<Part> overChunks(std::size_t chunks, std::size_t rows, const Scan& scan) {
    std::vector<Part> parts;
    const unsigned hardware = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    if (rows >= parallelFrom && chunks >= hardware) {
        parts.resize(hardware);
        std::vector<std::thread> threads;
        const std::size_t per = (chunks + hardware - 1) / hardware;
        for (unsigned t = 1; t < hardware; ++t) {
            const std::size_t from = std::min(chunks, t * per);
            const std::size_t to = std::min(chunks, from + per);
            threads.emplace_back([&scan, &parts, from, to, t] { scan(from, to, parts[t]); });
        }
        scan(0, std::min(chunks, per), parts[0]);
        for (auto& t : threads) t.join();
    } else {
        parts.resize(1);
        scan(0, chunks, parts[0]);
    }
    return parts;
}

}  // namespace

struct ProductSaleIndex::State {
    bool built = false;
    // False when the stored values have a type whose order the index does not keep.
    bool usable = true;
    qint64 lastSeq = 0;
    std::vector<Chunk> chunks;
    std::unordered_map<std::string, std::uint32_t> shopNumbers;
    std::unordered_map<std::string, std::uint16_t> typeNumbers;
    std::size_t size = 0;
    Stats stats;
    // Changes with every read or change taken in: what was found before stays valid while it holds.
    std::uint64_t generation = 0;

    struct Ref {
        std::uint32_t chunk;
        std::uint32_t index;
    };
    // The last catalogue query's matches, in sale order.
    struct Matches {
        std::uint64_t generation = UINT64_MAX;
        QString text;
        std::vector<QString> excludedTypes;
        std::uint8_t odd = 0;
        std::vector<Ref> rows;
    };
    Matches lastMatches;

    // Numbers of shops and types, the first few found without a string made per row.
    std::vector<std::string> shopNames;
    std::vector<std::string> typeNames;

    std::uint32_t shopNumber(std::string_view shop) {
        for (std::size_t i = 0; i < shopNames.size() && i < 64; ++i)
            if (shopNames[i] == shop) return static_cast<std::uint32_t>(i);
        const auto [it, added] = shopNumbers.try_emplace(std::string(shop), static_cast<std::uint32_t>(shopNumbers.size()));
        if (added) shopNames.push_back(it->first);
        return it->second;
    }
    // 0 when there are too many types to number.
    std::uint16_t typeNumber(std::string_view type) {
        for (std::size_t i = 0; i < typeNames.size() && i < 16; ++i)
            if (typeNames[i] == type) return static_cast<std::uint16_t>(i + 1);
        const std::string text(type);
        if (const auto it = typeNumbers.find(text); it != typeNumbers.end()) return it->second;
        if (typeNumbers.size() >= UINT16_MAX - 1) return 0;
        const auto number = static_cast<std::uint16_t>(typeNumbers.size() + 1);
        typeNumbers.emplace(text, number);
        typeNames.push_back(text);
        return number;
    }

    // Appends the layout's bytes of the product row `q` (read with productColumns) to `out`.
    bool readProduct(const Query& q, std::vector<char>& out, Layout& layout);
    // The visible products of the ids given as a JSON array, with their additional barcodes and
    // stocked shops, in no particular order.
    std::vector<Item> read(Sql& sql, const QByteArray& idsJson);
    void rebuild(Sql& sql);
    void take(Sql& sql, const std::vector<std::string>& ids);
    bool catchUp(Sql& sql);
};

bool ProductSaleIndex::State::readProduct(const Query& q, std::vector<char>& out, Layout& layout) {
    const auto id = q.cell(1);
    const auto created = q.cell(2);
    if (id.type != SqlType::text || (created.type != SqlType::text && created.type != SqlType::null) ||
        static_cast<std::size_t>(id.size) > longestKey || static_cast<std::size_t>(created.size) > longestKey)
        return false;
    layout = Layout{};
    if (created.type == SqlType::text) {
        append(out, created.text, static_cast<std::size_t>(created.size));
        layout.createdLength = static_cast<std::uint16_t>(created.size);
    }
    append(out, id.text, static_cast<std::size_t>(id.size));
    layout.idLength = static_cast<std::uint16_t>(id.size);
    const auto name = q.cell(3);
    if (name.type == SqlType::text) {
        append(out, name.text, static_cast<std::size_t>(name.size));
        layout.nameLength = static_cast<std::uint32_t>(name.size);
    } else if (name.type != SqlType::null) {
        layout.flags |= oddNameFlag;
    }
    const std::size_t mainStart = out.size();
    for (int c = 0; c < 4; ++c) {
        const auto column = q.cell(4 + c);
        if (c > 0) out.push_back(fieldSeparator);
        if (!appendText(out, column)) return false;
        if (column.type != SqlType::null) layout.flags |= textedFlag;
    }
    layout.mainLength = static_cast<std::uint32_t>(out.size() - mainStart);
    if (q.cell(8).integer != 0) layout.flags |= stocklessFlag;
    const auto type = q.cell(9);
    if (type.type == SqlType::text) {
        layout.type = typeNumber(std::string_view(type.text, static_cast<std::size_t>(type.size)));
        if (layout.type == 0) return false;
    } else if (type.type != SqlType::null) {
        layout.flags |= oddTypeFlag;
    }
    return true;
}

std::vector<Item> ProductSaleIndex::State::read(Sql& sql, const QByteArray& idsJson) {
    const QString json = QString::fromUtf8(idsJson);
    std::vector<Item> items;
    Query products = sql.query(productColumns + QStringLiteral(" and p.id in (select value from json_each(?3))"),
                               {QString::fromLatin1(product_types::service), QString::fromLatin1(product_types::kit), json});
    while (products.next()) {
        Item item;
        item.rowid = products.cell(0).integer;
        if (!readProduct(products, item.bytes, item.layout)) {
            usable = false;
            return {};
        }
        items.push_back(std::move(item));
    }
    const auto find = [&](std::string_view id) -> Item* {
        for (auto& item : items)
            if (item.id() == id) return &item;
        return nullptr;
    };
    Query barcodes = sql.query(QStringLiteral("select b.product_id, b.barcode_lower from product_barcodes b where b.barcode_lower "
                                              "is not null and b.product_id in (select value from json_each(?1))"),
                               {json});
    while (barcodes.next()) {
        const auto owner = barcodes.cell(0);
        if (owner.type != SqlType::text) continue;
        Item* item = find(std::string_view(owner.text, static_cast<std::size_t>(owner.size)));
        if (!item) continue;
        if (!item->extra.empty()) item->extra.push_back(fieldSeparator);
        if (!appendText(item->extra, barcodes.cell(1))) {
            usable = false;
            return {};
        }
        item->layout.flags |= textedFlag;
    }
    Query stocks = sql.query(QStringLiteral("select s.product_id, s.shop_id from product_shop_stocks s where "
                                            "s.total_active_measurement_value > 0 and s.product_id in (select value from json_each(?1))"),
                             {json});
    while (stocks.next()) {
        const auto owner = stocks.cell(0);
        if (owner.type != SqlType::text) continue;
        Item* item = find(std::string_view(owner.text, static_cast<std::size_t>(owner.size)));
        if (!item) continue;
        const auto shop = stocks.cell(1);
        if (shop.type == SqlType::null) {
            item->layout.flags |= shoplessStockFlag;
        } else if (shop.type == SqlType::text) {
            item->shops.push_back(shopNumber(std::string_view(shop.text, static_cast<std::size_t>(shop.size))));
        } else {
            usable = false;
            return {};
        }
    }
    return items;
}

void ProductSaleIndex::State::rebuild(Sql& sql) {
    ++generation;
    lastMatches = Matches{};
    chunks = std::vector<Chunk>();
    size = 0;
    usable = true;
    built = false;
    // The log's last number, also when pruning or a wipe left the log empty.
    const auto seq = sql.scalar(QStringLiteral("select coalesce((select seq from sqlite_sequence where name = "
                                               "'product_sale_index_log'), (select max(seq) from product_sale_index_log), 0)"));
    lastSeq = seq && std::holds_alternative<qint64>(*seq) ? std::get<qint64>(*seq) : 0;

    // First the sale order alone: the keys of the visible products in table order, sorted. The
    // texts are then read in the same order straight into the place their rank gives them, so the
    // read never holds a second copy of them.
    struct KeyRow {
        qint64 rowid = 0;
        std::uint32_t offset = 0;
        std::uint16_t createdLength = noCreated;
        std::uint16_t idLength = 0;
    };
    std::vector<KeyRow> keys;
    std::string keyBytes;
    {
        Query q = sql.query(QStringLiteral("select p.rowid, p.id, p.created_at from products p where p.is_visible = 1 order by p.rowid"));
        while (q.next()) {
            const auto id = q.cell(1);
            const auto created = q.cell(2);
            if (id.type != SqlType::text || (created.type != SqlType::text && created.type != SqlType::null) ||
                static_cast<std::size_t>(id.size) > longestKey || static_cast<std::size_t>(created.size) > longestKey ||
                keyBytes.size() > UINT32_MAX - 2 * longestKey) {
                usable = false;
                return;
            }
            KeyRow k;
            k.rowid = q.cell(0).integer;
            k.offset = static_cast<std::uint32_t>(keyBytes.size());
            if (created.type == SqlType::text) {
                keyBytes.append(created.text, static_cast<std::size_t>(created.size));
                k.createdLength = static_cast<std::uint16_t>(created.size);
            }
            keyBytes.append(id.text, static_cast<std::size_t>(id.size));
            k.idLength = static_cast<std::uint16_t>(id.size);
            keys.push_back(k);
        }
    }
    const std::size_t n = keys.size();
    std::vector<std::uint32_t> rankOf(n);
    {
        const auto keyOf = [&](std::uint32_t i) {
            const KeyRow& k = keys[i];
            const std::string_view all(keyBytes);
            const bool null = k.createdLength == noCreated;
            const std::uint32_t created = null ? 0u : k.createdLength;
            return Key{null, all.substr(k.offset, created), all.substr(k.offset + created, k.idLength)};
        };
        std::vector<std::uint32_t> order(n);
        for (std::uint32_t i = 0; i < n; ++i) order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return before(keyOf(a), keyOf(b)); });
        for (std::uint32_t r = 0; r < n; ++r) rankOf[order[r]] = r;
    }
    keyBytes = std::string();
    const std::size_t pieces = (n + chunkTarget - 1) / chunkTarget;
    const std::size_t per = pieces == 0 ? 1 : (n + pieces - 1) / pieces;
    chunks.resize(pieces);
    for (std::size_t c = 0; c < pieces; ++c) chunks[c].entries.resize(std::min(per, n - c * per));

    SqlValues types{QString::fromLatin1(product_types::service), QString::fromLatin1(product_types::kit)};
    {
        Query products = sql.query(productColumns + QStringLiteral(" order by p.rowid"), types);
        std::size_t i = 0;
        std::vector<char> bytes;
        while (products.next()) {
            // The same read transaction: the same rows in the same order.
            if (i >= n || products.cell(0).integer != keys[i].rowid) {
                usable = false;
                return;
            }
            const std::uint32_t rank = rankOf[i];
            Chunk& chunk = chunks[rank / per];
            Entry& e = chunk.entries[rank % per];
            bytes.clear();
            if (!readProduct(products, bytes, e.layout)) {
                usable = false;
                return;
            }
            e.rowid = keys[i].rowid;
            makeRoom(chunk.arena, bytes.size());
            e.offset = static_cast<std::uint32_t>(chunk.arena.size());
            append(chunk.arena, bytes.data(), bytes.size());
            e.idHash = hashOf(chunk.id(e));
            ++i;
        }
        if (i != n) {
            usable = false;
            return;
        }
    }
    keys = std::vector<KeyRow>();
    rankOf = std::vector<std::uint32_t>();

    // Barcodes and stocks, matched to the products by id through an open-addressing table of their
    // places. All is read in the tables' own order: sequential pages instead of a look-up per row
    // through an id index.
    std::size_t slots = 16;
    while (slots < n * 2) slots <<= 1;
    std::vector<std::uint32_t> table(slots, none);
    const auto entryAt = [&](std::uint32_t place) -> std::pair<Chunk*, Entry*> {
        Chunk& chunk = chunks[place / per];
        return {&chunk, &chunk.entries[place % per]};
    };
    for (std::uint32_t place = 0; place < n; ++place) {
        std::size_t at = entryAt(place).second->idHash & (slots - 1);
        while (table[at] != none) at = (at + 1) & (slots - 1);
        table[at] = place;
    }
    const auto find = [&](const Query::Cell& owner) -> std::pair<Chunk*, Entry*> {
        if (owner.type != SqlType::text) return {nullptr, nullptr};
        const std::string_view id(owner.text, static_cast<std::size_t>(owner.size));
        const std::uint32_t h = hashOf(id);
        for (std::size_t at = h & (slots - 1); table[at] != none; at = (at + 1) & (slots - 1)) {
            const auto [chunk, entry] = entryAt(table[at]);
            if (entry->idHash == h && chunk->id(*entry) == id) return {chunk, entry};
        }
        return {nullptr, nullptr};
    };
    {
        Query barcodes = sql.query(
            QStringLiteral("select b.product_id, b.barcode_lower from product_barcodes b where b.barcode_lower is not null"));
        std::vector<char> text;
        while (barcodes.next()) {
            const auto [chunk, entry] = find(barcodes.cell(0));
            if (!chunk) continue;
            text.clear();
            if (!appendText(text, barcodes.cell(1))) {
                usable = false;
                return;
            }
            chunk->addExtra(*entry, text.data(), text.size());
            entry->layout.flags |= textedFlag;
        }
    }
    {
        Query stocks = sql.query(
            QStringLiteral("select s.product_id, s.shop_id from product_shop_stocks s where s.total_active_measurement_value > 0"));
        while (stocks.next()) {
            const auto [chunk, entry] = find(stocks.cell(0));
            if (!chunk) continue;
            const auto shop = stocks.cell(1);
            if (shop.type == SqlType::null) {
                entry->layout.flags |= shoplessStockFlag;
            } else if (shop.type == SqlType::text) {
                chunk->addShop(*entry, shopNumber(std::string_view(shop.text, static_cast<std::size_t>(shop.size))));
            } else {
                usable = false;
                return;
            }
        }
    }
    table = std::vector<std::uint32_t>();
    // The summaries, once every text is in place. Every allocation stays on this thread: memory
    // allocated on the helper threads would come from their own heaps and leave what this one freed
    // (the keys, the table, the lists' growth) unused.
    for (auto& chunk : chunks) {
        chunk.arena.shrink_to_fit();
        chunk.extras.shrink_to_fit();
        chunk.signatures.resize(chunk.entries.size());
    }
    overChunks<char>(chunks.size(), n, [this](std::size_t from, std::size_t to, char&) {
        for (std::size_t c = from; c < to; ++c) {
            Chunk& chunk = chunks[c];
            for (std::size_t i = 0; i < chunk.entries.size(); ++i) chunk.signatures[i] = chunk.signatureOf(chunk.entries[i]);
        }
    });
    size = n;
    built = true;
    ++stats.rebuilds;
}

void ProductSaleIndex::State::take(Sql& sql, const std::vector<std::string>& ids) {
    QJsonArray array;
    for (const auto& id : ids) array.append(QString::fromStdString(id));
    ++generation;
    std::vector<Item> fresh = read(sql, QJsonDocument(array).toJson(QJsonDocument::Compact));
    if (!usable) return;
    stats.changesApplied += static_cast<qint64>(ids.size());
    if (chunks.empty()) {
        std::sort(fresh.begin(), fresh.end(), [](const Item& a, const Item& b) { return before(a.key(), b.key()); });
        appendChunks(chunks, fresh);
        size = fresh.size();
        return;
    }

    // Which chunks hold the old rows of these ids: one pass over the id hashes.
    const std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
    std::uint64_t quick = 0;
    std::unordered_set<std::uint32_t> hashes;
    for (const auto& id : ids) {
        const auto h = hashOf(id);
        hashes.insert(h);
        quick |= std::uint64_t{1} << (h & 63u);
    }
    std::vector<std::vector<std::size_t>> removed(chunks.size());
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const auto& chunk = chunks[c];
        for (std::size_t i = 0; i < chunk.entries.size(); ++i) {
            const auto h = chunk.entries[i].idHash;
            if (!((quick >> (h & 63u)) & 1u) || !hashes.count(h)) continue;
            if (wanted.count(chunk.id(chunk.entries[i]))) removed[c].push_back(i);
        }
    }
    // Where each fresh row goes: the first chunk whose last row does not come before it.
    std::vector<std::vector<Item>> added(chunks.size());
    for (auto& item : fresh) {
        const auto it = std::partition_point(chunks.begin(), chunks.end(), [&](const Chunk& chunk) {
            return before(chunk.key(chunk.entries.back()), item.key());
        });
        const auto c = it == chunks.end() ? chunks.size() - 1 : static_cast<std::size_t>(it - chunks.begin());
        added[c].push_back(std::move(item));
    }
    std::vector<Chunk> next;
    next.reserve(chunks.size() + 1);
    std::size_t count = 0;
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const bool changed = !removed[c].empty() || !added[c].empty();
        if (!changed) {
            count += chunks[c].entries.size();
            next.push_back(std::move(chunks[c]));
            continue;
        }
        std::vector<Item> items;
        const auto& gone = removed[c];
        for (std::size_t i = 0; i < chunks[c].entries.size(); ++i)
            if (!std::binary_search(gone.begin(), gone.end(), i)) items.push_back(chunks[c].item(i));
        for (auto& item : added[c]) items.push_back(std::move(item));
        std::sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return before(a.key(), b.key()); });
        count += items.size();
        if (items.size() <= chunkMax) {
            if (!items.empty()) {
                Chunk chunk;
                chunk.reserveFor(items);
                for (const auto& item : items) chunk.add(item);
                next.push_back(std::move(chunk));
            }
        } else {
            appendChunks(next, items);
        }
    }
    chunks = std::move(next);
    size = count;
}

bool ProductSaleIndex::State::catchUp(Sql& sql) {
    if (!built) {
        rebuild(sql);
        return usable;
    }
    // Changes cut from the log before this index saw them (pruned, or the log emptied) leave a
    // gap between the last change it took and the first one still logged.
    Query bounds = sql.query(QStringLiteral(
        "select (select seq from sqlite_sequence where name = 'product_sale_index_log'), min(seq) from product_sale_index_log"));
    if (bounds.next()) {
        const auto high = bounds.cell(0);
        const auto low = bounds.cell(1);
        const bool logged = high.type == SqlType::integer && high.integer > lastSeq;
        if (logged && (low.type != SqlType::integer || low.integer > lastSeq + 1)) {
            rebuild(sql);
            return usable;
        }
    }
    Query log = sql.query(QStringLiteral("select seq, product_id from product_sale_index_log where seq > ? order by seq"), {lastSeq});
    std::unordered_set<std::string> seen;
    std::vector<std::string> ids;
    qint64 last = lastSeq;
    while (log.next()) {
        last = log.cell(0).integer;
        const auto id = log.cell(1);
        if (id.type != SqlType::text) continue;
        std::string text(id.text, static_cast<std::size_t>(id.size));
        if (seen.insert(text).second) ids.push_back(std::move(text));
    }
    if (ids.empty()) {
        lastSeq = last;
        return usable;
    }
    if (ids.size() > changesForRebuild || ids.size() * 4 > size) {
        rebuild(sql);
        return usable;
    }
    take(sql, ids);
    lastSeq = last;
    return usable;
}

ProductSaleIndex::ProductSaleIndex() : _state(std::make_unique<State>()) {}
ProductSaleIndex::~ProductSaleIndex() = default;

namespace {
const QString logMarker =
    QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'product_sale_index_product_change'");
}

bool ProductSaleIndex::hasLog(Sql& sql) {
    const auto present = sql.scalar(logMarker);
    return present && std::holds_alternative<qint64>(*present) && std::get<qint64>(*present) == 1;
}

void ProductSaleIndex::ensureLog(Sql& sql) {
    if (hasLog(sql)) return;
    sql.transaction([&] { sql.execScript(QString::fromLatin1(logSchema)); });
}

ProductSaleIndex::Stats ProductSaleIndex::stats() const {
    std::lock_guard lock(_mutex);
    return _state->stats;
}

namespace {

// The words as the index looks for them; nothing when one holds a byte the index cannot look for.
std::optional<std::vector<Needle>> needlesOf(const std::vector<QString>& lowered) {
    std::vector<Needle> words;
    for (const auto& w : lowered) {
        const QByteArray bytes = w.toUtf8();
        if (bytes.isEmpty() || bytes.contains('\0') || bytes.contains(fieldSeparator)) return std::nullopt;
        words.emplace_back(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    // The longest word is tried first: it is the one that rules out most rows.
    std::sort(words.begin(), words.end(), [](const Needle& a, const Needle& b) { return a.bytes.size() > b.bytes.size(); });
    return words;
}

Signature signatureOfWords(const std::vector<Needle>& words) {
    Signature wanted{};
    for (const auto& w : words) addSignature(wanted, w.bytes);
    return wanted;
}

}  // namespace

std::optional<ProductSaleIndex::Answer> ProductSaleIndex::search(Sql& sql, const Request& request) {
    const auto needles = needlesOf(request.loweredWords);
    if (!needles) return std::nullopt;
    const std::vector<Needle>& words = *needles;
    std::lock_guard lock(_mutex);
    State& s = *_state;
    if (!s.catchUp(sql)) return std::nullopt;

    const Signature wanted = signatureOfWords(words);
    enum class Stock { any, shop, shopless, stocklessOnly };
    Stock stock = Stock::any;
    std::uint32_t shop = 0;
    if (!request.includeOutOfStock) {
        if (!request.shopId) {
            stock = Stock::shopless;
        } else {
            const QByteArray id = request.shopId->toUtf8();
            const auto it = s.shopNumbers.find(std::string(id.constData(), static_cast<std::size_t>(id.size())));
            stock = it == s.shopNumbers.end() ? Stock::stocklessOnly : Stock::shop;
            if (it != s.shopNumbers.end()) shop = it->second;
        }
    }
    const bool additional = request.includeAdditionalBarcodes;
    const qint64 offset = std::max<qint64>(0, request.offset);
    // Rows past offset + limit are counted but never kept.
    const qint64 keep = request.limit < 0 ? -1 : offset + request.limit;

    struct Part {
        qint64 count = 0;
        std::vector<qint64> rows;
    };
    const auto parts = overChunks<Part>(s.chunks.size(), s.size, [&](std::size_t from, std::size_t to, Part& part) {
        for (std::size_t c = from; c < to; ++c) {
            const Chunk& chunk = s.chunks[c];
            const std::size_t n = chunk.entries.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (!covers(chunk.signatures[i], wanted)) continue;
                const Entry& e = chunk.entries[i];
                const auto flags = e.layout.flags;
                switch (stock) {
                    case Stock::any: break;
                    case Stock::shop:
                        if (!(flags & stocklessFlag) && !chunk.holdsShop(e, shop)) continue;
                        break;
                    case Stock::shopless:
                        if (!(flags & (stocklessFlag | shoplessStockFlag))) continue;
                        break;
                    case Stock::stocklessOnly:
                        if (!(flags & stocklessFlag)) continue;
                        break;
                }
                if (!chunk.holdsAll(e, words, additional)) continue;
                if (keep < 0 || part.count < keep) part.rows.push_back(e.rowid);
                ++part.count;
            }
        }
    });

    Answer answer;
    qint64 position = 0;
    for (const auto& part : parts) {
        for (std::size_t i = 0; i < part.rows.size(); ++i) {
            const qint64 at = position + static_cast<qint64>(i);
            if (at >= offset && (keep < 0 || at < keep)) answer.rowids.push_back(part.rows[i]);
        }
        position += part.count;
    }
    answer.total = position;
    return answer;
}

std::optional<ProductSaleIndex::Answer> ProductSaleIndex::catalogue(Sql& sql, const CatalogueRequest& request) {
    // An empty text finds every product with any text; any other is one word, spaces and all.
    std::vector<Needle> words;
    if (!request.loweredText.isEmpty()) {
        auto needles = needlesOf({request.loweredText});
        if (!needles) return std::nullopt;
        words = std::move(*needles);
    }
    std::lock_guard lock(_mutex);
    State& s = *_state;
    if (!s.catchUp(sql)) return std::nullopt;

    const bool excluding = !request.excludedTypes.empty();
    const auto odd = static_cast<std::uint8_t>((request.byName ? oddNameFlag : 0) | (excluding ? oddTypeFlag : 0));
    // A count and its page ask for the same matches one after the other: the second takes the
    // first's list while the index has not changed.
    State::Matches& last = s.lastMatches;
    if (!(last.generation == s.generation && last.text == request.loweredText && last.excludedTypes == request.excludedTypes &&
          last.odd == odd)) {
        last = State::Matches{};
        const Signature wanted = signatureOfWords(words);
        // The excluded types by number (0: no type, which the statement reads as an empty text).
        std::vector<bool> excluded(s.typeNumbers.size() + 1, false);
        for (const auto& type : request.excludedTypes) {
            const QByteArray bytes = type.toUtf8();
            if (bytes.isEmpty()) {
                excluded[0] = true;
                continue;
            }
            const auto it = s.typeNumbers.find(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
            if (it != s.typeNumbers.end()) excluded[it->second] = true;
        }
        struct Part {
            bool unanswerable = false;
            std::vector<State::Ref> rows;
        };
        const auto parts = overChunks<Part>(s.chunks.size(), s.size, [&](std::size_t from, std::size_t to, Part& part) {
            for (std::size_t c = from; c < to; ++c) {
                const Chunk& chunk = s.chunks[c];
                const std::size_t n = chunk.entries.size();
                for (std::size_t i = 0; i < n; ++i) {
                    if (!covers(chunk.signatures[i], wanted)) continue;
                    const Entry& e = chunk.entries[i];
                    if (words.empty() ? !(e.layout.flags & textedFlag) : !chunk.holdsAll(e, words, true)) continue;
                    if (e.layout.flags & odd) {
                        part.unanswerable = true;
                        return;
                    }
                    if (excluding && excluded[e.layout.type]) continue;
                    part.rows.push_back({static_cast<std::uint32_t>(c), static_cast<std::uint32_t>(i)});
                }
            }
        });
        std::size_t total = 0;
        for (const auto& part : parts) {
            if (part.unanswerable) return std::nullopt;
            total += part.rows.size();
        }
        last.rows.reserve(total);
        for (const auto& part : parts) last.rows.insert(last.rows.end(), part.rows.begin(), part.rows.end());
        last.generation = s.generation;
        last.text = request.loweredText;
        last.excludedTypes = request.excludedTypes;
        last.odd = odd;
    }

    const auto total = static_cast<qint64>(last.rows.size());
    const qint64 offset = request.limit ? std::max<qint64>(0, request.offset) : 0;
    const qint64 keep = request.limit && *request.limit >= 0 ? std::min(total, offset + *request.limit) : total;
    Answer answer;
    answer.total = total;
    ++s.stats.catalogueAnswers;
    if (offset >= keep) return answer;
    const auto rowidOf = [&](const State::Ref& r) { return s.chunks[r.chunk].entries[r.index].rowid; };
    if (!request.byName && request.descending) {
        // The chunks are in sale order, the catalogue's newest first.
        for (qint64 i = offset; i < keep; ++i) answer.rowids.push_back(rowidOf(last.rows[static_cast<std::size_t>(i)]));
        return answer;
    }
    // SQLite's order: NULL before any value going up, after it going down; equal values by id
    // going up in either direction.
    const bool descending = request.descending;
    const bool byName = request.byName;
    const auto less = [&](const State::Ref& a, const State::Ref& b) {
        const Chunk& ca = s.chunks[a.chunk];
        const Chunk& cb = s.chunks[b.chunk];
        const Entry& ea = ca.entries[a.index];
        const Entry& eb = cb.entries[b.index];
        const bool nullA = byName ? ea.layout.nameLength == none : ea.layout.createdLength == noCreated;
        const bool nullB = byName ? eb.layout.nameLength == none : eb.layout.createdLength == noCreated;
        if (nullA != nullB) return descending ? nullB : nullA;
        if (!nullA) {
            const int c = byName ? ca.name(ea).compare(cb.name(eb)) : ca.created(ea).compare(cb.created(eb));
            if (c != 0) return descending ? c > 0 : c < 0;
        }
        return ca.id(ea) < cb.id(eb);
    };
    std::vector<State::Ref> rows = last.rows;
    const auto wantedRows = static_cast<std::size_t>(keep);
    if (wantedRows < rows.size()) {
        std::nth_element(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(wantedRows), rows.end(), less);
        rows.resize(wantedRows);
    }
    std::sort(rows.begin(), rows.end(), less);
    for (std::size_t i = static_cast<std::size_t>(offset); i < rows.size(); ++i) answer.rowids.push_back(rowidOf(rows[i]));
    return answer;
}

}  // namespace marvo
