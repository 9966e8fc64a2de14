#pragma once

#include <QString>

#include "core/database_sqlite/models/cashbox_snapshot.h"
#include "core/database_sqlite/models/shop_snapshot.h"
#include "core/database_sqlite/tables/company_table.h"

namespace marvo::test {

inline CompanyTableData aCompany(QString id = QStringLiteral("c1")) {
    CompanyTableData c;
    c.id = std::move(id);
    c.name = QStringLiteral("Acme");
    c.email = QStringLiteral("office@acme.test");
    c.inn = QStringLiteral("123");
    c.financesEnabled = true;
    c.shopsCount = 2;
    c.createdAt = QStringLiteral("2024-01-02 10:00");
    return c;
}

inline ShopSnapshot aShop(QString id, QString companyId = QStringLiteral("c1")) {
    ShopSnapshot s;
    s.shop.id = id;
    s.shop.companyId = std::move(companyId);
    s.shop.name = QStringLiteral("Shop ") + id;
    s.shop.legalName = QStringLiteral("Legal ") + id;
    s.shop.quadrature = 42.5;
    s.phoneNumbers = {{id, QStringLiteral("+998 90 000 00 01")}, {id, QStringLiteral("+998 90 000 00 02")}};
    s.workingHours = {{id, QStringLiteral("h1"), 1, QStringLiteral("09:00"), QStringLiteral("18:00"), true},
                      {id, std::nullopt, 7, std::nullopt, std::nullopt, false}};
    s.cashBoxes = {{id, QStringLiteral("box-") + id, QStringLiteral("Till"), true, 1, 0}};
    return s;
}

inline CashboxSnapshot aCashbox(QString id, QString shopId = QStringLiteral("s1"),
                                QString companyId = QStringLiteral("c1")) {
    CashboxSnapshot s;
    s.cashbox = {id, std::move(companyId), std::move(shopId), QStringLiteral("Till ") + id, QStringLiteral("t1"), 1, true};
    CashboxPaymentTypeTableData cash;
    cash.cashboxId = id;
    cash.id = QStringLiteral("cfg-cash-") + id;
    cash.isActive = true;
    cash.companyPaymentTypeId = QStringLiteral("pt-cash");
    cash.name = QStringLiteral("Cash");
    cash.isCashPaymentType = true;
    cash.sequence = 0;
    CashboxPaymentTypeTableData card = cash;
    card.id = QStringLiteral("cfg-card-") + id;
    card.isActive = false;
    card.companyPaymentTypeId = QStringLiteral("pt-card");
    card.name = QStringLiteral("Card");
    card.isCashPaymentType = false;
    card.sequence = 1;
    s.paymentTypes = {cash, card};
    return s;
}

}  // namespace marvo::test
