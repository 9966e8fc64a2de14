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

// A shop's stock figures of a legacy product (its own card or a product embedded in an order line)
// into the SQLite row or record that carries the same members.
template <class From, class To>
void copyShopMeasurementValue(const From& from, To& to) {
    to.smallLeftMeasurementValue = from.smallLeftMeasurementValue;
    to.hasTrigger = from.hasTrigger;
    to.shopId = from.shopId;
    to.totalMeasurementValue = from.totalMeasurementValue;
    to.totalMinSupplyPrice = from.totalMinSupplyPrice;
    to.totalMaxSupplyPrice = from.totalMaxSupplyPrice;
    to.totalSupplySum = from.totalSupplySum;
    to.totalActiveMeasurementValue = from.totalActiveMeasurementValue;
    to.totalActiveMinSupplyPrice = from.totalActiveMinSupplyPrice;
    to.totalActiveMaxSupplyPrice = from.totalActiveMaxSupplyPrice;
    to.totalActiveSupplySum = from.totalActiveSupplySum;
    to.totalInactiveMeasurementValue = from.totalInactiveMeasurementValue;
    to.totalInactiveSupplySum = from.totalInactiveSupplySum;
    to.totalSoldMeasurementValue = from.totalSoldMeasurementValue;
    to.totalImportedMeasurementValue = from.totalImportedMeasurementValue;
    to.totalTransferArrivedMeasurementValue = from.totalTransferArrivedMeasurementValue;
    to.totalTransferedMeasurementValue = from.totalTransferedMeasurementValue;
    to.totalInTransferMeasurementValue = from.totalInTransferMeasurementValue;
    to.totalInTransferSupplySum = from.totalInTransferSupplySum;
    to.totalWrittenOffMeasurementValue = from.totalWrittenOffMeasurementValue;
    to.importStartedMeasurementValue = from.importStartedMeasurementValue;
    to.isSmallLeft = from.isSmallLeft;
    to.totalRetailSum = from.totalRetailSum;
    to.totalActiveRetailSum = from.totalActiveRetailSum;
    to.totalInactiveRetailSum = from.totalInactiveRetailSum;
}

inline QStringList textsOrEmpty(const std::optional<std::vector<QString>>& in) {
    return in ? QStringList(in->begin(), in->end()) : QStringList{};
}

}  // namespace marvo::legacy_mapping
