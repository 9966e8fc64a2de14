#include "features/sale/presentation/sale_controller_services_impl.h"

#include <stdexcept>

#include "core/database_sqlite/daos/application/application_dao.h"
#include "core/database_sqlite/daos/company_dao.h"
#include "core/database_sqlite/marvo_sqlite_database.h"
#include "core/database_sqlite/models/order_snapshot.h"
#include "core/local_source/local_storage.h"
#include "features/sale/data/discount_limit_repository.h"
#include "features/sale/data/sale_account_calls.h"
#include "features/sale/data/sale_db_client.h"
#include "features/sale/data/sale_product_lookup.h"
#include "features/sale/data/sale_repository_impl.h"
#include "features/sale/presentation/sale_bloc.h"
#include "shared/data/order_snapshot_entity_mapper.h"

namespace marvo {

namespace {

[[noreturn]] void unavailable(const char* operation) { throw SaleOperationUnavailable(QString::fromLatin1(operation)); }

std::optional<QString> nonEmpty(const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); }

CompanyEntity companyOf(const CompanyTableData& row) { return CompanyEntity{row.id, row.name, row.financesEnabled}; }

}  // namespace

QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::createOrder(QString cashBoxId, QString historyId, QString shopId) {
    co_return co_await _p.repository->createOrder(cashBoxId, historyId, shopId);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::addItem(AddItemRequest request, Amounts amounts) {
    co_return co_await _p.repository->addItem(std::move(request), amounts);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::setDiscount(QString unit, double value, QString orderId,
                                                                     Amounts amounts, QString productId) {
    co_return co_await _p.repository->setDiscount(unit, value, orderId, amounts, productId);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::setTotalDiscount(QString unit, double value, bool present,
                                                                          QString orderId, Amounts amounts, bool byHand) {
    co_return co_await _p.repository->setTotalDiscount(unit, value, present, orderId, amounts, byHand);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::clearOrderTotalDiscount(QString orderId, Amounts amounts) {
    co_return co_await _p.repository->clearOrderTotalDiscount(orderId, amounts);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::changeSeller(QString newSellerId, QString oldSellerId,
                                                                      QString orderId, Amounts amounts) {
    co_return co_await _p.repository->changeSeller(newSellerId, oldSellerId, orderId, amounts);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::setCustomer(QString customerId, QString orderId, Amounts amounts) {
    co_return co_await _p.repository->setCustomer(customerId, orderId, amounts);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::removeCustomer(QString orderId, Amounts amounts) {
    co_return co_await _p.repository->removeCustomer(orderId, amounts);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::clearItems(QString orderId) {
    co_return co_await _p.repository->clearItems(orderId);
}
QCoro::Task<> SaleControllerServicesImpl::createPostpone(QString comment, QString orderId, QString time) {
    co_await _p.repository->createPostpone(comment, orderId, time);
}
QCoro::Task<double> SaleControllerServicesImpl::getReturnedDebtAmount(QString parentOrderId) {
    co_return co_await _p.repository->getReturnedDebtAmount(parentOrderId);
}
QCoro::Task<WrittenReturnOrder> SaleControllerServicesImpl::returnOrder(QString, std::vector<OrderItemEntity>,
                                                                        std::map<QString, std::vector<QString>>,
                                                                        QString, QString) {
    unavailable("the return order write");
    co_return WrittenReturnOrder{};
}

QCoro::Task<ChangedReturnLines> SaleControllerServicesImpl::putReturnItem(QString orderId, QString productId,
                                                                          double amount) {
    // The store changes one line by its id: the product's returned line.
    auto stored = co_await _p.client->getOrder(orderId);
    QString lineId;
    if (stored && stored->orderDetail && stored->orderDetail->orderItems) {
        for (const auto& line : *stored->orderDetail->orderItems) {
            if (line.productId == productId && line.returnedMeasurementValue.has_value()) {
                lineId = line.id.value_or(QString());
                break;
            }
        }
    }
    const OrderSnapshot written = co_await _p.repository->putReturnItem(orderId, lineId, amount);
    ChangedReturnLines changed;
    if (written.orderDetail) {
        if (written.orderDetail->orderItems)
            for (const auto& line : *written.orderDetail->orderItems)
                if (line.returnedMeasurementValue.has_value()) changed.lines.push_back(dbOrderItemToEntity(line));
        changed.totalPrice = written.orderDetail->totalPrice;
    }
    co_return changed;
}

QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::addPromoCode(QString orderId, QString code, Amounts amounts) {
    co_return co_await _p.repository->addPromoCode(orderId, code, amounts);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::deletePromoCode(QString orderId, QString code, Amounts amounts) {
    co_return co_await _p.repository->deletePromoCode(orderId, code, amounts);
}
QCoro::Task<GiftCardEntity> SaleControllerServicesImpl::searchGiftCard(QString code) {
    co_await _p.client->searchGiftCard(code);
    unavailable("gift card search");
    co_return GiftCardEntity{};
}
QCoro::Task<QString> SaleControllerServicesImpl::removeGiftCard(qint64 giftCardId) {
    co_return co_await _p.repository->removeGiftCard(giftCardId);
}

QCoro::Task<std::vector<SaleProductEntity>> SaleControllerServicesImpl::getByBarcode(QString code, QString shopId) {
    co_return co_await _p.lookup->getByBarcode(code, nonEmpty(shopId));
}
QCoro::Task<std::vector<SaleProductEntity>> SaleControllerServicesImpl::getByAnyBarcode(QString code, QString shopId) {
    co_return co_await _p.lookup->getByAnyBarcode(code, nonEmpty(shopId));
}
QCoro::Task<BarcodeSearchResult> SaleControllerServicesImpl::searchByBarcode(QString code, QString orderId, QString shopId) {
    co_return co_await _p.lookup->searchByBarcode(code, orderId, nonEmpty(shopId));
}
QCoro::Task<BarcodeSearchResult> SaleControllerServicesImpl::searchByAdditionalBarcode(QString code, QString orderId,
                                                                                      QString shopId) {
    co_return co_await _p.lookup->searchByAdditionalBarcode(code, orderId, nonEmpty(shopId));
}
QCoro::Task<BarcodeSearchResult> SaleControllerServicesImpl::searchByScaleCode(QString orderId, qint64 scaleCode,
                                                                              double quantity, QString shopId) {
    co_return co_await _p.lookup->searchByScaleCode(orderId, scaleCode, quantity, nonEmpty(shopId));
}
QCoro::Task<bool> SaleControllerServicesImpl::isApplicationActive(QString applicationId) {
    if (applicationId != QLatin1String(SaleBloc::kScalesApplicationId)) co_return false;
    auto row = co_await _p.db->dao<ApplicationDao>().get();
    co_return row && row->appCompanyStatus.value_or(0) == 1;
}

QCoro::Task<UserEntity> SaleControllerServicesImpl::getUserSelf(bool fromApi) {
    co_return co_await _p.account->getUserSelf(fromApi);
}
QCoro::Task<CashBoxStatusEntity> SaleControllerServicesImpl::getCashBoxStatus(QString cashboxId) {
    const auto status = co_await _p.account->getCashBoxStatus(cashboxId);
    CashBoxStatusEntity entity;
    entity.history.id = status.historyId;
    entity.history.actionType = status.open ? ActionType::open : ActionType::close;
    co_return entity;
}
QCoro::Task<std::optional<HistoryDeviceEntity>> SaleControllerServicesImpl::getCashboxHistory(qint64 deviceId,
                                                                                              QString historyId) {
    const auto found = co_await _p.account->getCashboxHistory(deviceId, historyId);
    if (!found) co_return std::nullopt;
    HistoryDeviceEntity device;
    device.id = found->id;
    device.isClosable = found->isClosable;
    device.deviceId = found->deviceId;
    device.deviceName = found->deviceName;
    co_return device;
}
QCoro::Task<QString> SaleControllerServicesImpl::joinOrExitCashboxShift(QString cashboxId, bool isClosable) {
    co_return co_await _p.account->joinOrExitCashboxShift(cashboxId, isClosable);
}
QCoro::Task<QString> SaleControllerServicesImpl::changeCashBox(QString cashboxId) {
    co_return co_await _p.account->changeCashBox(cashboxId);
}
QCoro::Task<> SaleControllerServicesImpl::saveCurrentCashboxId(QString cashboxId) {
    co_await _p.account->saveCurrentCashboxId(cashboxId);
}
QCoro::Task<std::vector<CashboxEntity>> SaleControllerServicesImpl::getCashBoxes(QStringList, QString) {
    unavailable("the cashbox list");
    co_return std::vector<CashboxEntity>{};
}
QCoro::Task<OrderSyncCounts> SaleControllerServicesImpl::getOrderSyncCounts() {
    unavailable("the order delivery counts");
    co_return OrderSyncCounts{};
}

QCoro::Task<CustomerEntity> SaleControllerServicesImpl::getCustomer(std::optional<QString>) {
    unavailable("the customer look-up");
    co_return CustomerEntity{};
}
QCoro::Task<CustomerDebtEntity> SaleControllerServicesImpl::getClientDebt(QString) {
    unavailable("the customer debt summary");
    co_return CustomerDebtEntity{};
}
QCoro::Task<std::optional<CompanyEntity>> SaleControllerServicesImpl::getCompany(QString companyId) {
    auto row = co_await _p.db->dao<CompanyDao>().get(companyId);
    if (!row) co_return std::nullopt;
    co_return companyOf(*row);
}
QCoro::Task<QHash<QString, DiscountPriceBasis>> SaleControllerServicesImpl::getPriceBases(QStringList productIds) {
    co_return co_await _p.discountLimits->getPriceBases(productIds);
}
Stream<CompanyEntity> SaleControllerServicesImpl::listenCompany(QString companyId) {
    // A company that is not stored reads as one without finances.
    return _p.db->dao<CompanyDao>().watchCompany(companyId).map(
        [](const std::optional<CompanyTableData>& row) { return row ? companyOf(*row) : CompanyEntity{}; });
}
Stream<bool> SaleControllerServicesImpl::watchAllowNegativeBalance() { return _p.storage->watchAllowNegativeBalance(); }
Stream<bool> SaleControllerServicesImpl::watchGs1Enabled() { return _p.storage->watchGs1Enabled(); }
Stream<bool> SaleControllerServicesImpl::watchMultipleBarcodesEnabled() {
    return _p.storage->watchMultipleBarcodesEnabled();
}
Stream<std::optional<DiscountLimitSettings>> SaleControllerServicesImpl::watchDiscountLimitSettings() {
    return _p.discountLimits->watchSettings();
}

QCoro::Task<std::vector<PaymentTypeEntity>> SaleControllerServicesImpl::getCompanyPaymentTypes(QString) {
    unavailable("the cashbox payment types");
    co_return std::vector<PaymentTypeEntity>{};
}
QCoro::Task<> SaleControllerServicesImpl::prefetchMarvoPayShops() {
    co_return;
}
QCoro::Task<InboundSyncOutcome> SaleControllerServicesImpl::runInboundSync(QString resource) {
    co_return InboundSyncOutcome{false, resource + QStringLiteral(" synchronisation is not available"), nullptr};
}

}  // namespace marvo
