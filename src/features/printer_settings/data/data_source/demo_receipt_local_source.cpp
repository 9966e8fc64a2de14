#include "features/printer_settings/data/data_source/demo_receipt_local_source.h"

#include <memory>

#include "core/async/clock.h"
#include "core/local_source/shop_clock.h"
#include "core/services/key_value_store/key_value_store.h"
#include "core/utils/extensions/parse_extensions.h"
#include "core/utils/printer/printer_service.h"
#include "core/utils/printer/printer_service_resolver.h"
#include "features/printing/public/app_files.h"

namespace marvo {

OrderEntity DemoReceiptLocalSource::demoOrder(const std::optional<QString>& currentShopId, const QDateTime& soldAt) {
    OrderEntity order;
    order.orderNumber = QStringLiteral("DEMO-001");
    order.orderType = QStringLiteral("SALE");
    // Written as a payment stamps a sale's time, so the test receipt's date reads as a real one's.
    order.displaySoldAt = soldAt.toString(server_date_patterns::local);
    OrderDetailEntity detail;
    detail.shopId = currentShopId;
    detail.totalPrice = 45000;
    OrderItemEntity first;
    first.product.name = QStringLiteral("MARVO DEMO 1");
    first.price = 15000;
    first.discountPercent = 0;
    first.measurementValue = 1;
    OrderItemEntity second;
    second.product.name = QStringLiteral("MARVO DEMO 2");
    second.price = 10000;
    second.discountPercent = 0;
    second.measurementValue = 3;
    detail.orderItems = std::vector<OrderItemEntity>{first, second};
    OrderPaymentEntity payment;
    payment.companyPaymentType.name = QStringLiteral("DEMO");
    payment.paidAmount = 45000;
    detail.orderPayments = std::vector<OrderPaymentEntity>{payment};
    order.orderDetail = std::move(detail);
    return order;
}

OrderEntity DemoReceiptLocalSource::demoOrderNow() const {
    const Clock& clock = _clock ? *_clock : Clock::instance();
    const QDateTime now = ShopClock::atZone(clock.nowUtc(), _store.get(QStringLiteral("timeZone")).value_or(QString()));
    return demoOrder(_store.get(QStringLiteral("currentShopId")), now);
}

QCoro::Task<std::optional<QByteArray>> DemoReceiptLocalSource::render(int paperSizeMm) {
    auto building = _files.orderReceipt(paperSizeMm, demoOrderNow(), std::nullopt);
    std::optional<QByteArray> bytes = co_await building;
    co_return bytes;
}

QCoro::Task<bool> DemoReceiptLocalSource::submit(int paperSizeMm, std::optional<QString> printerUrl) {
    auto resolving = _resolver.resolve();
    const std::shared_ptr<PrinterService> service = co_await resolving;
    if (!service) co_return false;
    auto printing = service->printOrderReceipt(demoOrderNow(), paperSizeMm, std::move(printerUrl), std::nullopt);
    const bool printed = co_await printing;
    co_return printed;
}

}  // namespace marvo
