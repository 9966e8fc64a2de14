/*
 * Decides whether a payment may go ahead with regard to QR, and whether the QR tile can be offered
 * for a shop. resolveMarvoPayPayment runs its checks in a fixed order and stops at the first that
 * refuses; marvoPayCollected, which it uses both for payments without a QR part and as the last
 * step of a QR payment, combines the local pending row with the service's answer. The availability
 * service makes its own, simpler decision from the current shop list and the connection.
 */
#include "features/payment/qr/marvo_pay_gate.h"

#include <QObject>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>

#include "core/network/http/http_types.h"
#include "core/services/connectivity/connectivity_service.h"
#include "core/services/localization/localization.h"
#include "core/services/logging/log.h"
#include "core/utils/extensions/format_number.h"
#include "shared/domain/payment_type_ids.h"
#include "features/payment/qr/marvo_pay_onboarding_repository.h"
#include "features/payment/public/marvo_pay_repository.h"

namespace marvo {

namespace {

MarvoPayPaymentGate rejected(const char* key) { return MarvoPayPaymentRejected{l10n(key)}; }

}  // namespace

bool ConnectivityServiceAdapter::isOnline() const { return _service.isOnline(); }

Subscription ConnectivityServiceAdapter::onChange(std::function<void(bool)> listener) {
    // The service is also the context object, so Qt drops the connection when the service is
    // destroyed, even if the Subscription has not disconnected it yet.
    auto connection = QObject::connect(&_service, &ConnectivityService::changed, &_service, std::move(listener));
    return Subscription([connection] { QObject::disconnect(connection); });
}

bool isFullyPaidByMarvoPay(const QStringList& paymentTypeIds) {
    // Without this check an empty list would pass the loop and count as fully paid by QR. One
    // other id is enough for false: QR plus cash is not fully QR.
    if (paymentTypeIds.isEmpty()) return false;
    for (const auto& id : paymentTypeIds)
        if (id != QLatin1String(kMarvoPayPaymentTypeId)) return false;
    return true;
}

MarvoPayGate::MarvoPayGate(MarvoPayGateSetup setup, MarvoPayRepository& repository, MarvoPayConnectivity& connectivity)
    : _setup(std::move(setup)), _repository(repository), _connectivity(connectivity) {}

void MarvoPayGate::report(std::exception_ptr error) const {
    if (onError) {
        onError(error);
        return;
    }
    Log::e(QStringLiteral("MarvoPayGate: QR payment check failed"), error);
}

double MarvoPayGate::round(double value) const { return FormatNumber::roundUp(value, _setup.retailPrecision); }

std::optional<QString> MarvoPayGate::marvoPayExchangeError() const {
    if (_setup.isExchange && isFullyPaidByMarvoPay(_setup.parentPaymentTypeIds))
        return l10n("MARVO_PAY_EXCHANGE_NOT_ALLOWED");
    return std::nullopt;
}

QCoro::Task<> MarvoPayGate::clearMarvoPayPending(QString orderId) {
    auto remove = _repository.unregisterPending(orderId);
    co_await remove;
}

QCoro::Task<MarvoPayCollectionResult> MarvoPayGate::marvoPayCollected(QString orderId) {
    // A failure to read the local row passes to the caller.
    auto find = _repository.findPending(orderId);
    const std::optional<MarvoPayPendingPayment> pending = co_await find;
    // Without a row or an invoice id there was nothing a buyer could have paid, so the service is
    // not asked.
    if (!pending || !pending->invoiceId || pending->invoiceId->isEmpty()) co_return MarvoPayCollectionResult::nothing();
    std::optional<MarvoPayInvoiceEntity> invoice;
    bool invoiceMissing = false;
    try {
        auto ask = _repository.getInvoiceStatus(*pending->invoiceId);
        MarvoPayInvoiceEntity answer = co_await ask;
        invoice = std::move(answer);
    } catch (const RequestFailure& failure) {
        if (failure.status() != 404) {
            report(std::current_exception());
            co_return MarvoPayCollectionResult::notSettled();
        }
        // Only noted here, because co_await is not allowed inside a catch handler; the removal
        // follows below.
        invoiceMissing = true;
    } catch (const std::exception&) {
        report(std::current_exception());
        co_return MarvoPayCollectionResult::notSettled();
    }
    if (invoiceMissing) {
        // The invoice does not exist: the attempt left nothing to collect.
        auto remove = _repository.unregisterPending(orderId);
        co_await remove;
        co_return MarvoPayCollectionResult::nothing();
    }
    const auto status = invoice->status.value_or(MarvoPayInvoiceStatus::unknown);
    // A paid invoice without an amount yields 0 coins, which is still a present value. It
    // therefore blocks other means of payment and, for a QR payment, fails the amount comparison
    // instead of passing as not collected.
    if (isPaid(status)) co_return MarvoPayCollectionResult{invoice->amountCoins.value_or(0), false};
    if (isNotPaid(status)) co_return MarvoPayCollectionResult::nothing();
    // A status that is neither paid nor surely unpaid stays open, so the callers refuse rather
    // than risk collecting twice.
    co_return MarvoPayCollectionResult::notSettled();
}

QCoro::Task<MarvoPayPaymentGate> MarvoPayGate::resolveMarvoPayPayment(MarvoPayGateRequest request,
                                                                      MarvoPayPrecheck precheck) {
    // 1. Without a QR part, an invoice already paid (or unsettled) for this order blocks any other means.
    if (!request.qrPart) {
        auto ask = marvoPayCollected(request.orderId);
        const MarvoPayCollectionResult collected = co_await ask;
        if (collected.unverified) co_return rejected("MARVO_PAY_UNVERIFIED");
        if (collected.collectedCoins) co_return rejected("MARVO_PAY_ALREADY_PAID");
    }
    // 2. A refund of a QR-paid order goes back through QR in full.
    if (_setup.isRefund && _setup.marvoPayRefundableAmount > 0) {
        // Both sides get the same rounding, so the exact comparison of doubles is fair. With 10000
        // refundable, a part of 0 is told that QR is required, 4000 that only the full sum will
        // do, and 10000 passes.
        const double refundable = round(_setup.marvoPayRefundableAmount);
        const double part = round(request.qrPart.value_or(0));
        if (refundable != part)
            co_return rejected(part == 0 ? "MARVO_PAY_REFUND_REQUIRED" : "MARVO_PAY_REFUND_FULL_ONLY");
    }
    // 3.
    if (!request.qrPart || _setup.isRefund) co_return MarvoPayPaymentAllowed{};
    // 4.
    if (!_connectivity.isOnline()) co_return rejected("MARVO_PAY_NEEDS_ONLINE");
    // 5.
    const double amount = round(*request.qrPart);
    if (!MarvoPayAmountLimits::allows(amount)) co_return rejected("MARVO_PAY_AMOUNT_LIMIT");
    // 6. / 7. Only a QR payment of the whole total may be fiscalised by the payment service.
    const bool viaEpos = request.sendEpos && _setup.financesEnabled && request.hasCashboxEpos;
    // With a total of 100000, a QR part of 60000 passes only if viaEpos holds, that is when the
    // EPOS is requested, finances are enabled and the cashbox has one. A QR part of the full
    // 100000 passes either way.
    if (amount != request.totalPrice && !viaEpos) co_return rejected("MARVO_PAY_PARTIAL_NEEDS_EPOS");
    // 8.
    if (viaEpos && precheck.fiscalCodesError) {
        if (auto error = precheck.fiscalCodesError()) co_return MarvoPayPaymentRejected{*error};
    }
    // 9.
    if (_setup.shopId.isEmpty()) co_return rejected("MARVO_PAY_NO_SHOP");
    // 10.
    auto check = precheck.precheckOrder(!viaEpos);
    // This wait comes after all the local checks, so a payment they refuse never costs a precheck.
    const MarvoPayPrecheckOutcome outcome = co_await check;
    switch (outcome.kind) {
    case MarvoPayPrecheckOutcome::Kind::debtWithoutCustomer: co_return rejected("MAKE_PAYMENT_DEBT_WITHOUT_CUSTOMER");
    case MarvoPayPrecheckOutcome::Kind::unavailable: co_return rejected("MARVO_PAY_PRECHECK_FAILED");
    case MarvoPayPrecheckOutcome::Kind::discountLimit: co_return MarvoPayPaymentRejected{outcome.message};
    case MarvoPayPrecheckOutcome::Kind::code:
        // Two codes block the payment, each with its own warning; any other code is treated like a
        // failed precheck.
        if (outcome.code == 20080) co_return MarvoPayPaymentBlockedByFiscalization{FiscalizationWarning::none};
        if (outcome.code == 20081) co_return MarvoPayPaymentBlockedByFiscalization{FiscalizationWarning::double_};
        co_return rejected("MARVO_PAY_PRECHECK_FAILED");
    case MarvoPayPrecheckOutcome::Kind::passed: break;
    }
    // 11.
    auto ask = marvoPayCollected(request.orderId);
    // Asked last, right before collecting, to find an invoice this order already has. The first
    // pass usually finds none and asks for collection; a later call, once the invoice is paid,
    // gets through to the allowed result.
    const MarvoPayCollectionResult collected = co_await ask;
    if (collected.unverified) co_return rejected("MARVO_PAY_UNVERIFIED");
    if (!collected.collectedCoins)
        co_return MarvoPayPaymentNeedsCollection{request.orderId, _setup.shopId, amount, !viaEpos};
    // Coins are hundredths, and llround absorbs the binary error: 19.99 * 100 gives slightly less
    // than 1999, which plain truncation would turn into 1998. A sum edited after the buyer paid no
    // longer matches and is refused below.
    if (std::llround(amount * 100) == *collected.collectedCoins) co_return MarvoPayPaymentAllowed{request.orderId};
    co_return rejected("MARVO_PAY_AMOUNT_CHANGED");
}

MarvoPayAvailabilityService::MarvoPayAvailabilityService(MarvoPayOnboardingRepository& onboarding,
                                                         MarvoPayConnectivity& connectivity)
    : _onboarding(onboarding),
      _connectivity(connectivity),
      _subscription(connectivity.onChange([changes = _changes](bool online) mutable { changes.add(online); })) {}

QCoro::Task<MarvoPayAvailability> MarvoPayAvailabilityService::resolve(QString shopId) {
    if (shopId.isEmpty()) co_return MarvoPayAvailability::unknownShop;
    if (!_connectivity.isOnline()) co_return MarvoPayAvailability::offline;
    std::exception_ptr failure;
    try {
        // The decision rests on the service's current shops, never on an earlier read.
        _onboarding.invalidateShops();
        auto load = _onboarding.getMarvoPayShops();
        const std::vector<MarvoPayShopConfigEntity> shops = co_await load;
        for (const auto& shop : shops) {
            // All conditions must hold for the same entry: an active shop with Payme alone is
            // available, while one with both providers but another status is not onboarded.
            if (shop.shopId == shopId && (shop.hasMulticard() || shop.hasPayme()) &&
                shop.status == MarvoPayShopStatus::active)
                co_return MarvoPayAvailability::available;
        }
        co_return MarvoPayAvailability::notOnboarded;
    } catch (...) {
        failure = std::current_exception();
    }
    if (onError)
        onError(failure);
    else
        Log::e(QStringLiteral("MarvoPay: shop configurations unavailable"), failure);
    // The connection is asked again because it may have dropped during the request: then the tile
    // says offline, and otherwise that the shop could not be verified.
    co_return _connectivity.isOnline() ? MarvoPayAvailability::unverified : MarvoPayAvailability::offline;
}

}  // namespace marvo
