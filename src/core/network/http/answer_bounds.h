#pragma once

#include <QByteArray>
#include <QtGlobal>

#include "core/network/http/page_rows.h"

namespace marvo {

// What the program reads of one answer, at most, and what reading it may cost. Every answer of the
// back office, of the update feed and of the remote configuration is read within these: its bytes
// by BoundedAnswer (bounded_answer.h, up to maxAnswerBytes of http_client.h or the limit its reader
// names), its JSON by checkAnswerShape before any document is built (json_record.h).

// How much of an answer Qt's network thread holds for the thread that reads it. Past it the network
// thread stops reading the connection until the reader has taken what is there, so an answer is
// never read far ahead of its limit while the reading thread is busy.
inline constexpr qint64 answerReadBufferBytes = 1024 * 1024;

// The most JSON values (texts, numbers, lists, records and the rest) one answer may hold. A product
// with every field holds 183 values, so a page of 2,000 products holds 366,000 and a cache chunk of
// 7,500 products 1.4 million: no real answer comes near. A document is built only for an answer
// within it, so 30 MB of "{}" never becomes millions of records.
inline constexpr qint64 maxAnswerValues = 2'000'000;
// The most records (JSON objects) one answer may hold: a product with every field is 19 records,
// so 7,500 products are 142,500, and a page of 100,000 bare products (a page size the page-size
// document may set) is 100,000.
inline constexpr qint64 maxAnswerRecords = 250'000;
// The most memory reading one answer may take at once, from its first byte to its decoded records
// (the body, the document built from it and the records read from the document), in the program
// as it ships. The limits above keep it within this: a document costs under 100 bytes a value, and
// the largest decoded record, an order's, about 550 bytes (AddressSanitizer's guard zones make
// every one of them several times larger in the sanitized test build).
inline constexpr qint64 maxAnswerMemoryBytes = 512LL * 1024 * 1024;

// What one pass over an answer's JSON found, building nothing.
struct AnswerShape {
    bool parsed = false;      // sound JSON
    bool tooDeep = false;     // nested deeper than maxJsonDepth
    bool outOfRange = false;  // a number beyond the range of a double
    qint64 values = 0;
    qint64 records = 0;
    qint64 rows = 0;  // the page's rows, when a page was named
};

// Counts an answer's values, records and (when `page` is given) the page's rows in one pass that
// keeps nothing but its open containers; throws PageLongerThanAsked past the page's limit, else
// AnswerOutOfBounds past maxAnswerValues or maxAnswerRecords. JSON that is not sound, or nested
// deeper than maxJsonDepth, is told by the shape (the count stops there).
AnswerShape checkAnswerShape(const QByteArray& body, const PageRows* page = nullptr);

}  // namespace marvo
