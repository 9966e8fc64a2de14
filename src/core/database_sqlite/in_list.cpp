#include "core/database_sqlite/in_list.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <array>
#include <iterator>

namespace marvo {

namespace {

constexpr std::array<std::size_t, 6> fixedSizes{1, 4, 16, 64, 256, InList::chunkSize};

QString listText(std::size_t n) {
    // The texts of the fixed sizes are made once; longer whole lists are rare.
    static const std::array<QString, fixedSizes.size()> texts = [] {
        std::array<QString, fixedSizes.size()> out;
        for (std::size_t i = 0; i < fixedSizes.size(); ++i) out[i] = u'(' + placeholders(fixedSizes[i]) + u')';
        return out;
    }();
    for (std::size_t i = 0; i < fixedSizes.size(); ++i)
        if (fixedSizes[i] == n) return texts[i];
    return n == 0 ? QStringLiteral("()") : u'(' + placeholders(n) + u')';
}

}  // namespace

std::size_t InList::paddedSize(std::size_t n) {
    if (n == 0) return 0;
    for (const std::size_t size : fixedSizes)
        if (n <= size) return size;
    return (n + chunkSize - 1) / chunkSize * chunkSize;
}

InList::InList(SqlValues values) : _values(std::move(values)) {
    const std::size_t size = paddedSize(_values.size());
    if (!_values.empty()) {
        _values.reserve(size);
        const SqlValue last = _values.back();
        while (_values.size() < size) _values.push_back(last);
    }
    _sql = listText(size);
}

std::vector<InList> InList::chunksOfValues(SqlValues values) {
    std::vector<InList> out;
    out.reserve((values.size() + chunkSize - 1) / chunkSize);
    for (std::size_t pos = 0; pos < values.size(); pos += chunkSize) {
        const auto first = values.begin() + static_cast<std::ptrdiff_t>(pos);
        const auto last = values.begin() + static_cast<std::ptrdiff_t>(std::min(pos + chunkSize, values.size()));
        out.push_back(InList(SqlValues(std::make_move_iterator(first), std::make_move_iterator(last))));
    }
    return out;
}

SqlValues InList::bound(SqlValues before, const SqlValues& after) const {
    before.reserve(before.size() + _values.size() + after.size());
    before.insert(before.end(), _values.begin(), _values.end());
    before.insert(before.end(), after.begin(), after.end());
    return before;
}

QString jsonArrayOf(const QStringList& texts) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact));
}

}  // namespace marvo
