/*
 * Turns server records of shops, cash boxes and the company into rows for the local store. Each
 * mapper checks the identifiers first and throws before it builds anything, so a caller gets a
 * whole snapshot or none. Numbers pass through asReal or asInteger on the way, and child rows
 * repeat the id of the shop or cash box they belong to.
 */
#include "shared/data/company_dto_table_mappers.h"

#include "core/database_sqlite/daos/keep_first_per_key.h"
#include "core/database_sqlite/daos/store_state_error.h"
#include "shared/data/mapper_numbers.h"

namespace marvo {

namespace {
// An empty own id counts as missing: "" with the fallback "c1" gives "c1". When both are empty the
// result is empty, which the callers test for.
QString chosenCompanyId(const std::optional<QString>& ownId, const QString& fallback) {
    return ownId && !ownId->isEmpty() ? *ownId : fallback;
}
bool isBlank(const std::optional<QString>& id) { return !id || id->isEmpty(); }
}  // namespace

ShopSnapshot ShopDtoTableMapper::toSqliteSnapshot(const shops::ShopDto& d, const QString& companyId) {
    const QString company = chosenCompanyId(d.companyId, companyId);
    if (isBlank(d.id) || company.isEmpty()) throw StoreStateError("shop snapshot has no shop or company id");
    const QString id = *d.id;
    ShopSnapshot s;
    // The braces fill the row by position, so the order must follow the row's declaration; two
    // swapped neighbours of one type would still compile.
    s.shop = {id,        company,   d.name,       d.chequeId,       asReal(d.quadrature), d.facebook, d.instagram,
              d.telegram, d.website, d.hasUniqueDetails, d.legalName, d.address, d.legalCountryId, d.postcode,
              asInteger(d.cashBoxesCount), d.color, d.nds, d.inn, d.companyInn};
    // A repeated number would break the phone table's key and fail the whole replacement.
    for (const auto& phone : keepFirstPerKey(d.phoneNumbers, [](const QString& p) { return std::optional(p); }))
        s.phoneNumbers.push_back({id, phone});
    // An absent list is read as an empty one and gives no rows.
    for (const auto& h : d.workingHours.value_or(std::vector<shops::WorkingHoursDto>{}))
        s.workingHours.push_back({id, h.id, asInteger(h.weekDay), h.startTime, h.endTime, h.isActive});
    for (const auto& b : d.cashBoxes.value_or(std::vector<shops::CashBoxesDto>{}))
        s.cashBoxes.push_back({id, b.id, b.name, b.isActive, b.ePos, b.webKassa});
    return s;
}

CashboxSnapshot CashboxDtoTableMapper::toSqliteSnapshot(const cashbox::CashBoxDto& d, const QString& companyId) {
    const QString company = chosenCompanyId(d.companyId, companyId);
    // The shop id has no fallback, unlike the company id, so a cash box without one is refused.
    if (isBlank(d.id) || company.isEmpty() || isBlank(d.shopId))
        throw StoreStateError("cashbox snapshot has no cashbox, company or shop id");
    CashboxSnapshot s;
    s.cashbox = {*d.id, company, *d.shopId, d.name, d.chequeId, asInteger(d.ePos), d.localPaymentTypes};
    for (const auto& p : d.paymentTypes.value_or(std::vector<cashbox::PaymentTypesDto>{})) {
        CashboxPaymentTypeTableData row;
        row.cashboxId = *d.id;
        row.id = p.id;
        row.isActive = p.isActive;
        // A payment type without its company part is still stored, with these fields left unset.
        // The company id here is the one the payment type carries; the cash box's fallback is not
        // applied to it.
        if (const auto& type = p.companyPaymentType) {
            row.companyPaymentTypeId = type->id;
            row.companyId = type->companyId;
            // The inner payment type may be missing on its own, in which case the token, name and
            // flags below are still copied.
            if (type->paymentType) {
                row.paymentTypeId = type->paymentType->id;
                row.paymentTypeName = type->paymentType->name;
            }
            row.token = type->token;
            row.name = type->name;
            row.isCashPaymentType = type->isCashPaymentType;
            row.dontShowInMakePayment = type->dontShowInMakePayment;
        }
        s.paymentTypes.push_back(std::move(row));
    }
    return s;
}

CompanyTableData CompanyTableMapper::toTableData(const company::CompanyResponse& r) {
    // The company record is the source of the id itself, so there is nothing to fall back to.
    if (isBlank(r.id)) throw StoreStateError("company response has no id");
    return {*r.id,          r.countryId,     r.timeZoneId,    r.name,         r.email,
            r.legalName,    r.address,       r.legalCountryId, r.postcode,    r.inn,
            r.mfo,          r.subdomen,      r.isActive,      r.createdAt,    asInteger(r.shopsCount),
            r.lastPurchaseDate, r.segmentId, r.segmentName,   r.isBlocked,    r.timeZoneName,
            r.timeZoneGmt,  r.isPaid,        r.isTest,        r.loginFromWeb, r.financesEnabled,
            r.salesManager, r.serviceManager, r.linkToAmocrm, r.chargebeeClientId};
}

}  // namespace marvo
