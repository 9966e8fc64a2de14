#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <map>
#include <optional>
#include <set>
#include <vector>

#include "support/fake_back_office.h"

namespace marvo::demo {

using Json = nlohmann::ordered_json;

struct DemoUser {
    QString id;
    QString phone;  // as the login sends it: "+998" and nine digits
    QString firstName;
    QString lastName;
    QString roleName;
    QString password;
    bool administrator = false;
    std::vector<QString> grantedSlugs;  // rights beyond the role's
};

// One seeded demo company served by a fake back office: two shops (address, phone, tax number,
// hours) with a cashbox each and one receipt template, a cashier and an administrator, a catalogue
// of 1,000 products unless told otherwise (some weighted, some marked) in categories with units,
// the payment types cash, card and QR, one customer with a debt, and the server caches of the
// first load. The seed is the same at every start. What the program sends (orders, customers,
// products, shift actions) is kept in memory and answered as the back office answers it.
class DemoCompany {
public:
    static constexpr const char* companyName = "demo";  // typed at login after the "dev:" prefix
    static constexpr int defaultProductCount = 1000;
    // The barcodes have room for more, but the catalogue is held in memory as it is served.
    static constexpr int maxProductCount = 200000;
    // The scales integration (installed and active for the demo company).
    static constexpr const char* scalesApplicationId = "b1ab72a1-1327-449f-b669-3ac34cfcadd2";

    // `productCount` lies between 1 and maxProductCount.
    DemoCompany(test::FakeBackOffice& server, QString cashierPassword, QString adminPassword,
                int productCount = defaultProductCount);

    [[nodiscard]] const DemoUser& cashier() const { return _users[0]; }
    [[nodiscard]] const DemoUser& admin() const { return _users[1]; }
    [[nodiscard]] QString companyId() const;
    [[nodiscard]] QString shopId(int index) const;     // 0 or 1
    [[nodiscard]] QString cashboxId(int index) const;  // the shop's one cashbox
    [[nodiscard]] QString cashboxName(int index) const;
    [[nodiscard]] QString debtorCustomerId() const;
    [[nodiscard]] QString shopName(int index) const;  // 0 or 1
    [[nodiscard]] QString shopPhone(int index) const;
    [[nodiscard]] QString shopTaxNumber(int index) const;
    // Both shops' hours, the same every day ("08:00 - 22:00").
    [[nodiscard]] static QString shopHours();
    // The receipt template both shops name: every line of the information block and the order
    // number's barcode.
    [[nodiscard]] QString receiptTemplateId() const;
    [[nodiscard]] Json receiptTemplateJson() const;

    [[nodiscard]] int productCount() const { return _productCount; }
    // The catalogue as served (product transfer objects), in creation order.
    [[nodiscard]] const std::vector<Json>& products() const { return _products; }
    [[nodiscard]] const std::vector<Json>& bookmarks() const { return _bookmarks; }
    [[nodiscard]] const Json& productByBarcode(const QString& barcode) const;
    // The first product of a kind: weighted (sold by the kilogram) or marked (needs marking codes)
    // or neither, counted from `from`.
    [[nodiscard]] const Json& firstProduct(bool weighted, bool marked, int from = 0) const;

    // Orders the back office accepted, each once, in the order they arrived, and how many times
    // each order id was sent.
    [[nodiscard]] const std::vector<Json>& acceptedOrders() const { return _orders; }
    [[nodiscard]] int orderDeliveries(const QString& orderId) const;
    // The order as the back office first accepted it (null when it never arrived).
    [[nodiscard]] Json acceptedOrder(const QString& orderId) const;
    [[nodiscard]] const std::vector<Json>& createdCustomers() const { return _createdCustomers; }
    // The edits of orders as they arrived, each with its "order_id".
    [[nodiscard]] const std::vector<Json>& orderEdits() const { return _orderEdits; }
    // An accepted order as the back office serves it back (its order searches and order cache):
    // the order transfer object, with its edits, deletion and fiscal logs applied and the names
    // of its shop, cashbox, cashier, customer, sellers and payment types filled in. Null when the
    // order never arrived.
    [[nodiscard]] Json servedOrder(const QString& orderId) const;
    // The debtor's debt as the back office holds it now, with every repayment taken.
    [[nodiscard]] const Json& debtorDebt() const { return _debt; }
    [[nodiscard]] QString debtorDebtId() const;
    [[nodiscard]] const std::vector<Json>& createdProducts() const { return _createdProducts; }
    // Goods receipts the back office booked, each idempotency key once, in the order they arrived.
    [[nodiscard]] const std::vector<Json>& bookedReceipts() const { return _receipts; }
    // Files uploaded from the product form (photos), by the file name the back office gave them.
    struct UploadedFile {
        QByteArray contentType;
        QByteArray data;
    };
    [[nodiscard]] const std::map<QString, UploadedFile>& uploadedFiles() const { return _uploads; }
    // A barcode the catalogue lacks and the product registry knows (its name, class and package
    // codes), for a card made at the till.
    [[nodiscard]] static QString registryOnlyBarcode();
    [[nodiscard]] static QString registryOnlyName();
    // The environment keys that point the program's feature flags at this back office (quick
    // product creation on).
    [[nodiscard]] static QString featureFlagKeys(const QString& apiBase);
    // Whether the cashbox's shift is open on the back office.
    [[nodiscard]] bool shiftOpen(const QString& cashboxId) const;
    // Gives the cashier a right beyond the role's (before the cashier signs in).
    void grantCashier(const QString& slug) { _users[0].grantedSlugs.push_back(slug); }
    // Opens a shift on the cashbox as the back office's own screens would (no workstation joined).
    void openShift(const QString& cashboxId, const QString& userId);

private:
    void seed();
    void installRoutes();
    [[nodiscard]] Json userJson(const DemoUser& user) const;
    [[nodiscard]] Json shopsJson() const;
    [[nodiscard]] Json cashboxJson(int index, bool withPaymentTypes) const;
    [[nodiscard]] Json paymentTypesJson() const;
    [[nodiscard]] Json permissionsJson(const DemoUser& user) const;
    [[nodiscard]] Json cashboxStatus(const QString& cashboxId) const;
    [[nodiscard]] Json productsPage(const test::SeenRequest& request) const;
    [[nodiscard]] Json customersJson() const;
    void issueTokens(const DemoUser& user);
    void answerLater(Json data, int statusCode, const std::string& correlationId);
    [[nodiscard]] std::string nextCorrelation();
    [[nodiscard]] const DemoUser* signedIn() const;

    test::FakeBackOffice& _server;
    int _productCount;
    std::vector<DemoUser> _users;
    const DemoUser* _current = nullptr;
    int _nextCorrelation = 1;
    std::vector<Json> _categories;
    std::vector<Json> _units;
    std::vector<Json> _products;
    // The company's quick-sale favourites: ten products and two categories.
    std::vector<Json> _bookmarks;
    int _nextBookmark = 1;
    int _nextCreatedProduct = 1;
    std::map<QString, std::size_t> _byBarcode;
    std::vector<Json> _customers;
    Json _debt;
    std::vector<Json> _orders;
    std::map<QString, int> _orderDeliveries;
    std::vector<Json> _createdCustomers;
    std::vector<Json> _orderEdits;
    std::vector<Json> _createdProducts;
    std::vector<Json> _receipts;
    std::map<QString, Json> _receiptVerdicts;  // by idempotency key
    std::map<QString, UploadedFile> _uploads;
    struct Shift {
        QString historyId;
        QString userId;
        bool open = false;
        QString openedAt;
        std::vector<qint64> devices;  // joined workstations
    };
    std::map<QString, Shift> _shifts;  // by cashbox id
    // What each cashbox holds: the opening amounts put in, plus the payments of the orders sold
    // at it, less what returns paid back. It outlives the shift.
    struct Balance {
        double cash = 0;
        double cashless = 0;
    };
    std::map<QString, Balance> _balances;  // by cashbox id
    void book(const Json& order);
    [[nodiscard]] Json orderDtoOf(const Json& kept) const;
    [[nodiscard]] Json orderSearchPage(const test::SeenRequest& request) const;
    [[nodiscard]] const Json* productById(const std::string& id) const;
    [[nodiscard]] const Json* seededProduct(const std::string& id) const;
    [[nodiscard]] const DemoUser* userById(const std::string& id) const;
    [[nodiscard]] std::optional<Json> customerById(const std::string& id) const;
    [[nodiscard]] Json paymentTypeById(const std::string& id) const;
    // The order's fiscal logs as they were uploaded, by order id.
    std::map<std::string, std::vector<Json>> _eposLogs;
    // When each accepted order last changed on the back office (UTC "yyyy-MM-dd HH:mm:ss"), and the
    // orders deleted since.
    std::map<std::string, std::string> _orderChangedAt;
    std::set<std::string> _deletedOrders;
    // What returns took back of each sold line, by the sold order's id and the line's place.
    std::map<std::string, std::vector<double>> _returnedOnLines;
    void bookReturnOnParent(const Json& order);
    int _nextHistory = 1;
    int _nextOrderNumber = 1;
    // The QR payment application: installed or not, and the shop settings its wizard wrote.
    bool _marvoPayInstalled = false;
    std::string _marvoPayActivatedAt;
    Json _marvoPayShops = Json::array();
};

}  // namespace marvo::demo
