#pragma once

// The byte format of one legacy record, shared by every legacy type:
//
//   bytes 0-1     static size S (u16 LE)
//   bytes 2..S-1  static part: one slot per property at the offset its type's layout gives;
//                 bool 1 byte (0 null, 1 false, 2 true), long and double 8 bytes LE (null as
//                 INT64_MIN and the NaN 0xFFF8000000000000), every other kind a u24 LE offset
//                 of its contents, 0 for null
//   S..end        dynamic area, the contents in the order the properties were written:
//                 text        u24 byte count, UTF-8 bytes
//                 text list   u24 count c, c u24 entries (0 null, else byte count + 1), the bytes
//                 object      u24 byte count, a complete record of the embedded type
//                 object list u24 count c, c u24 entries (0 null, else record length + 1), records
//
// Offsets inside a record count from its own byte 0, nested records included. The writer works in
// a buffer sized beforehand by the size estimate; the reader checks every count, length and offset
// against the record before it uses it, so a damaged record is a format error, never a wild read
// or a huge allocation.

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace marvo {

namespace legacy_format {
inline constexpr quint32 maxU24 = 0xFFFFFF;
inline constexpr int maxNesting = 64;  // levels of embedded records below the collection record
inline constexpr quint64 nullDoubleBits = 0xFFF8000000000000ULL;
}  // namespace legacy_format

// Writes one record into a buffer that the caller owns. Every operation that would leave the
// buffer or the 24-bit limits throws LegacyStoreError (range).
class RecordWriter {
public:
    RecordWriter(quint8* base, std::size_t capacity, quint32 staticSize);

    void writeBool(quint32 slot, std::optional<bool> value);
    void writeLong(quint32 slot, std::optional<qint64> value);
    void writeDouble(quint32 slot, std::optional<double> value);
    void writeString(quint32 slot, const QString* value);
    void writeStringList(quint32 slot, const std::vector<QString>* value);

    // An embedded record: `fill` gets a writer for it placed behind its byte count.
    template <class Fill>
    void writeObject(quint32 slot, quint32 nestedStaticSize, Fill&& fill) {
        const quint32 start = _dynamic;
        reserve(3);
        RecordWriter nested(_base + _dynamic, _capacity - _dynamic, nestedStaticSize);
        fill(nested);
        const quint32 n = nested.length();
        putU24(start, n);
        advance(n);
        putU24(slot, start);
    }
    // A list of embedded records: `fill(i, writer)` writes element i, or returns false for a null
    // element (its record is then dropped and its entry stays 0).
    template <class Fill>
    void writeObjectList(quint32 slot, std::size_t count, quint32 nestedStaticSize, Fill&& fill) {
        const quint32 start = _dynamic;
        beginList(count);
        for (std::size_t i = 0; i < count; ++i) {
            RecordWriter nested(_base + _dynamic, _capacity - _dynamic, nestedStaticSize);
            if (!fill(i, nested)) continue;
            const quint32 n = nested.length();
            putU24(start + 3 + 3 * static_cast<quint32>(i), checkedU24(std::uint64_t(n) + 1));
            advance(n);
        }
        putU24(slot, start);
    }

    // The record's length so far (its final length once every property is written).
    [[nodiscard]] quint32 length() const { return _dynamic; }

private:
    void reserve(quint32 n);
    void advance(quint32 n);
    void beginList(std::size_t count);
    void putU24(quint32 at, quint32 value);
    [[nodiscard]] static quint32 checkedU24(std::uint64_t value);
    quint32 encodeUtf8(const QString& text, quint32 at);

    quint8* _base;
    std::size_t _capacity;
    quint32 _staticSize;
    quint32 _dynamic;
};

// The texts decoded by the readers of one page of records: equal short texts share one string
// (ids of shops, units, currencies and product types come back in every line of every order), so
// a page allocates and frees one string per distinct text instead of one per stored text. A
// fixed table of slots: a text takes the slot of its hash, replacing the one there.
class RecordTextCache {
public:
    static constexpr quint32 longest = 256;  // UTF-16 units; longer texts are not shared

    RecordTextCache();
    // The text of the n UTF-16 units at u (n <= longest).
    [[nodiscard]] QString text(const char16_t* u, qsizetype n);

private:
    std::vector<QString> _slots;
};

// Reads one record from bytes it does not own (a view). Throws LegacyStoreError (format) for
// anything the record's own bytes do not support. With a text cache, the texts it decodes (and
// those of its embedded records) come from the cache.
class RecordReader {
public:
    RecordReader(const quint8* data, std::size_t length, int depth = 0, RecordTextCache* texts = nullptr);

    [[nodiscard]] quint32 staticSize() const { return _staticSize; }
    [[nodiscard]] int depth() const { return _depth; }

    // Each gives nothing for a null value and for a slot at or beyond the static size.
    [[nodiscard]] std::optional<bool> readBool(quint32 slot) const;
    [[nodiscard]] std::optional<qint64> readLong(quint32 slot) const;
    [[nodiscard]] std::optional<double> readDouble(quint32 slot) const;
    [[nodiscard]] std::optional<QString> readString(quint32 slot) const;
    // Null elements read as the empty text.
    [[nodiscard]] std::optional<std::vector<QString>> readStringList(quint32 slot) const;
    [[nodiscard]] std::optional<RecordReader> readObject(quint32 slot) const;
    // Null elements are nothing in the returned list.
    [[nodiscard]] std::optional<std::vector<std::optional<RecordReader>>> readObjectList(quint32 slot) const;

    // The elements of a list of embedded records, handed out one at a time (no list of readers
    // is built): count() elements, each from next(), nothing for a null element.
    class ObjectList {
    public:
        [[nodiscard]] quint32 count() const { return _count; }
        [[nodiscard]] std::optional<RecordReader> next();

    private:
        friend class RecordReader;
        ObjectList(const RecordReader& owner, quint32 at, quint32 count, std::uint64_t pos)
            : _owner(&owner), _at(at), _count(count), _pos(pos) {}
        const RecordReader* _owner;
        quint32 _at;
        quint32 _count;
        quint32 _i = 0;
        std::uint64_t _pos;
    };
    // Nothing for a null list; the list's count and entry table are checked here.
    [[nodiscard]] std::optional<ObjectList> objectList(quint32 slot) const;

private:
    // The u24 of a dynamic slot (0 for null or beyond the static size).
    [[nodiscard]] quint32 pointer(quint32 slot) const;
    [[nodiscard]] bool inStatic(quint32 slot, quint32 width) const;
    [[nodiscard]] quint32 u24(quint32 at) const;
    [[nodiscard]] RecordReader nested(quint32 at, quint32 length) const;
    [[nodiscard]] QString decodeUtf8(quint32 at, quint32 length) const;

    const quint8* _data;
    std::size_t _length;
    quint32 _staticSize;
    int _depth;
    RecordTextCache* _texts;
};

// UTF-16 -> UTF-8 as the record format lays it out; an unpaired surrogate throws (range).
[[nodiscard]] quint32 utf8Length(const QString& text);

}  // namespace marvo
