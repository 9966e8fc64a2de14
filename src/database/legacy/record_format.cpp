/*
 * Encodes and decodes binary records made of a static part, which opens with its own two-byte size
 * and holds fixed slots, and a dynamic part that the slots point into with 24-bit offsets. The
 * writer appends each variable-length value at _dynamic and then stores its start in the slot; the
 * reader follows that offset back and checks lengths against the record before it touches the
 * bytes. Embedded records have the same form and are read by a nested reader one level deeper.
 * Decoded texts can share blocks of a RecordTextBuffer, which is filled by calling room, decoding
 * into it, then calling take.
 */
#include "database/legacy/record_format.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <limits>

#include "database/legacy/legacy_error.h"

namespace marvo {

using legacy_format::maxNesting;
using legacy_format::maxU24;

namespace {

// The writing code below fails with Kind::range and the reading code with Kind::format, so a
// caller can tell a value that does not fit from malformed stored data.
[[noreturn]] void rangeError(const QString& what) { throw LegacyStoreError(LegacyStoreError::Kind::range, what); }
[[noreturn]] void formatError(const QString& what) { throw LegacyStoreError(LegacyStoreError::Kind::format, what); }

bool isHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool isLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

}  // namespace

// Counts the bytes and also validates the text, which encodeUtf8 relies on. U+00E9 followed by
// U+20AC gives 2 + 3 = 5, and a surrogate pair counts 4 for its two units. The 64-bit sum cannot
// wrap before the limit is checked.
quint32 utf8Length(const QString& text) {
    const auto* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype n = text.size();
    std::uint64_t bytes = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = u[i];
        if (c < 0x80) {
            bytes += 1;
        } else if (c < 0x800) {
            bytes += 2;
        } else if (isHigh(c)) {
            if (i + 1 >= n || !isLow(u[i + 1])) {
                rangeError(QStringLiteral("a text holds an unpaired high surrogate at position %1").arg(i));
            }
            bytes += 4;
            ++i;
        } else if (isLow(c)) {
            rangeError(QStringLiteral("a text holds an unpaired low surrogate at position %1").arg(i));
        } else {
            bytes += 3;
        }
    }
    if (bytes > maxU24) rangeError(QStringLiteral("a text of %1 bytes is over the 24-bit limit").arg(bytes));
    return static_cast<quint32>(bytes);
}

// ---- writer ----

RecordWriter::RecordWriter(quint8* base, std::size_t capacity, quint32 staticSize)
    : _base(base), _capacity(capacity), _dynamic(staticSize) {
    // The size includes its own two bytes and must fit in them. This check also keeps staticSize -
    // 2 below from wrapping.
    if (staticSize < 2 || staticSize > 0xFFFF) rangeError(QStringLiteral("static size %1 is out of range").arg(staticSize));
    if (capacity < staticSize) rangeError(QStringLiteral("the record buffer ends inside a static part"));
    _base[0] = static_cast<quint8>(staticSize & 0xFF);
    _base[1] = static_cast<quint8>(staticSize >> 8);
    // A zero slot means null for bools and offsets, so those may be left unwritten. A long or
    // double has its own null pattern and must be written even when null.
    std::memset(_base + 2, 0, staticSize - 2);
}

void RecordWriter::reserve(quint32 n) { advance(n); }

// _dynamic moves only after both limits hold, so a failed call leaves it unchanged. The claimed
// bytes are not cleared; whoever claims them has to fill them.
void RecordWriter::advance(quint32 n) {
    const std::uint64_t end = std::uint64_t(_dynamic) + n;
    if (end > maxU24) rangeError(QStringLiteral("the record grows over the 24-bit limit"));
    if (end > _capacity) rangeError(QStringLiteral("the record grows past its buffer"));
    _dynamic = static_cast<quint32>(end);
}

quint32 RecordWriter::checkedU24(std::uint64_t value) {
    if (value > maxU24) rangeError(QStringLiteral("the value %1 is over the 24-bit limit").arg(value));
    return static_cast<quint32>(value);
}

// Low byte first, with no bounds check: the caller must already have claimed the three bytes.
// 0x012345 is stored as 45 23 01.
void RecordWriter::putU24(quint32 at, quint32 value) {
    _base[at] = static_cast<quint8>(value & 0xFF);
    _base[at + 1] = static_cast<quint8>((value >> 8) & 0xFF);
    _base[at + 2] = static_cast<quint8>((value >> 16) & 0xFF);
}

// Lays down the count and one 3-byte length per element, so 3 elements take 12 bytes. A zero
// length marks a null element, so after the memset each element is null until its length is filled
// in.
void RecordWriter::beginList(std::size_t count) {
    const quint32 c = checkedU24(count);
    const quint32 start = _dynamic;
    advance(checkedU24(3 + 3 * std::uint64_t(c)));
    putU24(start, c);
    std::memset(_base + start + 3, 0, 3 * std::size_t(c));
}

void RecordWriter::writeBool(quint32 slot, std::optional<bool> value) {
    // 0 is null, 1 is false and 2 is true.
    _base[slot] = value ? (*value ? 2 : 1) : 0;
}

void RecordWriter::writeLong(quint32 slot, std::optional<qint64> value) {
    // Null is stored as the smallest qint64, so that value cannot be told apart from null in a
    // record.
    const auto bits = static_cast<quint64>(value ? *value : std::numeric_limits<qint64>::min());
    for (int i = 0; i < 8; ++i) _base[slot + i] = static_cast<quint8>(bits >> (8 * i));
}

void RecordWriter::writeDouble(quint32 slot, std::optional<double> value) {
    quint64 bits = legacy_format::nullDoubleBits;
    // Copying the bits rather than converting keeps the exact pattern, which matters because null
    // is itself one particular pattern.
    if (value) std::memcpy(&bits, &*value, 8);
    for (int i = 0; i < 8; ++i) _base[slot + i] = static_cast<quint8>(bits >> (8 * i));
}

// Writes at the given position without moving _dynamic; the caller advances by the returned length
// afterwards. That is why the capacity is checked here, before the first byte goes out.
quint32 RecordWriter::encodeUtf8(const QString& text, quint32 at) {
    const quint32 n = utf8Length(text);
    if (std::uint64_t(at) + n > _capacity) rangeError(QStringLiteral("the record grows past its buffer"));
    quint8* out = _base + at;
    const auto* u = reinterpret_cast<const char16_t*>(text.constData());
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const char32_t c = u[i];
        if (c < 0x80) {
            *out++ = static_cast<quint8>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<quint8>(0xC0 | (c >> 6));
            *out++ = static_cast<quint8>(0x80 | (c & 0x3F));
        } else if (isHigh(static_cast<char16_t>(c))) {  // paired: utf8Length checked it
            // The units D83D and DE00 give 0x10000 + 0xF400 + 0x200 = 0x1F600.
            const char32_t cp = 0x10000 + ((c & 0x3FF) << 10) + (u[i + 1] & 0x3FF);
            ++i;
            *out++ = static_cast<quint8>(0xF0 | (cp >> 18));
            *out++ = static_cast<quint8>(0x80 | ((cp >> 12) & 0x3F));
            *out++ = static_cast<quint8>(0x80 | ((cp >> 6) & 0x3F));
            *out++ = static_cast<quint8>(0x80 | (cp & 0x3F));
        } else {
            *out++ = static_cast<quint8>(0xE0 | (c >> 12));
            *out++ = static_cast<quint8>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<quint8>(0x80 | (c & 0x3F));
        }
    }
    return n;
}

void RecordWriter::writeString(quint32 slot, const QString* value) {
    if (!value) {
        putU24(slot, 0);
        return;
    }
    // With _dynamic at 20, "abc" puts its length 3 at 20 and its bytes at 23 to 25, leaves
    // _dynamic at 26 and sets the slot to 20. An empty text still gets an offset, which keeps it
    // distinct from null. The slot is written last, so it never points at a text that failed to
    // encode.
    const quint32 start = _dynamic;
    reserve(3);
    const quint32 n = encodeUtf8(*value, _dynamic);
    putU24(start, n);
    advance(n);
    putU24(slot, start);
}

void RecordWriter::writeStringList(quint32 slot, const std::vector<QString>* value) {
    if (!value) {
        putU24(slot, 0);
        return;
    }
    const quint32 start = _dynamic;
    beginList(value->size());
    for (std::size_t i = 0; i < value->size(); ++i) {
        const quint32 n = encodeUtf8((*value)[i], _dynamic);
        // Lengths are stored plus one because 0 is taken by null: "ab" is stored as 3 and an empty
        // text as 1. Elements have no offsets of their own, so their bytes must follow the table
        // in order and without gaps.
        putU24(start + 3 + 3 * static_cast<quint32>(i), checkedU24(std::uint64_t(n) + 1));
        advance(n);
    }
    putU24(slot, start);
}

// ---- reader ----

RecordReader::RecordReader(const quint8* data, std::size_t length, int depth, RecordTextBuffer* texts)
    : _data(data), _length(length), _staticSize(0), _depth(depth), _texts(texts) {
    if (depth > maxNesting) formatError(QStringLiteral("records nest deeper than %1 levels").arg(maxNesting));
    if (length < 2) formatError(QStringLiteral("a record of %1 bytes has no static size").arg(length));
    _staticSize = quint32(data[0]) | (quint32(data[1]) << 8);
    // Later slot checks compare against _staticSize, so it has to lie within the record. The
    // reader keeps only a pointer to the data, which must outlive it and its nested readers.
    if (_staticSize < 2 || _staticSize > length) {
        formatError(QStringLiteral("static size %1 does not fit a record of %2 bytes").arg(_staticSize).arg(length));
    }
}

void RecordReader::slotCrossesStatic(quint32 slot) const {
    formatError(QStringLiteral("a slot at %1 crosses static size %2").arg(slot).arg(_staticSize));
}

void RecordReader::pastTheEnd(quint32 at) { formatError(QStringLiteral("offset %1 is past the end of the record").arg(at)); }

void RecordReader::intoTheStaticPart(quint32 at) { formatError(QStringLiteral("offset %1 points into the static part").arg(at)); }

namespace {

// Strict UTF-8 from s to end into UTF-16 at o (room for end - s units); the units written.
qsizetype decodeUtf8Into(const quint8* s, const quint8* end, char16_t* o, quint32 at) {
    qsizetype n = 0;
    const auto bad = [&] { formatError(QStringLiteral("a stored text at %1 is not well-formed UTF-8").arg(at)); };
    const auto cont = [&](const quint8* p) { return p < end && (*p & 0xC0) == 0x80; };
    while (s < end) {
        const quint8 b = *s;
        if (b < 0x80) {
            // Runs of ASCII, eight bytes at a time while none has its high bit set.
            while (end - s >= 8) {
                quint64 word;
                std::memcpy(&word, s, 8);
                // The mask tests the high bit of all eight bytes at once, so byte order does not
                // matter. The loop after this one picks up the ASCII bytes before the first longer
                // sequence.
                if (word & 0x8080808080808080ULL) break;
                for (int k = 0; k < 8; ++k) o[n + k] = s[k];
                n += 8;
                s += 8;
            }
            while (s < end && *s < 0x80) o[n++] = *s++;
        } else if (b >= 0xC2 && b <= 0xDF) {
            // bad throws, so s[1] is read only when it exists and is a continuation byte. In the
            // longer forms the short-circuit keeps the later tests from looking beyond the end.
            if (!cont(s + 1)) bad();
            o[n++] = static_cast<char16_t>(((b & 0x1F) << 6) | (s[1] & 0x3F));
            s += 2;
        } else if (b >= 0xE0 && b <= 0xEF) {
            if (!cont(s + 1) || !cont(s + 2)) bad();
            const char32_t cp = ((b & 0x0F) << 12) | ((s[1] & 0x3F) << 6) | (s[2] & 0x3F);
            if (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF)) bad();  // overlong or a surrogate
            o[n++] = static_cast<char16_t>(cp);
            s += 3;
        } else if (b >= 0xF0 && b <= 0xF4) {
            if (!cont(s + 1) || !cont(s + 2) || !cont(s + 3)) bad();
            const char32_t cp = ((b & 0x07) << 18) | ((s[1] & 0x3F) << 12) | ((s[2] & 0x3F) << 6) | (s[3] & 0x3F);
            // Rejects overlong forms that start with F0 and values above U+10FFFF that start with
            // F4; the lead byte range alone lets both through.
            if (cp < 0x10000 || cp > 0x10FFFF) bad();
            o[n++] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
            o[n++] = static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
            s += 4;
        } else {
            bad();
        }
    }
    return n;
}

}  // namespace

// A small record gets a small block, at most one unit larger than its byte length, which is still
// enough for one text filling the record plus its terminator.
RecordTextBuffer::RecordTextBuffer(std::size_t recordLength)
    : _blockSize(qsizetype(std::min<std::size_t>(recordLength + 1, std::size_t(blockUnits)))) {}

RecordTextBuffer::~RecordTextBuffer() { retire(); }

// Gives back the references that were added in advance but not handed to a text: if 500 were added
// and 3 texts taken, 497 are subtracted. It must run before _block is replaced or destroyed, or
// the count would never reach zero and the block would leak.
void RecordTextBuffer::retire() {
    // The buffer's own reference stays until _block lets go of it, so this never frees the block.
    if (_block.d && _spare > 0) _block.d->ref_.fetchAndSubOrdered(_spare);
    _spare = 0;
}

char16_t* RecordTextBuffer::room(quint32 bytes) {
    // A text's units never outnumber its UTF-8 bytes.
    const qsizetype need = qsizetype(bytes) + 1;
    // Null tells the caller to decode into a string of its own.
    if (need > _blockSize) return nullptr;
    if (!_block.d || _used + need > _block.constAllocatedCapacity()) {
        retire();
        auto [header, data] = QTypedArrayData<char16_t>::allocate(_blockSize);
        if (!header) qBadAlloc();
        _block = QString::DataPointer(header, data, 0);  // the texts of the block before keep it
        _used = 0;
        // Every text takes at least two units (one and its terminator): never more than this many.
        _spare = int(_block.constAllocatedCapacity() / 2);
        header->ref_.fetchAndAddRelaxed(_spare);
    }
    // Nothing is claimed yet. If decoding throws before take, _used and _spare are unchanged and
    // the next text reuses the space.
    return _block.ptr + _used;
}

// Advances by the units really written, not the bytes asked for: 5 bytes that decode to 2 units
// use 3 with the terminator. The returned string adopts one of the references added in room, since
// this constructor adds none, hence the decrement. The whole block stays allocated while any text
// from it lives.
QString RecordTextBuffer::take(char16_t* at, qsizetype n) {
    at[n] = 0;
    _used = (at - _block.ptr) + n + 1;
    --_spare;
    return QString(QString::DataPointer(_block.d, at, n));
}

QString RecordReader::decodeUtf8(quint32 at, quint32 length) const {
    if (std::uint64_t(at) + length > _length) {
        formatError(QStringLiteral("a text of %1 bytes at %2 runs past the end of the record").arg(length).arg(at));
    }
    const quint8* s = _data + at;
    const quint8* end = s + length;
    // An empty text must not reach the buffer: it would take one unit, while _spare is sized for
    // at least two per text. The non-null pointer makes the result empty rather than null.
    if (length == 0) return QString::fromLatin1(reinterpret_cast<const char*>(s), 0);
    if (_texts) {
        if (char16_t* units = _texts->room(length)) return _texts->take(units, decodeUtf8Into(s, end, units, at));
    }
    // The byte length is an upper bound for the units, so the string is made that long and then
    // cut to what was decoded.
    QString out(static_cast<qsizetype>(length), Qt::Uninitialized);
    out.truncate(decodeUtf8Into(s, end, reinterpret_cast<char16_t*>(out.data()), at));
    return out;
}

std::optional<QString> RecordReader::readString(quint32 slot) const {
    const quint32 p = pointer(slot);
    if (p == 0) return std::nullopt;
    return decodeUtf8(p + 3, u24(p));
}

std::optional<std::vector<QString>> RecordReader::readStringList(quint32 slot) const {
    const quint32 p = pointer(slot);
    if (p == 0) return std::nullopt;
    const quint32 c = u24(p);
    std::uint64_t pos = std::uint64_t(p) + 3 + 3 * std::uint64_t(c);
    // Checked before the vector is allocated, so a corrupt count cannot ask for more elements than
    // the record has room to list.
    if (pos > _length) formatError(QStringLiteral("a list of %1 elements at %2 runs past the end of the record").arg(c).arg(p));
    std::vector<QString> out(c);
    for (quint32 i = 0; i < c; ++i) {
        const quint32 e = u24(p + 3 + 3 * i);
        // The element stays a null QString and takes no bytes, so pos does not move.
        if (e == 0) continue;
        out[i] = decodeUtf8(static_cast<quint32>(pos), e - 1);
        pos += e - 1;
    }
    return out;
}

RecordReader RecordReader::nested(quint32 at, quint32 length) const {
    if (std::uint64_t(at) + length > _length) {
        formatError(QStringLiteral("an embedded record of %1 bytes at %2 runs past the end of the record").arg(length).arg(at));
    }
    // Offsets inside the embedded record count from its own first byte, and its reader is bounded
    // by its own length, not the parent's. The text buffer is shared with the parent.
    return RecordReader(_data + at, length, _depth + 1, _texts);
}

std::optional<RecordReader> RecordReader::readObject(quint32 slot) const {
    const quint32 p = pointer(slot);
    if (p == 0) return std::nullopt;
    return nested(p + 3, u24(p));
}

std::optional<RecordReader::ObjectList> RecordReader::objectList(quint32 slot) const {
    const quint32 p = pointer(slot);
    if (p == 0) return std::nullopt;
    const quint32 c = u24(p);
    const std::uint64_t pos = std::uint64_t(p) + 3 + 3 * std::uint64_t(c);
    if (pos > _length) formatError(QStringLiteral("a list of %1 elements at %2 runs past the end of the record").arg(c).arg(p));
    // Refused before any element is read. At the deepest level an empty list is still accepted.
    if (_depth + 1 > maxNesting && c > 0) formatError(QStringLiteral("records nest deeper than %1 levels").arg(maxNesting));
    return ObjectList(*this, p, c, pos);
}

// Elements can only be visited in order, as each start is the sum of the lengths before it. There
// is no end test here: the caller must stop after count() calls.
std::optional<RecordReader> RecordReader::ObjectList::next() {
    const quint32 e = _owner->u24(_at + 3 + 3 * _i);
    ++_i;
    if (e == 0) return std::nullopt;
    RecordReader element = _owner->nested(static_cast<quint32>(_pos), e - 1);
    _pos += e - 1;
    return element;
}

// An empty outer optional is a null list; an empty inner one is a null element.
std::optional<std::vector<std::optional<RecordReader>>> RecordReader::readObjectList(quint32 slot) const {
    auto list = objectList(slot);
    if (!list) return std::nullopt;
    std::vector<std::optional<RecordReader>> out(list->count());
    for (quint32 i = 0; i < list->count(); ++i) out[i] = list->next();
    return out;
}

}  // namespace marvo
