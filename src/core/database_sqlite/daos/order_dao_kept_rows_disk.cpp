// The copy on disk of the sales history's rows held in memory (OrderKeptRows): written after a
// whole read, read back by a connection's first search in place of its own whole read.
#include "core/database_sqlite/daos/order_dao_kept_rows.h"
#include "core/database_sqlite/daos/order_dao_kept_rows_parts.h"

#include <QFile>
#include <QHash>
#include <QThreadPool>
#include <QUuid>

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <type_traits>

#include "core/database_sqlite/sql.h"

namespace marvo {

using namespace order_kept_rows_parts;

// (A namespace of its own: the folder's files compile in batches.)
namespace history_disk {

constexpr std::uint64_t diskMagic = 0x53574f52594f5453ull;  // "STORYROWS", near enough
// Another layout of the file is another form: a copy of another form is not read.
constexpr std::uint32_t diskForm = 2;

QString diskPathOf(const QString& databaseFile) { return databaseFile + QStringLiteral("-history-rows"); }

// The database file of `sql`; empty for one in memory or a temporary one.
QString databaseFileOf(Sql& sql) {
    const char* file = sqlite3_db_filename(sql.handle(), "main");
    return file && *file ? QString::fromUtf8(file) : QString();
}

// The drops of the copies on disk, by file, under one gate: a copy whose writing began before a
// drop is never put in place.
struct Drops {
    std::mutex gate;
    QHash<QString, quint64> count;
};
Drops& drops() {
    static Drops held;
    return held;
}

// A sum of the file's bytes, eight at a time (a torn or damaged copy is not read).
std::uint64_t checksumOf(const char* data, std::size_t size) {
    std::uint64_t sum = 0x9e3779b97f4a7c15ull ^ size;
    std::size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        std::uint64_t word;
        std::memcpy(&word, data + i, 8);
        sum = (sum ^ word) * 0x100000001b3ull;
        sum ^= sum >> 29;
    }
    for (; i < size; ++i) sum = (sum ^ std::uint8_t(data[i])) * 0x100000001b3ull;
    return sum;
}

class Writer {
public:
    explicit Writer(QByteArray& out) : _out(out) {}
    template <typename T>
    void value(const T& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        _out.append(reinterpret_cast<const char*>(&v), qsizetype(sizeof v));
    }
    template <typename T>
    void list(const std::vector<T>& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        value(std::uint64_t(v.size()));
        _out.append(reinterpret_cast<const char*>(v.data()), qsizetype(v.size() * sizeof(T)));
    }
    void bytes(const char* data, std::size_t size) {
        value(std::uint64_t(size));
        _out.append(data, qsizetype(size));
    }

private:
    QByteArray& _out;
};

class Reader {
public:
    Reader(const char* data, std::size_t size) : _data(data), _left(size) {}
    template <typename T>
    bool value(T& v) {
        if (!_ok || sizeof v > _left) return _ok = false;
        std::memcpy(&v, _data, sizeof v);
        _data += sizeof v;
        _left -= sizeof v;
        return true;
    }
    template <typename T>
    bool list(std::vector<T>& v) {
        static_assert(std::is_trivially_copyable_v<T>);
        std::uint64_t n = 0;
        // A length the rest of the file cannot hold is refused before anything is allocated.
        if (!value(n) || n > _left / sizeof(T)) return _ok = false;
        v.resize(std::size_t(n));
        std::memcpy(v.data(), _data, std::size_t(n) * sizeof(T));
        _data += n * sizeof(T);
        _left -= std::size_t(n) * sizeof(T);
        return true;
    }
    bool text(std::string& t) {
        std::uint64_t n = 0;
        if (!value(n) || n > _left) return _ok = false;
        t.assign(_data, std::size_t(n));
        _data += n;
        _left -= std::size_t(n);
        return true;
    }
    [[nodiscard]] bool atEnd() const { return _ok && _left == 0; }

private:
    const char* _data;
    std::size_t _left;
    bool _ok = true;
};

template <typename Dict>
void writeDict(Writer& out, const Dict& d) {
    out.value(std::uint64_t(d.values.size()));
    for (const QByteArray& v : d.values) out.bytes(v.constData(), std::size_t(v.size()));
}

template <typename Dict>
bool readDict(Reader& in, Dict& d) {
    std::uint64_t n = 0;
    if (!in.value(n) || n >= none) return false;
    std::string text;
    for (std::uint64_t i = 0; i < n; ++i) {
        if (!in.text(text)) return false;
        const QByteArray value(text.data(), qsizetype(text.size()));
        if (d.index.contains(value)) return false;
        d.values.push_back(value);
        d.index.insert(value, std::uint32_t(i));
    }
    return true;
}

}  // namespace history_disk


QByteArray OrderKeptRows::serialized() const {
    QByteArray bytes;
    bytes.reserve(qsizetype(this->bytes()) + 4096);
    history_disk::Writer out(bytes);
    out.value(history_disk::diskMagic);
    out.value(history_disk::diskForm);
    const QByteArray token = _token.toUtf8();
    out.bytes(token.constData(), std::size_t(token.size()));
    out.value(_seq);
    out.value(std::uint64_t(_garbage));
    out.list(_rowids);
    out.list(_flags);
    out.list(_kind);
    for (const auto* v : {&_company, &_user, &_shop, &_day}) out.list(*v);
    for (const auto* v : {&_price, &_products, &_services, &_lineSold, &_lineReturned}) out.list(*v);
    out.list(_keyAt);
    out.list(_soldSize);
    out.list(_idSize);
    out.list(_textAt);
    out.list(_numberSize);
    out.list(_customerSize);
    out.list(_setAt);
    out.list(_typeCount);
    out.list(_sellerCount);
    out.list(_payAt);
    out.list(_payCount);
    out.list(_soldHead);
    out.list(_rank);
    out.list(_listOrder);
    out.bytes(_keys.data(), _keys.size());
    out.bytes(_texts.data(), _texts.size());
    std::vector<std::uint32_t> entries;  // (start, slot) after one another
    entries.reserve(_textEntries.size() * 2);
    for (const auto& [start, slot] : _textEntries) entries.insert(entries.end(), {start, slot});
    out.list(entries);
    out.list(_sets);
    out.list(_pays);
    for (const Dict* d : {&_companies, &_users, &_shops, &_days, &_ids, &_names}) history_disk::writeDict(out, *d);
    out.value(history_disk::checksumOf(bytes.constData(), std::size_t(bytes.size())));
    return bytes;
}

bool OrderKeptRows::deserialize(const QByteArray& bytes) {
    if (bytes.size() < qsizetype(sizeof(std::uint64_t))) return false;
    const std::size_t body = std::size_t(bytes.size()) - sizeof(std::uint64_t);
    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes.constData() + body, sizeof stored);
    if (stored != history_disk::checksumOf(bytes.constData(), body)) return false;
    history_disk::Reader in(bytes.constData(), body);
    std::uint64_t magic = 0;
    std::uint32_t form = 0;
    std::string token;
    std::uint64_t garbage = 0;
    if (!in.value(magic) || magic != history_disk::diskMagic || !in.value(form) || form != history_disk::diskForm || !in.text(token) || !in.value(_seq) ||
        !in.value(garbage))
        return false;
    _token = QString::fromUtf8(token.data(), qsizetype(token.size()));
    _garbage = std::size_t(garbage);
    std::vector<std::uint32_t> entries;
    bool ok = in.list(_rowids) && in.list(_flags) && in.list(_kind);
    for (auto* v : {&_company, &_user, &_shop, &_day}) ok = ok && in.list(*v);
    for (auto* v : {&_price, &_products, &_services, &_lineSold, &_lineReturned}) ok = ok && in.list(*v);
    ok = ok && in.list(_keyAt) && in.list(_soldSize) && in.list(_idSize) && in.list(_textAt) && in.list(_numberSize) &&
         in.list(_customerSize) && in.list(_setAt) && in.list(_typeCount) && in.list(_sellerCount) && in.list(_payAt) &&
         in.list(_payCount) && in.list(_soldHead) && in.list(_rank) && in.list(_listOrder) && in.text(_keys) && in.text(_texts) &&
         in.list(entries) && entries.size() % 2 == 0 && in.list(_sets) && in.list(_pays);
    for (Dict* d : {&_companies, &_users, &_shops, &_days, &_ids, &_names}) ok = ok && history_disk::readDict(in, *d);
    if (!ok || !in.atEnd()) return false;
    _textEntries.resize(entries.size() / 2);
    for (std::size_t i = 0; i < _textEntries.size(); ++i) _textEntries[i] = {entries[2 * i], entries[2 * i + 1]};

    // Every list by slot as long as the slots, and every place, length and number within what it
    // points into, so that a copy that does not hold together is refused rather than read past.
    const std::size_t n = _rowids.size();
    for (const std::size_t size : {_flags.size(), _kind.size(), _company.size(), _user.size(), _shop.size(), _day.size(),
                                   _price.size(), _products.size(), _services.size(), _lineSold.size(), _lineReturned.size(),
                                   _keyAt.size(), _soldSize.size(), _idSize.size(), _textAt.size(), _numberSize.size(),
                                   _customerSize.size(), _setAt.size(), _typeCount.size(), _sellerCount.size(), _payAt.size(),
                                   _payCount.size(), _soldHead.size(), _rank.size()})
        if (size != n) return false;
    const auto within = [](std::uint32_t number, const Dict& d) { return number == none || number < d.values.size(); };
    std::size_t present = 0;
    for (std::size_t slot = 0; slot < n; ++slot) {
        if (slot > 0 && _rowids[slot] <= _rowids[slot - 1]) return false;
        if (!(_flags[slot] & order_kept_rows_parts::present)) continue;
        ++present;
        const std::size_t sold = _soldSize[slot] == noText ? 0 : _soldSize[slot];
        if (std::size_t(_keyAt[slot]) + sold + _idSize[slot] > _keys.size()) return false;
        if (std::size_t(_textAt[slot]) + _numberSize[slot] + _customerSize[slot] + 3 > _texts.size()) return false;
        if (std::size_t(_setAt[slot]) + _typeCount[slot] + _sellerCount[slot] > _sets.size()) return false;
        if (std::size_t(_payAt[slot]) + _payCount[slot] > _pays.size()) return false;
        if (!within(_company[slot], _companies) || !within(_user[slot], _users) || !within(_shop[slot], _shops) ||
            !within(_day[slot], _days) || (_kind[slot] & ~madeHereMark) > exchanged)
            return false;
        if (_rank[slot] >= _listOrder.size() || _listOrder[_rank[slot]] != slot) return false;
    }
    if (present != _listOrder.size()) return false;
    for (const std::uint32_t id : _sets)
        if (id >= _ids.values.size()) return false;
    for (const PaySum& pay : _pays)
        if (pay.name >= _names.values.size()) return false;
    for (std::size_t i = 0; i < _textEntries.size(); ++i) {
        const auto [start, slot] = _textEntries[i];
        if (start >= _texts.size() || slot >= n || (i > 0 && start < _textEntries[i - 1].first)) return false;
    }
    return true;
}

void OrderKeptRows::saveToDisk(Sql& sql) {
    const QString database = history_disk::databaseFileOf(sql);
    if (database.isEmpty() || !_usable || _stale) return;
    _savedSeq = _seq;
    const QString path = history_disk::diskPathOf(database);
    quint64 dropsBefore = 0;
    {
        std::lock_guard lock(history_disk::drops().gate);
        dropsBefore = history_disk::drops().count.value(path);
    }
    // Written by a thread of the pool beside and renamed over the copy, so that the copy is whole
    // or not there, and the search does not wait for the disk. (The disk is not asked to sync it:
    // a copy torn by a power cut fails its sum and is not read.)
    QThreadPool::globalInstance()->start([path, dropsBefore, bytes = serialized()] {
        const QString part = path + QStringLiteral(".") + QUuid::createUuid().toString(QUuid::Id128);
        QFile file(part);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return;
        const bool written = file.write(bytes) == bytes.size() && file.flush();
        file.close();
        std::lock_guard lock(history_disk::drops().gate);
        if (!written || history_disk::drops().count.value(path) != dropsBefore ||
            std::rename(QFile::encodeName(part).constData(), QFile::encodeName(path).constData()) != 0)
            QFile::remove(part);
    });
}

bool OrderKeptRows::loadFromDisk(Sql& sql, const order_search_text::CopyLog& log) {
    const QString database = history_disk::databaseFileOf(sql);
    if (database.isEmpty() || log.token.isEmpty()) return false;
    QFile file(history_disk::diskPathOf(database));
    if (!file.open(QIODevice::ReadOnly)) return false;
    OrderKeptRows read;
    if (!read.deserialize(file.readAll()) || read._token != log.token) return false;
    // Followed from its change on only while the log holds every change since.
    if (read._seq > log.end || (read._seq < log.end && (log.first == 0 || log.first > read._seq + 1))) return false;
    read._savedSeq = read._seq;
    read._stale = false;
    read._usable = true;
    read._wholeReads = _wholeReads;
    read._diskTried = true;
    *this = std::move(read);
    return true;
}

void OrderKeptRows::dropDiskCopy(const QString& databaseFile) {
    if (databaseFile.isEmpty() || databaseFile.startsWith(u':') || databaseFile.startsWith(QLatin1String("file:"))) return;
    const QString path = history_disk::diskPathOf(databaseFile);
    std::lock_guard lock(history_disk::drops().gate);
    ++history_disk::drops().count[path];
    QFile::remove(path);
}

}  // namespace marvo
