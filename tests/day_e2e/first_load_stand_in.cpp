#include "first_load_stand_in.h"

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/daos/company_payment_type_dao.h"
#include "core/database_sqlite/daos/customer_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/daos/user_dao.h"
#include "core/database_sqlite/daos/user_permissions_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/di/service_locator.h"
#include "core/local_source/local_storage.h"
#include "core/network/clients/applications/applications_api_client.h"
#include "core/network/clients/company/company_api_client.h"
#include "core/network/clients/customers/customers_api_client.h"
#include "core/network/clients/products/products_api_client.h"
#include "core/network/clients/users/users_api_client.h"
#include "core/services/logging/log.h"
#include "features/sync_engine/inbound_sync/data/mappers/reference_snapshot_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_customer_mappers.h"
#include "features/sync_engine/inbound_sync/data/mappers/sync_product_mappers.h"

#include <stdexcept>

namespace marvo::test {

namespace {

UserSnapshot userSnapshotOf(const users::UserDto& dto) {
    UserSnapshot u;
    u.id = dto.id;
    u.companyId = dto.companyId;
    u.phoneNumber = dto.phoneNumber;
    u.firstName = dto.firstName;
    u.lastName = dto.lastName;
    u.isActive = dto.isActive;
    u.language = dto.language;
    u.currentShopId = dto.currentShopId;
    u.currentCashboxId = dto.currentCashboxId;
    u.statusId = dto.statusId;
    u.createdAt = dto.createdAt;
    u.updatedAt = dto.updatedAt;
    for (const auto& s : dto.shops.value_or(std::vector<users::ShopsDto>{}))
        u.shops.push_back({s.shopId, UserShopDetailSnapshot{s.shop ? s.shop->name : std::nullopt}});
    for (const auto& r : dto.roles.value_or(std::vector<users::RolesDto>{}))
        u.roles.push_back({r.roleId, UserRoleDetailSnapshot{r.role ? r.role->name : std::nullopt}});
    return u;
}

}  // namespace

QCoro::Task<> firstLoadStandIn(ServiceLocator& locator) {
    auto db = locator.get<MarvoSqliteDatabase>();
    auto settings = locator.get<LocalStorage>();
    auto users = locator.get<UsersApiClient>();
    auto company = locator.get<CompanyApiClient>();
    auto products = locator.get<ProductsApiClient>();
    auto customers = locator.get<CustomersApiClient>();

    auto selfCall = users->getUserSelf();
    const users::UserDto self = co_await selfCall;
    auto putUser = db->dao<UserDao>().put(userSnapshotOf(self));
    if (!co_await putUser) throw std::runtime_error("first load: the user was not stored");
    auto permissionsCall = users->getUserPermissions(self.id.value_or(QString()));
    const users::UserPermissionsResponse permissions = co_await permissionsCall;
    auto putPermissions = db->dao<UserPermissionsDao>().replace(UserPermissionsSnapshotMapper::toSnapshot(permissions));
    if (!co_await putPermissions) throw std::runtime_error("first load: the permissions were not stored");

    auto companyCall = company->getCompany();
    const company::CompanyResponse firm = co_await companyCall;
    CompanyTableData row;
    row.id = firm.id.value_or(QString());
    row.name = firm.name;
    row.legalName = firm.legalName;
    row.subdomen = firm.subdomen;
    row.isActive = firm.isActive;
    row.createdAt = firm.createdAt;
    row.timeZoneName = firm.timeZoneName;
    row.timeZoneGmt = firm.timeZoneGmt;
    row.isPaid = firm.isPaid;
    row.isTest = firm.isTest;
    row.financesEnabled = firm.financesEnabled;
    auto putCompany = db->dao<CompanyDao>().replace(std::move(row));
    co_await putCompany;

    auto typesCall = company->getCompanyPaymentTypes(settings->companyId(), 100);
    const company::CompanyPaymentTypeResponse types = co_await typesCall;
    std::vector<CompanyPaymentTypeSnapshot> typeRows;
    for (const auto& t : types.companyPaymentTypes.value_or(std::vector<company::CompanyPaymentTypesDto>{}))
        typeRows.push_back(CompanyPaymentTypeSnapshotMapper::toSnapshot(t));
    auto putTypes = db->dao<CompanyPaymentTypeDao>().replaceAll(std::move(typeRows));
    if (!co_await putTypes) throw std::runtime_error("first load: the payment types were not stored");

    auto applicationsCall = locator.get<ApplicationsApiClient>()->getApplications();
    const ApplicationsResponse installed = co_await applicationsCall;
    std::vector<ApplicationTableData> applications;
    for (const auto& a : installed.applications.value_or(std::vector<ApplicationDto>{})) {
        ApplicationTableData app;
        app.id = a.id.value_or(QString());
        app.name = a.name;
        if (a.appCompanyStatus) app.appCompanyStatus = static_cast<qint64>(a.appCompanyStatus->toDouble());
        applications.push_back(std::move(app));
    }
    auto putApplications = db->dao<ApplicationDao>().replaceAll(std::move(applications));
    if (!co_await putApplications) throw std::runtime_error("first load: the applications were not stored");

    qint64 fetched = 0;
    for (qint64 page = 1;; ++page) {
        auto pageCall = products->getProducts(page, 500, std::nullopt, true);
        const products::ProductsResponse answer = co_await pageCall;
        std::vector<SyncProductEntity> entities;
        for (const auto& p : answer.products.value_or(std::vector<products::ProductDto>{}))
            entities.push_back(SyncProductEntityMapper::toEntity(p));
        fetched += qint64(entities.size());
        auto write = db->dao<ProductDao>().addBulk(SyncProductTableMapper::toSqliteSnapshots(entities));
        if (!co_await write) throw std::runtime_error("first load: a products page was not stored");
        if (entities.size() < 500 || fetched >= answer.count.value_or(0)) break;
    }

    auto customersCall = customers->getCustomers(1, 500, std::nullopt);
    const customers::CustomersResponse people = co_await customersCall;
    std::vector<CustomerSnapshot> customerRows;
    for (const auto& c : people.customers)
        customerRows.push_back(SyncCustomerTableMapper::toSqliteSnapshot(SyncCustomerEntityMapper::toEntity(c)));
    auto putCustomers = db->dao<CustomerDao>().addBulk(std::move(customerRows));
    if (!co_await putCustomers) throw std::runtime_error("first load: the customers were not stored");
    Log::i(QStringLiteral("Day test: first load stand-in wrote %1 products").arg(fetched));
}

}  // namespace marvo::test
