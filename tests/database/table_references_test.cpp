/*
 * Checks the foreign keys declared on the table types from three sides: the text of the generated
 * CREATE statements, the cascade edges SQLite reports for a newly made database, and the table
 * lists that the registry and the DAOs build from those edges. The expected clauses and lists are
 * written out by hand, so a new cascading child of products or orders needs its name added here
 * too.
 */
#include <gtest/gtest.h>

#include <QSet>
#include <QStringList>


#include "core/database_sqlite/daos/order_dao.h"
#include "core/database_sqlite/daos/product_dao.h"
#include "core/database_sqlite/schema_registry.h"
#include "core/database_sqlite/tables/order_customer_phone_number_table.h"
#include "core/database_sqlite/tables/order_item_product_custom_field_table.h"
#include "core/database_sqlite/tables/order_item_table.h"
#include "core/database_sqlite/tables/outbound_operation_dependency_table.h"
#include "core/database_sqlite/tables/permission_section_table.h"
#include "core/database_sqlite/tables/product_child_tables.h"
#include "database_test_support.h"

using namespace marvo;
using marvo::test::runSync;
using marvo::test::TempDatabase;

namespace {

// Cuts one column's definition out of a CREATE statement, from its quoted name up to the comma
// before the next quoted name. The quotes are part of the search, so looking for "id" does not
// stop inside "order_id".
QString definitionOf(const QString& createSql, const QString& column) {
    const qsizetype from = createSql.indexOf(u'"' + column + u'"');
    const qsizetype to = createSql.indexOf(QStringLiteral(", \""), from);
    return createSql.mid(from, to - from);
}

// Stored schemas are compared as text by the upgrade ladder, so a reference declared by type
// must write exactly what the hand-typed clause wrote.
TEST(TableReferences, declaredReferencesWriteTheStoredClause) {
    struct Case {
        QString createSql;
        QString column;
        QString definition;
    };
    // The parents are keyed by different columns: orders by id, order_customers by order_id,
    // user_permissions by user_id and the outbound operations by deduplication_key. The clause
    // must name the parent's own key column, whatever the child's column is called.
    const Case cases[] = {
        {createTableSql<OrderItemTableData>(), "order_id",
         R"("order_id" TEXT NOT NULL REFERENCES orders (id) ON DELETE CASCADE)"},
        {createTableSql<ProductBarcodeTableData>(), "product_id",
         R"("product_id" TEXT NOT NULL REFERENCES products (id) ON DELETE CASCADE)"},
        {createTableSql<OrderCustomerPhoneNumberTableData>(), "order_id",
         R"("order_id" TEXT NOT NULL REFERENCES order_customers (order_id) ON DELETE CASCADE)"},
        {createTableSql<PermissionSectionTableData>(), "user_id",
         R"("user_id" TEXT NOT NULL REFERENCES user_permissions (user_id) ON DELETE CASCADE)"},
        {createTableSql<ProductImportOutboundDependencyTableData>(), "operation_key",
         R"("operation_key" TEXT NOT NULL REFERENCES product_import_outbound_operations (deduplication_key) ON DELETE CASCADE)"},
    };
    for (const auto& c : cases) EXPECT_EQ(definitionOf(c.createSql, c.column), c.definition) << c.createSql.toStdString();
    // A key of two columns cannot be written on one column, so it is expected as a table
    // constraint at the very end of the statement.
    const QString composite = createTableSql<OrderItemProductCustomFieldTableData>();
    EXPECT_TRUE(composite.endsWith(QStringLiteral(
        "), foreign key (order_id, item_id) references order_item_products (order_id, item_id) on delete cascade);")))
        << composite.toStdString();
}

// The registry's picture of the cascades is the one SQLite enforces on a new file.
TEST(TableReferences, registryCascadesAreTheForeignKeysOfTheRealSchema) {
    TempDatabase t;
    QSet<QString> stored;  // "child -> parent"
    QSet<QString> declared;
    for (const auto* table : schemaRegistry().tablesInOrder()) {
        for (const auto& parent : table->cascadeParents) declared.insert(table->name + " -> " + parent);
        const QString name = table->name;
        const auto edges = runSync(t.db->read([name](Sql& s) {
            QStringList out;
            Query q = s.query(QStringLiteral("SELECT \"table\", on_delete FROM pragma_foreign_key_list(?)"), {name});
            while (q.next())
                if (sqlValueText(q.value(1)) == QStringLiteral("CASCADE")) out << name + " -> " + sqlValueText(q.value(0));
            return out;
        }));
        // SQLite reports one row for each column of a key, so the key (order_id, item_id) gives
        // the same edge twice; the set keeps it once.
        for (const auto& e : edges) stored.insert(e);
    }
    // Two empty sets would also be equal, so the comparison below means something only if edges
    // were found.
    EXPECT_FALSE(stored.isEmpty());
    // subtract changes the set it is called on, hence the copies. The difference is taken both
    // ways, and each list is sorted because a QSet has no fixed order and the failure message
    // should not vary.
    QStringList onlyStored = QSet<QString>(stored).subtract(declared).values();
    QStringList onlyDeclared = QSet<QString>(declared).subtract(stored).values();
    onlyStored.sort();
    onlyDeclared.sort();
    EXPECT_EQ(onlyStored.join(u'\n').toStdString(), "") << "cascades the registry does not know";
    EXPECT_EQ(onlyDeclared.join(u'\n').toStdString(), "") << "cascades the schema does not have";
}

TEST(TableReferences, cascadeClosureFollowsChildrenOfChildren) {
    const auto& registry = schemaRegistry();
    // The phone numbers reference order_customers, not orders, so they appear only if the closure
    // goes on from child to grandchild.
    const QStringList orders = registry.withCascades(tablesOf<OrderTableData>());
    EXPECT_EQ(orders.first(), QStringLiteral("orders"));
    for (const char* child : {"order_items", "order_customers", "order_customer_phone_numbers", "order_payments",
                              "order_item_products", "order_item_product_custom_fields"})
        EXPECT_TRUE(orders.contains(QLatin1String(child))) << child;
    EXPECT_FALSE(orders.contains(QStringLiteral("products")));
    // A table must be listed once, however many paths lead to it.
    EXPECT_EQ(orders.count(QStringLiteral("order_customer_phone_numbers")), 1);

    // The tables asked for come first, in the order given, and their descendants follow.
    const QStringList both = registry.withCascades(tablesOf<ProductTableData, OrderTableData>());
    EXPECT_EQ(both.mid(0, 2), (QStringList{"products", "orders"}));
    EXPECT_TRUE(both.contains(QStringLiteral("product_barcodes")));
    EXPECT_TRUE(both.contains(QStringLiteral("order_items")));

    EXPECT_EQ(registry.withCascades({QStringLiteral("app_settings")}), QStringList{QStringLiteral("app_settings")})
        << "a table nothing references stands alone";
}

// The stores' table lists come from the registry; they must hold what the stores wrote by hand
// before (a table missing there loses its change notices, one too many wakes watchers for nothing).
TEST(TableReferences, storeTableListsAreTheClosuresOfTheirParents) {
    // Sorting both sides compares the names without their order, while a name listed twice still
    // shows as a difference.
    const auto sorted = [](QStringList l) {
        l.sort();
        return l;
    };
    const QStringList productTables{
        "products", "product_barcodes", "product_shop_stocks", "product_shop_prices", "product_currency_prices",
        "product_promos", "product_promo_shops", "product_category_link", "product_category_parent_ids",
        "product_suppliers", "product_custom_fields", "product_set_products", "product_attributes",
        "product_supplier_stocks"};
    // The parent, orders, is absent from this list, whereas the product list above includes
    // products itself.
    const QStringList orderChildren{
        "order_item_product_promo_shops", "order_item_product_promos", "order_item_product_currency_prices",
        "order_item_product_shop_prices", "order_item_product_shop_stocks", "order_item_product_set_products",
        "order_item_product_custom_fields", "order_item_products", "order_item_seller_roles", "order_item_sellers",
        "order_item_marking_codes", "order_item_marking_code_infos", "order_items",
        "order_payment_company_payment_types", "order_payments", "order_customer_phone_numbers", "order_customers",
        "order_users", "order_debts", "order_debt_payments", "order_skip_field_values", "order_skip_fields",
        "order_promo_codes"};
    EXPECT_EQ(sorted(ProductDao::tables()), sorted(productTables));
    // The sorted comparison hides the order, so the parent's place at the front is checked
    // separately.
    EXPECT_EQ(ProductDao::tables().first(), QStringLiteral("products"));
    EXPECT_EQ(sorted(OrderDao::ownedTables()), sorted(orderChildren));
    EXPECT_EQ(OrderDao::ownedTables().size(), 23);

    // Deletes run over ownedTables in order: a child comes before every table it cascades from.
    const QStringList owned = OrderDao::ownedTables();
    for (const auto* table : schemaRegistry().tablesInOrder()) {
        if (!owned.contains(table->name)) continue;
        for (const auto& parent : table->cascadeParents) {
            // A parent outside the list, such as orders, has index -1, and no child could come
            // before that, so only pairs with both ends in the list are compared. For example,
            // order_customer_phone_numbers must have a lower index than order_customers.
            if (owned.contains(parent)) {
                EXPECT_LT(owned.indexOf(table->name), owned.indexOf(parent)) << table->name.toStdString();
            }
        }
    }
}

}  // namespace
