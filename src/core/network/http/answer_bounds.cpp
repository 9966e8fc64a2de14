#include "core/network/http/answer_bounds.h"

#include <QString>

#include "core/record/json_codec.h"
#include "core/utils/ordered_json.h"

namespace marvo {

PageLongerThanAsked::PageLongerThanAsked(qint64 rows, qint64 asked)
    : AnswerOutOfBounds(QStringLiteral("a page of %1 rows answered a request for %2").arg(rows).arg(asked)),
      _rows(rows),
      _asked(asked) {}

namespace {

// Counts as the parser reads, keeping only the open containers (bounded by maxJsonDepth) and the
// key of each open record that stands on the page's path.
class ShapeCount final : public nlohmann::json_sax<nlohmann::ordered_json> {
public:
    explicit ShapeCount(const PageRows* page) : _page(page) {}

    bool null() override { return value(); }
    bool boolean(bool) override { return value(); }
    bool number_integer(number_integer_t) override { return value(); }
    bool number_unsigned(number_unsigned_t) override { return value(); }
    bool number_float(number_float_t, const string_t&) override { return value(); }
    bool string(string_t&) override { return value(); }
    bool binary(binary_t&) override { return false; }
    bool start_object(std::size_t) override {
        ++shape.records;
        return open(false);
    }
    bool start_array(std::size_t) override { return open(true); }
    bool end_object() override { return close(); }
    bool end_array() override { return close(); }
    bool key(string_t& name) override {
        Open& top = _open.back();
        if (top.onPath >= 0) top.key = name;
        return true;
    }
    bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& error) override {
        shape.outOfRange = error.id == 406;  // a number beyond the range of a double
        return false;
    }

    AnswerShape shape;

private:
    struct Open {
        bool list;
        int onPath;  // how many steps of the page's path lead here; -1 off the path
        std::string key;
    };

    // Where a value that starts now stands on the page's path, counting it as a row when it is an
    // element of the page's list.
    int begin() {
        ++shape.values;
        if (!_page) return -1;
        if (_open.empty()) return 0;
        const Open& parent = _open.back();
        if (parent.onPath < 0) return -1;
        const auto steps = static_cast<int>(_page->path.size());
        if (parent.onPath == steps) {
            if (parent.list) ++shape.rows;
            return -1;
        }
        const std::string& step = _page->path[static_cast<std::size_t>(parent.onPath)];
        const bool matches = parent.list ? step == "*" : step == parent.key;
        return matches ? parent.onPath + 1 : -1;
    }
    bool value() {
        begin();
        return true;
    }
    bool open(bool list) {
        const int onPath = begin();
        if (static_cast<int>(_open.size()) >= maxJsonDepth) {
            shape.tooDeep = true;
            return false;
        }
        _open.push_back(Open{list, onPath, {}});
        return true;
    }
    bool close() {
        _open.pop_back();
        return true;
    }

    const PageRows* _page;
    std::vector<Open> _open;
};

}  // namespace

AnswerShape checkAnswerShape(const QByteArray& body, const PageRows* page) {
    ShapeCount count(page);
    try {
        count.shape.parsed = nlohmann::ordered_json::sax_parse(body.constBegin(), body.constEnd(), &count);
    } catch (const std::exception&) {
        count.shape.parsed = false;
    }
    const AnswerShape& shape = count.shape;
    if (!shape.parsed) return shape;
    // A page longer than asked says so first: it is what the caller can tell the server about.
    if (page && page->limit > 0 && shape.rows > page->limit) throw PageLongerThanAsked(shape.rows, page->limit);
    // The document is never quoted: answers may carry personal data and tokens.
    if (shape.values > maxAnswerValues)
        throw AnswerOutOfBounds(QStringLiteral("Answer out of bounds: %1 values, more than %2 (source omitted)")
                                    .arg(shape.values)
                                    .arg(maxAnswerValues));
    if (shape.records > maxAnswerRecords)
        throw AnswerOutOfBounds(QStringLiteral("Answer out of bounds: %1 records, more than %2 (source omitted)")
                                    .arg(shape.records)
                                    .arg(maxAnswerRecords));
    return shape;
}

}  // namespace marvo
