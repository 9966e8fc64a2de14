/*
 * Builds the pickers' customer entities by way of the customers client's record, so the conversion
 * rules of CustomerSnapshotDtoMapper apply here as well.
 */
#include "shared/data/customer_search_mapper.h"

#include "core/database_sqlite/models/customer_snapshot.h"
#include "core/network/clients/customers/customer_records.h"
#include "shared/data/customer_debt_dto_mappers.h"

namespace marvo {

CustomerEntity customerSearchEntity(const CustomerSnapshot& snapshot) {
    const auto dto = CustomerSnapshotDtoMapper::toDto(snapshot);
    CustomerEntity out;
    out.id = dto.id;
    out.firstName = dto.firstName;
    out.lastName = dto.lastName;
    out.phoneNumbers = dto.phoneNumbers;
    out.balance = dto.balance;
    out.loyaltyProgramLevelId = dto.loyaltyProgramLevelId;
    return out;
}

CustomerSearchPage customerSearchPage(const std::pair<int, std::vector<CustomerSnapshot>>& found) {
    CustomerSearchPage page;
    // The total is passed on as given, not counted from the customers below, so the two may
    // differ.
    page.total = found.first;
    for (const CustomerSnapshot& snapshot : found.second) page.customers.push_back(customerSearchEntity(snapshot));
    return page;
}

}  // namespace marvo
