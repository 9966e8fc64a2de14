/*
 * Gathers the data for an order receipt or an orders report and renders it as a PDF at the given
 * paper width. The methods returning a file do the reading and rendering; those returning bytes
 * wrap them and keep only the content. An exception while reading or rendering is logged and
 * becomes an empty result, so callers check for a value instead of catching. Both documents take
 * their time from shopNow.
 */
#include "features/printing/public/app_files.h"

#include <QDate>

#include <exception>
#include <utility>

#include "core/async/clock.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/printing/data/receipt_logo_loader.h"
#include "features/printing/documents/receipt_document.h"

namespace marvo {

// An injected clock wins over the global one, and a missing time zone setting is passed on as an
// empty string. The zone can change the day: at 20:30 UTC on Sunday, a shop five hours ahead has
// Monday 01:30, so its weekday is 1, not 7.
QDateTime AppFiles::shopNow() const {
    const Clock& clock = _clock ? *_clock : Clock::instance();
    return AppFunctions::shopNow(clock.nowUtc(), _source.setting(QStringLiteral("timeZone")).value_or(QString()));
}

// A given `order` is used as it is and `orderId` is then ignored; the id is read only without one.
// With neither, or with an unknown id, the result is empty and nothing is logged.
QCoro::Task<std::optional<GeneratedPdfFile>> AppFiles::orderReceiptFile(std::optional<OrderEntity> order,
                                                                        std::optional<QString> orderId,
                                                                        int paperSizeMm) {
    try {
        if (!order) {
            if (!orderId) co_return std::nullopt;
            auto reading = _source.order(*orderId);
            order = co_await reading;
            if (!order) co_return std::nullopt;
        }
        ReceiptInput input;
        input.order = *order;
        // Shop, template and logo form a chain: without a shop id none of them is read, and the
        // receipt is still rendered from the order alone.
        const std::optional<QString> shopId = order->orderDetail ? order->orderDetail->shopId : std::nullopt;
        if (shopId) {
            auto readingShop = _source.shop(*shopId);
            input.shop = co_await readingShop;
        }
        // The template of the order's shop, not the order's own.
        if (input.shop && input.shop->chequeId) {
            auto readingCheque = _source.cheque(*input.shop->chequeId);
            input.cheque = co_await readingCheque;
        }
        if (input.cheque) {
            auto loadingLogo = _logos.load(input.cheque->logoUrl);
            input.logo = co_await loadingLogo;
        }
        // The default applies only when the setting is absent; a stored empty string is kept.
        input.currency = _source.setting(QStringLiteral("retailCurrency")).value_or(QStringLiteral("UZS"));
        // The shop's working hours of the shop's day, which the till's own clock can be a day off.
        input.todayWeekDay = shopNow().date().dayOfWeek();
        GeneratedPdfFile file = renderReceipt(input, paperSizeMm);
        co_return file;
    } catch (...) {
        Log::e(QStringLiteral("error"), std::current_exception());
        co_return std::nullopt;
    }
}

// The width comes first here but last in orderReceiptFile.
QCoro::Task<std::optional<QByteArray>> AppFiles::orderReceipt(int paperSizeMm, std::optional<OrderEntity> order,
                                                              std::optional<QString> orderId) {
    auto building = orderReceiptFile(std::move(order), std::move(orderId), paperSizeMm);
    const std::optional<GeneratedPdfFile> file = co_await building;
    if (!file) co_return std::nullopt;
    co_return file->bytes;
}

QCoro::Task<std::optional<GeneratedPdfFile>> AppFiles::ordersReportReceiptFile(QDateTime start, QDateTime end,
                                                                               OrdersStatsEntity stats,
                                                                               int paperSizeMm) {
    try {
        OrdersReportInput input;
        input.periodStart = start;
        input.periodEnd = end;
        input.stats = std::move(stats);
        // The shop's clock, the one the sales are stamped with: the report never reads older than
        // the last sale it counts.
        input.printedAt = shopNow();
        const QString userId = _source.setting(QStringLiteral("userId")).value_or(QString());
        // An absent and an empty user id are treated alike, and an unknown user is no error
        // either: the report is made with the name fields left unset.
        if (!userId.isEmpty()) {
            auto finding = _source.userName(userId);
            const std::optional<std::pair<QString, QString>> name = co_await finding;
            if (name) {
                input.userFirstName = name->first;
                input.userLastName = name->second;
            }
        }
        GeneratedPdfFile file = renderOrdersReport(input, paperSizeMm);
        co_return file;
    } catch (...) {
        Log::e(QStringLiteral("error"), std::current_exception());
        co_return std::nullopt;
    }
}

QCoro::Task<std::optional<QByteArray>> AppFiles::ordersReportReceipt(QDateTime start, QDateTime end,
                                                                     OrdersStatsEntity stats, int paperSizeMm) {
    auto building = ordersReportReceiptFile(start, end, std::move(stats), paperSizeMm);
    const std::optional<GeneratedPdfFile> file = co_await building;
    if (!file) co_return std::nullopt;
    co_return file->bytes;
}

}  // namespace marvo
