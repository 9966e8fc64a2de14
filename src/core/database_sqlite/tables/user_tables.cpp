#include <QJsonArray>
#include <QJsonDocument>

#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/application_table.h"
#include "core/database_sqlite/tables/marvo_pay_pending_payment_table.h"
#include "core/database_sqlite/tables/permission_section_table.h"
#include "core/database_sqlite/tables/permission_table.h"
#include "core/database_sqlite/tables/user_permissions_table.h"
#include "core/database_sqlite/tables/user_role_table.h"
#include "core/database_sqlite/tables/user_shop_table.h"
#include "core/database_sqlite/tables/user_table.h"

namespace marvo {

QString PhoneNumbersConverter::toSql(const QStringList& numbers) {
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(numbers)).toJson(QJsonDocument::Compact));
}

std::optional<QStringList> PhoneNumbersConverter::fromSql(const QString& text) {
    QJsonParseError error{};
    const auto doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !doc.isArray()) return std::nullopt;
    QStringList out;
    for (const auto& v : doc.array()) {
        if (!v.isString()) return std::nullopt;
        out << v.toString();
    }
    return out;
}

// Users, permissions, the integrations catalogue and the pending QR-payment invoices.
void registerUserTables(SchemaRegistry& r) {
    r.addTable<ApplicationTableData>(2);
    r.addTable<MarvoPayPendingPaymentTableData>(8);
    r.addTable<UserTableData>(70);
    r.addTable<UserShopTableData>(71);
    r.addTable<UserRoleTableData>(72);
    r.addTable<UserPermissionsTableData>(73);
    r.addTable<PermissionSectionTableData>(74);
    r.addTable<PermissionTableData>(75);
}

}  // namespace marvo
