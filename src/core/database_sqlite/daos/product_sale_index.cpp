#include "core/database_sqlite/daos/product_sale_index.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#include <unistd.h>
#define MARVO_SALE_INDEX_PAGED 1
#if defined(__linux__) && defined(MREMAP_MAYMOVE)
#define MARVO_SALE_INDEX_REMAP 1
#endif
#endif

#ifdef __GLIBC__
#include <malloc.h>
#endif

#ifdef __linux__
#include <fcntl.h>
#include <sched.h>
#endif

#include <algorithm>
#include <span>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <functional>
#include <ranges>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "core/database_sqlite/daos/product_search_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/sql.h"

#include <sqlite3.h>

namespace marvo {

namespace {

// The texts of one product: the four columns joined by this byte, and apart from them its
// additional barcodes joined by it. A word never holds it (such a word is left to the statements),
// so a match never spans two columns.
constexpr char fieldSeparator = '\x1f';

// Asks for the cache line at `p` to be fetched ahead of its use (where the compiler offers it).
inline void prefetchLine(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// Rows are kept in chunks of about this many, so that a change rewrites one chunk.
constexpr std::size_t chunkTarget = 1024;
constexpr std::size_t chunkMax = 2 * chunkTarget;
// Changed products are taken in one by one until they are more than three quarters of the index:
// reading a changed product back by id and rewriting its row costs about what a product of a
// fresh read costs, and the fresh read also sorts every order again.
constexpr std::size_t changesForRebuildOf4 = 3;
// With a reader in the background, a search takes in at most this many logged changes itself; more
// are left to the reader while the statements answer.
constexpr qint64 changesInSearch = 512;
// The log keeps its last 200000 rows (its prune trigger below). A write of a product's row, its
// barcodes and its stock logs a row each, so a bulk write of a few tens of thousands of products
// fills it.
// An index further behind after a write than a search takes in itself is brought up to date at
// once, by the write rather than by the next search: that search would be left to the statements
// (over a second at a million products for a letter or two) while the catch-up it asked for runs,
// and writes that no search comes between (the pages of a sync, an import) would push the rows it
// has not taken in out of the log, whose catch-up would then cost a full read.
constexpr qint64 rowsBehindForCatchUp = changesInSearch;
// The copy of the index on disk is written after each full read, and again by a start that read it
// back and took in at least this many changes since it was written (before that start's index is
// put in place, while nothing searches it): a start then takes in at most about as many.
constexpr qint64 changesBetweenSaves = 50000;
// The copy on disk goes to the disk in slices of this many bytes as it is written.
constexpr std::size_t diskSlice = std::size_t{1} << 20;
// The scan is split over threads only for indexes this large.
constexpr std::size_t parallelFrom = 150000;
// A catch-up reads the barcodes and stock of changed products on a thread of its own only for
// this many.
constexpr std::size_t parallelReads = 1024;
// Keys are placed in a catalogue order over threads only for this many.
constexpr std::size_t parallelPlacing = 4096;
// Rows taken in are rewritten over threads only for this many.
constexpr std::size_t parallelRewrites = 4096;
// The texts of the rows a search's summaries pass are tested over threads only for this many rows.
constexpr std::size_t parallelTests = 20000;

// The change log: a row per product a write touches, `stock` 1 when the write was to one of its
// stock rows (the catalogue's answers read nothing of the stock, so they need not wait for those).
constexpr const char* logSchema = R"sql(
CREATE TABLE IF NOT EXISTS product_sale_index_log (seq INTEGER PRIMARY KEY AUTOINCREMENT, product_id TEXT, stock INTEGER);
CREATE TABLE IF NOT EXISTS product_sale_index_token (token TEXT NOT NULL);
INSERT INTO product_sale_index_token (token) SELECT lower(hex(randomblob(16)))
WHERE NOT EXISTS (SELECT 1 FROM product_sale_index_token);
CREATE TRIGGER IF NOT EXISTS product_sale_index_product_insert AFTER INSERT ON products BEGIN
    INSERT INTO product_sale_index_log (product_id) VALUES (NEW.id);
END;
DROP TRIGGER IF EXISTS product_sale_index_product_update;
DROP TRIGGER IF EXISTS product_sale_index_product_change;
CREATE TRIGGER IF NOT EXISTS product_sale_index_product_rewrite AFTER UPDATE ON products
WHEN OLD.rowid IS NOT NEW.rowid OR OLD.id IS NOT NEW.id OR OLD.is_visible IS NOT NEW.is_visible OR OLD.name IS NOT NEW.name
    OR OLD.created_at IS NOT NEW.created_at OR OLD.product_type_id IS NOT NEW.product_type_id
    OR OLD.name_lower IS NOT NEW.name_lower OR OLD.base_name_lower IS NOT NEW.base_name_lower
    OR OLD.sku_lower IS NOT NEW.sku_lower OR OLD.barcode_lower IS NOT NEW.barcode_lower
    OR OLD.sku IS NOT NEW.sku OR OLD.barcode IS NOT NEW.barcode OR OLD.brand_name IS NOT NEW.brand_name
    OR OLD.description IS NOT NEW.description BEGIN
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
DROP TRIGGER IF EXISTS product_sale_index_stock_insert;
DROP TRIGGER IF EXISTS product_sale_index_stock_update;
DROP TRIGGER IF EXISTS product_sale_index_stock_delete;
CREATE TRIGGER IF NOT EXISTS product_sale_index_stock_added AFTER INSERT ON product_shop_stocks BEGIN
    INSERT INTO product_sale_index_log (product_id, stock) VALUES (NEW.product_id, 1);
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_stock_changed AFTER UPDATE ON product_shop_stocks
WHEN OLD.product_id IS NOT NEW.product_id OR OLD.shop_id IS NOT NEW.shop_id
    OR (OLD.total_active_measurement_value > 0) IS NOT (NEW.total_active_measurement_value > 0) BEGIN
    INSERT INTO product_sale_index_log (product_id, stock) VALUES (OLD.product_id, 1);
    INSERT INTO product_sale_index_log (product_id, stock) SELECT NEW.product_id, 1 WHERE NEW.product_id IS NOT OLD.product_id;
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_stock_removed AFTER DELETE ON product_shop_stocks BEGIN
    INSERT INTO product_sale_index_log (product_id, stock) VALUES (OLD.product_id, 1);
END;
CREATE TRIGGER IF NOT EXISTS product_sale_index_log_prune AFTER INSERT ON product_sale_index_log
WHEN NEW.seq % 4096 = 0 BEGIN
    DELETE FROM product_sale_index_log WHERE seq <= NEW.seq - 200000;
END;
)sql";

// A 320-bit summary of the characters and character pairs of a text: a text holds a word only if
// its summary holds the word's. Characters are read from the bytes as UTF-8 would have them (a
// lead byte with the continuation bytes it announces; anything else a character of one byte), so
// that a well-formed word's characters are characters of any text holding it. The lower-case
// letters, digits and the space have a bit of their own (a one-character word is then decided by
// its bit alone); other characters share a few bits, and pairs of characters the rest of the first
// 256. The last 64 are for runs of four digits (barcodes and their fragments share most digit pairs).
using Signature = std::array<std::uint64_t, 5>;

constexpr unsigned exactBits = 70;
constexpr unsigned otherBits = 16;
constexpr unsigned pairFrom = exactBits + otherBits;
constexpr unsigned pairBits = 256 - pairFrom;

inline void setBit(Signature& s, unsigned bit) { s[bit >> 6] |= std::uint64_t{1} << (bit & 63u); }

struct Character {
    std::uint32_t code = 0;  // its bytes, big-endian
    unsigned length = 1;
    bool whole = true;  // as many continuation bytes as its lead byte announces
};

inline Character characterAt(const unsigned char* at, std::size_t left) {
    const unsigned char lead = at[0];
    const unsigned wanted = lead < 0xC0 ? 0u : lead < 0xE0 ? 1u : lead < 0xF0 ? 2u : 3u;
    Character c{lead, 1, (lead & 0xC0) != 0x80};
    while (c.length <= wanted && c.length < left && (at[c.length] & 0xC0) == 0x80) c.code = c.code << 8 | at[c.length++];
    if (c.length != wanted + 1) c.whole = false;
    return c;
}

// The bit of a character; below exactBits only that character sets it.
inline unsigned characterBit(std::uint32_t code) {
    if (code >= 'a' && code <= 'z') return code - 'a';
    if (code >= '0' && code <= '9') return 26 + (code - '0');
    if (code == ' ') return 36;
    if (code >= 0xD0B0 && code <= 0xD0BF) return 37 + (code - 0xD0B0);  // а-п
    if (code >= 0xD180 && code <= 0xD18F) return 53 + (code - 0xD180);  // р-я
    if (code == 0xD191) return 69;                                       // ё
    return exactBits + ((code * 0x9E3779B1u) >> 16) % otherBits;
}
constexpr unsigned digitRunFrom = 256;
constexpr unsigned digitRunBits = 64;
inline bool isDigit(unsigned char b) { return b >= '0' && b <= '9'; }
// Sets the bit of every run of four digits in the text.
void addDigitRuns(Signature& s, std::string_view text) {
    unsigned run = 0;
    std::uint32_t value = 0;
    for (const char ch : text) {
        const auto b = static_cast<unsigned char>(ch);
        if (!isDigit(b)) {
            run = 0;
            continue;
        }
        value = (value * 10 + (b - '0')) % 10000;
        if (++run >= 4) setBit(s, digitRunFrom + ((value * 0x9E3779B1u) >> 16) % digitRunBits);
    }
}
inline unsigned pairBit(std::uint32_t a, std::uint32_t b) {
    return pairFrom + static_cast<unsigned>(((static_cast<std::uint64_t>(a) << 32 | b) * 0x9E3779B97F4A7C15ULL) >> 40) % pairBits;
}

// The summary of a stored text.
void addSignature(Signature& s, std::string_view text) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::uint32_t previous = 0;
    bool first = true;
    for (std::size_t i = 0; i < text.size();) {
        const Character c = characterAt(bytes + i, text.size() - i);
        setBit(s, characterBit(c.code));
        if (!first) setBit(s, pairBit(previous, c.code));
        previous = c.code;
        first = false;
        i += c.length;
    }
    addDigitRuns(s, text);
}

// The summary a text holding the word must have; `single` when the word is one character with a
// bit of its own (a text holds the word exactly when its summary has that bit). A word that is not
// well-formed UTF-8 asks for nothing: every text passes to the substring test.
void addWordSignature(Signature& s, std::string_view word, bool& single) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(word.data());
    Signature mine{};
    std::uint32_t previous = 0;
    std::size_t count = 0;
    unsigned lastBit = 0;
    for (std::size_t i = 0; i < word.size();) {
        const Character c = characterAt(bytes + i, word.size() - i);
        if (!c.whole) {
            single = false;
            return;
        }
        lastBit = characterBit(c.code);
        setBit(mine, lastBit);
        if (count > 0) setBit(mine, pairBit(previous, c.code));
        previous = c.code;
        ++count;
        i += c.length;
    }
    if (count != 1 || lastBit >= exactBits) single = false;
    addDigitRuns(mine, word);
    for (std::size_t k = 0; k < s.size(); ++k) s[k] |= mine[k];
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

// Every run of three bytes in a chunk's texts sets one bit of the chunk's summary: a chunk lacking
// one of a word's runs holds no row with the word, and a search passes it by without looking at
// its rows. (A bit per run, not per row: a word no row holds costs a few bit tests per chunk.)
constexpr unsigned gramBits = 16;
using Grams = std::vector<std::uint64_t>;
inline unsigned gramOf(const char* at) {
    const std::uint32_t v = static_cast<unsigned char>(at[0]) | static_cast<std::uint32_t>(static_cast<unsigned char>(at[1])) << 8 |
                            static_cast<std::uint32_t>(static_cast<unsigned char>(at[2])) << 16;
    return (v * 0x9E3779B1u) >> (32 - gramBits);
}
void addGrams(Grams& grams, const char* text, std::size_t length) {
    for (std::size_t i = 0; i + 3 <= length; ++i) {
        const unsigned g = gramOf(text + i);
        grams[g >> 6] |= std::uint64_t{1} << (g & 63u);
    }
}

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
    // The barcode's text (its catalogue order's) is the last bytes of the four columns, as a
    // barcode of digits always is (its lower-case form the same): it is kept once, there.
    barcodeInMainFlag = 32,
};
// The catalogue order (after the name's) of the barcode.
constexpr int barcodeSort = 1;

// The catalogue's orders the index keeps beside the sale order: by name, then by the columns
// after it (their texts follow the four searched columns): sku, barcode, brand name, description.
constexpr int sortOrders = 5;
constexpr std::uint16_t noSortText = UINT16_MAX;

// How one product's bytes are laid out: [created][id][name][the four columns][sku][barcode]
// [brand name][description], the additional barcodes elsewhere.
struct Layout {
    std::uint32_t nameLength = none;  // none: no name
    std::uint32_t mainLength = 0;
    std::uint16_t createdLength = noCreated;
    std::uint16_t idLength = 0;
    std::uint16_t type = 0;  // 0: no type, else the type's number + 1
    std::uint8_t flags = 0;
    // A bit per column after the first order's: stored as other than text or NULL, or too long to
    // keep (that order is left to the statements).
    std::uint8_t oddSorts = 0;
    std::array<std::uint16_t, sortOrders - 1> sortLengths{noSortText, noSortText, noSortText, noSortText};  // noSortText: NULL

    // The bytes of the column's own text after the four columns (none for a barcode kept in them).
    [[nodiscard]] std::uint32_t ownSortLength(int column) const {
        const std::uint16_t length = sortLengths[static_cast<std::size_t>(column)];
        if (length == noSortText || (column == barcodeSort && (flags & barcodeInMainFlag))) return 0;
        return length;
    }
    // Where the text of a column after the name starts (its length is sortLengths').
    [[nodiscard]] std::uint32_t sortOffset(int column) const {
        if (column == barcodeSort && (flags & barcodeInMainFlag)) return mainOffset() + mainLength - sortLengths[barcodeSort];
        return ownSortsFrom(column);
    }
    // All the bytes of the product in the arena.
    [[nodiscard]] std::uint32_t size() const { return ownSortsFrom(sortOrders - 1); }

    [[nodiscard]] std::uint32_t idOffset() const { return createdLength == noCreated ? 0u : createdLength; }
    [[nodiscard]] std::uint32_t nameOffset() const { return idOffset() + idLength; }
    [[nodiscard]] std::uint32_t mainOffset() const { return nameOffset() + (nameLength == none ? 0u : nameLength); }

private:
    [[nodiscard]] std::uint32_t ownSortsFrom(int column) const {
        std::uint32_t at = mainOffset() + mainLength;
        for (int k = 0; k < column; ++k) at += ownSortLength(k);
        return at;
    }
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
    [[nodiscard]] std::optional<std::string_view> sortText(int order) const {
        if (order == 0) return layout.nameLength == none ? std::nullopt : std::optional(at(layout.nameOffset(), layout.nameLength));
        const std::uint16_t length = layout.sortLengths[static_cast<std::size_t>(order - 1)];
        if (length == noSortText) return std::nullopt;
        return at(layout.sortOffset(order - 1), length);
    }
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
    Layout layout;
};

// The chunks' byte lists come straight from the system above this size: a list outgrown (a
// catch-up whose texts grew) gives its pages back at once, instead of leaving a hole in the heap
// that the next, larger list cannot use; a catch-up over every chunk grew the heap by the size of
// all of them that way. Such a list grows by moving its pages as they are (mremap) rather than by
// copying its bytes into pages touched anew: a catch-up that lengthens the texts of rows in every
// chunk (a sync that renames products all over the catalogue) grows every list at once, which
// cost a copy of the whole index and a page fault for each of its pages.
constexpr std::size_t pagedFrom = 64 * 1024;
class PagedBytes {
public:
    using value_type = char;
    PagedBytes() = default;
    PagedBytes(const PagedBytes& other) {
        reserve(other._size);
        if (other._size > 0) std::memcpy(_data, other._data, other._size);
        _size = other._size;
    }
    PagedBytes(PagedBytes&& other) noexcept
        : _data(std::exchange(other._data, nullptr)), _size(std::exchange(other._size, 0)), _capacity(std::exchange(other._capacity, 0)) {}
    PagedBytes& operator=(PagedBytes other) noexcept {
        std::swap(_data, other._data);
        std::swap(_size, other._size);
        std::swap(_capacity, other._capacity);
        return *this;
    }
    ~PagedBytes() { release(_data, _capacity); }

    [[nodiscard]] char* data() { return _data; }
    [[nodiscard]] const char* data() const { return _data; }
    [[nodiscard]] std::size_t size() const { return _size; }
    [[nodiscard]] std::size_t capacity() const { return _capacity; }
    [[nodiscard]] bool empty() const { return _size == 0; }
    [[nodiscard]] char* begin() { return _data; }
    [[nodiscard]] char* end() { return _data + _size; }
    [[nodiscard]] const char* begin() const { return _data; }
    [[nodiscard]] const char* end() const { return _data + _size; }
    char& operator[](std::size_t i) { return _data[i]; }
    const char& operator[](std::size_t i) const { return _data[i]; }

    void reserve(std::size_t wanted) {
        if (wanted > _capacity) moveTo(wanted);
    }
    void resize(std::size_t n) {
        reserve(n);
        if (n > _size) std::memset(_data + _size, 0, n - _size);
        _size = n;
    }
    void push_back(char c) {
        if (_size == _capacity) moveTo(std::max<std::size_t>(_capacity * 2, 64));
        _data[_size++] = c;
    }
    // Only at the end, as the lists are written.
    void insert(const char* at, const char* first, const char* last) {
        assert(at == end());
        (void)at;
        const auto n = static_cast<std::size_t>(last - first);
        if (n == 0) return;
        if (_size + n > _capacity) moveTo(std::max(_size + n, _capacity * 2));
        std::memcpy(_data + _size, first, n);
        _size += n;
    }
    void shrink_to_fit() {
        if (_size < _capacity && storageFor(_size) < _capacity) moveTo(_size);
    }

private:
    [[nodiscard]] static bool paged(std::size_t capacity) {
#ifdef MARVO_SALE_INDEX_PAGED
        return capacity >= pagedFrom;
#else
        (void)capacity;
        return false;
#endif
    }
    // The capacity a list of `n` bytes gets: whole pages once it is paged.
    [[nodiscard]] static std::size_t storageFor(std::size_t n) {
        if (!paged(n)) return n;
        static const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        return (n + page - 1) / page * page;
    }
    static void release(char* p, std::size_t capacity) {
        if (p == nullptr) return;
#ifdef MARVO_SALE_INDEX_PAGED
        if (paged(capacity)) {
            ::munmap(p, capacity);
            return;
        }
#endif
        std::free(p);
    }
    // New storage for at least `wanted` bytes (never fewer than the list holds), the bytes kept.
    void moveTo(std::size_t wanted) {
        const std::size_t capacity = storageFor(std::max(wanted, _size));
        char* p = nullptr;
#ifdef MARVO_SALE_INDEX_PAGED
        if (paged(capacity)) {
#ifdef MARVO_SALE_INDEX_REMAP
            if (paged(_capacity)) {
                void* moved = ::mremap(_data, _capacity, capacity, MREMAP_MAYMOVE);
                if (moved == MAP_FAILED) throw std::bad_alloc();
                _data = static_cast<char*>(moved);
                _capacity = capacity;
                return;
            }
#endif
            void* mapped = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
            if (mapped == MAP_FAILED) throw std::bad_alloc();
            p = static_cast<char*>(mapped);
        }
#endif
        if (p == nullptr && capacity > 0) {
            p = static_cast<char*>(std::malloc(capacity));
            if (p == nullptr) throw std::bad_alloc();
        }
        if (_size > 0) std::memcpy(p, _data, _size);
        release(_data, _capacity);
        _data = p;
        _capacity = capacity;
    }

    char* _data = nullptr;
    std::size_t _size = 0;
    std::size_t _capacity = 0;
};

template <typename Bytes>
void append(Bytes& out, const char* data, std::size_t size) { out.insert(out.end(), data, data + size); }

// Room for `more` bytes, growing by a quarter rather than doubling: the byte lists are most of the
// index, and a full read fills them all at once.
template <typename Bytes>
void makeRoom(Bytes& bytes, std::size_t more) {
    const std::size_t needed = bytes.size() + more;
    if (needed > bytes.capacity()) bytes.reserve(std::max(needed, bytes.capacity() + bytes.capacity() / 4 + 256));
}

// A chunk's summaries are kept sliced: for each of the 320 summary bits (then the rows' flags
// below) a run of words holding that bit of each row, 64 rows a word. A search ANDs a few words
// per 64 rows instead of testing every row, reading each bit's run in order, and a one-character
// word is counted from them alone.
constexpr std::size_t summaryWords = 320;
constexpr std::size_t extraSlice = summaryWords;  // has additional barcodes
constexpr std::size_t stocklessSlice = summaryWords + 1;
constexpr std::size_t shoplessSlice = summaryWords + 2;
constexpr std::size_t textedSlice = summaryWords + 3;
constexpr std::size_t sliceStride = summaryWords + 4;
inline std::size_t groupsOf(std::size_t rows) { return (rows + 63) / 64; }

struct Chunk {
    std::vector<std::uint64_t> slices;
    // The groups of 64 rows each slice has room for: slice k starts at k * groupRoom.
    std::uint64_t groupRoom = 0;
    std::vector<Entry> entries;
    // Per product its created time, id, name and columns.
    PagedBytes arena;
    // The additional barcodes, apart: the full read takes them in after the products, and a list
    // that grows moves to the end of this one only.
    PagedBytes extras;
    std::vector<std::vector<std::uint32_t>> wideShops;
    // The runs of three bytes of every row's texts; empty until summarize(). A change taken in
    // adds the runs of its new texts and leaves those of the old ones: the summary may say yes
    // where no row holds a run any more, never no where one does.
    Grams grams;
    // Bytes of the arena and the barcode list no entry points at any more (texts replaced by
    // longer ones); the chunk is written anew when they are half of it.
    std::size_t garbage = 0;
    // The rows holding stock in one shop (or no shop's stock needed), made by the first search of
    // that shop since the chunk last changed.
    mutable std::uint32_t stockShop = none;
    mutable std::vector<std::uint64_t> stockRows;

    // The slice words of the 64 rows from 64 * group.
    [[nodiscard]] std::uint64_t word(std::size_t slice, std::size_t g) const { return slices[slice * groupRoom + g]; }
    // The rows of a group, as bits.
    [[nodiscard]] std::uint64_t rowsOf(std::size_t g) const {
        const std::size_t left = entries.size() - g * 64;
        return left >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << left) - 1;
    }
    // Writes the summary and flags of row `i` into the slices (which must have room for it).
    // (Only for a row past the last one, whose bits are all clear; a row rewritten goes through
    // rewriteRow.)
    void putRow(std::size_t i) {
        std::uint64_t* at = slices.data() + (i >> 6);
        const std::size_t room = groupRoom;
        const std::uint64_t bit = std::uint64_t{1} << (i & 63u);
        const Entry& e = entries[i];
        const Signature s = signatureOf(e);
        for (std::size_t w = 0; w < s.size(); ++w)
            for (std::uint64_t word = s[w]; word; word &= word - 1) at[(w * 64 + static_cast<std::size_t>(std::countr_zero(word))) * room] |= bit;
        if (e.extraLength > 0) at[extraSlice * room] |= bit;
        if (e.layout.flags & stocklessFlag) at[stocklessSlice * room] |= bit;
        if (e.layout.flags & shoplessStockFlag) at[shoplessSlice * room] |= bit;
        if (e.layout.flags & textedFlag) at[textedSlice * room] |= bit;
        stockShop = none;
    }
    // Writes row `i`'s summary and flags over those it had (its summary was `before`): only the
    // bits that differ are touched.
    void rewriteRow(std::size_t i, const Signature& before) {
        std::uint64_t* at = slices.data() + (i >> 6);
        const std::size_t room = groupRoom;
        const std::uint64_t bit = std::uint64_t{1} << (i & 63u);
        const Entry& e = entries[i];
        const Signature now = signatureOf(e);
        for (std::size_t w = 0; w < now.size(); ++w)
            for (std::uint64_t word = now[w] ^ before[w]; word; word &= word - 1)
                at[(w * 64 + static_cast<std::size_t>(std::countr_zero(word))) * room] ^= bit;
        const auto flag = [&](std::size_t slice, bool on) { at[slice * room] = on ? at[slice * room] | bit : at[slice * room] & ~bit; };
        flag(extraSlice, e.extraLength > 0);
        flag(stocklessSlice, (e.layout.flags & stocklessFlag) != 0);
        flag(shoplessSlice, (e.layout.flags & shoplessStockFlag) != 0);
        flag(textedSlice, (e.layout.flags & textedFlag) != 0);
        stockShop = none;
    }
    // Room in the slices for this many rows (exactly, when it is the chunk's size from the start).
    void roomForRows(std::size_t rows) {
        const std::size_t wanted = groupsOf(rows);
        if (wanted <= groupRoom) return;
        const std::size_t room = groupRoom == 0 ? wanted : std::max<std::size_t>(wanted, groupRoom + groupRoom / 4 + 1);
        std::vector<std::uint64_t> grown(room * sliceStride, 0);
        for (std::size_t k = 0; k < sliceStride; ++k)
            for (std::size_t g = 0; g < groupRoom; ++g) grown[k * room + g] = slices[k * groupRoom + g];
        slices = std::move(grown);
        groupRoom = room;
    }
    // The stock condition of one shop per group: stocked there, or a product that needs no stock.
    [[nodiscard]] const std::vector<std::uint64_t>& stockedIn(std::uint32_t shop) const {
        if (stockShop == shop) return stockRows;
        stockRows.assign(groupsOf(entries.size()), 0);
        for (std::size_t i = 0; i < entries.size(); ++i)
            if ((entries[i].layout.flags & stocklessFlag) || holdsShop(entries[i], shop)) stockRows[i >> 6] |= std::uint64_t{1} << (i & 63u);
        stockShop = shop;
        return stockRows;
    }

    void summarize() {
        grams.assign((std::size_t{1} << gramBits) / 64, 0);
        for (const Entry& e : entries) addGramsOf(e);
    }
    // Whether the chunk may hold rows with every one of these runs.
    [[nodiscard]] bool mayHold(const std::vector<unsigned>& wanted) const {
        for (const auto g : wanted)
            if (!((grams[g >> 6] >> (g & 63u)) & 1u)) return false;
        return true;
    }

    [[nodiscard]] std::string_view at(std::uint32_t offset, std::uint32_t length) const { return {arena.data() + offset, length}; }
    [[nodiscard]] std::string_view created(const Entry& e) const {
        return e.layout.createdLength == noCreated ? std::string_view() : at(e.offset, e.layout.createdLength);
    }
    [[nodiscard]] std::string_view id(const Entry& e) const { return at(e.offset + e.layout.idOffset(), e.layout.idLength); }
    [[nodiscard]] std::string_view name(const Entry& e) const {
        return e.layout.nameLength == none ? std::string_view() : at(e.offset + e.layout.nameOffset(), e.layout.nameLength);
    }
    [[nodiscard]] const char* main(const Entry& e) const { return arena.data() + e.offset + e.layout.mainOffset(); }
    // The text of a catalogue order (0: the name), nothing for NULL.
    [[nodiscard]] std::optional<std::string_view> sortText(const Entry& e, int order) const {
        if (order == 0) return e.layout.nameLength == none ? std::nullopt : std::optional(name(e));
        const std::uint16_t length = e.layout.sortLengths[static_cast<std::size_t>(order - 1)];
        if (length == noSortText) return std::nullopt;
        return at(e.offset + e.layout.sortOffset(order - 1), length);
    }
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
        roomForRows(count);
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
            stockShop = none;
            return;
        }
        if (e.wide == none) {
            e.wide = static_cast<std::uint32_t>(wideShops.size());
            wideShops.emplace_back();
        }
        wideShops[e.wide].push_back(shop);
        stockShop = none;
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
        makeRoom(arena, item.bytes.size());
        e.offset = static_cast<std::uint32_t>(arena.size());
        append(arena, item.bytes.data(), item.bytes.size());
        makeRoom(extras, item.extra.size());
        e.extraOffset = static_cast<std::uint32_t>(extras.size());
        e.extraLength = static_cast<std::uint32_t>(item.extra.size());
        append(extras, item.extra.data(), item.extra.size());
        for (const auto shop : item.shops) addShop(e, shop);
        entries.push_back(e);
        roomForRows(entries.size());
        putRow(entries.size() - 1);
        if (!grams.empty()) addGramsOf(entries.back());
    }

    void addGramsOf(const Entry& e) {
        addGrams(grams, main(e), e.layout.mainLength);
        if (e.extraLength > 0) addGrams(grams, extra(e), e.extraLength);
    }

    // Puts the fresh texts, barcodes and shops of the product at `i` (the same id and creation
    // time, so the same place) over the old ones: in place where they fit, else at the end.
    void replace(std::size_t i, const Item& item) {
        Entry& e = entries[i];
        const Signature before = signatureOf(e);
        const std::size_t oldLength = e.layout.size();
        if (item.bytes.size() <= oldLength) {
            std::memcpy(arena.data() + e.offset, item.bytes.data(), item.bytes.size());
            garbage += oldLength - item.bytes.size();
        } else {
            makeRoom(arena, item.bytes.size());
            e.offset = static_cast<std::uint32_t>(arena.size());
            append(arena, item.bytes.data(), item.bytes.size());
            garbage += oldLength;
        }
        if (item.extra.size() <= e.extraLength) {
            if (!item.extra.empty()) std::memcpy(extras.data() + e.extraOffset, item.extra.data(), item.extra.size());
            garbage += e.extraLength - item.extra.size();
        } else {
            makeRoom(extras, item.extra.size());
            garbage += e.extraLength;
            e.extraOffset = static_cast<std::uint32_t>(extras.size());
            append(extras, item.extra.data(), item.extra.size());
        }
        e.extraLength = static_cast<std::uint32_t>(item.extra.size());
        e.rowid = item.rowid;
        e.layout = item.layout;
        e.shops = 0;
        if (e.wide != none) wideShops[e.wide].clear();
        for (const auto shop : item.shops) addShop(e, shop);
        rewriteRow(i, before);
        addGramsOf(e);
    }

    [[nodiscard]] bool wasteful() const { return garbage > 4096 && garbage * 2 > arena.size() + extras.size(); }

    // Appends the row `row` of `from` as it is: bytes, barcodes, shops and summary.
    void addKept(const Chunk& from, std::size_t row) {
        const Entry& e = from.entries[row];
        Entry out = e;
        const std::size_t length = e.layout.size();
        makeRoom(arena, length);
        out.offset = static_cast<std::uint32_t>(arena.size());
        append(arena, from.arena.data() + e.offset, length);
        makeRoom(extras, e.extraLength);
        out.extraOffset = static_cast<std::uint32_t>(extras.size());
        append(extras, from.extras.data() + e.extraOffset, e.extraLength);
        out.wide = none;
        if (e.wide != none) {
            out.wide = static_cast<std::uint32_t>(wideShops.size());
            wideShops.push_back(from.wideShops[e.wide]);
        }
        entries.push_back(out);
        roomForRows(entries.size());
        const std::size_t i = entries.size() - 1;
        const std::uint64_t* source = from.slices.data() + (row >> 6);
        std::uint64_t* into = slices.data() + (i >> 6);
        const unsigned shift = static_cast<unsigned>(row & 63u);
        for (std::size_t k = 0; k < sliceStride; ++k) into[k * groupRoom] |= ((source[k * from.groupRoom] >> shift) & 1u) << (i & 63u);
        stockShop = none;
    }

    [[nodiscard]] Item item(std::size_t i) const {
        const Entry& e = entries[i];
        Item out;
        out.rowid = e.rowid;
        out.layout = e.layout;
        const auto begin = arena.begin() + e.offset;
        out.bytes.assign(begin, begin + e.layout.size());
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
        chunk.reserveFor(std::span<const Item>(std::to_address(first), static_cast<std::size_t>(last - first)));
        for (auto it = first; it != last; ++it) {
            chunk.add(*it);
            *it = Item();
        }
        chunk.summarize();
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
    "coalesce(p.product_type_id = ?1 or p.product_type_id = ?2, 0), p.product_type_id, p.sku, p.barcode, p.brand_name, "
    "p.description from products p where p.is_visible = 1");

// The threads a scan, a sort or a rewrite of the index is split over: the cores this process may
// run on (not the machine's: a process held to four of them that started eight threads a search
// had them wait for one another's cores), two to eight of them.
unsigned scanThreads() {
    static const unsigned threads = [] {
        unsigned cores = std::thread::hardware_concurrency();
#ifdef __linux__
        cpu_set_t allowed;
        CPU_ZERO(&allowed);
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) cores = static_cast<unsigned>(CPU_COUNT(&allowed));
#endif
        return std::max(2u, std::min(8u, cores));
    }();
    return threads;
}

// Runs `scan(from, to, part)` over ranges of the chunks, on several threads for large indexes;
// the parts come back in chunk order.
template <typename Part, typename Scan>
std::vector<Part> overChunks(std::size_t chunks, std::size_t rows, const Scan& scan) {
    std::vector<Part> parts;
    const unsigned hardware = scanThreads();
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

// The summary bits a row holding every word has, and whether they decide it alone (every word one
// character with a bit of its own).
struct WantedBits {
    std::vector<unsigned> bits;
    bool decisive = true;
};
WantedBits bitsOfWords(const std::vector<Needle>& words) {
    Signature wanted{};
    WantedBits out;
    for (const auto& w : words) addWordSignature(wanted, w.bytes, out.decisive);
    for (std::size_t k = 0; k < wanted.size(); ++k)
        for (std::uint64_t word = wanted[k]; word; word &= word - 1) out.bits.push_back(static_cast<unsigned>(k * 64 + std::countr_zero(word)));
    return out;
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

    // A product's place is its rank in the sale order: chunk by chunk, the first of each chunk at
    // starts[chunk] (starts ends with the size).
    std::vector<std::uint32_t> starts;
    // The places of every product in each of the catalogue's ascending orders (by name, sku,
    // barcode, brand name: NULL first, texts byte by byte, then id), kept up to date with each
    // change taken in rather than sorted per query.
    std::array<std::vector<std::uint32_t>, sortOrders> sorted;

    // The last catalogue query's matches: their places in sale order and as a bit per place.
    struct Matches {
        std::uint64_t generation = UINT64_MAX;
        QString text;
        std::vector<QString> excludedTypes;
        std::uint16_t odd = 0;
        std::vector<std::uint32_t> places;
        std::vector<std::uint64_t> bits;
        [[nodiscard]] bool holds(std::uint32_t place) const { return (bits[place >> 6] >> (place & 63u)) & 1u; }
    };
    Matches lastMatches;

    void placeChunks() {
        starts.resize(chunks.size() + 1);
        std::uint32_t at = 0;
        for (std::size_t c = 0; c < chunks.size(); ++c) {
            starts[c] = at;
            at += static_cast<std::uint32_t>(chunks[c].entries.size());
        }
        starts[chunks.size()] = at;
    }
    [[nodiscard]] std::pair<const Chunk*, const Entry*> at(std::uint32_t place) const {
        const auto c = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), place) - starts.begin()) - 1;
        const Chunk& chunk = chunks[c];
        return {&chunk, &chunk.entries[place - starts[c]]};
    }
    // Asks for the row at `place` to be brought into the cache (its entry, or with `texts` its id
    // and its text of `order`, whose entry must be there already), so that a loop over rows
    // scattered in memory waits for several at once instead of one after the other.
    void prefetch(std::uint32_t place, int order, bool texts) const {
        const auto c = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), place) - starts.begin()) - 1;
        const Chunk& chunk = chunks[c];
        const Entry& e = chunk.entries[place - starts[c]];
        if (!texts) {
            prefetchLine(&e);
            return;
        }
        const char* row = chunk.arena.data() + e.offset;
        prefetchLine(row + e.layout.idOffset());
        if (order > 0) prefetchLine(row + e.layout.sortOffset(order - 1));
    }
    // A catalogue order's ascending order of two places.
    [[nodiscard]] bool sortedBefore(int order, std::uint32_t a, std::uint32_t b) const {
        const auto [ca, ea] = at(a);
        const auto [cb, eb] = at(b);
        const auto ta = ca->sortText(*ea, order);
        const auto tb = cb->sortText(*eb, order);
        if (ta.has_value() != tb.has_value()) return !ta;
        if (ta) {
            const int c = ta->compare(*tb);
            if (c != 0) return c < 0;
        }
        return ca->id(*ea) < cb->id(*eb);
    }
    // Sorts every place into each order, most comparisons settled by the texts' first bytes.
    void sortAll();
    void sortBy(int order);

    // Every place by its id's hash (open addressing, at least twice as many slots as places), so
    // that a change finds the row it replaces without a pass over the index.
    std::vector<std::uint32_t> idSlots;
    void indexIds() {
        std::size_t slots = 16;
        while (slots < size * 2) slots <<= 1;
        idSlots.assign(slots, none);
        for (std::size_t c = 0; c < chunks.size(); ++c)
            for (std::size_t i = 0; i < chunks[c].entries.size(); ++i) {
                std::size_t at = hashOf(chunks[c].id(chunks[c].entries[i])) & (slots - 1);
                while (idSlots[at] != none) at = (at + 1) & (slots - 1);
                idSlots[at] = starts[c] + static_cast<std::uint32_t>(i);
            }
    }
    [[nodiscard]] std::uint32_t placeOf(std::string_view id) const {
        if (idSlots.empty()) return none;
        const std::size_t mask = idSlots.size() - 1;
        const std::uint32_t h = hashOf(id);
        for (std::size_t slot = h & mask; idSlots[slot] != none; slot = (slot + 1) & mask) {
            const auto [chunk, entry] = at(idSlots[slot]);
            if (chunk->id(*entry) == id) return idSlots[slot];
        }
        return none;
    }
    // The chunks (in order) whose summaries hold every one of these runs, and their rows.
    [[nodiscard]] std::vector<std::uint32_t> candidateChunks(const std::vector<unsigned>& grams, std::size_t& rows) const {
        std::vector<std::uint32_t> out;
        out.reserve(chunks.size());
        rows = 0;
        for (std::size_t c = 0; c < chunks.size(); ++c)
            if (chunks[c].mayHold(grams)) {
                out.push_back(static_cast<std::uint32_t>(c));
                rows += chunks[c].entries.size();
            }
        return out;
    }
    // Moves the places of `changed` to where their texts of the order now put them.
    // (Each with the text of the order it now has.)
    struct OrderKey {
        std::optional<std::string_view> text;
        std::string_view id;
        std::uint32_t place;
    };
    void placeIn(int order, std::vector<OrderKey> changed);
    // Puts fresh places (none of them in the order yet) where their texts put them.
    void mergeInto(int order, const std::vector<std::uint32_t>& fresh);
    void mergeInto(int order, std::vector<OrderKey> keys);

    // How many rows have each summary bit, counted after a full read or a read from disk (only to
    // choose which bits a search reads first: it may lag behind later changes).
    std::vector<std::uint32_t> bitRows;
    void countBits() {
        bitRows.assign(summaryWords, 0);
        for (const Chunk& chunk : chunks)
            for (std::size_t b = 0; b < summaryWords; ++b)
                for (std::size_t g = 0; g < groupsOf(chunk.entries.size()); ++g)
                    bitRows[b] += static_cast<std::uint32_t>(std::popcount(chunk.word(b, g)));
    }
    // The wanted bits worth reading, rarest first: all of them when they decide alone, else the
    // rarest until together they likely leave few rows (every row they pass is tested anyway).
    [[nodiscard]] std::vector<unsigned> selectiveBits(const WantedBits& wanted) const {
        std::vector<unsigned> out = wanted.bits;
        if (bitRows.size() != summaryWords || size == 0) return out;
        std::sort(out.begin(), out.end(), [&](unsigned a, unsigned b) { return bitRows[a] < bitRows[b] || (bitRows[a] == bitRows[b] && a < b); });
        if (wanted.decisive) return out;
        double share = 1.0;
        std::size_t kept = 0;
        while (kept < out.size() && kept < 8 && share * static_cast<double>(size) > 64.0) {
            share *= static_cast<double>(bitRows[out[kept]]) / static_cast<double>(size);
            ++kept;
        }
        out.resize(std::max<std::size_t>(kept, std::min<std::size_t>(1, out.size())));
        return out;
    }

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
    // The visible products among `ids`, in no particular order, without their additional barcodes
    // and shops; `rowids` are the rows where the index last saw some of them.
    std::vector<Item> readProducts(Sql& sql, const std::vector<std::string>& ids, const std::vector<qint64>& rowids);
    // The additional barcodes and stocked shops of the products read.
    void readChildren(Sql& sql, std::vector<Item>& items);
    // One additional barcode or stocked shop (NULL: stock without a shop) of a product read; false
    // for a value the index cannot hold.
    bool addBarcode(Item& item, const Query::Cell& barcode);
    bool addStock(Item& item, const Query::Cell& shop);
    void rebuild(Sql& sql);
    void take(Sql& sql, const std::vector<std::string>& ids, bool stockOnly);
    // A new generation for changes taken in. The last catalogue query's matches hold through
    // changes to stock rows alone: they read the products' texts, types, visibility and places,
    // which stock leaves as they are (a product that keeps its creation time keeps its place).
    void nextGeneration(bool stockOnly) {
        const bool matchesHold = stockOnly && lastMatches.generation == generation;
        ++generation;
        if (matchesHold) lastMatches.generation = generation;
    }
    // The changed products' places in the index now (none for those it does not hold), and the
    // rows of those it holds.
    [[nodiscard]] std::vector<std::uint32_t> placesOf(const std::vector<std::string>& ids, std::vector<qint64>& knownRows) const;
    // Puts the changed products read (without their additional barcodes and shops, which
    // `readChildrenOf` adds, maybe on another thread, and false when they cannot be held) in place
    // of what the index holds of `ids` (at `placeOfId`).
    using ChildrenReader = std::function<bool(std::vector<Item>&)>;
    void apply(const std::vector<std::string>& ids, std::vector<std::uint32_t> placeOfId, std::vector<Item> fresh,
               const ChildrenReader& readChildrenOf);
    // The log's last number (0 when nothing was ever logged).
    static qint64 logHigh(Sql& sql);
    // The products logged as changed after `from` (each once, in the order first logged) and the
    // last number read; nothing when the log has a gap after `from`.
    struct Logged {
        std::vector<std::string> ids;
        qint64 last = 0;
        bool stockOnly = true;  // every change logged was to a stock row
    };
    static std::optional<Logged> loggedSince(Sql& sql, qint64 from);
    // Whether changes were logged after `from`, every one of them to a stock row, and the log
    // still holds them all.
    static bool onlyStockLoggedSince(Sql& sql, qint64 from);
    // Whether reading every product again costs less than taking in this many changes.
    static bool fullReadCheaper(std::size_t changes, std::size_t size);
    // Takes in the changes logged since the last ones taken in; false, with nothing changed, when
    // a full read is due instead (a gap in the log, or more changes than a fresh read costs).
    bool takeLogged(Sql& sql);
    // A full read when due, else the logged changes; whether the index can answer.
    bool catchUp(Sql& sql);

    // Called in the middle of a full read.
    std::function<void()> duringRead;

    // The log number of the copy last written to disk (or read from it).
    qint64 savedSeq = -1;
    // Writes the index to `path` (whole or not at all); false when it could not, or when
    // `stillWanted`, asked at the end under `gate`, says the copy is no longer wanted.
    bool save(const QString& path, const QString& token, std::mutex& gate, const std::function<bool()>& stillWanted) const;
    // The index written to `path` for the database of `token`; nothing when there is none, it is of
    // another database or form, or it does not hold together.
    static std::unique_ptr<State> load(const QString& path, const QString& token);
};

namespace {

// The index on disk: this header, then the shops and types, the chunks and the name order, every
// list as its length and its bytes, and last a checksum of all that came before. A change of what
// a chunk holds or how its summaries are made changes the form's number.
constexpr std::uint64_t diskMagic = 0x315844494c41534dULL;
constexpr std::uint32_t diskForm = 5;

// A 64-bit checksum of the bytes in the order written, eight at a time.
class Checksum {
public:
    void add(const char* data, std::size_t size) {
        std::size_t i = 0;
        for (; i + 8 <= size; i += 8) {
            std::uint64_t word;
            std::memcpy(&word, data + i, 8);
            mix(word);
        }
        for (; i < size; ++i) mix(static_cast<unsigned char>(data[i]) | 0x100u);
    }
    [[nodiscard]] std::uint64_t value() const { return _h; }

private:
    void mix(std::uint64_t word) {
        _h ^= word;
        _h *= 0x9E3779B97F4A7C15ULL;
        _h ^= _h >> 29;
    }
    std::uint64_t _h = 0x243F6A8885A308D3ULL;
};

class DiskWriter {
public:
    // `pace`, if given, runs after every `paceEvery` bytes or so.
    explicit DiskWriter(QIODevice& out, std::function<void()> pace = {}, std::size_t paceEvery = 0)
        : _out(out), _pace(std::move(pace)), _paceEvery(paceEvery) {}
    void raw(const void* data, std::size_t size) {
        const auto* bytes = static_cast<const char*>(data);
        _sum.add(bytes, size);
        // (Large lists go in slices, each followed by the pace.)
        while (_ok && size > 0) {
            const std::size_t slice = _pace ? std::min(size, _paceEvery) : size;
            _ok = _out.write(bytes, static_cast<qint64>(slice)) == static_cast<qint64>(slice);
            bytes += slice;
            size -= slice;
            _sincePace += slice;
            if (_pace && _sincePace >= _paceEvery) {
                _pace();
                _sincePace = 0;
            }
        }
    }
    template <typename T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        raw(&v, sizeof v);
    }
    // A std::vector or the byte lists' PagedBytes: its length, then its elements as they are.
    template <typename List>
    void list(const List& v) {
        using T = typename List::value_type;
        static_assert(std::is_trivially_copyable_v<T>);
        value<std::uint64_t>(v.size());
        raw(v.data(), v.size() * sizeof(T));
    }
    void text(const std::string& t) {
        value<std::uint64_t>(t.size());
        raw(t.data(), t.size());
    }
    bool finish() {
        const std::uint64_t sum = _sum.value();
        if (_ok) _ok = _out.write(reinterpret_cast<const char*>(&sum), sizeof sum) == sizeof sum;
        return _ok;
    }

private:
    QIODevice& _out;
    std::function<void()> _pace;
    std::size_t _paceEvery = 0;
    std::size_t _sincePace = 0;
    Checksum _sum;
    bool _ok = true;
};

class DiskReader {
public:
    explicit DiskReader(QIODevice& in) : _in(in), _left(in.size()) {}
    bool raw(void* data, std::size_t size) {
        if (!_ok || static_cast<qint64>(size) > _left) return _ok = false;
        if (size > 0 && _in.read(static_cast<char*>(data), static_cast<qint64>(size)) != static_cast<qint64>(size)) return _ok = false;
        _left -= static_cast<qint64>(size);
        _sum.add(static_cast<const char*>(data), size);
        return true;
    }
    template <typename T>
    bool value(T& v) {
        return raw(&v, sizeof v);
    }
    template <typename List>
    bool list(List& v) {
        using T = typename List::value_type;
        std::uint64_t n = 0;
        // A length the rest of the file cannot hold is refused before anything is allocated.
        if (!value(n) || n > static_cast<std::uint64_t>(_left) / sizeof(T)) return _ok = false;
        v.resize(n);
        return raw(v.data(), n * sizeof(T));
    }
    bool text(std::string& t) {
        std::uint64_t n = 0;
        if (!value(n) || n > static_cast<std::uint64_t>(_left)) return _ok = false;
        t.resize(n);
        return raw(t.data(), n);
    }
    // Whether the checksum closes the file.
    bool finish() {
        const std::uint64_t expected = _sum.value();
        std::uint64_t stored = 0;
        if (!_ok || _left != sizeof stored || _in.read(reinterpret_cast<char*>(&stored), sizeof stored) != sizeof stored) return false;
        return stored == expected;
    }

private:
    QIODevice& _in;
    qint64 _left;
    Checksum _sum;
    bool _ok = true;
};

}  // namespace

bool ProductSaleIndex::State::save(const QString& path, const QString& token, std::mutex& gate,
                                   const std::function<bool()>& stillWanted) const {
    if (!built || !usable) return false;
    // Written beside and renamed over the copy, so that it is whole or not there; the disk is not
    // asked to sync it (a copy torn by a power cut fails its checksum and is read again in full),
    // and it goes to the disk a slice at a time as it is written, at this thread's pace: a burst of
    // a hundred megabytes written back at once would hold up the till's synced commits.
    const QString part = path + QStringLiteral(".part");
    QFile file(part);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    std::function<void()> pace;
#ifdef __linux__
    qint64 sent = 0;
    pace = [&file, &sent] {
        if (!file.flush()) return;
        const qint64 end = file.pos();
        (void)sync_file_range(file.handle(), sent, end - sent,
                              SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER);
        sent = end;
    };
#endif
    DiskWriter out(file, std::move(pace), diskSlice);
    out.value(diskMagic);
    out.value(diskForm);
    out.text(token.toStdString());
    out.value(lastSeq);
    out.value<std::uint64_t>(size);
    out.value<std::uint64_t>(shopNames.size());
    for (const auto& name : shopNames) out.text(name);
    out.value<std::uint64_t>(typeNames.size());
    for (const auto& name : typeNames) out.text(name);
    out.value<std::uint64_t>(chunks.size());
    for (const auto& chunk : chunks) {
        out.list(chunk.entries);
        out.value(chunk.groupRoom);
        out.list(chunk.slices);
        out.list(chunk.arena);
        out.list(chunk.extras);
        out.list(chunk.grams);
        out.value<std::uint64_t>(chunk.wideShops.size());
        for (const auto& shops : chunk.wideShops) out.list(shops);
    }
    for (const auto& order : sorted) out.list(order);
    const bool written = out.finish() && file.flush();
    file.close();
    if (!written || file.error() != QFileDevice::NoError) {
        QFile::remove(part);
        return false;
    }
    // The copy is put in place under the gate, so that a drop either comes after it (and removes
    // it) or before it (and it is never put in place).
    std::lock_guard lock(gate);
    if (!stillWanted() || std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(part);
        return false;
    }
    return true;
}

std::unique_ptr<ProductSaleIndex::State> ProductSaleIndex::State::load(const QString& path, const QString& token) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    DiskReader in(file);
    std::uint64_t magic = 0;
    std::uint32_t form = 0;
    std::string storedToken;
    if (!in.value(magic) || magic != diskMagic || !in.value(form) || form != diskForm || !in.text(storedToken) ||
        storedToken != token.toStdString())
        return nullptr;
    auto state = std::make_unique<State>();
    State& s = *state;
    std::uint64_t size = 0;
    std::uint64_t count = 0;
    if (!in.value(s.lastSeq) || !in.value(size) || size >= none || !in.value(count) || count > UINT16_MAX * 64) return nullptr;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name;
        if (!in.text(name) || !s.shopNumbers.emplace(name, static_cast<std::uint32_t>(i)).second) return nullptr;
        s.shopNames.push_back(std::move(name));
    }
    if (!in.value(count) || count >= UINT16_MAX - 1) return nullptr;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::string name;
        if (!in.text(name) || !s.typeNumbers.emplace(name, static_cast<std::uint16_t>(i + 1)).second) return nullptr;
        s.typeNames.push_back(std::move(name));
    }
    if (!in.value(count) || count > size) return nullptr;
    s.chunks.resize(count);
    std::uint64_t rows = 0;
    for (auto& chunk : s.chunks) {
        std::uint64_t wide = 0;
        if (!in.list(chunk.entries) || !in.value(chunk.groupRoom) || !in.list(chunk.slices) || !in.list(chunk.arena) || !in.list(chunk.extras) ||
            !in.list(chunk.grams) || !in.value(wide) || wide > chunk.entries.size())
            return nullptr;
        chunk.wideShops.resize(wide);
        for (auto& shops : chunk.wideShops) {
            if (!in.list(shops)) return nullptr;
            for (const auto shop : shops)
                if (shop >= s.shopNames.size()) return nullptr;
        }
        // Every offset and length within its lists, so that a file that does not hold together is
        // refused rather than read past its end.
        if (chunk.entries.empty() || chunk.groupRoom < groupsOf(chunk.entries.size()) ||
            chunk.slices.size() / sliceStride != chunk.groupRoom || chunk.slices.size() % sliceStride != 0 ||
            chunk.grams.size() != (std::size_t{1} << gramBits) / 64)
            return nullptr;
        for (auto& e : chunk.entries) {
            const Layout& l = e.layout;
            if (l.idLength > longestKey || (l.createdLength != noCreated && l.createdLength > longestKey) ||
                (l.nameLength != none && l.nameLength > chunk.arena.size()) || l.mainLength > chunk.arena.size() ||
                std::ranges::any_of(l.sortLengths, [&](std::uint16_t n) { return n != noSortText && n > chunk.arena.size(); }) ||
                l.type > s.typeNames.size() || (e.wide != none && e.wide >= wide) ||
                ((l.flags & barcodeInMainFlag) && (l.sortLengths[barcodeSort] == noSortText || l.sortLengths[barcodeSort] > l.mainLength)))
                return nullptr;
            const std::uint64_t end = std::uint64_t{e.offset} + l.size();
            if (end > chunk.arena.size() || std::uint64_t{e.extraOffset} + e.extraLength > chunk.extras.size()) return nullptr;
        }
        rows += chunk.entries.size();
    }
    if (rows != size) return nullptr;
    for (auto& order : s.sorted)
        if (!in.list(order) || order.size() != size) return nullptr;
    if (!in.finish()) return nullptr;
    // Each order holds every place once.
    for (const auto& order : s.sorted) {
        std::vector<std::uint64_t> seen((size + 63) / 64, 0);
        for (const auto place : order) {
            if (place >= size || ((seen[place >> 6] >> (place & 63u)) & 1u)) return nullptr;
            seen[place >> 6] |= std::uint64_t{1} << (place & 63u);
        }
    }
    s.size = size;
    s.placeChunks();
    s.indexIds();
    s.countBits();
    s.savedSeq = s.lastSeq;
    s.built = true;
    return state;
}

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
    for (int k = 0; k < sortOrders - 1; ++k) {
        const auto column = q.cell(10 + k);
        if (column.type == SqlType::text && static_cast<std::size_t>(column.size) < noSortText) {
            const auto length = static_cast<std::size_t>(column.size);
            if (k == barcodeSort && length > 0 && length <= layout.mainLength && std::memcmp(out.data() + mainStart + layout.mainLength - length, column.text, length) == 0)
                layout.flags |= barcodeInMainFlag;
            else
                append(out, column.text, length);
            layout.sortLengths[static_cast<std::size_t>(k)] = static_cast<std::uint16_t>(column.size);
        } else if (column.type != SqlType::null) {
            layout.oddSorts |= static_cast<std::uint8_t>(1u << k);
        }
    }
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

namespace {

// A JSON array of texts for json_each(), written straight from the bytes (a product id may hold any
// character: quotes, backslashes and control characters are escaped).
QString jsonTexts(const std::vector<std::string_view>& texts) {
    std::string out;
    std::size_t bytes = 2;
    for (const auto t : texts) bytes += t.size() + 3;
    out.reserve(bytes);
    out.push_back('[');
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) out.push_back(',');
        out.push_back('"');
        for (const char ch : texts[i]) {
            const auto b = static_cast<unsigned char>(ch);
            if (ch == '"' || ch == '\\') {
                out.push_back('\\');
                out.push_back(ch);
            } else if (b < 0x20) {
                static constexpr char hex[] = "0123456789abcdef";
                out.append("\\u00");
                out.push_back(hex[b >> 4]);
                out.push_back(hex[b & 15u]);
            } else {
                out.push_back(ch);
            }
        }
        out.push_back('"');
    }
    out.push_back(']');
    return QString::fromUtf8(out.data(), static_cast<qsizetype>(out.size()));
}

QString jsonNumbers(std::vector<qint64> numbers) {
    std::sort(numbers.begin(), numbers.end());
    std::string out = "[";
    out.reserve(numbers.size() * 8 + 2);
    for (std::size_t i = 0; i < numbers.size(); ++i) {
        if (i > 0) out.push_back(',');
        out += std::to_string(numbers[i]);
    }
    out.push_back(']');
    return QString::fromLatin1(out.data(), static_cast<qsizetype>(out.size()));
}

}  // namespace

std::vector<Item> ProductSaleIndex::State::readProducts(Sql& sql, const std::vector<std::string>& ids, const std::vector<qint64>& rowids) {
    std::vector<Item> items;
    const SqlValues types{QString::fromLatin1(product_types::service), QString::fromLatin1(product_types::kit)};
    // The ids still to find: those of the changes, less each one found at the row the index knows.
    std::unordered_set<std::string_view> wanted(ids.begin(), ids.end());
    const auto readRows = [&](Query& rows) {
        while (rows.next()) {
            const auto id = rows.cell(1);
            if (id.type != SqlType::text) continue;
            // A row the index knew may now hold another product (its rowid given again after a
            // delete): that product is a change of its own, or not one at all.
            const auto it = wanted.find(std::string_view(id.text, static_cast<std::size_t>(id.size)));
            if (it == wanted.end()) continue;
            wanted.erase(it);
            Item item;
            item.rowid = rows.cell(0).integer;
            if (!readProduct(rows, item.bytes, item.layout)) {
                usable = false;
                return;
            }
            items.push_back(std::move(item));
        }
    };
    // Products that kept their row (updated in place) are read by rowid, in the table's order: one
    // pass over the table's pages rather than a look-up through the id index per product.
    if (!rowids.empty()) {
        SqlValues values = types;
        values.emplace_back(jsonNumbers(rowids));
        Query byRow = sql.query(productColumns + QStringLiteral(" and p.rowid in (select value from json_each(?3))"), values);
        readRows(byRow);
        if (!usable) return {};
    }
    if (!wanted.empty()) {
        SqlValues values = types;
        values.emplace_back(jsonTexts(std::vector<std::string_view>(wanted.begin(), wanted.end())));
        Query byId = sql.query(productColumns + QStringLiteral(" and p.id in (select value from json_each(?3))"), values);
        readRows(byId);
        if (!usable) return {};
    }
    return items;
}

namespace {

// The change log's last number (0 when nothing was ever logged).
qint64 logEndOf(Sql& sql) {
    const auto seq = sql.scalar(QStringLiteral("select coalesce((select seq from sqlite_sequence where name = "
                                               "'product_sale_index_log'), (select max(seq) from product_sale_index_log), 0)"));
    return seq && std::holds_alternative<qint64>(*seq) ? std::get<qint64>(*seq) : 0;
}

// The additional barcodes and the stocked shops of the products whose ids ?1 holds as a JSON array:
// each row the product's id and the barcode or shop.
const QString barcodesOfProducts = QStringLiteral(
    "select b.product_id, b.barcode_lower from product_barcodes b where b.barcode_lower is not null and b.product_id in "
    "(select value from json_each(?1))");
const QString stocksOfProducts = QStringLiteral(
    "select s.product_id, s.shop_id from product_shop_stocks s where s.total_active_measurement_value > 0 and s.product_id in "
    "(select value from json_each(?1))");

// The items by their ids.
class ItemsById {
public:
    explicit ItemsById(std::vector<Item>& items) : _items(items) {
        _places.reserve(items.size());
        for (std::size_t i = 0; i < items.size(); ++i) _places.emplace(items[i].id(), i);
    }
    [[nodiscard]] Item* find(const Query::Cell& owner) const {
        if (owner.type != SqlType::text) return nullptr;
        const auto it = _places.find(std::string_view(owner.text, static_cast<std::size_t>(owner.size)));
        return it == _places.end() ? nullptr : &_items[it->second];
    }

private:
    std::vector<Item>& _items;
    std::unordered_map<std::string_view, std::size_t> _places;
};

}  // namespace

bool ProductSaleIndex::State::addBarcode(Item& item, const Query::Cell& barcode) {
    if (!item.extra.empty()) item.extra.push_back(fieldSeparator);
    if (!appendText(item.extra, barcode)) return false;
    item.layout.flags |= textedFlag;
    return true;
}

bool ProductSaleIndex::State::addStock(Item& item, const Query::Cell& shop) {
    if (shop.type == SqlType::null) {
        item.layout.flags |= shoplessStockFlag;
    } else if (shop.type == SqlType::text) {
        item.shops.push_back(shopNumber(std::string_view(shop.text, static_cast<std::size_t>(shop.size))));
    } else {
        return false;
    }
    return true;
}

void ProductSaleIndex::State::readChildren(Sql& sql, std::vector<Item>& items) {
    if (items.empty()) return;
    std::vector<std::string_view> owners;
    owners.reserve(items.size());
    for (const auto& item : items) owners.push_back(item.id());
    const QString json = jsonTexts(owners);
    const ItemsById byId(items);
    Query barcodes = sql.query(barcodesOfProducts, {json});
    while (barcodes.next())
        if (Item* item = byId.find(barcodes.cell(0)); item && !addBarcode(*item, barcodes.cell(1))) {
            usable = false;
            return;
        }
    Query stocks = sql.query(stocksOfProducts, {json});
    while (stocks.next())
        if (Item* item = byId.find(stocks.cell(0)); item && !addStock(*item, stocks.cell(1))) {
            usable = false;
            return;
        }
}

namespace {

// A row read on a connection of its own: its two cells, their texts kept here.
struct CopiedRow {
    std::string owner;
    SqlType type = SqlType::null;
    qint64 integer = 0;
    std::string text;
    [[nodiscard]] Query::Cell ownerCell() const { return {SqlType::text, 0, 0, owner.data(), static_cast<int>(owner.size())}; }
    [[nodiscard]] Query::Cell cell() const { return {type, integer, 0, text.data(), static_cast<int>(text.size())}; }
};

// The rows of `statement` (the ids `json` as ?1) read on a read-only connection of its own to the
// file at `path`, opened on this thread, whose view must be the one whose change log ends at
// `logHigh` (every change the index follows moves the log on, so two views with the same end hold
// the same products, barcodes and stock). Nothing when a write came between the two views or the
// file could not be read this way: the caller reads on its own connection then.
std::optional<std::vector<CopiedRow>> readBeside(const QByteArray& path, qint64 logHigh, const QString& statement, const QString& json,
                                                 std::vector<CopiedRow> rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.constData(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close_v2(db);
        return std::nullopt;
    }
    std::optional<std::vector<CopiedRow>> out;
    try {
        Sql sql(db);
        // (A small cache: the rows are read in the order of their index, each page once, and what
        // this thread allocates stays in a heap of its own.)
        sql.execScript(QStringLiteral("pragma busy_timeout = 5000; pragma query_only = 1; pragma cache_size = -1024;"));
        sql.readTransaction([&] {
            if (logEndOf(sql) != logHigh) return;
            Query q = sql.query(statement, {json});
            while (q.next()) {
                const auto owner = q.cell(0);
                if (owner.type != SqlType::text) continue;
                const auto value = q.cell(1);
                CopiedRow& row = rows.emplace_back();
                row.owner.assign(owner.text, static_cast<std::size_t>(owner.size));
                row.type = value.type;
                row.integer = value.integer;
                if (value.type == SqlType::text) row.text.assign(value.text, static_cast<std::size_t>(value.size));
            }
            out = std::move(rows);
        });
    } catch (...) {
        out.reset();
    }
    sqlite3_close_v2(db);
    return out;
}

}  // namespace

void ProductSaleIndex::State::sortAll() {
    for (int order = 0; order < sortOrders; ++order) sortBy(order);
}

void ProductSaleIndex::State::sortBy(int order) {
    struct Head {
        std::uint64_t first = 0;
        std::uint64_t second = 0;
        std::uint32_t place = 0;
    };
    const auto bigEndian = [](std::string_view text, std::size_t from) {
        std::uint64_t v = 0;
        for (std::size_t i = 0; i < 8; ++i)
            v = v << 8 | (from + i < text.size() ? static_cast<unsigned char>(text[from + i]) : 0u);
        return v;
    };
    std::vector<Head> heads;
    heads.reserve(size);
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const Chunk& chunk = chunks[c];
        for (std::size_t i = 0; i < chunk.entries.size(); ++i) {
            Head h;
            h.place = starts[c] + static_cast<std::uint32_t>(i);
            // NULL sorts first: its head stays 0 and the full comparison settles it.
            if (const auto text = chunk.sortText(chunk.entries[i], order)) {
                h.first = bigEndian(*text, 0);
                h.second = bigEndian(*text, 8);
            }
            heads.push_back(h);
        }
    }
    std::sort(heads.begin(), heads.end(), [this, order](const Head& a, const Head& b) {
        if (a.first != b.first) return a.first < b.first;
        if (a.second != b.second) return a.second < b.second;
        return sortedBefore(order, a.place, b.place);
    });
    auto& out = sorted[static_cast<std::size_t>(order)];
    out.resize(heads.size());
    for (std::size_t i = 0; i < heads.size(); ++i) out[i] = heads[i].place;
}

void ProductSaleIndex::State::rebuild(Sql& sql) {
    ++generation;
    lastMatches = Matches{};
    for (auto& order : sorted) order = std::vector<std::uint32_t>();
    idSlots = std::vector<std::uint32_t>();
    chunks = std::vector<Chunk>();
    size = 0;
    usable = true;
    built = false;
    // The log's last number, also when pruning or a wipe left the log empty.
    lastSeq = logHigh(sql);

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
    if (duringRead) duringRead();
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
    // (Swapped out, not assigned: a string assigned an empty one keeps its buffer, and this one
    // would stay beside the whole index until the read ends.)
    std::string().swap(keyBytes);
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
        const auto [chunk, entry] = entryAt(place);
        std::size_t at = hashOf(chunk->id(*entry)) & (slots - 1);
        while (table[at] != none) at = (at + 1) & (slots - 1);
        table[at] = place;
    }
    const auto find = [&](const Query::Cell& owner) -> std::pair<Chunk*, Entry*> {
        if (owner.type != SqlType::text) return {nullptr, nullptr};
        const std::string_view id(owner.text, static_cast<std::size_t>(owner.size));
        const std::uint32_t h = hashOf(id);
        for (std::size_t at = h & (slots - 1); table[at] != none; at = (at + 1) & (slots - 1)) {
            const auto [chunk, entry] = entryAt(table[at]);
            if (chunk->id(*entry) == id) return {chunk, entry};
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
    // Places here are ranks, as placeChunks() numbers them: the table is the index's id table.
    idSlots = std::move(table);
    // The summaries, once every text is in place. Every allocation stays on this thread: memory
    // allocated on the helper threads would come from their own heaps and leave what this one freed
    // (the keys, the table, the lists' growth) unused.
    for (auto& chunk : chunks) {
        chunk.arena.shrink_to_fit();
        chunk.extras.shrink_to_fit();
    }
#ifdef __GLIBC__
    // The lists grown row by row and trimmed, and the keys and ranks of the first pass, leave
    // holes of whole pages in this thread's heap: they are given back before the orders and the
    // summaries, the read's last and largest lists, are made.
    malloc_trim(0);
#endif
    // The orders first: each is sorted through a list of 24-byte heads, one per product, freed
    // when it is done, whose room the summaries then take (made the other way round, the heads
    // came on top of the summaries: 23 MB more at the read's peak at a million products).
    size = n;
    placeChunks();
    sortAll();
    for (auto& chunk : chunks) chunk.roomForRows(chunk.entries.size());
    overChunks<char>(chunks.size(), n, [this](std::size_t from, std::size_t to, char&) {
        for (std::size_t c = from; c < to; ++c) {
            Chunk& chunk = chunks[c];
            for (std::size_t i = 0; i < chunk.entries.size(); ++i) chunk.putRow(i);
            chunk.summarize();
        }
    });
    countBits();
    built = true;
    ++stats.rebuilds;
}

void ProductSaleIndex::State::placeIn(int order, std::vector<OrderKey> changed) {
    if (changed.empty()) return;
    auto& places = sorted[static_cast<std::size_t>(order)];
    std::vector<std::uint64_t> leaving((size + 63) / 64, 0);
    for (const auto& key : changed) leaving[key.place >> 6] |= std::uint64_t{1} << (key.place & 63u);
    std::erase_if(places, [&](std::uint32_t place) { return (leaving[place >> 6] >> (place & 63u)) & 1u; });
    mergeInto(order, std::move(changed));
}

void ProductSaleIndex::State::mergeInto(int order, const std::vector<std::uint32_t>& fresh) {
    if (fresh.empty()) return;
    // The fresh places' texts are looked up once, not at every comparison.
    std::vector<OrderKey> keys;
    keys.reserve(fresh.size());
    for (const auto place : fresh) {
        const auto [chunk, entry] = at(place);
        keys.push_back({chunk->sortText(*entry, order), chunk->id(*entry), place});
    }
    mergeInto(order, std::move(keys));
}

void ProductSaleIndex::State::mergeInto(int order, std::vector<OrderKey> keys) {
    if (keys.empty()) return;
    auto& places = sorted[static_cast<std::size_t>(order)];
    using Fresh = OrderKey;
    const auto before = [](const std::optional<std::string_view>& ta, std::string_view ia, const std::optional<std::string_view>& tb,
                           std::string_view ib) {
        if (ta.has_value() != tb.has_value()) return !ta;
        if (ta) {
            const int c = ta->compare(*tb);
            if (c != 0) return c < 0;
        }
        return ia < ib;
    };
    {
        // Sorted by their first eight bytes laid side by side (NULL first), the texts themselves
        // read only where those are equal: the keys' texts lie all over memory.
        struct Head {
            std::uint64_t bytes = 0;
            std::uint32_t key = 0;
            bool text = false;
        };
        std::vector<Head> heads(keys.size());
        for (std::size_t j = 0; j < keys.size(); ++j) {
            Head& h = heads[j];
            h.key = static_cast<std::uint32_t>(j);
            if (const auto& text = keys[j].text) {
                h.text = true;
                for (std::size_t i = 0; i < 8; ++i) h.bytes = h.bytes << 8 | (i < text->size() ? static_cast<unsigned char>((*text)[i]) : 0u);
            }
        }
        std::sort(heads.begin(), heads.end(), [&](const Head& a, const Head& b) {
            if (a.text != b.text) return !a.text;
            if (a.bytes != b.bytes) return a.bytes < b.bytes;
            const Fresh& ka = keys[a.key];
            const Fresh& kb = keys[b.key];
            return before(ka.text, ka.id, kb.text, kb.id);
        });
        std::vector<Fresh> inOrder;
        inOrder.reserve(keys.size());
        for (const Head& h : heads) inOrder.push_back(keys[h.key]);
        keys = std::move(inOrder);
    }
    // Where each fresh key goes: the number of kept places before it.
    std::vector<std::size_t> cuts(keys.size());
    const std::size_t fenceStep = std::min<std::size_t>(256, places.size() / (4 * keys.size()));
    if (fenceStep >= 4) {
        // Few keys among many places: every fenceStep-th place's text and id are first copied side
        // by side, and each key is placed among those copies (close together in memory, and each
        // key's near the last one's) before a few comparisons with the rows between two of them
        // (each elsewhere in memory).
        const std::size_t fences = places.size() / fenceStep;
        struct Fence {
            std::uint32_t offset = 0;
            std::uint32_t textLength = none;  // none: NULL
            std::uint32_t idLength = 0;
        };
        std::vector<Fence> fence(fences);
        std::string bytes;
        // Many keys are placed over threads, each taking a run of them (and of the fences to copy).
        const unsigned threads = keys.size() >= parallelPlacing ? scanThreads() : 1;
        const auto overRuns = [threads](std::size_t count, const std::function<void(std::size_t, std::size_t, std::size_t)>& run) {
            const std::size_t per = (count + threads - 1) / threads;
            std::vector<std::thread> helpers;
            for (std::size_t r = 1; r < threads; ++r) {
                const std::size_t first = std::min(count, r * per);
                helpers.emplace_back(run, r, first, std::min(count, first + per));
            }
            run(0, 0, std::min(count, per));
            for (auto& t : helpers) t.join();
        };
        {
            // Copied in the rows' own order, chunk after chunk.
            std::vector<std::pair<std::uint32_t, std::uint32_t>> byPlace(fences);
            for (std::size_t f = 0; f < fences; ++f) byPlace[f] = {places[f * fenceStep], static_cast<std::uint32_t>(f)};
            std::sort(byPlace.begin(), byPlace.end());
            // (Each run's copy is allocated here, with room for texts of a usual length.)
            std::vector<std::string> copies(threads);
            for (auto& copy : copies) copy.reserve((byPlace.size() / threads + 1) * 64);
            overRuns(byPlace.size(), [&](std::size_t r, std::size_t first, std::size_t last) {
                std::string& copy = copies[r];
                for (std::size_t n = first; n < last; ++n) {
                    if (n + 16 < last) prefetch(byPlace[n + 16].first, order, false);
                    if (n + 8 < last) prefetch(byPlace[n + 8].first, order, true);
                    const auto [place, f] = byPlace[n];
                    const auto [chunk, entry] = at(place);
                    const auto text = chunk->sortText(*entry, order);
                    const auto id = chunk->id(*entry);
                    fence[f] = {static_cast<std::uint32_t>(copy.size()), text ? static_cast<std::uint32_t>(text->size()) : none,
                                static_cast<std::uint32_t>(id.size())};
                    if (text) copy.append(*text);
                    copy.append(id);
                }
            });
            // One run of bytes, each run's offsets moved by the runs before it.
            const std::size_t per = (byPlace.size() + threads - 1) / threads;
            for (std::size_t r = 0; r < threads; ++r) {
                const auto shift = static_cast<std::uint32_t>(bytes.size());
                for (std::size_t n = std::min(byPlace.size(), r * per); n < std::min(byPlace.size(), (r + 1) * per); ++n)
                    fence[byPlace[n].second].offset += shift;
                bytes.append(copies[r]);
            }
        }
        const std::string_view all(bytes);
        const auto fenceBefore = [&](std::size_t f, const Fresh& key) {
            const Fence& e = fence[f];
            const bool null = e.textLength == none;
            const std::optional<std::string_view> text = null ? std::nullopt : std::optional(all.substr(e.offset, e.textLength));
            return before(text, all.substr(e.offset + (null ? 0u : e.textLength), e.idLength), key.text, key.id);
        };
        // Each key's window: the places between the last fence before it and the first one not.
        std::vector<std::pair<std::size_t, std::size_t>> window(keys.size());
        // The windows are searched a group of keys at a time, a step of each key's binary search
        // per round: the rows of a round are asked for together.
        constexpr std::size_t group = 16;
        overRuns((keys.size() + group - 1) / group, [&](std::size_t, std::size_t firstGroup, std::size_t lastGroup) {
        const std::size_t firstKey = std::min(keys.size(), firstGroup * group);
        const std::size_t lastKey = std::min(keys.size(), lastGroup * group);
        std::size_t low = 0;
        for (std::size_t j = firstKey; j < lastKey; ++j) {
            const Fresh& key = keys[j];
            // The first fence that does not go before the key, galloping on from the last key's.
            std::size_t step = 1;
            std::size_t bound = low;
            while (bound < fences && fenceBefore(bound, key)) {
                low = bound + 1;
                bound += step;
                step *= 2;
            }
            std::size_t high = std::min(bound, fences);
            while (low < high) {
                const std::size_t mid = low + (high - low) / 2;
                if (fenceBefore(mid, key)) low = mid + 1;
                else high = mid;
            }
            const std::size_t f = low;
            window[j] = f == 0 ? std::pair<std::size_t, std::size_t>{0, 0}
                               : std::pair{(f - 1) * fenceStep + 1, f < fences ? f * fenceStep : places.size()};
        }
        for (std::size_t first = firstKey; first < lastKey; first += group) {
            const std::size_t last = std::min(lastKey, first + group);
            for (bool searching = true; searching;) {
                searching = false;
                for (std::size_t j = first; j < last; ++j)
                    if (window[j].first < window[j].second)
                        prefetch(places[window[j].first + (window[j].second - window[j].first) / 2], order, false);
                for (std::size_t j = first; j < last; ++j)
                    if (window[j].first < window[j].second)
                        prefetch(places[window[j].first + (window[j].second - window[j].first) / 2], order, true);
                for (std::size_t j = first; j < last; ++j) {
                    auto& [lo, hi] = window[j];
                    if (lo >= hi) continue;
                    const std::size_t mid = lo + (hi - lo) / 2;
                    const auto [chunk, entry] = at(places[mid]);
                    if (before(chunk->sortText(*entry, order), chunk->id(*entry), keys[j].text, keys[j].id)) lo = mid + 1;
                    else hi = mid;
                    searching = searching || lo < hi;
                }
            }
            for (std::size_t j = first; j < last; ++j) cuts[j] = window[j].first;
        }
        });
    } else {
        // The keys go up, so each one's is found by galloping on from the last one's; runs of keys
        // are placed on threads of their own (each comparison reads a row elsewhere in memory),
        // each run starting from a binary search.
        const std::size_t runs = keys.size() >= 4096 ? scanThreads() : 1;
        const auto placeRun = [&](std::size_t first, std::size_t last) {
            auto from = places.begin();
            for (std::size_t j = first; j < last; ++j) {
                const Fresh& key = keys[j];
                const auto goesBefore = [&](std::uint32_t place) {
                    const auto [chunk, entry] = at(place);
                    return before(chunk->sortText(*entry, order), chunk->id(*entry), key.text, key.id);
                };
                if (j == first) {
                    from = std::partition_point(places.begin(), places.end(), goesBefore);
                } else {
                    std::size_t step = 1;
                    auto bound = from;
                    while (places.end() - bound > static_cast<std::ptrdiff_t>(step) &&
                           goesBefore(*(bound + static_cast<std::ptrdiff_t>(step)))) {
                        bound += static_cast<std::ptrdiff_t>(step);
                        step *= 2;
                    }
                    const auto limit = places.end() - bound > static_cast<std::ptrdiff_t>(step) ? bound + static_cast<std::ptrdiff_t>(step) + 1
                                                                                                 : places.end();
                    from = std::partition_point(bound, limit, goesBefore);
                }
                cuts[j] = static_cast<std::size_t>(from - places.begin());
            }
        };
        const std::size_t per = (keys.size() + runs - 1) / runs;
        std::vector<std::thread> threads;
        for (std::size_t r = 1; r < runs; ++r) {
            const std::size_t first = std::min(keys.size(), r * per);
            threads.emplace_back(placeRun, first, std::min(keys.size(), first + per));
        }
        placeRun(0, std::min(keys.size(), per));
        for (auto& t : threads) t.join();
    }
    // Merged in place from the back, so that the order is never held twice (a list of every
    // product per order).
    const auto placeAt = [&](std::size_t i) { return places.begin() + static_cast<std::ptrdiff_t>(i); };
    std::size_t end = places.size();
    std::size_t out = places.size() + keys.size();
    places.resize(out);
    for (std::size_t j = keys.size(); j-- > 0;) {
        std::move_backward(placeAt(cuts[j]), placeAt(end), placeAt(out));
        out -= end - cuts[j];
        places[--out] = keys[j].place;
        end = cuts[j];
    }
}

void ProductSaleIndex::State::take(Sql& sql, const std::vector<std::string>& ids, bool stockOnly) {
    nextGeneration(stockOnly);
    std::vector<qint64> knownRows;
    std::vector<std::uint32_t> placeOfId = placesOf(ids, knownRows);
    std::vector<Item> fresh = readProducts(sql, ids, knownRows);
    knownRows = std::vector<qint64>();
    if (!usable) {
        built = false;
        return;
    }
    apply(ids, std::move(placeOfId), std::move(fresh), [this, &sql](std::vector<Item>& items) {
        readChildren(sql, items);
        return usable;
    });
}

std::vector<std::uint32_t> ProductSaleIndex::State::placesOf(const std::vector<std::string>& ids, std::vector<qint64>& knownRows) const {
    // Where the index holds each changed product now, and the rows it read them from.
    std::vector<std::uint32_t> placeOfId(ids.size(), none);
    knownRows.clear();
    knownRows.reserve(ids.size());
    // (The rows asked for a few ids ahead: each look-up reads a slot, an entry and a text, each
    // elsewhere in memory.)
    std::vector<std::uint32_t> hashes(ids.size());
    for (std::size_t n = 0; n < ids.size(); ++n) hashes[n] = hashOf(ids[n]);
    const std::size_t mask = idSlots.empty() ? 0 : idSlots.size() - 1;
    const auto slotAhead = [&](std::size_t n) { return idSlots[hashes[n] & mask]; };
    for (std::size_t n = 0; n < ids.size(); ++n) {
        if (!idSlots.empty()) {
            if (n + 16 < ids.size()) prefetchLine(&idSlots[hashes[n + 16] & mask]);
            if (n + 8 < ids.size() && slotAhead(n + 8) != none) prefetch(slotAhead(n + 8), 0, false);
            if (n + 4 < ids.size() && slotAhead(n + 4) != none) prefetch(slotAhead(n + 4), 0, true);
        }
        placeOfId[n] = placeOf(ids[n]);
        if (placeOfId[n] != none) knownRows.push_back(at(placeOfId[n]).second->rowid);
    }
    return placeOfId;
}

void ProductSaleIndex::State::apply(const std::vector<std::string>& ids, std::vector<std::uint32_t> placeOfId, std::vector<Item> fresh,
                                    const ChildrenReader& readChildrenOf) {
    stats.changesApplied += static_cast<qint64>(ids.size());
    const auto inOrder = [](const Item& a, const Item& b) { return before(a.key(), b.key()); };
    if (chunks.empty()) {
        if (!readChildrenOf(fresh)) {
            usable = false;
            built = false;
            return;
        }
        std::sort(fresh.begin(), fresh.end(), inOrder);
        appendChunks(chunks, fresh);
        size = fresh.size();
        placeChunks();
        sortAll();
        indexIds();
        return;
    }

    // Each changed id's row in the index, found through the id table. A product that keeps its id
    // and creation time keeps its place: its row is rewritten where it is. Any other change
    // (a new product, one gone or hidden, one whose creation time moved) rewrites the chunks
    // concerned.
    std::unordered_map<std::string_view, Item*> freshById;
    freshById.reserve(fresh.size());
    for (auto& item : fresh) freshById.emplace(item.id(), &item);
    std::vector<std::vector<std::size_t>> removed(chunks.size());
    std::vector<Item*> moving;
    // Per catalogue order, the places whose text of it changed, with their new texts.
    std::array<std::vector<OrderKey>, sortOrders> resorted;
    std::vector<std::size_t> rewritten;
    struct InPlace {
        std::size_t chunk;
        std::size_t row;
        const Item* item;
    };
    std::vector<InPlace> inPlace;
    inPlace.reserve(fresh.size());
    const auto findPlaces = [&] {
        for (std::size_t n = 0; n < ids.size(); ++n) {
            if (n + 8 < ids.size() && placeOfId[n + 8] != none) prefetch(placeOfId[n + 8], 0, false);
            if (n + 4 < ids.size() && placeOfId[n + 4] != none) prefetch(placeOfId[n + 4], 0, true);
            const auto found = freshById.find(ids[n]);
            Item* item = found == freshById.end() ? nullptr : found->second;
            const std::uint32_t place = placeOfId[n];
            if (place == none) {
                if (item) moving.push_back(item);
                continue;
            }
            const auto c = static_cast<std::size_t>(std::upper_bound(starts.begin(), starts.end(), place) - starts.begin()) - 1;
            Chunk& chunk = chunks[c];
            const std::size_t i = place - starts[c];
            const Entry& e = chunk.entries[i];
            const Key key = chunk.key(e);
            if (item) {
                const Key now = item->key();
                if (now.createdNull == key.createdNull && now.created == key.created) {
                    for (int k = 0; k < sortOrders; ++k)
                        if (const auto text = item->sortText(k); chunk.sortText(e, k) != text)
                            resorted[static_cast<std::size_t>(k)].push_back({text, item->id(), place});
                    inPlace.push_back({c, i, item});
                    continue;
                }
                moving.push_back(item);
            }
            removed[c].push_back(i);
        }
    };
    // While the products' barcodes and stock are read (on a thread of their own: the connection is
    // used by one thread at a time), the changed products are found in the index and those that
    // keep their places but not their texts of an order are placed in that order: none of this
    // reads what the barcodes and stock change (only the products' texts and the index's rows,
    // which stay as they are until every read is done), and nothing else reads or writes the
    // orders meanwhile. The index's own lists are all allocated on this thread.
    // (A few changes, as a search takes them in, are not worth a thread.)
    std::exception_ptr reading;
    bool childrenUsable = true;
    const auto readTheRest = [&] {
        try {
            childrenUsable = readChildrenOf(fresh);
        } catch (...) {
            reading = std::current_exception();
        }
    };
    const bool beside = fresh.size() >= parallelReads;
    std::thread reader;
    if (beside) reader = std::thread(readTheRest);
    else readTheRest();
    // A failure from here on leaves orders that already follow texts the rows do not hold yet: the
    // index is read again in full rather than searched.
    try {
        if (!reading) {
            findPlaces();
            for (int k = 0; k < sortOrders; ++k) placeIn(k, std::move(resorted[static_cast<std::size_t>(k)]));
        }
    } catch (...) {
        if (reader.joinable()) reader.join();
        built = false;
        throw;
    }
    if (reader.joinable()) reader.join();
    placeOfId = std::vector<std::uint32_t>();
    if (reading) {
        // (Read first, the products were not placed yet: the index stays as it was.)
        if (beside) built = false;
        std::rethrow_exception(reading);
    }
    if (!childrenUsable) {
        usable = false;
        built = false;
        return;
    }
    // Texts that grew go to the end of their chunk's lists: each list grows once, by what its rows
    // need, rather than by a quarter of itself at the first that does not fit.
    std::sort(inPlace.begin(), inPlace.end(), [](const InPlace& a, const InPlace& b) { return a.chunk < b.chunk; });
    // Each chunk's rows are rewritten apart from the others' (many of them over threads).
    std::vector<std::size_t> groups;
    for (std::size_t from = 0; from < inPlace.size(); ++from)
        if (from == 0 || inPlace[from].chunk != inPlace[from - 1].chunk) groups.push_back(from);
    // (The lists grow here, on this thread, and with a sixteenth to spare, so that the next few
    // catch-ups need not copy them again.)
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const std::size_t to = g + 1 < groups.size() ? groups[g + 1] : inPlace.size();
        Chunk& chunk = chunks[inPlace[groups[g]].chunk];
        std::size_t bytes = 0;
        std::size_t extra = 0;
        for (std::size_t j = groups[g]; j < to; ++j) {
            const Entry& e = chunk.entries[inPlace[j].row];
            const Item& item = *inPlace[j].item;
            if (item.bytes.size() > e.layout.size()) bytes += item.bytes.size();
            if (item.extra.size() > e.extraLength) extra += item.extra.size();
        }
        if (chunk.arena.size() + bytes > chunk.arena.capacity()) chunk.arena.reserve(chunk.arena.size() * 17 / 16 + bytes);
        if (chunk.extras.size() + extra > chunk.extras.capacity()) chunk.extras.reserve(chunk.extras.size() * 17 / 16 + extra);
    }
    const auto rewriteGroups = [&](std::size_t firstGroup, std::size_t lastGroup, char&) {
        for (std::size_t g = firstGroup; g < lastGroup; ++g) {
            const std::size_t to = g + 1 < groups.size() ? groups[g + 1] : inPlace.size();
            Chunk& chunk = chunks[inPlace[groups[g]].chunk];
            for (std::size_t j = groups[g]; j < to; ++j) chunk.replace(inPlace[j].row, *inPlace[j].item);
        }
    };
    overChunks<char>(groups.size(), inPlace.size() >= parallelRewrites ? parallelFrom : 0, rewriteGroups);
    for (const auto from : groups) rewritten.push_back(inPlace[from].chunk);
    // Chunks that replaced texts by longer ones until half of them is waste are written anew.
    for (const auto c : rewritten) {
        Chunk& old = chunks[c];
        if (!old.wasteful() || !removed[c].empty()) continue;
        Chunk compact;
        compact.entries.reserve(old.entries.size());
        compact.roomForRows(old.entries.size());
        compact.arena.reserve(old.arena.size() - std::min(old.garbage, old.arena.size()) + 64);
        for (std::size_t i = 0; i < old.entries.size(); ++i) compact.addKept(old, i);
        compact.summarize();
        old = std::move(compact);
    }
    if (moving.empty() && std::ranges::all_of(removed, [](const auto& r) { return r.empty(); })) return;

    for (auto& gone : removed) std::sort(gone.begin(), gone.end());
    // Where each moving row goes: the first chunk whose last row does not come before it.
    std::vector<std::vector<Item>> added(chunks.size());
    for (Item* item : moving) {
        const auto it = std::partition_point(chunks.begin(), chunks.end(), [&](const Chunk& chunk) {
            return before(chunk.key(chunk.entries.back()), item->key());
        });
        const auto c = it == chunks.end() ? chunks.size() - 1 : static_cast<std::size_t>(it - chunks.begin());
        added[c].push_back(std::move(*item));
    }
    // A changed chunk is written anew: its kept rows copied as they are, the fresh ones merged in
    // their place; one that grew past its bound is cut in two or more. The new chunks start from
    // the old one's summary and add the runs of the fresh rows.
    std::vector<Chunk> next;
    next.reserve(chunks.size() + 1);
    std::size_t count = 0;
    // Each old place's new one (none: gone), and the places of the fresh rows.
    std::vector<std::uint32_t> moved(size, none);
    std::vector<std::uint32_t> freshPlaces;
    freshPlaces.reserve(moving.size());
    for (std::size_t c = 0; c < chunks.size(); ++c) {
        const bool changed = !removed[c].empty() || !added[c].empty();
        const std::uint32_t oldStart = starts[c];
        auto newPlace = static_cast<std::uint32_t>(count);
        if (!changed) {
            for (std::size_t i = 0; i < chunks[c].entries.size(); ++i) moved[oldStart + i] = newPlace++;
            count += chunks[c].entries.size();
            next.push_back(std::move(chunks[c]));
            continue;
        }
        const Chunk& old = chunks[c];
        auto& adding = added[c];
        std::sort(adding.begin(), adding.end(), inOrder);
        const auto& gone = removed[c];
        const std::size_t total = old.entries.size() - gone.size() + adding.size();
        count += total;
        if (total == 0) continue;
        const std::size_t pieces = total <= chunkMax ? 1 : (total + chunkTarget - 1) / chunkTarget;
        const std::size_t per = (total + pieces - 1) / pieces;
        std::size_t addedBytes = 0;
        for (const auto& item : adding) addedBytes += item.bytes.size();
        const std::size_t first = next.size();
        const auto target = [&]() -> Chunk& {
            if (next.size() == first || next.back().entries.size() >= per) {
                Chunk& into = next.emplace_back();
                into.entries.reserve(std::min(per, total));
                into.roomForRows(std::min(per, total));
                into.arena.reserve((old.arena.size() + addedBytes) / pieces + 64);
                into.grams = old.grams;
            }
            return next.back();
        };
        std::size_t g = 0;
        std::size_t a = 0;
        for (std::size_t i = 0; i < old.entries.size(); ++i) {
            if (g < gone.size() && gone[g] == i) {
                ++g;
                continue;
            }
            const Key key = old.key(old.entries[i]);
            while (a < adding.size() && before(adding[a].key(), key)) {
                target().add(adding[a++]);
                freshPlaces.push_back(newPlace++);
            }
            target().addKept(old, i);
            moved[oldStart + i] = newPlace++;
        }
        while (a < adding.size()) {
            target().add(adding[a++]);
            freshPlaces.push_back(newPlace++);
        }
    }
    for (auto& chunk : next)
        if (chunk.grams.empty()) chunk.summarize();
    chunks = std::move(next);
    size = count;
    placeChunks();
    indexIds();

    // The catalogue's orders: the kept places renumbered, the fresh ones sorted and put in by
    // binary search.
    for (int k = 0; k < sortOrders; ++k) {
        auto& places = sorted[static_cast<std::size_t>(k)];
        std::size_t kept = 0;
        for (const auto place : places)
            if (moved[place] != none) places[kept++] = moved[place];
        places.resize(kept);
        mergeInto(k, freshPlaces);
    }
}

qint64 ProductSaleIndex::State::logHigh(Sql& sql) { return logEndOf(sql); }

std::optional<ProductSaleIndex::State::Logged> ProductSaleIndex::State::loggedSince(Sql& sql, qint64 from) {
    // Changes cut from the log before this index saw them (pruned, or the log emptied) leave a
    // gap between the last change it took and the first one still logged.
    Query bounds = sql.query(QStringLiteral(
        "select (select seq from sqlite_sequence where name = 'product_sale_index_log'), min(seq) from product_sale_index_log"));
    Logged out;
    out.last = from;
    if (bounds.next()) {
        const auto high = bounds.cell(0);
        const auto low = bounds.cell(1);
        const bool logged = high.type == SqlType::integer && high.integer > from;
        if (!logged) return out;
        if (low.type != SqlType::integer || low.integer > from + 1) return std::nullopt;
    }
    Query log =
        sql.query(QStringLiteral("select seq, product_id, stock is 1 from product_sale_index_log where seq > ? order by seq"), {from});
    std::unordered_set<std::string> seen;
    while (log.next()) {
        out.last = log.cell(0).integer;
        out.stockOnly = out.stockOnly && log.cell(2).integer != 0;
        const auto id = log.cell(1);
        if (id.type != SqlType::text) continue;
        std::string text(id.text, static_cast<std::size_t>(id.size));
        if (seen.insert(text).second) out.ids.push_back(std::move(text));
    }
    return out;
}

bool ProductSaleIndex::State::onlyStockLoggedSince(Sql& sql, qint64 from) {
    Query q = sql.query(QStringLiteral(
                            "select (select seq from sqlite_sequence where name = 'product_sale_index_log'),"
                            " (select min(seq) from product_sale_index_log),"
                            " exists (select 1 from product_sale_index_log where seq > ?1 and stock is not 1)"),
                        {from});
    if (!q.next()) return false;
    const auto high = q.cell(0);
    const auto low = q.cell(1);
    return high.type == SqlType::integer && high.integer > from && low.type == SqlType::integer && low.integer <= from + 1 &&
           q.cell(2).integer == 0;
}

bool ProductSaleIndex::State::fullReadCheaper(std::size_t changes, std::size_t size) {
    return changes * 4 > size * changesForRebuildOf4 && changes > chunkTarget;
}

bool ProductSaleIndex::State::takeLogged(Sql& sql) {
    const auto logged = loggedSince(sql, lastSeq);
    if (!logged || fullReadCheaper(logged->ids.size(), size)) return false;
    if (!logged->ids.empty()) take(sql, logged->ids, logged->stockOnly);
    lastSeq = logged->last;
    return true;
}

bool ProductSaleIndex::State::catchUp(Sql& sql) {
    if (!built || !takeLogged(sql)) rebuild(sql);
    return built && usable;
}

ProductSaleIndex::ProductSaleIndex() : _state(std::make_unique<State>()) {}
ProductSaleIndex::~ProductSaleIndex() = default;

namespace {
// The current trigger and the database's token (a file that has them has the whole log).
const QString logMarker = QStringLiteral(
    "SELECT count(*) FROM sqlite_master WHERE (type = 'trigger' AND name IN ('product_sale_index_product_rewrite',"
    " 'product_sale_index_stock_changed')) OR (type = 'table' AND name = 'product_sale_index_token')");
}

bool ProductSaleIndex::hasLog(Sql& sql) {
    const auto present = sql.scalar(logMarker);
    return present && std::holds_alternative<qint64>(*present) && std::get<qint64>(*present) == 3;
}

void ProductSaleIndex::ensureLog(Sql& sql) {
    if (hasLog(sql)) return;
    sql.transaction([&] {
        // A log made before stock changes were told apart gains their column (its rows are
        // taken as any change).
        const auto lacking = sql.scalar(QStringLiteral(
            "select exists (select 1 from sqlite_master where type = 'table' and name = 'product_sale_index_log')"
            " and not exists (select 1 from pragma_table_info('product_sale_index_log') where name = 'stock')"));
        if (lacking && std::holds_alternative<qint64>(*lacking) && std::get<qint64>(*lacking) != 0)
            sql.execScript(QStringLiteral("ALTER TABLE product_sale_index_log ADD COLUMN stock INTEGER;"));
        sql.execScript(QString::fromLatin1(logSchema));
    });
}

void ProductSaleIndex::readInBackground(std::function<void()> requestRefresh) {
    std::lock_guard lock(_mutex);
    _requestRefresh = std::move(requestRefresh);
}

void ProductSaleIndex::setDuringFullRead(std::function<void()> hook) {
    std::lock_guard lock(_mutex);
    _duringFullRead = std::move(hook);
}

bool ProductSaleIndex::ready() const {
    std::lock_guard lock(_mutex);
    return _state->built && _state->usable;
}

bool ProductSaleIndex::mayBeRead() const {
    std::unique_lock lock(_mutex, std::try_to_lock);
    return !lock.owns_lock() || (_state->built && _state->usable);
}

void ProductSaleIndex::askForRefresh() {
    if (!_refreshAsked.exchange(true)) _requestRefresh();
}

bool ProductSaleIndex::catchUpForSearch(Sql& sql) {
    State& s = *_state;
    if (!_requestRefresh) return s.catchUp(sql);
    if (!s.built) {
        // Products the index cannot hold are read again only once something changed.
        if (s.usable || State::logHigh(sql) != s.lastSeq) askForRefresh();
        return false;
    }
    if (State::logHigh(sql) - s.lastSeq > changesInSearch || !s.takeLogged(sql)) {
        askForRefresh();
        return false;
    }
    return s.built && s.usable;
}

void ProductSaleIndex::askIfNotReady(Sql& sql) {
    // (Held: the reader in the background is at work, and asks nothing of it.)
    const std::unique_lock lock(_mutex, std::try_to_lock);
    if (!lock.owns_lock() || !_requestRefresh) return;
    const State& s = *_state;
    if (s.built && s.usable) return;
    // Products the index cannot hold are read again only once something changed.
    if ((!s.built && s.usable) || State::logHigh(sql) != s.lastSeq) askForRefresh();
}

bool ProductSaleIndex::catchUpForCatalogue(Sql& sql) {
    State& s = *_state;
    // The catalogue's answers read the products' texts, orders, types and visibility, never their
    // stock: changes to stock rows alone leave them as they are, and are taken in by the reader in
    // the background (or the next sale search), so that a page of the catalogue after a write of
    // many products' stock does not wait for them.
    if (s.built && s.usable && State::onlyStockLoggedSince(sql, s.lastSeq)) {
        if (_requestRefresh) askForRefresh();
        return true;
    }
    return catchUpForSearch(sql);
}

namespace {
QString tokenOf(Sql& sql) {
    const auto token = sql.scalar(QStringLiteral("select token from product_sale_index_token limit 1"));
    return token && std::holds_alternative<QString>(*token) ? std::get<QString>(*token) : QString();
}
}  // namespace

void ProductSaleIndex::keepOnDisk(QString path) {
    std::lock_guard lock(_mutex);
    _diskPath = std::move(path);
}

void ProductSaleIndex::dropDiskCopy() {
    std::lock_guard lock(_mutex);
    ++_diskDrops;
    if (!_diskPath.isEmpty()) QFile::remove(_diskPath);
}

void ProductSaleIndex::refresh(Sql& sql) {
    // The connection's page cache stays small: a full read passes every page once, and a catch-up
    // reads a few rows per changed product; a larger cache would only sit beside the index.
    sql.execScript(QStringLiteral("pragma cache_size = -%1;").arg(MarvoSqliteDatabase::readerCacheKb));
    // Changes from here on ask again.
    _refreshAsked = false;
    if (!hasLog(sql)) return;
    // (Whatever way the refresh ends.)
    struct NotComingUp {
        std::atomic<bool>& flag;
        ~NotComingUp() { flag = false; }
    } notComingUp{_comingUp};
    // The state read apart, and whether and where its copy goes to disk.
    std::unique_ptr<State> fresh;
    QString disk;
    QString token;
    std::uint64_t drops = 0;
    bool saveIt = false;
    sql.readTransaction([&] {
        std::function<void()> hook;
        bool nothingYet = false;
        bool built = false;
        {
            std::lock_guard lock(_mutex);
            State& s = *_state;
            disk = _diskPath;
            drops = _diskDrops;
            built = s.built;
            if (!built) {
                if (!s.usable && State::logHigh(sql) == s.lastSeq) return;
                hook = _duringFullRead;
                nothingYet = true;
            }
        }
        // (The copy on disk is not written after a catch-up: searches would wait for it.)
        if (built) {
            _comingUp = true;
            if (catchUpApart(sql)) return;
            _comingUp = false;
            std::lock_guard lock(_mutex);
            hook = _duringFullRead;
            nothingYet = !_state->built;
        }
        token = disk.isEmpty() ? QString() : tokenOf(sql);
        // At the first refresh, the copy an earlier run left on disk, if it is this database's and
        // the log still holds every change since it was written.
        if (nothingYet && !token.isEmpty() && QFile::exists(disk)) {
            _comingUp = true;
            fresh = State::load(disk, token);
            if (fresh && (State::logHigh(sql) < fresh->lastSeq || !fresh->takeLogged(sql))) fresh.reset();
            if (fresh) ++fresh->stats.readsFromDisk;
            // (A copy refused: the full read below takes seconds at a large store.)
            _comingUp = fresh != nullptr;
        }
        const bool readInFull = !fresh;
        if (readInFull) {
            // The full read is made apart and put in place at the end.
            fresh = std::make_unique<State>();
            fresh->duringRead = std::move(hook);
            fresh->rebuild(sql);
            fresh->duringRead = nullptr;
        }
        saveIt = !disk.isEmpty() && fresh->built && (readInFull || fresh->lastSeq - fresh->savedSeq >= changesBetweenSaves);
    });
    if (!fresh) return;
    // The copy is written once the read transaction has ended (it needs nothing more of the
    // store), before the state is put in place: searches meanwhile answer from the statements,
    // on their own connection, rather than wait for the index while it is written.
    if (saveIt) {
        // (Searches go to the statements while it is written, rather than wait for it.)
        _comingUp = false;
        std::function<void()> hook;
        {
            std::lock_guard lock(_mutex);
            hook = _duringSave;
        }
        if (hook) hook();
        if (fresh->save(disk, token, _mutex, [this, drops] { return _diskDrops == drops; })) fresh->savedSeq = fresh->lastSeq;
    }
    {
        std::lock_guard lock(_mutex);
        Stats stats = _state->stats;
        stats.rebuilds += fresh->stats.rebuilds;
        stats.readsFromDisk += fresh->stats.readsFromDisk;
        stats.changesApplied += fresh->stats.changesApplied;
        fresh->stats = stats;
        fresh->generation += _state->generation + 1;
        _state = std::move(fresh);
    }
#ifdef __GLIBC__
    // What a full read or a read from disk freed (the old index, the read's own lists) stays in
    // this thread's heap, where the till's threads cannot use it: it is given back at once. (Not
    // after a catch-up: it frees little, and the sale page waits for it.)
    malloc_trim(0);
#endif
}

void ProductSaleIndex::catchUpIfFarBehind(Sql& sql) {
    if (!hasLog(sql)) return;
    qint64 seen = 0;
    {
        std::lock_guard lock(_mutex);
        // An index not read yet has a full read coming; one that cannot hold the products reads
        // them again at the next search.
        if (!_state->built || !_state->usable) return;
        seen = _state->lastSeq;
    }
    if (State::logHigh(sql) - seen > rowsBehindForCatchUp) refresh(sql);
}

bool ProductSaleIndex::catchUpApart(Sql& sql) {
    // Only refresh() puts another state in place, and refreshes run one at a time.
    State& s = *_state;
    qint64 from = 0;
    std::size_t size = 0;
    std::uint64_t generation = 0;
    std::function<void()> hook;
    // The changed products are read into this one: their shops and types numbered as the index
    // numbers them, and new ones after those, without touching the index searches read meanwhile.
    State reader;
    {
        std::lock_guard lock(_mutex);
        from = s.lastSeq;
        size = s.size;
        generation = s.generation;
        hook = _duringCatchUp;
        reader.shopNumbers = s.shopNumbers;
        reader.shopNames = s.shopNames;
        reader.typeNumbers = s.typeNumbers;
        reader.typeNames = s.typeNames;
    }
    // A search took in changes itself meanwhile (a few, from a view at least as new as this one):
    // what is left is taken in the way a search takes it, under the lock.
    const auto changedMeanwhile = [&] { return s.generation != generation || s.lastSeq != from; };
    const auto asASearchDoes = [&] { return s.built && s.takeLogged(sql); };
    const auto logged = State::loggedSince(sql, from);
    if (!logged || State::fullReadCheaper(logged->ids.size(), size)) {
        std::lock_guard lock(_mutex);
        return changedMeanwhile() && asASearchDoes();
    }
    std::vector<qint64> knownRows;
    std::vector<std::uint32_t> places;
    {
        std::lock_guard lock(_mutex);
        if (changedMeanwhile()) return asASearchDoes();
        if (logged->ids.empty()) {
            s.lastSeq = logged->last;
            return true;
        }
        places = s.placesOf(logged->ids, knownRows);
    }
    // Many changes: their barcodes and stock are read on connections of their own while this one
    // reads the products (when those connections' views turn out to be this one's).
    struct Beside {
        std::optional<std::vector<CopiedRow>> barcodes;
        std::optional<std::vector<CopiedRow>> stocks;
        std::thread barcodeReader;
        std::thread stockReader;
        void join() {
            if (barcodeReader.joinable()) barcodeReader.join();
            if (stockReader.joinable()) stockReader.join();
        }
        ~Beside() { join(); }
    } beside;
    const char* file = sqlite3_db_filename(sql.handle(), "main");
    if (logged->ids.size() >= parallelReads && file && *file) {
        const QByteArray path(file);
        const qint64 end = State::logHigh(sql);
        std::vector<std::string_view> owners(logged->ids.begin(), logged->ids.end());
        const QString json = jsonTexts(owners);
        // (The lists are allocated here, on the index's own thread: a helper thread's heap keeps
        // what is freed in it.)
        std::vector<CopiedRow> barcodes;
        barcodes.reserve(logged->ids.size() * 2);
        std::vector<CopiedRow> stocks;
        stocks.reserve(logged->ids.size() * 3);
        beside.barcodeReader = std::thread([&beside, path, end, json, rows = std::move(barcodes)]() mutable {
            beside.barcodes = readBeside(path, end, barcodesOfProducts, json, std::move(rows));
        });
        beside.stockReader = std::thread([&beside, path, end, json, rows = std::move(stocks)]() mutable {
            beside.stocks = readBeside(path, end, stocksOfProducts, json, std::move(rows));
        });
    }
    std::vector<Item> fresh = reader.readProducts(sql, logged->ids, knownRows);
    knownRows = std::vector<qint64>();
    if (hook) hook();
    std::lock_guard lock(_mutex);
    if (changedMeanwhile()) return asASearchDoes();
    s.nextGeneration(logged->stockOnly);
    if (!reader.usable) {
        s.usable = false;
        s.built = false;
        return true;
    }
    // Their barcodes and stock are read (or taken from the other connections) while they are
    // placed in the index.
    s.apply(logged->ids, std::move(places), std::move(fresh), [&reader, &sql, &beside](std::vector<Item>& items) {
        beside.join();
        if (!beside.barcodes || !beside.stocks) {
            reader.readChildren(sql, items);
            return reader.usable;
        }
        const ItemsById byId(items);
        for (const auto& row : *beside.barcodes)
            if (Item* item = byId.find(row.ownerCell()); item && !reader.addBarcode(*item, row.cell())) return false;
        for (const auto& row : *beside.stocks)
            if (Item* item = byId.find(row.ownerCell()); item && !reader.addStock(*item, row.cell())) return false;
        return true;
    });
    s.shopNumbers = std::move(reader.shopNumbers);
    s.shopNames = std::move(reader.shopNames);
    s.typeNumbers = std::move(reader.typeNumbers);
    s.typeNames = std::move(reader.typeNames);
    s.lastSeq = logged->last;
    return true;
}

void ProductSaleIndex::setDuringCatchUp(std::function<void()> hook) {
    std::lock_guard lock(_mutex);
    _duringCatchUp = std::move(hook);
}

void ProductSaleIndex::setDuringSave(std::function<void()> hook) {
    std::lock_guard lock(_mutex);
    _duringSave = std::move(hook);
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

// Splits `weights` (in order) into at most `parts` runs of about equal weight: the ends of the runs.
std::vector<std::size_t> runsOf(const std::vector<std::size_t>& weights, std::size_t total, std::size_t parts) {
    std::vector<std::size_t> ends;
    std::size_t sum = 0;
    for (std::size_t k = 0; k < weights.size(); ++k) {
        sum += weights[k];
        if (sum * parts >= total * (ends.size() + 1) && ends.size() + 1 < parts) ends.push_back(k + 1);
    }
    ends.push_back(weights.size());
    return ends;
}

std::vector<unsigned> gramsOfWords(const std::vector<Needle>& words) {
    std::vector<unsigned> wanted;
    for (const auto& w : words)
        for (std::size_t i = 0; i + 3 <= w.bytes.size(); ++i) wanted.push_back(gramOf(w.bytes.data() + i));
    std::sort(wanted.begin(), wanted.end());
    wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
    return wanted;
}

}  // namespace

std::unique_lock<std::mutex> ProductSaleIndex::lockForAnswer() const {
    std::unique_lock lock(_mutex, std::defer_lock);
    // With a reader in the background, a question never waits for it: while it holds the index,
    // the statements answer.
    if (_requestRefresh) (void)lock.try_lock();
    else lock.lock();
    return lock;
}

std::optional<ProductSaleIndex::Answer> ProductSaleIndex::search(Sql& sql, const Request& request) {
    const auto needles = needlesOf(request.loweredWords);
    if (!needles) return std::nullopt;
    const std::vector<Needle>& words = *needles;
    const std::unique_lock lock = lockForAnswer();
    if (!lock.owns_lock()) return std::nullopt;
    State& s = *_state;
    // A view older than the index (a reading connection's, begun before a write that a question on
    // another connection has taken in since) would not find every row the index answers, nor their
    // current values: the question goes to a connection that sees them. (Never so on the first
    // connection: every write is its own.)
    if (s.built && State::logHigh(sql) < s.lastSeq) return std::nullopt;
    if (!catchUpForSearch(sql)) return std::nullopt;

    const WantedBits wanted = bitsOfWords(words);
    const std::vector<unsigned> bits = s.selectiveBits(wanted);
    const std::vector<unsigned> grams = gramsOfWords(words);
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

    // First, on this thread, the rows of the chunks that may hold the words whose summaries and
    // stock pass, 64 rows at a time from the slices.
    std::size_t candidateRows = 0;
    const std::vector<std::uint32_t> candidates = s.candidateChunks(grams, candidateRows);
    std::vector<std::size_t> firstGroup(candidates.size() + 1, 0);
    for (std::size_t k = 0; k < candidates.size(); ++k)
        firstGroup[k + 1] = firstGroup[k] + groupsOf(s.chunks[candidates[k]].entries.size());
    std::vector<std::uint64_t> passing(firstGroup.back());
    // Per chunk, the rows whose words are still to be looked for in their texts.
    std::vector<std::size_t> toTest(candidates.size(), 0);
    std::size_t testing = 0;
    for (std::size_t k = 0; k < candidates.size(); ++k) {
        const Chunk& chunk = s.chunks[candidates[k]];
        const std::vector<std::uint64_t>* stocked = stock == Stock::shop ? &chunk.stockedIn(shop) : nullptr;
        for (std::size_t g = 0; g < groupsOf(chunk.entries.size()); ++g) {
            std::uint64_t rows = chunk.rowsOf(g);
            switch (stock) {
                case Stock::any: break;
                case Stock::shop: rows &= (*stocked)[g]; break;
                case Stock::shopless: rows &= chunk.word(stocklessSlice, g) | chunk.word(shoplessSlice, g); break;
                case Stock::stocklessOnly: rows &= chunk.word(stocklessSlice, g); break;
            }
            passing[firstGroup[k] + g] = rows;
        }
        // Bit by bit, the rarest first, each bit's words in a run; groups no row passes any more
        // are not read again.
        const std::size_t groups = groupsOf(chunk.entries.size());
        std::uint64_t* rowsOfChunk = passing.data() + firstGroup[k];
        for (const auto b : bits) {
            std::uint64_t any = 0;
            for (std::size_t g = 0; g < groups; ++g)
                if (rowsOfChunk[g]) any |= rowsOfChunk[g] &= chunk.word(b, g);
            if (!any) break;
        }
        for (std::size_t g = 0; g < groupsOf(chunk.entries.size()); ++g) {
            const std::uint64_t rows = passing[firstGroup[k] + g];
            toTest[k] += static_cast<std::size_t>(std::popcount(wanted.decisive ? (additional ? 0 : rows & chunk.word(extraSlice, g)) : rows));
        }
        testing += toTest[k];
    }

    struct Part {
        qint64 count = 0;
        std::vector<qint64> rows;
    };
    // Then the rows the summaries do not decide are tested, over threads when they are many. Once
    // the page is full, rows the summaries decide are only counted.
    const auto scan = [&](std::size_t from, std::size_t to, Part& part) {
        for (std::size_t k = from; k < to; ++k) {
            const Chunk& chunk = s.chunks[candidates[k]];
            for (std::size_t g = 0; g < groupsOf(chunk.entries.size()); ++g) {
                const std::uint64_t rows = passing[firstGroup[k] + g];
                if (!rows) continue;
                const std::uint64_t test = wanted.decisive ? (additional ? 0 : rows & chunk.word(extraSlice, g)) : rows;
                const auto holds = [&](unsigned b) { return chunk.holdsAll(chunk.entries[g * 64 + b], words, additional); };
                if (keep >= 0 && part.count >= keep) {
                    part.count += std::popcount(rows & ~test);
                    for (std::uint64_t t = test; t; t &= t - 1) part.count += holds(static_cast<unsigned>(std::countr_zero(t))) ? 1 : 0;
                    continue;
                }
                for (std::uint64_t r = rows; r; r &= r - 1) {
                    const auto b = static_cast<unsigned>(std::countr_zero(r));
                    if (((test >> b) & 1u) && !holds(b)) continue;
                    if (keep < 0 || part.count < keep) part.rows.push_back(chunk.entries[g * 64 + b].rowid);
                    ++part.count;
                }
            }
        }
    };
    std::vector<Part> parts;
    const unsigned hardware = scanThreads();
    if (testing >= parallelTests && candidates.size() >= hardware) {
        const auto ends = runsOf(toTest, testing, hardware);
        parts.resize(ends.size());
        std::vector<std::thread> threads;
        for (std::size_t t = 1; t < ends.size(); ++t)
            threads.emplace_back([&scan, &parts, &ends, t] { scan(ends[t - 1], ends[t], parts[t]); });
        scan(0, ends[0], parts[0]);
        for (auto& t : threads) t.join();
    } else {
        parts.resize(1);
        scan(0, candidates.size(), parts[0]);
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
    ++s.stats.saleAnswers;
    return answer;
}

std::optional<qint64> ProductSaleIndex::visibleProducts(Sql& sql) {
    const std::unique_lock lock = lockForAnswer();
    if (!lock.owns_lock()) return std::nullopt;
    if (!catchUpForCatalogue(sql)) return std::nullopt;
    return static_cast<qint64>(_state->size);
}

std::optional<ProductSaleIndex::Answer> ProductSaleIndex::catalogue(Sql& sql, const CatalogueRequest& request) {
    // An empty text finds every product with any text; any other is one word, spaces and all.
    std::vector<Needle> words;
    if (!request.loweredText.isEmpty()) {
        auto needles = needlesOf({request.loweredText});
        if (!needles) return std::nullopt;
        words = std::move(*needles);
    }
    const std::unique_lock lock = lockForAnswer();
    if (!lock.owns_lock()) return std::nullopt;
    State& s = *_state;
    if (!catchUpForCatalogue(sql)) return std::nullopt;

    const bool excluding = !request.excludedTypes.empty();
    // The kept order asked for (-1: the sale order).
    const int order = static_cast<int>(request.order) - 1;
    const auto oddFlags = static_cast<std::uint8_t>((order == 0 ? oddNameFlag : 0) | (excluding ? oddTypeFlag : 0));
    const auto oddSorts = static_cast<std::uint8_t>(order > 0 ? 1u << (order - 1) : 0u);
    const auto odd = static_cast<std::uint16_t>(oddFlags | oddSorts << 8);
    // A count and its page ask for the same matches one after the other: the second takes the
    // first's list while the index has not changed.
    State::Matches& last = s.lastMatches;
    const bool listed = last.generation == s.generation && last.text == request.loweredText &&
                        last.excludedTypes == request.excludedTypes && last.odd == odd;
    // A page of every product in the sale order, its total not asked (the catalogue's opening,
    // whose count is the number of visible products): its rows are the first of the order that
    // have any text, found without a pass over every product after each change.
    if (!listed && !request.totalWanted && words.empty() && !excluding && order < 0 && request.descending && request.limit &&
        *request.limit >= 0) {
        const auto offset = static_cast<std::size_t>(std::max<qint64>(0, request.offset));
        const std::size_t wanted = offset + static_cast<std::size_t>(*request.limit);
        std::vector<qint64> found;
        for (std::size_t c = 0; c < s.chunks.size() && found.size() < wanted; ++c) {
            const Chunk& chunk = s.chunks[c];
            for (std::size_t g = 0; g < groupsOf(chunk.entries.size()) && found.size() < wanted; ++g)
                for (std::uint64_t r = chunk.rowsOf(g) & chunk.word(textedSlice, g); r && found.size() < wanted; r &= r - 1)
                    found.push_back(chunk.entries[g * 64 + static_cast<std::size_t>(std::countr_zero(r))].rowid);
        }
        Answer answer;
        if (found.size() > offset) answer.rowids.assign(found.begin() + static_cast<std::ptrdiff_t>(offset), found.end());
        ++s.stats.catalogueAnswers;
        return answer;
    }
    if (!listed) {
        last = State::Matches{};
        const WantedBits wanted = bitsOfWords(words);
        const std::vector<unsigned> bits = s.selectiveBits(wanted);
        const std::vector<unsigned> grams = gramsOfWords(words);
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
            std::vector<std::uint32_t> places;
        };
        std::size_t candidateRows = 0;
        const std::vector<std::uint32_t> candidates = s.candidateChunks(grams, candidateRows);
        const auto parts = overChunks<Part>(candidates.size(), candidateRows, [&](std::size_t from, std::size_t to, Part& part) {
            for (std::size_t k = from; k < to; ++k) {
                const std::uint32_t c = candidates[k];
                const Chunk& chunk = s.chunks[c];
                for (std::size_t g = 0; g < groupsOf(chunk.entries.size()); ++g) {
                  std::uint64_t rows = chunk.rowsOf(g) & (words.empty() ? chunk.word(textedSlice, g) : ~std::uint64_t{0});
                  for (const auto b : bits) {
                      if (!rows) break;
                      rows &= chunk.word(b, g);
                  }
                  for (std::uint64_t r = rows; r; r &= r - 1) {
                    const std::size_t i = g * 64 + static_cast<std::size_t>(std::countr_zero(r));
                    const Entry& e = chunk.entries[i];
                    if (!words.empty() && !wanted.decisive && !chunk.holdsAll(e, words, true)) continue;
                    if ((e.layout.flags & oddFlags) || (e.layout.oddSorts & oddSorts)) {
                        part.unanswerable = true;
                        return;
                    }
                    if (excluding && excluded[e.layout.type]) continue;
                    part.places.push_back(s.starts[c] + static_cast<std::uint32_t>(i));
                  }
                }
            }
        });
        std::size_t total = 0;
        for (const auto& part : parts) {
            if (part.unanswerable) return std::nullopt;
            total += part.places.size();
        }
        last.places.reserve(total);
        for (const auto& part : parts) last.places.insert(last.places.end(), part.places.begin(), part.places.end());
        last.bits.assign((s.size + 63) / 64, 0);
        for (const auto place : last.places) last.bits[place >> 6] |= std::uint64_t{1} << (place & 63u);
        last.generation = s.generation;
        last.text = request.loweredText;
        last.excludedTypes = request.excludedTypes;
        last.odd = odd;
    }

    const auto total = static_cast<qint64>(last.places.size());
    const qint64 offset = request.limit ? std::max<qint64>(0, request.offset) : 0;
    const qint64 keep = request.limit && *request.limit >= 0 ? std::min(total, offset + *request.limit) : total;
    Answer answer;
    answer.total = total;
    ++s.stats.catalogueAnswers;
    if (offset >= keep) return answer;
    const auto wantedRows = static_cast<std::size_t>(keep);
    std::vector<std::uint32_t> rows;
    rows.reserve(wantedRows);
    // The orders are kept going one way (the sale order: newest first, no time last; the others:
    // NULL first, then up). The other way walks them backwards, a run of equal values at
    // a time, each run in the kept order: SQLite orders equal values by id going up either way.
    const auto sameCreated = [&](std::uint32_t a, std::uint32_t b) {
        const auto [ca, ea] = s.at(a);
        const auto [cb, eb] = s.at(b);
        return ea->layout.createdLength == eb->layout.createdLength && ca->created(*ea) == cb->created(*eb);
    };
    const auto sameText = [&](std::uint32_t a, std::uint32_t b) {
        const auto [ca, ea] = s.at(a);
        const auto [cb, eb] = s.at(b);
        return ca->sortText(*ea, order) == cb->sortText(*eb, order);
    };
    // The other way: runs of equal values from the last one back, each run in its kept order.
    // A run's start is found by binary search, so that a long run (every product without a brand,
    // say) is not walked through to reach its first rows.
    const auto backwards = [&](const std::vector<std::uint32_t>& sequence, const auto& same, bool matchesOnly) {
        std::size_t end = sequence.size();
        while (end > 0 && rows.size() < wantedRows) {
            // Rows that do not match are passed by one bit test each; a run is looked for only
            // behind a match.
            if (matchesOnly && !last.holds(sequence[end - 1])) {
                --end;
                continue;
            }
            const std::uint32_t tail = sequence[end - 1];
            const auto start = static_cast<std::size_t>(
                std::partition_point(sequence.begin(), sequence.begin() + static_cast<std::ptrdiff_t>(end),
                                     [&](std::uint32_t place) { return !same(place, tail); }) -
                sequence.begin());
            for (std::size_t i = start; i < end && rows.size() < wantedRows; ++i)
                if (!matchesOnly || last.holds(sequence[i])) rows.push_back(sequence[i]);
            end = start;
        }
    };
    if (order < 0) {
        if (request.descending) {
            rows.assign(last.places.begin(), last.places.begin() + static_cast<std::ptrdiff_t>(wantedRows));
        } else {
            backwards(last.places, sameCreated, false);
        }
    } else if (static_cast<std::size_t>(total) * 32 < s.size) {
        // Few matches: sorting them costs less than walking the whole order for them.
        const bool down = request.descending;
        const auto first = [&](std::uint32_t a, std::uint32_t b) {
            const auto [ca, ea] = s.at(a);
            const auto [cb, eb] = s.at(b);
            const auto ta = ca->sortText(*ea, order);
            const auto tb = cb->sortText(*eb, order);
            if (ta.has_value() != tb.has_value()) return down ? ta.has_value() : !ta.has_value();
            if (ta) {
                const int c = ta->compare(*tb);
                if (c != 0) return down ? c > 0 : c < 0;
            }
            return ca->id(*ea) < cb->id(*eb);
        };
        rows = last.places;
        std::partial_sort(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(wantedRows), rows.end(), first);
        rows.resize(wantedRows);
    } else {
        const auto& kept = s.sorted[static_cast<std::size_t>(order)];
        if (!request.descending) {
            for (std::size_t i = 0; i < kept.size() && rows.size() < wantedRows; ++i)
                if (last.holds(kept[i])) rows.push_back(kept[i]);
        } else {
            backwards(kept, sameText, true);
        }
    }
    for (std::size_t i = static_cast<std::size_t>(offset); i < rows.size(); ++i) answer.rowids.push_back(s.at(rows[i]).second->rowid);
    return answer;
}

}  // namespace marvo
