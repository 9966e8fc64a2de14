/*
 * Holds the rules of the onboarding form: text keys for its fields, the check of one shop's row,
 * and the conversion between stored configurations and editable rows. connectedRows produces rows
 * from active configurations, and onboardingSaveList turns the edited draft back into
 * configurations to store. A connected shop whose row is gone is saved as inactive, not silently
 * dropped. Nothing is kept between calls except one compiled pattern.
 */
#include "features/integrations/domain/marvo_pay_onboarding_rules.h"

#include <QRegularExpression>

namespace marvo {

QString labelKey(MarvoPayIntegrationField field) {
    switch (field) {
    case MarvoPayIntegrationField::clickUzumId: return QStringLiteral("APPLICATIONS_MARVO_PAY_CLICK_UZUM_ID");
    case MarvoPayIntegrationField::paymeId: return QStringLiteral("APPLICATIONS_MARVO_PAY_PAYME_ID");
    // Leaves the switch for the final return, so the function returns a key on every path without
    // a default label that could hide a newly added field from compiler warnings.
    case MarvoPayIntegrationField::paymeSecret: break;
    }
    return QStringLiteral("APPLICATIONS_MARVO_PAY_PAYME_SECRET");
}

QString hintKey(MarvoPayIntegrationField field) {
    switch (field) {
    case MarvoPayIntegrationField::clickUzumId: return QStringLiteral("APPLICATIONS_MARVO_PAY_INTEGRATION_ID_HINT");
    case MarvoPayIntegrationField::paymeId: return QStringLiteral("APPLICATIONS_MARVO_PAY_PAYME_ID_HINT");
    case MarvoPayIntegrationField::paymeSecret: break;
    }
    return QStringLiteral("APPLICATIONS_MARVO_PAY_PAYME_SECRET_HINT");
}

QString labelKey(MarvoPayFiscalField field) {
    return field == MarvoPayFiscalField::ikpu ? QStringLiteral("APPLICATIONS_MARVO_PAY_IKPU")
                                              : QStringLiteral("APPLICATIONS_MARVO_PAY_PACKAGE_CODE");
}

// The reference points into the row: it is valid only while the row lives, and a later set() shows
// through it.
const QString& MarvoPayOnboardingRow::value(MarvoPayIntegrationField field) const {
    switch (field) {
    case MarvoPayIntegrationField::clickUzumId: return clickUzumId;
    case MarvoPayIntegrationField::paymeId: return paymeId;
    case MarvoPayIntegrationField::paymeSecret: break;
    }
    return paymeSecret;
}

// Stores the text untrimmed and leaves invalidFields as it was; trimming happens when the row is
// checked or saved.
void MarvoPayOnboardingRow::set(MarvoPayIntegrationField field, const QString& text) {
    switch (field) {
    case MarvoPayIntegrationField::clickUzumId: clickUzumId = text; return;
    case MarvoPayIntegrationField::paymeId: paymeId = text; return;
    case MarvoPayIntegrationField::paymeSecret: paymeSecret = text; return;
    }
}

QString toString(const MarvoPayOnboardingRow& row) {
    QStringList invalid;
    // A QSet has no fixed order, so the fields are walked in a set sequence to keep the text
    // stable.
    for (auto f : {MarvoPayIntegrationField::clickUzumId, MarvoPayIntegrationField::paymeId,
                   MarvoPayIntegrationField::paymeSecret})
        if (row.invalidFields.contains(f)) invalid << labelKey(f);
    // All six values go into one arg call, so a shop name containing "%1" is not substituted
    // again. A filled secret shows as three stars whatever its length, an empty one as nothing.
    return QStringLiteral("MarvoPayOnboardingRow(shopId: %1, shopName: %2, clickUzumId: %3, paymeId: %4, "
                          "paymeSecret: %5, invalidFields: [%6])")
        .arg(row.shopId, row.shopName, row.clickUzumId, row.paymeId,
             row.paymeSecret.isEmpty() ? QString() : QStringLiteral("***"), invalid.join(QStringLiteral(", ")));
}

// A wholly blank row marks all three fields. Otherwise a Click and Uzum id must be a UUID if
// given, and the Payme id and secret must come together: id "abc" alone gives {paymeSecret}. The
// form of the Payme id itself is not checked.
QSet<MarvoPayIntegrationField> invalidFieldsOf(const MarvoPayOnboardingRow& row) {
    static const QRegularExpression uuid(
        QStringLiteral("^[0-9a-fA-F]{8}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{4}-[0-9a-fA-F]{12}$"));
    const QString click = row.clickUzumId.trimmed();
    const QString id = row.paymeId.trimmed();
    const QString secret = row.paymeSecret.trimmed();
    QSet<MarvoPayIntegrationField> out;
    if (click.isEmpty() && id.isEmpty() && secret.isEmpty())
        return {MarvoPayIntegrationField::clickUzumId, MarvoPayIntegrationField::paymeId,
                MarvoPayIntegrationField::paymeSecret};
    // "\n" is refused too: the whole text is one UUID or nothing.
    if (!click.isEmpty() && (click.contains(u'\n') || !uuid.match(click).hasMatch()))
        out.insert(MarvoPayIntegrationField::clickUzumId);
    if (!id.isEmpty() && secret.isEmpty()) out.insert(MarvoPayIntegrationField::paymeSecret);
    if (!secret.isEmpty() && id.isEmpty()) out.insert(MarvoPayIntegrationField::paymeId);
    return out;
}

// An edited field applies the draft's value to the shop; an unedited one prefers the shop's stored
// value. With "123" stored and "456" as fallback, unedited gives "123" and edited gives "456".
QString fiscalFor(bool edited, const std::function<QString(const MarvoPayShopConfigEntity&)>& select,
                  const std::vector<MarvoPayShopConfigEntity>& configured, const QString& shopId,
                  const QString& fallback) {
    if (!edited) {
        for (const auto& c : configured) {
            if (c.shopId != shopId) continue;
            const QString own = select(c).trimmed();
            // A blank stored value does not end the search; a later configuration of the same shop
            // may still supply one.
            if (!own.isEmpty()) return own;
        }
    }
    return fallback.trimmed();
}

namespace {

QString nameOf(const std::vector<ShopEntity>& shops, const QString& id) {
    for (const ShopEntity& s : shops)
        if (s.id.value_or(QString()) == id) return s.name.value_or(QString());
    return {};
}

}  // namespace

// Rows follow the order of the configurations, and one whose shop is not in the list still gets a
// row, with an empty name.
std::vector<MarvoPayOnboardingRow> connectedRows(const std::vector<MarvoPayShopConfigEntity>& configured,
                                                const std::vector<ShopEntity>& shops) {
    std::vector<MarvoPayOnboardingRow> rows;
    for (const auto& c : configured) {
        if (!c.isConfigured() || c.status != MarvoPayShopStatus::active) continue;
        rows.push_back({c.shopId, nameOf(shops, c.shopId), c.multicardStoreId, c.paymegoCashboxId, c.paymegoSecret, {}});
    }
    return rows;
}

bool anyPaymeKey(const std::vector<MarvoPayOnboardingRow>& rows) {
    return std::any_of(rows.begin(), rows.end(), [](const auto& r) { return !r.paymeId.trimmed().isEmpty(); });
}

// Chosen rows come first as active, then dropped shops as inactive: with A and B connected and
// rows for B and C, the result is B active, C active, A inactive.
std::vector<MarvoPayShopConfigEntity> onboardingSaveList(const MarvoPayOnboardingDraft& d) {
    const bool payme = anyPaymeKey(d.rows);
    std::vector<MarvoPayShopConfigEntity> out;
    QSet<QString> chosen;
    for (const auto& row : d.rows) {
        chosen.insert(row.shopId);
        MarvoPayShopConfigEntity c;
        c.shopId = row.shopId;
        c.multicardStoreId = row.clickUzumId.trimmed();
        c.paymegoCashboxId = row.paymeId.trimmed();
        c.paymegoSecret = row.paymeSecret.trimmed();
        // The test covers the whole draft, so a row without a Payme id also gets the fiscal codes
        // when another row has one.
        if (payme) {
            c.defaultIkpu = fiscalFor(d.editedFiscalFields.contains(MarvoPayFiscalField::ikpu),
                                      [](const auto& x) { return x.defaultIkpu; }, d.configured, row.shopId,
                                      d.defaultIkpu);
            c.defaultPackageCode = fiscalFor(d.editedFiscalFields.contains(MarvoPayFiscalField::packageCode),
                                             [](const auto& x) { return x.defaultPackageCode; }, d.configured,
                                             row.shopId, d.defaultPackageCode);
        }
        c.status = MarvoPayShopStatus::active;
        out.push_back(std::move(c));
    }
    // Configurations already inactive or incomplete are left out of the list, as they need no
    // switching off.
    for (const auto& c : d.configured)
        if (c.isConfigured() && c.status == MarvoPayShopStatus::active && !chosen.contains(c.shopId))
            out.push_back(c.withStatus(MarvoPayShopStatus::inactive));
    return out;
}

}  // namespace marvo
