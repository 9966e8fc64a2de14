/*
 * Carries the sale controller's requests to the objects held in _p: order writes to the
 * repository, product searches to the lookup, cash-shift calls to the account, flags to the
 * storage, discount limits and price bases to their own repository. Most methods build a task,
 * await it and hand back its result, so an exception from the call below reaches the caller
 * through co_await. A few convert on the way: stored rows and account answers become entities, and
 * an empty shop id becomes no shop id. Some operations end in SaleOperationUnavailable instead of
 * a result. The methods share no state beyond _p.
 */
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

// Callers still write a co_return after this call although it never returns: a function is a
// coroutine only if its body holds a co_ keyword. Being one, it stores the exception in its task,
// and the caller meets it when awaiting, as with a failed write, not at the call itself. The text
// must be Latin-1, since each byte is read as one character.
[[noreturn]] void unavailable(const char* operation) { throw SaleOperationUnavailable(QString::fromLatin1(operation)); }

// The controller passes shop ids as plain strings, while the lookup takes an optional. An empty id
// becomes nullopt and "7" stays "7", so the lookup is never handed an empty string as if it were a
// real shop.
std::optional<QString> nonEmpty(const QString& s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); }

// The fields are filled by position, so their order must match the declaration of CompanyEntity.
// Both the one-time read and the watch stream convert through here, which keeps the two views of a
// company alike.
CompanyEntity companyOf(const CompanyTableData& row) { return CompanyEntity{row.id, row.name, row.financesEnabled}; }

}  // namespace

// The parameters are taken by value because a coroutine keeps its own copies in its frame: they
// stay valid while the write is suspended, even if the caller's strings are gone by then. A
// reference parameter would not give that. The forwarding methods below rely on the same rule.
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::createOrder(QString cashBoxId, QString historyId, QString shopId) {
    auto call1 = _p.repository->createOrder(cashBoxId, historyId, shopId);
    co_return co_await std::move(call1);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::addItem(AddItemRequest request, Amounts amounts) {
    // The request is used once, so it is moved into the repository call and must not be read after
    // this line.
    auto call2 = _p.repository->addItem(std::move(request), amounts);
    co_return co_await std::move(call2);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::setDiscount(QString unit, double value, QString orderId,
                                                                     Amounts amounts, QString productId) {
    auto call3 = _p.repository->setDiscount(unit, value, orderId, amounts, productId);
    co_return co_await std::move(call3);
}
// `present` travels beside `value`, so a discount of 0 and no discount at all can be told apart
// further down; neither flag is interpreted here.
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::setTotalDiscount(QString unit, double value, bool present,
                                                                          QString orderId, Amounts amounts, bool byHand) {
    auto call4 = _p.repository->setTotalDiscount(unit, value, present, orderId, amounts, byHand);
    co_return co_await std::move(call4);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::clearOrderTotalDiscount(QString orderId, Amounts amounts) {
    auto call5 = _p.repository->clearOrderTotalDiscount(orderId, amounts);
    co_return co_await std::move(call5);
}
// Both seller ids are plain strings with the new one first. Swapping them would still compile, so
// keep this order when changing either signature.
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::changeSeller(QString newSellerId, QString oldSellerId,
                                                                      QString orderId, Amounts amounts) {
    auto call6 = _p.repository->changeSeller(newSellerId, oldSellerId, orderId, amounts);
    co_return co_await std::move(call6);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::setCustomer(QString customerId, QString orderId, Amounts amounts) {
    auto call7 = _p.repository->setCustomer(customerId, orderId, amounts);
    co_return co_await std::move(call7);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::removeCustomer(QString orderId, Amounts amounts) {
    auto call8 = _p.repository->removeCustomer(orderId, amounts);
    co_return co_await std::move(call8);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::clearItems(QString orderId) {
    auto call9 = _p.repository->clearItems(orderId);
    co_return co_await std::move(call9);
}
QCoro::Task<> SaleControllerServicesImpl::createPostpone(QString comment, QString orderId, QString time) {
    auto call10 = _p.repository->createPostpone(comment, orderId, time);
    co_await std::move(call10);
}
QCoro::Task<double> SaleControllerServicesImpl::getReturnedDebtAmount(QString parentOrderId) {
    auto call11 = _p.repository->getReturnedDebtAmount(parentOrderId);
    co_return co_await std::move(call11);
}
QCoro::Task<WrittenReturnOrder> SaleControllerServicesImpl::returnOrder(QString, std::vector<OrderItemEntity>,
                                                                        std::map<QString, std::vector<QString>>,
                                                                        QString, QString) {
    unavailable("the return order write");
    co_return WrittenReturnOrder{};
}

// Goes to the store twice: it reads the order to find the id of the line to change, then writes
// the amount against that id and builds the answer from the order the write gave back. With
// returned values on lines A and B and none on line C, changing A answers with A and B, while the
// total is taken from the order as a whole.
QCoro::Task<ChangedReturnLines> SaleControllerServicesImpl::putReturnItem(QString orderId, QString productId,
                                                                          double amount) {
    // The store changes one line by its id: the product's returned line.
    auto call12 = _p.client->getOrder(orderId);
    // The order may be missing, and so may its details or its line list, hence the three checks
    // before the loop.
    auto stored = co_await std::move(call12);
    QString lineId;
    if (stored && stored->orderDetail && stored->orderDetail->orderItems) {
        for (const auto& line : *stored->orderDetail->orderItems) {
            if (line.productId == productId && line.returnedMeasurementValue.has_value()) {
                lineId = line.id.value_or(QString());
                break;
            }
        }
    }
    // If no line matched, lineId is still empty here and the write is called with that empty id;
    // the outcome is then the repository's to decide.
    auto call13 = _p.repository->putReturnItem(orderId, lineId, amount);
    const OrderSnapshot written = co_await std::move(call13);
    // Starts with no lines and no total. If the written order carries no details it is returned
    // like this, so an unset total means "not known" and differs from a total of 0.
    ChangedReturnLines changed;
    if (written.orderDetail) {
        if (written.orderDetail->orderItems)
            for (const auto& line : *written.orderDetail->orderItems)
                if (line.returnedMeasurementValue.has_value()) changed.lines.push_back(dbOrderItemToEntity(line));
        // Stands outside the check on the line list, so the total is passed on even when the order
        // has no list of lines.
        changed.totalPrice = written.orderDetail->totalPrice;
    }
    co_return changed;
}

QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::addPromoCode(QString orderId, QString code, Amounts amounts) {
    auto call14 = _p.repository->addPromoCode(orderId, code, amounts);
    co_return co_await std::move(call14);
}
QCoro::Task<SaleOrderEntity> SaleControllerServicesImpl::deletePromoCode(QString orderId, QString code, Amounts amounts) {
    auto call15 = _p.repository->deletePromoCode(orderId, code, amounts);
    co_return co_await std::move(call15);
}
QCoro::Task<GiftCardEntity> SaleControllerServicesImpl::searchGiftCard(QString code) {
    auto call16 = _p.client->searchGiftCard(code);
    co_await std::move(call16);
    unavailable("gift card search");
    co_return GiftCardEntity{};
}
QCoro::Task<QString> SaleControllerServicesImpl::removeGiftCard(qint64 giftCardId) {
    auto call17 = _p.repository->removeGiftCard(giftCardId);
    co_return co_await std::move(call17);
}

QCoro::Task<std::vector<SaleProductEntity>> SaleControllerServicesImpl::getByBarcode(QString code, QString shopId) {
    auto call18 = _p.lookup->getByBarcode(code, nonEmpty(shopId));
    co_return co_await std::move(call18);
}
QCoro::Task<std::vector<SaleProductEntity>> SaleControllerServicesImpl::getByAnyBarcode(QString code, QString shopId) {
    auto call19 = _p.lookup->getByAnyBarcode(code, nonEmpty(shopId));
    co_return co_await std::move(call19);
}
QCoro::Task<BarcodeSearchResult> SaleControllerServicesImpl::searchByBarcode(QString code, QString orderId, QString shopId) {
    auto call20 = _p.lookup->searchByBarcode(code, orderId, nonEmpty(shopId));
    co_return co_await std::move(call20);
}
QCoro::Task<BarcodeSearchResult> SaleControllerServicesImpl::searchByAdditionalBarcode(QString code, QString orderId,
                                                                                      QString shopId) {
    auto call21 = _p.lookup->searchByAdditionalBarcode(code, orderId, nonEmpty(shopId));
    co_return co_await std::move(call21);
}
// The order id comes first here, while the other searches begin with the code. The scale code is a
// number, so mixing it up with the ids would not compile, but the order and shop ids are both
// strings and could be swapped unnoticed.
QCoro::Task<BarcodeSearchResult> SaleControllerServicesImpl::searchByScaleCode(QString orderId, qint64 scaleCode,
                                                                              double quantity, QString shopId) {
    auto call22 = _p.lookup->searchByScaleCode(orderId, scaleCode, quantity, nonEmpty(shopId));
    co_return co_await std::move(call22);
}
QCoro::Task<bool> SaleControllerServicesImpl::isApplicationActive(QString applicationId) {
    // The stored row is fetched without an id, so it cannot say which application was asked about.
    // Other ids are therefore answered with false before the database is touched; without this
    // test they would get the answer of the scales application.
    if (applicationId != QLatin1String(SaleBloc::kScalesApplicationId)) co_return false;
    auto call23 = _p.db->dao<ApplicationDao>().get();
    auto row = co_await std::move(call23);
    // Status 1 is the one value that gives true. A missing row gives false, and a missing status
    // reads as 0 and gives false too.
    co_return row && row->appCompanyStatus.value_or(0) == 1;
}

QCoro::Task<UserEntity> SaleControllerServicesImpl::getUserSelf(bool fromApi) {
    auto call24 = _p.account->getUserSelf(fromApi);
    co_return co_await std::move(call24);
}
QCoro::Task<CashBoxStatusEntity> SaleControllerServicesImpl::getCashBoxStatus(QString cashboxId) {
    auto call25 = _p.account->getCashBoxStatus(cashboxId);
    const auto status = co_await std::move(call25);
    // Only the history's id and action type are filled from the answer; the other fields keep
    // their defaults, so readers should not take them as facts from the server.
    CashBoxStatusEntity entity;
    entity.history.id = status.historyId;
    entity.history.actionType = status.open ? ActionType::open : ActionType::close;
    co_return entity;
}
QCoro::Task<std::optional<HistoryDeviceEntity>> SaleControllerServicesImpl::getCashboxHistory(qint64 deviceId,
                                                                                              QString historyId) {
    auto call26 = _p.account->getCashboxHistory(deviceId, historyId);
    const auto found = co_await std::move(call26);
    // No history is a normal answer and is passed on as nullopt, not raised as an error.
    if (!found) co_return std::nullopt;
    HistoryDeviceEntity device;
    device.id = found->id;
    device.isClosable = found->isClosable;
    device.deviceId = found->deviceId;
    device.deviceName = found->deviceName;
    co_return device;
}
QCoro::Task<QString> SaleControllerServicesImpl::joinOrExitCashboxShift(QString cashboxId, bool isClosable) {
    auto call27 = _p.account->joinOrExitCashboxShift(cashboxId, isClosable);
    co_return co_await std::move(call27);
}
QCoro::Task<QString> SaleControllerServicesImpl::changeCashBox(QString cashboxId) {
    auto call28 = _p.account->changeCashBox(cashboxId);
    co_return co_await std::move(call28);
}
QCoro::Task<> SaleControllerServicesImpl::saveCurrentCashboxId(QString cashboxId) {
    auto call29 = _p.account->saveCurrentCashboxId(cashboxId);
    co_await std::move(call29);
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
// A company that is not stored comes back as nullopt, so this caller can tell it from a stored
// one. The watch stream below cannot make that difference, since it carries plain entities.
QCoro::Task<std::optional<CompanyEntity>> SaleControllerServicesImpl::getCompany(QString companyId) {
    auto call30 = _p.db->dao<CompanyDao>().get(companyId);
    auto row = co_await std::move(call30);
    if (!row) co_return std::nullopt;
    co_return companyOf(*row);
}
QCoro::Task<QHash<QString, DiscountPriceBasis>> SaleControllerServicesImpl::getPriceBases(QStringList productIds) {
    auto call31 = _p.discountLimits->getPriceBases(productIds);
    co_return co_await std::move(call31);
}
// A missing row is turned into a default company instead of being dropped, so a listener also
// hears about it when the row goes away and does not keep showing the old one.
Stream<CompanyEntity> SaleControllerServicesImpl::listenCompany(QString companyId) {
    // A company that is not stored reads as one without finances.
    return _p.db->dao<CompanyDao>().watchCompany(companyId).map(
        [](const std::optional<CompanyTableData>& row) { return row ? companyOf(*row) : CompanyEntity{}; });
}
// The watch methods are ordinary functions, not coroutines: they hand over the stream at once and
// there is nothing to await.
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
// The lone co_return makes this a coroutine whose task is complete straight away, so callers can
// await it like the other calls.
QCoro::Task<> SaleControllerServicesImpl::prefetchMarvoPayShops() {
    co_return;
}
// The failure is returned as a value, not thrown. For "company" the outcome has success false, the
// text "company synchronisation is not available" and a null error, so callers must look at
// `success`; testing `error` alone would miss it.
QCoro::Task<InboundSyncOutcome> SaleControllerServicesImpl::runInboundSync(QString resource) {
    co_return InboundSyncOutcome{false, resource + QStringLiteral(" synchronisation is not available"), nullptr};
}

}  // namespace marvo

