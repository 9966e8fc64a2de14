#pragma once

#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

#include "features/payment/public/marvo_pay_onboarding.h"
#include "shared/domain/shop_entity.h"

namespace marvo {

// The wizard's steps, in the order they are shown.
enum class MarvoPayOnboardingStep { shops, integrations, fiscalization };

// The provider ids typed for a shop.
enum class MarvoPayIntegrationField { clickUzumId, paymeId, paymeSecret };
[[nodiscard]] QString labelKey(MarvoPayIntegrationField field);
[[nodiscard]] QString hintKey(MarvoPayIntegrationField field);
[[nodiscard]] inline QString placeholderKey(MarvoPayIntegrationField field) {
    return labelKey(field) + QStringLiteral("_PLACEHOLDER");
}

// The fiscal codes of the service's receipts.
enum class MarvoPayFiscalField { ikpu, packageCode };
[[nodiscard]] QString labelKey(MarvoPayFiscalField field);
[[nodiscard]] inline QString hintKey(MarvoPayFiscalField field) { return labelKey(field) + QStringLiteral("_HINT"); }
[[nodiscard]] inline QString placeholderKey(MarvoPayFiscalField field) {
    return labelKey(field) + QStringLiteral("_PLACEHOLDER");
}

// One chosen shop with the ids typed for it (as typed, blanks kept).
struct MarvoPayOnboardingRow {
    QString shopId;
    QString shopName;
    QString clickUzumId;
    QString paymeId;
    QString paymeSecret;
    QSet<MarvoPayIntegrationField> invalidFields;
    bool operator==(const MarvoPayOnboardingRow&) const = default;
    [[nodiscard]] const QString& value(MarvoPayIntegrationField field) const;
    void set(MarvoPayIntegrationField field, const QString& text);
};
// The row for logs: the secret as "***".
[[nodiscard]] QString toString(const MarvoPayOnboardingRow& row);

// The fields of a row that fail the check: a Click and Uzum id that is no UUID, half a Payme pair,
// or no provider at all (then all three).
[[nodiscard]] QSet<MarvoPayIntegrationField> invalidFieldsOf(const MarvoPayOnboardingRow& row);

// The fiscal code a shop gets: an untouched field keeps the shop's own stored code (the first
// non-blank one), and a shop without one, or any shop once the field was edited, gets `fallback`.
[[nodiscard]] QString fiscalFor(bool edited, const std::function<QString(const MarvoPayShopConfigEntity&)>& select,
                                const std::vector<MarvoPayShopConfigEntity>& configured, const QString& shopId,
                                const QString& fallback);

// The rows of the shops already connected: configured and active, in the service's order.
[[nodiscard]] std::vector<MarvoPayOnboardingRow> connectedRows(const std::vector<MarvoPayShopConfigEntity>& configured,
                                                              const std::vector<ShopEntity>& shops);

// What one submit writes.
struct MarvoPayOnboardingDraft {
    std::vector<MarvoPayOnboardingRow> rows;
    std::vector<MarvoPayShopConfigEntity> configured;
    QString defaultIkpu;
    QString defaultPackageCode;
    QSet<MarvoPayFiscalField> editedFiscalFields;
};
// One active configuration per row (ids trimmed; fiscal codes only when some row has a Payme
// id), then every configured, active shop that is no longer chosen, as inactive.
[[nodiscard]] std::vector<MarvoPayShopConfigEntity> onboardingSaveList(const MarvoPayOnboardingDraft& draft);
[[nodiscard]] bool anyPaymeKey(const std::vector<MarvoPayOnboardingRow>& rows);

}  // namespace marvo
