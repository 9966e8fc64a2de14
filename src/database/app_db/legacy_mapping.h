#pragma once

// Small helpers the legacy-to-SQLite mappers share: lists mapped element by element, with an
// absent list staying absent (or becoming an empty one where the target has no absent form).

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace marvo::legacy_mapping {

template <class R, class L, class F>
std::optional<std::vector<R>> mapList(const std::optional<std::vector<L>>& in, F f) {
    if (!in) return std::nullopt;
    std::vector<R> out;
    out.reserve(in->size());
    for (const auto& e : *in) out.push_back(f(e));
    return out;
}

template <class R, class L, class F>
std::vector<R> mapListOrEmpty(const std::optional<std::vector<L>>& in, F f) {
    auto mapped = mapList<R>(in, f);
    return mapped ? std::move(*mapped) : std::vector<R>{};
}

template <class R, class L, class F>
std::optional<R> mapOne(const std::optional<L>& in, F f) {
    if (!in) return std::nullopt;
    return f(*in);
}

inline QStringList textsOrEmpty(const std::optional<std::vector<QString>>& in) {
    return in ? QStringList(in->begin(), in->end()) : QStringList{};
}

}  // namespace marvo::legacy_mapping
