#include "core/database_sqlite/daos/product_sale_index.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/sql.h"

namespace marvo {

namespace {

// The texts of one product as one string: the four columns, then the additional barcodes. A
// word never holds these bytes (such a word is left to the statements), so a match never spans
// two columns and never crosses from the product's own columns into its additional barcodes.
constexpr char fieldSeparator = '\x1f';
constexpr char partSeparator = '\x1e';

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
CREATE TRIGGER IF NOT EXISTS product_sale_index_product_update AFTER UPDATE ON products
WHEN OLD.rowid IS NOT NEW.rowid OR OLD.id IS NOT NEW.id OR OLD.is_visible IS NOT NEW.is_visible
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

Signature signatureOf(std::string_view text) {
    Signature s{};
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto a = static_cast<unsigned char>(text[i]);
        setBit(s, byteBit(a));
        if (i + 1 < text.size()) setBit(s, pairBit(a, static_cast<unsigned char>(text[i + 1])));
    }
    return s;
}

inline bool covers(const Signature& row, const Signature& wanted) {
    return (row[0] & wanted[0]) == wanted[0] && (row[1] & wanted[1]) == wanted[1] && (row[2] & wanted[2]) == wanted[2] &&
           (row[3] & wanted[3]) == wanted[3];
}

// A word to find, with the byte its search looks for first: the rarest-looking one, so that the
// scan does not stop at every lead byte of Cyrillic text, space or digit.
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

std::uint64_t hashOf(std::string_view id) { return std::hash<std::string_view>{}(id); }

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

// A product as it is read or taken out of a chunk to be changed: its texts in one string laid out
// as in a chunk, [created][id][text], and its stocked shops (interned numbers).
struct Item {
    qint64 rowid = 0;
    std::string bytes;
    std::uint32_t createdLength = none;  // none: no creation time
    std::uint32_t idLength = 0;
    std::uint32_t mainLength = 0;  // of the text: the product's own columns
    bool stockless = false;
    bool shoplessStock = false;
    std::vector<std::uint32_t> shops;

    [[nodiscard]] std::uint32_t idOffset() const { return createdLength == none ? 0 : createdLength; }
    [[nodiscard]] std::string_view id() const { return std::string_view(bytes).substr(idOffset(), idLength); }
    [[nodiscard]] std::string_view text() const { return std::string_view(bytes).substr(idOffset() + idLength); }
    [[nodiscard]] Key key() const {
        return {createdLength == none, createdLength == none ? std::string_view() : std::string_view(bytes).substr(0, createdLength),
                id()};
    }
};

enum : std::uint8_t { stocklessFlag = 1, shoplessStockFlag = 2 };

// A product inside a chunk: its texts live in the chunk's arena as [created][id][text].
struct Entry {
    qint64 rowid = 0;
    std::uint64_t idHash = 0;
    std::uint64_t shops = 0;         // shops numbered below 64
    std::uint32_t wide = none;       // index into Chunk::wideShops for the others
    std::uint32_t offset = 0;
    std::uint32_t createdLength = none;  // none: no creation time
    std::uint32_t idLength = 0;
    std::uint32_t textLength = 0;
    std::uint32_t mainLength = 0;
    std::uint8_t flags = 0;
};

struct Chunk {
    std::vector<Signature> signatures;
    std::vector<Entry> entries;
    std::string arena;
    std::vector<std::vector<std::uint32_t>> wideShops;

    [[nodiscard]] std::string_view created(const Entry& e) const {
        return e.createdLength == none ? std::string_view() : std::string_view(arena).substr(e.offset, e.createdLength);
    }
    [[nodiscard]] std::string_view id(const Entry& e) const {
        const std::uint32_t at = e.offset + (e.createdLength == none ? 0 : e.createdLength);
        return std::string_view(arena).substr(at, e.idLength);
    }
    [[nodiscard]] const char* text(const Entry& e) const {
        return arena.data() + e.offset + (e.createdLength == none ? 0 : e.createdLength) + e.idLength;
    }
    [[nodiscard]] Key key(const Entry& e) const { return {e.createdLength == none, created(e), id(e)}; }

    void add(const Item& item) {
        Entry e;
        e.rowid = item.rowid;
        e.idHash = hashOf(item.id());
        e.offset = static_cast<std::uint32_t>(arena.size());
        e.createdLength = item.createdLength;
        e.idLength = item.idLength;
        e.textLength = static_cast<std::uint32_t>(item.text().size());
        e.mainLength = item.mainLength;
        e.flags = static_cast<std::uint8_t>((item.stockless ? stocklessFlag : 0) | (item.shoplessStock ? shoplessStockFlag : 0));
        std::vector<std::uint32_t> wide;
        for (const auto shop : item.shops) {
            if (shop < 64)
                e.shops |= std::uint64_t{1} << shop;
            else
                wide.push_back(shop);
        }
        if (!wide.empty()) {
            e.wide = static_cast<std::uint32_t>(wideShops.size());
            wideShops.push_back(std::move(wide));
        }
        arena += item.bytes;
        entries.push_back(e);
        signatures.push_back(signatureOf(item.text()));
    }

    [[nodiscard]] Item item(std::size_t i) const {
        const Entry& e = entries[i];
        Item out;
        out.rowid = e.rowid;
        out.createdLength = e.createdLength;
        out.idLength = e.idLength;
        out.bytes.assign(arena, e.offset, (e.createdLength == none ? 0 : e.createdLength) + e.idLength + e.textLength);
        out.mainLength = e.mainLength;
        out.stockless = (e.flags & stocklessFlag) != 0;
        out.shoplessStock = (e.flags & shoplessStockFlag) != 0;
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
};

// Cuts items, taken in the given order (the sale order), into chunks. Each item's memory is given
// back once it is copied, so that a full read never holds much more than one copy of the texts.
void appendChunks(std::vector<Chunk>& out, std::vector<Item>& items, const std::vector<std::uint32_t>& order) {
    if (order.empty()) return;
    const std::size_t pieces = (order.size() + chunkTarget - 1) / chunkTarget;
    const std::size_t per = (order.size() + pieces - 1) / pieces;
    for (std::size_t start = 0; start < order.size(); start += per) {
        Chunk chunk;
        const std::size_t end = std::min(order.size(), start + per);
        chunk.entries.reserve(end - start);
        chunk.signatures.reserve(end - start);
        std::size_t bytes = 0;
        for (std::size_t i = start; i < end; ++i) bytes += items[order[i]].bytes.size();
        chunk.arena.reserve(bytes);
        for (std::size_t i = start; i < end; ++i) {
            Item& item = items[order[i]];
            chunk.add(item);
            item.bytes = std::string();
            item.shops = std::vector<std::uint32_t>();
        }
        out.push_back(std::move(chunk));
    }
}

// The same for items already in sale order.
void appendChunks(std::vector<Chunk>& out, std::vector<Item>& items) {
    std::vector<std::uint32_t> order(items.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    appendChunks(out, items, order);
}

// Appends the text SQLite's instr() would search in a cell; false for a real or a blob, whose
// text forms the index does not reproduce.
bool appendText(std::string& out, const Query::Cell& cell) {
    if (cell.type == SqlType::null) return true;
    if (cell.type == SqlType::text) {
        out.append(cell.text, static_cast<std::size_t>(cell.size));
        return true;
    }
    if (cell.type == SqlType::integer) {
        out += std::to_string(cell.integer);
        return true;
    }
    return false;
}

}  // namespace

struct ProductSaleIndex::State {
    bool built = false;
    // False when the stored values have a type whose order the index does not keep.
    bool usable = true;
    qint64 lastSeq = 0;
    std::vector<Chunk> chunks;
    std::unordered_map<std::string, std::uint32_t> shopNumbers;
    std::size_t size = 0;
    Stats stats;

    std::uint32_t shopNumber(std::string_view shop) {
        const auto [it, added] = shopNumbers.try_emplace(std::string(shop), static_cast<std::uint32_t>(shopNumbers.size()));
        return it->second;
    }

    // The visible products, all or those of the ids given as a JSON array, with their additional
    // barcodes and stocked shops, in no particular order.
    std::vector<Item> read(Sql& sql, const QByteArray* idsJson);
    void rebuild(Sql& sql);
    void take(Sql& sql, const std::vector<std::string>& ids);
    bool catchUp(Sql& sql);
};

std::vector<Item> ProductSaleIndex::State::read(Sql& sql, const QByteArray* idsJson) {
    const QString only = idsJson ? QStringLiteral(" in (select value from json_each(?3))") : QString();
    SqlValues values{QString::fromLatin1(product_types::service), QString::fromLatin1(product_types::kit)};
    if (idsJson) values.emplace_back(QString::fromUtf8(*idsJson));
    std::vector<Item> items;
    if (!idsJson) {
        const auto highest = sql.scalar(QStringLiteral("select max(rowid) from products"));
        if (highest && std::holds_alternative<qint64>(*highest)) items.reserve(static_cast<std::size_t>(std::get<qint64>(*highest)));
    }
    Query products = sql.query(
        QStringLiteral("select p.rowid, p.id, p.created_at, p.name_lower, p.base_name_lower, p.sku_lower, p.barcode_lower, "
                       "coalesce(p.product_type_id = ?1 or p.product_type_id = ?2, 0) from products p where p.is_visible = 1") +
            (idsJson ? QStringLiteral(" and p.id") + only : QString()),
        values);
    while (products.next()) {
        const auto id = products.cell(1);
        const auto created = products.cell(2);
        if (id.type != SqlType::text || (created.type != SqlType::text && created.type != SqlType::null)) {
            usable = false;
            return {};
        }
        Item item;
        item.rowid = products.cell(0).integer;
        Query::Cell columns[4];
        std::size_t size = static_cast<std::size_t>(id.size + created.size) + 8;
        for (int c = 0; c < 4; ++c) {
            columns[c] = products.cell(3 + c);
            size += static_cast<std::size_t>(columns[c].size);
        }
        item.bytes.reserve(size + 32);
        if (created.type == SqlType::text) {
            item.bytes.append(created.text, static_cast<std::size_t>(created.size));
            item.createdLength = static_cast<std::uint32_t>(created.size);
        }
        item.bytes.append(id.text, static_cast<std::size_t>(id.size));
        item.idLength = static_cast<std::uint32_t>(id.size);
        const std::size_t textStart = item.bytes.size();
        for (int c = 0; c < 4; ++c) {
            if (c > 0) item.bytes += fieldSeparator;
            if (!appendText(item.bytes, columns[c])) {
                usable = false;
                return {};
            }
        }
        item.mainLength = static_cast<std::uint32_t>(item.bytes.size() - textStart);
        item.bytes += partSeparator;
        item.stockless = products.cell(7).integer != 0;
        items.push_back(std::move(item));
    }
    // Barcodes and stocks, matched to the products by id through an open-addressing table. All is
    // read in the tables' own order: sequential pages instead of a look-up per row through an id index.
    std::size_t slots = 16;
    while (slots < items.size() * 2) slots <<= 1;
    std::vector<std::uint32_t> table(slots, none);
    const auto slotOf = [&](std::string_view id) { return static_cast<std::size_t>(hashOf(id)) & (slots - 1); };
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        std::size_t at = slotOf(items[i].id());
        while (table[at] != none) at = (at + 1) & (slots - 1);
        table[at] = i;
    }
    const auto find = [&](std::string_view id) -> Item* {
        for (std::size_t at = slotOf(id); table[at] != none; at = (at + 1) & (slots - 1))
            if (items[table[at]].id() == id) return &items[table[at]];
        return nullptr;
    };
    const auto attach = [&](const QString& statement, const std::function<void(Item&, const Query&)>& apply) {
        SqlValues v;
        if (idsJson) v.emplace_back(QString::fromUtf8(*idsJson));
        Query q = sql.query(statement, v);
        while (q.next()) {
            const auto owner = q.cell(0);
            if (owner.type != SqlType::text) continue;
            if (Item* item = find(std::string_view(owner.text, static_cast<std::size_t>(owner.size)))) apply(*item, q);
        }
    };
    const QString onlyChildren = idsJson ? QStringLiteral(" in (select value from json_each(?1))") : QString();
    attach(QStringLiteral("select b.product_id, b.barcode_lower from product_barcodes b where b.barcode_lower is not null") +
               (idsJson ? QStringLiteral(" and b.product_id") + onlyChildren : QString()),
           [this](Item& item, const Query& q) {
               if (item.text().size() > item.mainLength + 1) item.bytes += fieldSeparator;
               if (!appendText(item.bytes, q.cell(1))) usable = false;
           });
    attach(QStringLiteral("select s.product_id, s.shop_id from product_shop_stocks s where s.total_active_measurement_value > 0") +
               (idsJson ? QStringLiteral(" and s.product_id") + onlyChildren : QString()),
           [this](Item& item, const Query& q) {
               const auto shop = q.cell(1);
               if (shop.type == SqlType::null)
                   item.shoplessStock = true;
               else if (shop.type == SqlType::text)
                   item.shops.push_back(shopNumber(std::string_view(shop.text, static_cast<std::size_t>(shop.size))));
               else
                   usable = false;
           });
    if (!usable) return {};
    return items;
}

void ProductSaleIndex::State::rebuild(Sql& sql) {
    chunks.clear();
    size = 0;
    usable = true;
    // The log's last number, also when pruning or a wipe left the log empty.
    const auto seq = sql.scalar(QStringLiteral("select coalesce((select seq from sqlite_sequence where name = "
                                               "'product_sale_index_log'), (select max(seq) from product_sale_index_log), 0)"));
    lastSeq = seq && std::holds_alternative<qint64>(*seq) ? std::get<qint64>(*seq) : 0;
    std::vector<Item> read = this->read(sql, nullptr);
    if (!usable) return;
    std::vector<std::uint32_t> order(read.size());
    for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) { return before(read[a].key(), read[b].key()); });
    appendChunks(chunks, read, order);
    size = read.size();
    built = true;
    ++stats.rebuilds;
}

void ProductSaleIndex::State::take(Sql& sql, const std::vector<std::string>& ids) {
    QJsonArray array;
    for (const auto& id : ids) array.append(QString::fromStdString(id));
    const QByteArray json = QJsonDocument(array).toJson(QJsonDocument::Compact);
    std::vector<Item> fresh = read(sql, &json);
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
    std::unordered_set<std::uint64_t> hashes;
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

void ProductSaleIndex::ensureLog(Sql& sql) {
    const auto present = sql.scalar(
        QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'trigger' AND name = 'product_sale_index_log_prune'"));
    if (present && std::holds_alternative<qint64>(*present) && std::get<qint64>(*present) == 1) return;
    sql.transaction([&] { sql.execScript(QString::fromLatin1(logSchema)); });
}

ProductSaleIndex::Stats ProductSaleIndex::stats() const {
    std::lock_guard lock(_mutex);
    return _state->stats;
}

std::optional<ProductSaleIndex::Answer> ProductSaleIndex::search(Sql& sql, const Request& request) {
    std::vector<Needle> words;
    for (const auto& w : request.loweredWords) {
        const QByteArray bytes = w.toUtf8();
        if (bytes.isEmpty() || bytes.contains('\0') || bytes.contains(fieldSeparator) || bytes.contains(partSeparator))
            return std::nullopt;
        words.emplace_back(std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())));
    }
    std::lock_guard lock(_mutex);
    State& s = *_state;
    if (!s.catchUp(sql)) return std::nullopt;

    // The longest word is tried first: it is the one that rules out most rows.
    std::sort(words.begin(), words.end(), [](const Needle& a, const Needle& b) { return a.bytes.size() > b.bytes.size(); });
    Signature wanted{};
    for (const auto& w : words) {
        const Signature ws = signatureOf(w.bytes);
        for (std::size_t i = 0; i < wanted.size(); ++i) wanted[i] |= ws[i];
    }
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
    const auto scan = [&](std::size_t from, std::size_t to, Part& part) {
        for (std::size_t c = from; c < to; ++c) {
            const Chunk& chunk = s.chunks[c];
            const std::size_t n = chunk.entries.size();
            for (std::size_t i = 0; i < n; ++i) {
                if (!covers(chunk.signatures[i], wanted)) continue;
                const Entry& e = chunk.entries[i];
                switch (stock) {
                    case Stock::any: break;
                    case Stock::shop:
                        if (!(e.flags & stocklessFlag) && !chunk.holdsShop(e, shop)) continue;
                        break;
                    case Stock::shopless:
                        if (!(e.flags & (stocklessFlag | shoplessStockFlag))) continue;
                        break;
                    case Stock::stocklessOnly:
                        if (!(e.flags & stocklessFlag)) continue;
                        break;
                }
                const char* text = chunk.text(e);
                const std::size_t length = additional ? e.textLength : e.mainLength;
                bool all = true;
                for (const auto& w : words) {
                    if (!w.foundIn(text, length)) {
                        all = false;
                        break;
                    }
                }
                if (!all) continue;
                if (keep < 0 || part.count < keep) part.rows.push_back(e.rowid);
                ++part.count;
            }
        }
    };

    std::vector<Part> parts;
    const unsigned hardware = std::max(2u, std::min(8u, std::thread::hardware_concurrency()));
    if (s.size >= parallelFrom && s.chunks.size() >= hardware) {
        parts.resize(hardware);
        std::vector<std::thread> threads;
        const std::size_t per = (s.chunks.size() + hardware - 1) / hardware;
        for (unsigned t = 1; t < hardware; ++t) {
            const std::size_t from = std::min(s.chunks.size(), t * per);
            const std::size_t to = std::min(s.chunks.size(), from + per);
            threads.emplace_back([&, from, to, t] { scan(from, to, parts[t]); });
        }
        scan(0, std::min(s.chunks.size(), per), parts[0]);
        for (auto& t : threads) t.join();
    } else {
        parts.resize(1);
        scan(0, s.chunks.size(), parts[0]);
    }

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

}  // namespace marvo
