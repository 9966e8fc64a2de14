/*
 * Builds the shop entity from a stored shop row and its working hours, cash boxes and phone
 * numbers. The lists are filled first, in stored order, and then moved into the entity.
 */
#include "shared/data/shop_table_mapper.h"

#include "shared/data/mapper_numbers.h"

namespace marvo {

namespace {
// A fiscal flag is on only when it holds exactly 1.
Status statusOf(const std::optional<qint64>& flag) { return flag == 1 ? Status::active : Status::inactive; }
}  // namespace

ShopEntity ShopTableMapper::toEntity(const ShopSnapshot& s) {
    std::vector<WorkingHourEntity> hours;
    // Filled by position, so the values must follow the member order of the entity; swapping two
    // of the same type would still compile.
    for (const auto& h : s.workingHours) hours.push_back({h.id, h.shopId, h.weekDay, h.startTime, h.endTime, h.isActive});
    std::vector<ShopCashBoxEntity> boxes;
    // An absent ePos or webKassa flag is unequal to 1 and so becomes inactive, not absent.
    for (const auto& b : s.cashBoxes) boxes.push_back({b.id, b.name, b.isActive, statusOf(b.ePos), statusOf(b.webKassa)});
    std::vector<QString> phones;
    for (const auto& p : s.phoneNumbers) phones.push_back(p.phoneNumber);
    const auto& r = s.shop;
    ShopEntity e;
    e.id = r.id;
    e.companyId = r.companyId;
    e.name = r.name;
    e.chequeId = r.chequeId;
    e.quadrature = normalisedNumber(r.quadrature);
    e.phoneNumbers = std::move(phones);
    e.facebook = r.facebook;
    e.instagram = r.instagram;
    e.telegram = r.telegram;
    e.website = r.website;
    e.hasUniqueDetails = r.hasUniqueDetails;
    e.workingHours = std::move(hours);
    e.legalName = r.legalName;
    e.address = r.address;
    e.legalCountryId = r.legalCountryId;
    e.postcode = r.postcode;
    e.cashBoxes = std::move(boxes);
    // This is the stored count, not the size of the list above, so the two can differ.
    if (r.cashBoxesCount) e.cashBoxesCount = Num(*r.cashBoxesCount);
    e.color = r.color;
    e.nds = r.nds;
    e.inn = r.inn;
    e.companyInn = r.companyInn;
    return e;
}

}  // namespace marvo
