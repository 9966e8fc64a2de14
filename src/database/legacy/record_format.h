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
#include <QtEndian>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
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
    quint32 _dynamic;
};

// The texts of one record, decoded into a few blocks of memory they share: each text is a QString
// over its own part of a block (zero-terminated, as QString keeps its data) and holds a reference
// to the block, so a record's hundreds of texts cost a few allocations instead of one each, and a
// block is freed with the last text that points into it. A block is at most `blockUnits` UTF-16
// units (the record's length when that is less, which is room for all its texts once), so a text
// kept long after its record was read keeps at most that much memory alive; a text too long for a
// block gets a string of its own. A string changed while others share its block detaches from it
// like any shared QString.
class RecordTextBuffer {
public:
    static constexpr qsizetype blockUnits = 4096;

    explicit RecordTextBuffer(std::size_t recordLength);
    ~RecordTextBuffer();
    RecordTextBuffer(const RecordTextBuffer&) = delete;
    RecordTextBuffer& operator=(const RecordTextBuffer&) = delete;

    // Room for the UTF-16 of a text of `bytes` UTF-8 bytes and its terminator, or nullptr when the
    // text is too long to share a block.
    [[nodiscard]] char16_t* room(quint32 bytes);
    // The text of the n units just decoded at `at`, which room() gave.
    [[nodiscard]] QString take(char16_t* at, qsizetype n);

private:
    void retire();

    qsizetype _blockSize;
    QString::DataPointer _block;  // the block texts are taken from now
    qsizetype _used = 0;
    // References to the block taken beforehand in one step and not yet handed to a text: a text
    // takes one without touching the shared count, and the rest are given back with the block.
    int _spare = 0;
};

// Reads one record from bytes it does not own (a view). Throws LegacyStoreError (format) for
// anything the record's own bytes do not support. With a text buffer, the texts it decodes (and
// those of its embedded records) share its blocks.
class RecordReader {
public:
    RecordReader(const quint8* data, std::size_t length, int depth = 0, RecordTextBuffer* texts = nullptr);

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
    [[noreturn]] void slotCrossesStatic(quint32 slot) const;
    [[noreturn]] static void pastTheEnd(quint32 at);
    [[noreturn]] static void intoTheStaticPart(quint32 at);
    [[nodiscard]] QString decodeUtf8(quint32 at, quint32 length) const;

    const quint8* _data;
    std::size_t _length;
    quint32 _staticSize;
    int _depth;
    RecordTextBuffer* _texts;
};

// The accessors every property read goes through, inline: a record of orders reads thousands.

inline bool RecordReader::inStatic(quint32 slot, quint32 width) const {
    if (slot >= _staticSize) return false;
    if (slot < 2 || slot + width > _staticSize) slotCrossesStatic(slot);
    return true;
}

inline quint32 RecordReader::u24(quint32 at) const {
    if (std::uint64_t(at) + 3 > _length) pastTheEnd(at);
    return quint32(_data[at]) | (quint32(_data[at + 1]) << 8) | (quint32(_data[at + 2]) << 16);
}

inline quint32 RecordReader::pointer(quint32 slot) const {
    if (!inStatic(slot, 3)) return 0;
    const quint32 p = quint32(_data[slot]) | (quint32(_data[slot + 1]) << 8) | (quint32(_data[slot + 2]) << 16);
    if (p == 0) return 0;
    if (p < _staticSize) intoTheStaticPart(p);
    if (std::uint64_t(p) + 3 > _length) pastTheEnd(p);
    return p;
}

inline std::optional<bool> RecordReader::readBool(quint32 slot) const {
    if (!inStatic(slot, 1)) return std::nullopt;
    const quint8 b = _data[slot];
    if (b == 1) return false;
    if (b == 2) return true;
    return std::nullopt;
}

inline std::optional<qint64> RecordReader::readLong(quint32 slot) const {
    if (!inStatic(slot, 8)) return std::nullopt;
    const auto value = static_cast<qint64>(qFromLittleEndian<quint64>(_data + slot));
    if (value == std::numeric_limits<qint64>::min()) return std::nullopt;
    return value;
}

inline std::optional<double> RecordReader::readDouble(quint32 slot) const {
    if (!inStatic(slot, 8)) return std::nullopt;
    const quint64 bits = qFromLittleEndian<quint64>(_data + slot);
    double value = 0;
    std::memcpy(&value, &bits, 8);
    if (value != value) return std::nullopt;  // every NaN
    return value;
}

// UTF-16 -> UTF-8 as the record format lays it out; an unpaired surrogate throws (range).
[[nodiscard]] quint32 utf8Length(const QString& text);

}  // namespace marvo
