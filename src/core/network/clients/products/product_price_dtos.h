/*
 * Holds price and stock amounts as plain records and pairs each record with a Fields
 * specialisation that ties its members to JSON keys. Amounts are optional, so a value the server
 * left out stays distinct from a zero. A shop price nests currency prices and promotions, while
 * stock lines refer to shops by id. Nothing here adds up or cross-checks totals; the numbers
 * travel as received. Product updates copy the shop prices whole and build their shipment lines
 * from the per-shop stock, so a changed member here also affects those requests.
 */
#pragma once

// The money and quantity side of a catalogue product: stock-value totals, prices per shop with
// their currency prices and promotions, stock per shop and stock per supplier.

#include "core/network/json_record.h"

namespace marvo::products {

// The total, active and inactive amounts are independent members: no code here derives one from
// the others or checks that they agree. The defaulted comparison goes member by member, and an
// empty optional differs from one holding 0, so a record lacking a total is not equal to one whose
// total is 0.
struct PricesDto {
    std::optional<Num> totalSupplyPrice, totalRetailPrice, totalActiveSupplyPrice, totalActiveRetailPrice,
        totalInactiveSupplyPrice, totalInactiveRetailPrice;
    bool operator==(const PricesDto&) const = default;
};

// Quantities use Num just as prices do, so the type alone does not tell a quantity from an amount
// of money; the member name has to.
struct MeasurementValuesDto {
    std::optional<Num> totalMeasurementValue, totalActiveMeasurementValue, totalInactiveMeasurementValue;
    bool operator==(const MeasurementValuesDto&) const = default;
};

// The currency is carried beside the amounts and no conversion happens here. Amounts from two
// entries can be compared or added only after checking that their currencies match.
struct CurrencyPricesDto {
    std::optional<QString> currency;
    std::optional<Num> retailPrice, minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice,
        maxPrice;
    bool operator==(const CurrencyPricesDto&) const = default;
};

struct ProductPromoDto {
    std::optional<QString> id, externalId, name;
    // This number has no meaning without discountType: a 10 here does not say by itself what kind
    // of discount it is, so pass the two on together.
    std::optional<Num> discountValue;
    std::optional<QString> discountType;  // the server's word; carried, not interpreted
    // A null list and an empty one are different states and compare unequal; code that reads this
    // must decide on both.
    std::optional<std::vector<QString>> shopIds;
    bool operator==(const ProductPromoDto&) const = default;
};

// A shop price read from the server always holds a promotion list (possibly empty); one built
// without promotions writes neither list key.
struct ShopPriceDto {
    // This is the key by which a product update looks up a shop's supply price. The match compares
    // optionals, so a null id matches another null id.
    std::optional<QString> shopId;
    std::optional<Num> retailPrice;
    std::optional<QString> retailCurrency, supplyCurrency;
    std::optional<Num> minSupplyPrice, maxSupplyPrice, supplyPrice, wholesalePrice, minPrice, maxPrice,
        fromSupplyPrice;
    // The order of this list matters: raisingStockFor takes the supply price from the first entry.
    // With maximum supply prices of 120 and then 95, it uses 120, so sorting or filtering the list
    // changes what an update sends.
    std::optional<std::vector<CurrencyPricesDto>> currencyPrices;
    std::optional<Num> promoPrice;
    // Null and empty differ here. A price built in code without promotions holds null, while one
    // read from the server without them holds an empty list, so the two compare unequal even when
    // the other members agree.
    std::optional<std::vector<ProductPromoDto>> promos;
    bool operator==(const ShopPriceDto&) const = default;
};

// The four supply prices of inactive and in-transfer stock arrive with no fixed type and are kept
// as received.
struct ShopMeasurementValuesDto {
    // Copied unchanged into the shop's shipment line when a product update is built, together with
    // hasTrigger and the active quantity below.
    std::optional<Num> smallLeftMeasurementValue;
    std::optional<bool> hasTrigger;
    std::optional<QString> shopId;
    std::optional<Num> totalMeasurementValue, totalMinSupplyPrice, totalMaxSupplyPrice, totalSupplySum,
        totalActiveMeasurementValue, totalActiveMinSupplyPrice, totalActiveMaxSupplyPrice, totalActiveSupplySum,
        totalInactiveMeasurementValue;
    // These bypass Num, unlike their active counterparts above, so check what kind of value is
    // held before treating it as a number. They still take part in the defaulted comparison.
    Json totalInactiveMinSupplyPrice, totalInactiveMaxSupplyPrice;
    std::optional<Num> totalInactiveSupplySum, totalSoldMeasurementValue, totalImportedMeasurementValue,
        totalTransferArrivedMeasurementValue, totalTransferedMeasurementValue, totalInTransferMeasurementValue;
    Json totalInTransferMinSupplyPrice, totalInTransferMaxSupplyPrice;
    std::optional<Num> totalInTransferSupplySum, totalWrittenOffMeasurementValue,
        importStartedMeasurementValue;
    std::optional<bool> isSmallLeft;
    std::optional<Num> totalRetailSum, totalActiveRetailSum, totalInactiveRetailSum;
    bool operator==(const ShopMeasurementValuesDto&) const = default;
};

// A line is identified by supplier and shop together, so neither id alone is enough to look one
// up. Either id may be null.
struct ProductSupplierStockDto {
    std::optional<QString> supplierId, shopId;
    std::optional<Num> measurementValue, minSupplyPrice, maxSupplyPrice, retailPrice, wholesalePrice;
    bool operator==(const ProductSupplierStockDto&) const = default;
};

}  // namespace marvo::products

namespace marvo {

// The key strings are the contract with the server, while member names are free: renaming a member
// needs only its pointer changed here, but changing a string reads and writes a different key. A
// member added to the record without an entry here takes no part in this mapping. The
// specialisation sits in marvo, outside products, because it must be declared in a namespace
// enclosing the primary template.
template <>
struct Fields<products::PricesDto> {
    using R = products::PricesDto;
    static constexpr auto name = "PricesDto";
    static constexpr auto fields = entries(
        field("total_supply_price", &R::totalSupplyPrice),
        field("total_retail_price", &R::totalRetailPrice),
        field("total_active_supply_price", &R::totalActiveSupplyPrice),
        field("total_active_retail_price", &R::totalActiveRetailPrice),
        field("total_inactive_supply_price", &R::totalInactiveSupplyPrice),
        field("total_inactive_retail_price", &R::totalInactiveRetailPrice)
    );
};

template <>
struct Fields<products::MeasurementValuesDto> {
    using R = products::MeasurementValuesDto;
    static constexpr auto name = "MeasurementValuesDto";
    static constexpr auto fields = entries(
        field("total_measurement_value", &R::totalMeasurementValue),
        field("total_active_measurement_value", &R::totalActiveMeasurementValue),
        field("total_inactive_measurement_value", &R::totalInactiveMeasurementValue)
    );
};

// These records are reached through the currency_prices list of a shop price, so a key changed
// here changes the nested objects of that list too.
template <>
struct Fields<products::CurrencyPricesDto> {
    using R = products::CurrencyPricesDto;
    static constexpr auto name = "CurrencyPricesDto";
    static constexpr auto fields = entries(
        field("currency", &R::currency),
        field("retail_price", &R::retailPrice),
        field("min_supply_price", &R::minSupplyPrice),
        field("max_supply_price", &R::maxSupplyPrice),
        field("supply_price", &R::supplyPrice),
        field("wholesale_price", &R::wholesalePrice),
        field("min_price", &R::minPrice),
        field("max_price", &R::maxPrice)
    );
};

template <>
struct Fields<products::ProductPromoDto> {
    using R = products::ProductPromoDto;
    static constexpr auto name = "ProductPromoDto";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("external_id", &R::externalId),
        field("name", &R::name),
        field("discount_value", &R::discountValue),
        field("discount_type", &R::discountType),
        field("shop_ids", &R::shopIds)
    );
};

template <>
struct Fields<products::ShopPriceDto> {
    using R = products::ShopPriceDto;
    static constexpr auto name = "ShopPriceDto";
    // The flags make the two lists behave differently. Both keys are dropped on writing when the
    // member is null, but absentIsEmpty also turns a missing promos key into an empty list on
    // reading. A missing currency_prices key stays null, which is why readers of that member test
    // for null as well as for empty.
    static constexpr auto fields = entries(
        field("shop_id", &R::shopId),
        field("retail_price", &R::retailPrice),
        field("retail_currency", &R::retailCurrency),
        field("supply_currency", &R::supplyCurrency),
        field("min_supply_price", &R::minSupplyPrice),
        field("max_supply_price", &R::maxSupplyPrice),
        field("supply_price", &R::supplyPrice),
        field("wholesale_price", &R::wholesalePrice),
        field("min_price", &R::minPrice),
        field("max_price", &R::maxPrice),
        field("from_supply_price", &R::fromSupplyPrice),
        field("currency_prices", &R::currencyPrices, omitNull),
        field("promo_price", &R::promoPrice),
        field("promos", &R::promos, omitNull | absentIsEmpty)
    );
};

template <>
struct Fields<products::ShopMeasurementValuesDto> {
    using R = products::ShopMeasurementValuesDto;
    static constexpr auto name = "ShopMeasurementValuesDto";
    // One field() form serves numbers, flags, text and raw Json alike, because the member pointer
    // carries the type. Changing a member's type in the record therefore changes how its key is
    // read without any edit here.
    static constexpr auto fields = entries(
        field("small_left_measurement_value", &R::smallLeftMeasurementValue),
        field("has_trigger", &R::hasTrigger),
        field("shop_id", &R::shopId),
        field("total_measurement_value", &R::totalMeasurementValue),
        field("total_min_supply_price", &R::totalMinSupplyPrice),
        field("total_max_supply_price", &R::totalMaxSupplyPrice),
        field("total_supply_sum", &R::totalSupplySum),
        field("total_active_measurement_value", &R::totalActiveMeasurementValue),
        field("total_active_min_supply_price", &R::totalActiveMinSupplyPrice),
        field("total_active_max_supply_price", &R::totalActiveMaxSupplyPrice),
        field("total_active_supply_sum", &R::totalActiveSupplySum),
        field("total_inactive_measurement_value", &R::totalInactiveMeasurementValue),
        field("total_inactive_min_supply_price", &R::totalInactiveMinSupplyPrice),
        field("total_inactive_max_supply_price", &R::totalInactiveMaxSupplyPrice),
        field("total_inactive_supply_sum", &R::totalInactiveSupplySum),
        field("total_sold_measurement_value", &R::totalSoldMeasurementValue),
        field("total_imported_measurement_value", &R::totalImportedMeasurementValue),
        field("total_transfer_arrived_measurement_value", &R::totalTransferArrivedMeasurementValue),
        field("total_transfered_measurement_value", &R::totalTransferedMeasurementValue),
        field("total_in_transfer_measurement_value", &R::totalInTransferMeasurementValue),
        field("total_in_transfer_min_supply_price", &R::totalInTransferMinSupplyPrice),
        field("total_in_transfer_max_supply_price", &R::totalInTransferMaxSupplyPrice),
        field("total_in_transfer_supply_sum", &R::totalInTransferSupplySum),
        field("total_written_off_measurement_value", &R::totalWrittenOffMeasurementValue),
        field("import_started_measurement_value", &R::importStartedMeasurementValue),
        field("is_small_left", &R::isSmallLeft),
        field("total_retail_sum", &R::totalRetailSum),
        field("total_active_retail_sum", &R::totalActiveRetailSum),
        field("total_inactive_retail_sum", &R::totalInactiveRetailSum)
    );
};

template <>
struct Fields<products::ProductSupplierStockDto> {
    using R = products::ProductSupplierStockDto;
    static constexpr auto name = "ProductSupplierStockDto";
    static constexpr auto fields = entries(
        field("supplier_id", &R::supplierId),
        field("shop_id", &R::shopId),
        field("measurement_value", &R::measurementValue),
        field("min_supply_price", &R::minSupplyPrice),
        field("max_supply_price", &R::maxSupplyPrice),
        field("retail_price", &R::retailPrice),
        field("wholesale_price", &R::wholesalePrice)
    );
};

}  // namespace marvo
