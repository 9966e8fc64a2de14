/*
 * Plays the back office of a small two-shop company from memory: the constructor builds a
 * catalogue, customers and one debt, then registers handlers on a fake HTTP server that answer
 * from this state and change it. Seeding has to come first, because the routes copy favourites and
 * count cache files from the seeded lists while they are being registered. Several requests answer
 * at once with a correlation id and push their real result from the event loop afterwards under
 * the same id. Orders are stored as they arrive; edits, deletions, returned quantities and fiscal
 * logs are kept beside them by order id and merged when an order is served.
 */
#include "demo_company.h"

#include <QDateTime>
#include <QFileInfo>
#include <QTimer>
#include <QUrlQuery>
#include <QUuid>

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace marvo::demo {

using test::FakeReply;
using test::SeenRequest;

namespace {

// The part named "file" of a multipart form body: its file name, media type and bytes; none when
// the body is no multipart form or holds no such part.
struct FormFile {
    // Empty when the part's Content-Disposition names no file; the upload route then falls back to
    // the extension "jpeg".
    QString fileName;
    // Empty when the part has no Content-Type line of its own; the upload route then stores
    // "application/octet-stream".
    QByteArray contentType;
    // The raw bytes between the part's blank line and the line end before the next delimiter. That
    // line end belongs to the delimiter and is not included.
    QByteArray data;
};

// Reads the boundary from the Content-Type header, then steps through the body from delimiter to
// delimiter and returns the first part whose Content-Disposition names it "file". Works on bytes
// throughout, since a photo may hold zero bytes, line ends or anything else.
std::optional<FormFile> formFileOf(const QByteArray& contentType, const QByteArray& body) {
    const int at = contentType.indexOf("boundary=");
    if (!contentType.trimmed().startsWith("multipart/form-data") || at < 0) return std::nullopt;
    // The 9 is the length of "boundary=". Cutting at the next semicolon drops further parameters:
    // "multipart/form-data; boundary=abc; charset=utf-8" gives "abc".
    QByteArray boundary = contentType.mid(at + 9).split(';').front().trimmed();
    // A quoted boundary appears without its quotes in the body. The size check keeps a lone quote
    // character from counting as both the opening and the closing one.
    if (boundary.size() >= 2 && boundary.startsWith('"') && boundary.endsWith('"')) boundary = boundary.mid(1, boundary.size() - 2);
    // With an empty boundary the delimiter would be a bare "--", which matches any double dash in
    // the body.
    if (boundary.isEmpty()) return std::nullopt;
    const QByteArray delimiter = "--" + boundary;
    qsizetype from = body.indexOf(delimiter);
    while (from >= 0) {
        const qsizetype start = from + delimiter.size();
        if (body.mid(start, 2) == "--") break;  // the closing delimiter
        // The search includes the preceding line end, so bytes inside a photo that happen to equal
        // the delimiter do not end the part unless a line break comes right before them.
        const qsizetype next = body.indexOf("\r\n" + delimiter, start);
        // A part with no delimiter after it was cut short; it is dropped rather than returned half
        // complete.
        if (next < 0) break;
        // Both 2s skip the line end after the delimiter: with start 10 and next 110 the part is
        // the 98 bytes from offset 12.
        const QByteArray part = body.mid(start + 2, next - start - 2);  // after the delimiter's line end
        // The first blank line divides the part's headers from its content. A part without one is
        // passed over.
        const qsizetype headEnd = part.indexOf("\r\n\r\n");
        if (headEnd >= 0) {
            FormFile file;
            bool named = false;
            // Splitting at '\n' leaves a '\r' on each line, which the trim removes. Names are
            // compared in lower case because header names ignore case, while values are cut from
            // the untouched line, so "Photo.JPG" keeps its capitals.
            for (const QByteArray& line : part.left(headEnd).split('\n')) {
                const QByteArray header = line.trimmed();
                const QByteArray lower = header.toLower();
                if (lower.startsWith("content-disposition:")) {
                    named = lower.contains("name=\"file\"");
                    const int f = header.indexOf("filename=\"");
                    // The 10 is the length of filename=" with its quote; the name runs up to the
                    // next quote and is read as UTF-8, so Cyrillic names survive.
                    if (f >= 0) file.fileName = QString::fromUtf8(header.mid(f + 10).split('"').front());
                } else if (lower.startsWith("content-type:")) {
                    file.contentType = header.mid(13).trimmed();
                }
            }
            if (named) {
                file.data = part.mid(headEnd + 4);
                return file;
            }
        }
        // Steps over the line end so that `from` again points at a delimiter, as the top of the
        // loop expects.
        from = next + 2;
    }
    // Reached when no delimiter is found, when the closing one comes first, or when the body is
    // cut off before a "file" part is complete.
    return std::nullopt;
}

// Ids look like the back office's UUIDs and are the same at every start: the kind in the first
// group, the number in the last.
QString demoId(int kind, int number) {
    // The kind is written as six hexadecimal digits and the number as twelve decimal ones:
    // demoId(product, 42) is "de000007-0000-4000-8000-000000000042". seededProduct reads the last
    // group back as a decimal number, so the two must change together.
    return QStringLiteral("de%1-0000-4000-8000-%2").arg(kind, 6, 16, QLatin1Char('0')).arg(number, 12, 10, QLatin1Char('0'));
}
// The values go into the ids, so inserting or reordering a kind changes the ids of those after it.
// Some kinds also number secondary rows far above their main ones: shop 100 and up for a user's
// shop links, shop 1000 and up for opening days, paymentType 100 and up for the general payment
// types, cashbox 1000 and up for shifts.
enum Kind { company = 1, shop, cashbox, user, category, unit, product, paymentType, customer, role, section, permission,
            cheque, chequeItem };

// Gives UTF-8, the encoding the JSON strings here are in; the literals in the seed tables are put
// into the JSON directly.
std::string s(const QString& text) { return text.toStdString(); }

// EAN-13 with its check digit.
QString ean13(const QString& twelve) {
    // Expects twelve digits. Digits at even positions count once and the others three times, and
    // the check digit fills the sum up to the next ten: 478200000001 sums to 4 + 21 + 8 + 6 + 3 =
    // 42, so the digit is 8. The outer remainder turns a 10 into 0 when the sum already ends in
    // zero.
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += (twelve[i].digitValue()) * (i % 2 == 0 ? 1 : 3);
    return twelve + QString::number((10 - sum % 10) % 10);
}

// The seed's clock: every seeded row was made on this morning.
constexpr const char* seededAt = "2026-01-05 08:00:00";
// What the demo debtor has repaid of the 150 000 before the first start.
constexpr int seededRepayment = 25000;
// The catalogue id of the QR payment application.
constexpr const char* marvoPayApplicationId = "fba7245c-8522-48fb-a1a4-9afd778878e9";

// UTC in a fixed-width form, largest unit first, so comparing two such texts as strings compares
// the times. The order search's "last_update" filter depends on this.
QString nowText() { return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")); }

// One row yields 5 x 5 x 5 = 125 different names by combining a base, a brand and a size. In the
// weighed categories the brand and size slots hold qualities and places of origin, or similar
// words, instead.
struct CategorySeed {
    const char* name;
    std::array<const char*, 5> bases;
    std::array<const char*, 5> brands;
    std::array<const char*, 5> sizes;
    // The price before the surcharges that seed() adds for the base, brand and size positions.
    int basePrice;   // UZS
    // Also decides the measurement unit, the range of the stock, whether the product shows a brand
    // name, and whether it is given a scale code.
    bool weighted;   // sold by the kilogram
    // An index into `bases`. The -1 equals no index, so such a category has no marked products.
    int markedBase;  // the base whose products carry marking codes; -1: none
};

// The row's position is the category's number: product i takes row i % 8, and the category's id
// uses the row number plus one. With 8 rows of 125 names the names run out after 1000 products,
// which is the figure seed() divides by when it numbers repeats; another row count would need
// another figure there.
const std::array<CategorySeed, 8> categorySeeds{{
    {"Молочные продукты", {"Молоко", "Кефир", "Йогурт", "Сметана", "Творог"},
     {"Nestle", "Lactel", "Musaffo", "Bio Baraka", "Oltin Sut"}, {"200 г", "400 г", "500 мл", "900 мл", "1 л"}, 9000, false, 0},
    {"Хлеб и выпечка", {"Хлеб", "Батон", "Лепёшка", "Булочка", "Печенье"},
     {"Non Bakery", "Тандыр", "Городской", "Хлебозавод 1", "Anor"}, {"250 г", "300 г", "400 г", "500 г", "700 г"}, 4000, false, -1},
    {"Напитки", {"Вода", "Сок", "Лимонад", "Чай холодный", "Кола"},
     {"Hydrolife", "Bonaqua", "Sarbon", "Nestea", "Coca-Cola"}, {"0,33 л", "0,5 л", "1 л", "1,5 л", "2 л"}, 6000, false, 0},
    {"Бакалея", {"Рис", "Гречка", "Макароны", "Мука", "Сахар"},
     {"Девзира", "Makfa", "Barilla", "Sifat", "Oltin Don"}, {"500 г", "800 г", "900 г", "1 кг", "2 кг"}, 12000, false, -1},
    {"Фрукты и овощи", {"Яблоки", "Бананы", "Помидоры", "Огурцы", "Картофель"},
     {"отборные", "фермерские", "свежие", "тепличные", "сезонные"}, {"Фергана", "Самарканд", "Андижан", "Наманган", "Ташкент"}, 15000, true, -1},
    {"Мясо и птица", {"Говядина", "Баранина", "Курица", "Фарш", "Индейка"},
     {"мякоть", "на кости", "филе", "охлаждённая", "домашняя"}, {"Халяль", "Premium", "Фермер", "Эконом", "Стандарт"}, 85000, true, -1},
    {"Бытовая химия", {"Мыло", "Шампунь", "Порошок стиральный", "Средство для посуды", "Зубная паста"},
     {"Dove", "Head & Shoulders", "Ariel", "Fairy", "Colgate"}, {"90 г", "250 мл", "400 мл", "1 кг", "3 кг"}, 18000, false, -1},
    {"Сладости", {"Шоколад", "Конфеты", "Вафли", "Халва", "Мармелад"},
     {"Alpen Gold", "Рошен", "Crafers", "Kamalak", "Lazzat"}, {"90 г", "150 г", "200 г", "300 г", "500 г"}, 11000, false, -1},
}};

// The company sells in sum and buys in dollars at this rate: its products' purchase prices are kept
// in dollars, as every screen names them.
constexpr double dollarRate = 12700;

// Serves as the number of shops too, since shop k has exactly cashbox k. The arrays below are
// indexed by the same k. The change-cashbox routes are registered one by one for 0 and 1, so a
// third cashbox would need its own.
constexpr int cashboxCount = 2;
const std::array<const char*, cashboxCount> shopNames{"Demo Market Чиланзар", "Demo Market Юнусабад"};
const std::array<const char*, cashboxCount> shopPhones{"+998712000001", "+998712000002"};
const std::array<const char*, cashboxCount> shopAddresses{"Ташкент, Чиланзар, 9-й квартал", "Ташкент, Юнусабад, 4-й квартал"};
const std::array<const char*, cashboxCount> shopTaxNumbers{"305123456", "305123457"};
// The shops' hours, every day of the week.
constexpr const char* opensAt = "08:00";
constexpr const char* closesAt = "22:00";

// The receipt template both shops print with: every line of the information block, in the order
// the back office lists them, and the order number's barcode at the foot.
struct ChequeOptionSeed {
    // Matters beyond this table: it is sent both as the item's "cheque_option_id" and inside its
    // "cheque_option" object.
    const char* id;  // the back office's fixed option id
    const char* name;
    const char* blockType;
};
// The position gives the printed order: row i is sent with sequence number i + 1, which is also
// the number in the item's own id.
const std::array<ChequeOptionSeed, 9> chequeOptionSeeds{{
    {"7ab57cd3-eae8-4ef8-ac76-87306421f908", "Магазин", "information_block"},
    {"4dbc9d80-45b7-4abe-8726-61f736bd55d2", "Дата продажи", "information_block"},
    {"fe9b1a27-f46f-4f04-8758-b2a47f952e69", "Время работы", "information_block"},
    {"cff3f41d-0661-4623-a97e-851a8dfef40d", "Продавец", "information_block"},
    {"10375cd3-73af-414f-92c8-4bff64503b9d", "Кассир", "information_block"},
    {"c4183629-4073-4f73-8f10-bddd45bbce82", "Клиент", "information_block"},
    {"c8a08dea-f4cc-45fa-81ef-b71f3968e11f", "Телефон магазина", "information_block"},
    {"07b41bb3-2aee-4d3e-b4c1-e145d48dd65c", "ИНН", "information_block"},
    {"d78d4444-d388-405a-b521-b6683a7fe087", "Штрихкод номера заказа", "lower_block"},
}};
const std::array<const char*, cashboxCount> cashboxNames{"Касса 1", "Касса 2"};

// The position gives two ids: i + 1 for the company's payment type and 100 + i for the general
// type behind it.
struct PaymentSeed {
    const char* name;
    const char* typeName;
    bool cash;
};
// Cash has to stay first: book() recognises cash by the id with number 1, not by the `cash` flag,
// and the seeded repayment refers to row 0 as well.
const std::array<PaymentSeed, 3> paymentSeeds{{{"Наличные", "cash", true}, {"Карта", "card", false}, {"QR", "qr", false}}};

// What each role may do (permission slugs): the cashier sells; the administrator may do everything.
const std::vector<const char*> cashierSlugs{"order-new", "all-sales", "orders", "order-client", "order-seller",
                                            "payment-type", "order-return", "order-debt", "report-print",
                                            "cashbox-shifts", "manual-discount", "delay-finish", "product-create"};
// Appended after the cashier's slugs for an administrator, so the two lists together make up that
// role and need no entry in common.
const std::vector<const char*> adminOnlySlugs{"catalog-operations", "catalog-statistics", "product-supply-price",
                                              "product-excel-export", "order-delete", "order-date", "orders-other-shops",
                                              "discount-limit", "setting", "catalog"};

// Repeats the status inside the body as text, because the JSON error carries its own "code" beside
// the HTTP status.
FakeReply notFound() { return FakeReply::json({{"error", {{"message", "NOT_FOUND"}, {"code", "404"}}}}, 404); }

// The page `r` asks for of a whole list: `limit` rows from row (page - 1) * limit; without a limit
// the whole list (a page past its end is empty, as the back office answers).
Json pageOf(const Json& all, const SeenRequest& r) {
    // A missing or unreadable page reads as 0 and is raised to the first page.
    const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
    const int limit = r.query.queryItemValue(QStringLiteral("limit")).toInt();
    // Without a limit the first page already holds everything. The empty second page lets a caller
    // that pages until it receives nothing come to an end.
    if (limit <= 0) return page == 1 ? all : Json::array();
    Json list = Json::array();
    // Page 3 with limit 10 starts at row 20 and stops after ten rows or at the list's end. The
    // conversion comes before the multiplication so that a large page number does not overflow an
    // int.
    for (std::size_t i = std::size_t(page - 1) * std::size_t(limit); i < all.size() && list.size() < std::size_t(limit); ++i)
        list.push_back(all[i]);
    return list;
}

}  // namespace

// Gives 4780999000019. Seeded barcodes begin with 47820, so this one cannot belong to the
// catalogue; it is answered by the registry route alone.
QString DemoCompany::registryOnlyBarcode() { return ean13(QStringLiteral("478099900001")); }

QString DemoCompany::registryOnlyName() { return QString::fromUtf8("Чай зелёный Ahmad 100 г"); }

// The text has one KEY=value pair to a line. The address it builds is the "/feature-flags" route
// that installRoutes() registers under the same API base.
QString DemoCompany::featureFlagKeys(const QString& apiBase) {
    return QStringLiteral("VITE_APP_UNLEASH_URL=%1/feature-flags\nVITE_APP_UNLEASH_TOKEN=demo-flags\n"
                          "VITE_APP_UNLEASH_DEV_TOKEN=demo-flags\n")
        .arg(apiBase);
}

// The product count is forced into 1 to maxProductCount, so the catalogue is never empty. Both
// users are added before the routes are made: the permission routes and `_current` refer to the
// elements of `_users` themselves, so the list must not change afterwards.
DemoCompany::DemoCompany(test::FakeBackOffice& server, QString cashierPassword, QString adminPassword, int productCount)
    : _server(server), _productCount(std::clamp(productCount, 1, maxProductCount)) {
    // The last value is the administrator flag. The phone is kept with its plus sign, which a
    // login has to send as well, while the JSON answers leave it out.
    _users.push_back({demoId(user, 1), QStringLiteral("+998900000001"), QStringLiteral("Азиза"), QStringLiteral("Каримова"),
                      QStringLiteral("Кассир"), std::move(cashierPassword), false});
    _users.push_back({demoId(user, 2), QStringLiteral("+998900000002"), QStringLiteral("Бобур"), QStringLiteral("Алиев"),
                      QStringLiteral("Админ"), std::move(adminPassword), true});
    // Tokens are only issued by a login, and nobody can guess one.
    _server.accessToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _server.refreshToken = QUuid::createUuid().toString(QUuid::WithoutBraces);
    _server.publicPrefixes.append(QStringLiteral("/cache/"));
    _server.publicPrefixes.append(QStringLiteral("/files/"));  // uploaded photos, as storage serves them
    seed();
    installRoutes();
}

QString DemoCompany::companyId() const { return demoId(company, 1); }
// Indexes count from 0 and ids from 1, so shop 0 has the id ending in 1. The cashbox ids follow
// the same rule.
QString DemoCompany::shopId(int index) const { return demoId(shop, index + 1); }
// The index is used without a range check, here and in the getters for a shop's name, phone and
// tax number: it must be 0 or 1.
QString DemoCompany::cashboxName(int index) const { return QString::fromUtf8(cashboxNames[std::size_t(index)]); }

QString DemoCompany::cashboxId(int index) const { return demoId(cashbox, index + 1); }
QString DemoCompany::debtorCustomerId() const { return demoId(customer, 1); }
// The debt routes have this id built into their paths, so it identifies the one debt that can be
// read and repaid.
QString DemoCompany::debtorDebtId() const { return QStringLiteral("d0000001-0000-4000-8000-000000000001"); }
QString DemoCompany::shopName(int index) const { return QString::fromUtf8(shopNames[std::size_t(index)]); }
QString DemoCompany::shopPhone(int index) const { return QString::fromLatin1(shopPhones[std::size_t(index)]); }
QString DemoCompany::shopTaxNumber(int index) const { return QString::fromLatin1(shopTaxNumbers[std::size_t(index)]); }
// Gives "08:00 - 22:00" from the same two constants that fill the shops' working hours, so this
// text and the served data agree.
QString DemoCompany::shopHours() { return QStringLiteral("%1 - %2").arg(QLatin1String(opensAt), QLatin1String(closesAt)); }
// Both shops name this id as their "cheque_id", and the template route serves the template under
// it.
QString DemoCompany::receiptTemplateId() const { return demoId(cheque, 1); }

// Looks the barcode up in the index built by seed() and throws when it is unknown. The reference
// stays usable because `_products` is filled once and not changed by the routes.
const Json& DemoCompany::productByBarcode(const QString& barcode) const {
    const auto found = _byBarcode.find(barcode);
    if (found == _byBarcode.end()) throw std::out_of_range("no demo product with barcode " + barcode.toStdString());
    return _products[found->second];
}

// Scans from `from` in catalogue order. With enough products and from 0, the first marked product
// is number 0, the first plain piece good number 1 and the first weighed one number 4. A weighed
// and marked product does not exist in the seed, so asking for one throws.
const Json& DemoCompany::firstProduct(bool weighted, bool marked, int from) const {
    for (std::size_t i = static_cast<std::size_t>(from); i < _products.size(); ++i) {
        const Json& p = _products[i];
        if (p["is_scalable"].get<bool>() == weighted && p["is_marked"].get<bool>() == marked) return p;
    }
    throw std::out_of_range("no such demo product");
}

// Returns a copy of the order as it was accepted, plus the number given to it, and a null value
// when the id is unknown. Later edits are not in it; servedOrder() gives the order with them
// applied.
Json DemoCompany::acceptedOrder(const QString& orderId) const {
    for (const Json& order : _orders)
        if (order.value("order_id", std::string()) == orderId.toStdString()) return order;
    return nullptr;
}

// Counts every sending of the order, repeats included: an order sent three times is stored once
// and gives 3 here.
int DemoCompany::orderDeliveries(const QString& orderId) const {
    const auto found = _orderDeliveries.find(orderId);
    return found == _orderDeliveries.end() ? 0 : found->second;
}

// A cashbox that has had no shift at all counts as closed.
bool DemoCompany::shiftOpen(const QString& cashboxId) const {
    const auto found = _shifts.find(cashboxId);
    return found != _shifts.end() && found->second.open;
}

// ---- Seed ---------------------------------------------------------------------------------------

void DemoCompany::seed() {
    // The order matters: the product loop takes unit 0 for piece goods and unit 1 for weighed
    // goods.
    _units.push_back({{"id", s(demoId(unit, 1))}, {"name", "Штука"}, {"company_id", s(companyId())}, {"short_name", "шт"},
                      {"precision", "1"}, {"is_editable", false}, {"is_default", true}});
    _units.push_back({{"id", s(demoId(unit, 2))}, {"name", "Килограмм"}, {"company_id", s(companyId())}, {"short_name", "кг"},
                      {"precision", "0.001"}, {"is_editable", false}, {"is_default", false}});
    const int categories = int(categorySeeds.size());
    // The count rounds up for the first categories and down for the rest. With 10 products
    // category 0 gets (10 - 0 + 7) / 8 = 2, category 1 gets 16 / 8 = 2 and category 2 gets 15 / 8
    // = 1, which matches products 0 and 8, 1 and 9, and 2.
    for (int c = 0; c < categories; ++c) {
        const QString id = demoId(category, c + 1);
        // Product i is of category i mod 8.
        const int inCategory = (_productCount - c + categories - 1) / categories;
        _categories.push_back({{"id", s(id)}, {"name", categorySeeds[std::size_t(c)].name}, {"parent_id", ""},
                               {"all_parent_ids", Json::array()}, {"product_count", inCategory},
                               {"company_id", s(companyId())}, {"is_open", false}, {"level_number", 1},
                               {"from_parent", false}, {"super_parent_id", ""}, {"deleted_at", 0}});
    }
    // The scale label's product code has five digits.
    constexpr int lastPlu = 99999;
    // Counts weighed goods alone, so their scale codes run 1, 2, 3 without gaps although the goods
    // are spread through the catalogue.
    int plu = 1;
    _products.reserve(std::size_t(_productCount));
    for (int i = 0; i < _productCount; ++i) {
        // Neighbouring products fall into different categories, so even a short catalogue, or its
        // first ten products, shows several kinds of goods.
        const std::size_t c = std::size_t(i) % categorySeeds.size();
        const CategorySeed& cat = categorySeeds[c];
        const int n = i / int(categorySeeds.size());  // within the category; the names repeat after 125
        // Treats n as a three-digit number in base five, the base changing fastest. Product 296
        // has n = 37, so base 2, brand 2 and size 1, which names it "Йогурт Musaffo 400 г".
        const int base = n % 5, brand = (n / 5) % 5, size = (n / 25) % 5;
        const int round = i / 1000;  // from the 1,001st product on, the names go round again with a number
        QString name = QStringLiteral("%1 %2 %3").arg(QString::fromUtf8(cat.bases[base]), QString::fromUtf8(cat.brands[brand]),
                                                         QString::fromUtf8(cat.sizes[size]));
        // Product index 1000 has n = 125, where the three positions are all 0 again, so it is
        // "Молоко Nestle 200 г №2". Without the number, names would repeat from there on.
        if (round > 0) name += QStringLiteral(" №%1").arg(round + 1);
        // Once the five-digit codes are used up, further weighed goods stay in the catalogue with
        // null codes.
        const bool onTheScale = cat.weighted && plu <= lastPlu;
        // The product's number fills seven digits after the prefix 47820, making the twelve that
        // ean13() needs. The first product becomes 4782000000018.
        const QString barcode = ean13(QStringLiteral("47820%1").arg(i + 1, 7, 10, QLatin1Char('0')));
        // Adds 7, 11 and 13 percent per step of base, brand and size, then rounds up to the next
        // 500. For 9000 with base 1 this is 9630, plus 499 is 10129, which gives 20 whole 500s, so
        // 10000. The rounding relies on integer division, so the conversion to double has to stay
        // outermost.
        const double price = double(((cat.basePrice * (100 + 7 * base + 11 * brand + 13 * size)) / 100 + 499) / 500 * 500);
        // Four fifths of the retail price, converted at the company's rate: 10000 gives 8000 /
        // 12700, which rounds to 0.63.
        const double supply = std::round(price * 0.8 / dollarRate * 100) / 100;  // in dollars, to the cent
        const bool marked = cat.markedBase == base;
        const Json& measurement = cat.weighted ? _units[1] : _units[0];
        const QString id = demoId(product, i + 1);
        Json shopValues = Json::array(), shopPrices = Json::array();
        double total = 0;
        // The same price goes to both shops but the stock differs. `total` adds up the shops'
        // stocks so that the product's overall figure agrees with its parts.
        for (int k = 0; k < cashboxCount; ++k) {
            // Derived from the indexes, so it is the same at each start: 40 to 99 kilograms for
            // weighed goods and 20 to 199 pieces for the others. Product 4 has 40 + 28 = 68 in the
            // first shop and 40 + 31 = 71 in the second, 139 together.
            const double stock = cat.weighted ? 40.0 + (i * 7 + k * 3) % 60 : double(20 + (i * 13 + k * 5) % 180);
            total += stock;
            shopValues.push_back({{"shop_id", s(shopId(k))}, {"total_measurement_value", stock},
                                  {"total_active_measurement_value", stock}, {"total_inactive_measurement_value", 0},
                                  {"small_left_measurement_value", 5}, {"has_trigger", false}, {"is_small_left", false}});
            shopPrices.push_back({{"shop_id", s(shopId(k))}, {"retail_price", price}, {"retail_currency", "UZS"},
                                  {"supply_currency", "USD"}, {"supply_price", supply}, {"min_price", 0}, {"max_price", 0},
                                  {"wholesale_price", price}});
        }
        // Other methods read "id", "name", "barcode", "updated_at", "is_scalable" and "is_marked"
        // from this card without checking that they exist, so they must stay present and keep
        // their types. The class code comes to 17 digits: ten fixed ones and the category's number
        // padded to seven.
        Json p = {{"id", s(id)},
                  {"parent_id", nullptr},
                  {"company_id", s(companyId())},
                  {"category_id", s(demoId(category, int(c) + 1))},
                  {"is_variative", false},
                  // Goods (not a service or a kit): their stock counts in the catalogue's figures.
                  {"product_type_id", "69e939aa-9b8f-46a9-b605-8b2675475b7b"},
                  {"name", s(name)},
                  {"sku", s(QStringLiteral("DM-%1").arg(i + 1, 4, 10, QLatin1Char('0')))},
                  {"main_image_url", nullptr},
                  {"barcode", s(barcode)},
                  {"additional_barcodes", Json::array()},
                  {"categories", Json::array({{{"id", s(demoId(category, int(c) + 1))}, {"name", cat.name}}})},
                  {"retail_price", price},
                  {"supply_price", supply},
                  {"description", ""},
                  {"measurement_values", {{"total_measurement_value", total}, {"total_active_measurement_value", total},
                                          {"total_inactive_measurement_value", 0}}},
                  {"measurement_unit", measurement},
                  {"shop_measurement_values", shopValues},
                  {"shop_prices", shopPrices},
                  {"created_at", seededAt},
                  {"updated_at", seededAt},
                  {"is_marked", marked},
                  {"brand_id", nullptr},
                  {"brand_name", cat.weighted ? Json(nullptr) : Json(cat.brands[brand])},
                  {"is_archived", false},
                  {"free_price", false},
                  {"deleted", false},
                  {"is_scalable", cat.weighted},
                  {"scale_code", onTheScale ? Json(plu) : Json(nullptr)},
                  {"scale_plu", onTheScale ? Json(plu) : Json(nullptr)},
                  // The fiscal module registers a sale only with each product's class code (IKPU)
                  // and package code.
                  {"custom_fields", Json::array({{{"custom_field_name", "ИКПУ"}, {"custom_field_system_name", "CLASS_CODE"},
                                                  {"custom_field_id", "df000001-0000-4000-8000-000000000001"},
                                                  {"custom_field_value", s(QStringLiteral("1020200100%1").arg(c + 1, 7, 10, QLatin1Char('0')))},
                                                  {"from_parent", false}},
                                                 {{"custom_field_name", "Код упаковки"}, {"custom_field_system_name", "PACKAGE_CODE_OFD"},
                                                  {"custom_field_id", "df000001-0000-4000-8000-000000000002"},
                                                  {"custom_field_value", s(QStringLiteral("%1").arg(1500000 + int(c)))},
                                                  {"from_parent", false}}})}};
        // Advances only when a code was handed out, after the card has taken the current value.
        if (onTheScale) ++plu;
        // The current size is the index the product is about to take, so this has to come before
        // the push_back.
        _byBarcode[barcode] = _products.size();
        _products.push_back(std::move(p));
    }
    // The debtor has to stay the first customer: the debt routes update and serve him through
    // _customers.front(). He owes 150 000 - 25 000 = 125 000, which the balance shows as a
    // negative number.
    _customers.push_back({{"id", s(debtorCustomerId())},
                          {"company_id", s(companyId())},
                          {"first_name", "Дилшод"},
                          {"last_name", "Рахимов"},
                          {"phone_numbers", Json::array({"998931112233"})},
                          {"registered_shop", {{"id", s(shopId(0))}, {"name", shopNames[0]}}},
                          {"purchase_amount", 1250000},
                          {"debt_amount", 150000 - seededRepayment},
                          {"balance", -(150000 - seededRepayment)},
                          {"created_at", seededAt},
                          {"last_update_date", seededAt},
                          {"groups", Json::array()},
                          {"cards", Json::array()},
                          {"deleted_at", nullptr}});
    // The debtor's 150 000 on account, from a sale of the first shop; 25 000 of it repaid in cash
    // a few days later, at the first shop's cashbox.
    const Json repaid = {
        {"id", "d0000004-0000-4000-8000-000000000000"},
        {"external_id", "1"},
        {"debt_id", s(debtorDebtId())},
        {"comment", nullptr},
        {"shop", {{"id", s(shopId(0))}, {"name", shopNames[0]}}},
        {"created_by", {{"id", s(demoId(user, 1))}, {"name", "Азиза Каримова"}, {"first_name", "Азиза"}, {"last_name", "Каримова"}}},
        {"created_at", "2026-01-09T10:15:00.000Z"},
        {"payments", Json::array({{{"id", "d0000003-0000-4000-8000-000000000000"},
                                   {"amount", seededRepayment},
                                   {"payment_type", {{"id", s(demoId(paymentType, 1))}, {"name", paymentSeeds[0].name},
                                                     {"payment_type_id", s(demoId(paymentType, 100))}}}}})},
        {"amount", seededRepayment},
        {"customer", nullptr},
        {"source_type", "cashbox"},
        {"source_id", nullptr},
        {"cashbox_id", s(cashboxId(0))}};
    // The paid amount must equal the sum of the transactions. At the start that is the one
    // repayment of 25 000, leaving 125 000 open; the repayment route keeps the two in step by
    // changing both.
    _debt = {{"id", s(debtorDebtId())},
             {"order_id", "d0000002-0000-4000-8000-000000000001"},
             {"order_number", "1001"},
             {"external_id", "101"},
             {"amount", 150000},
             {"comment", nullptr},
             {"repayment_date", "2026-12-31"},
             {"created_by", {{"id", s(demoId(user, 1))}, {"name", "Азиза Каримова"}, {"first_name", "Азиза"}, {"last_name", "Каримова"}}},
             {"created_at", seededAt},
             {"status", "partially_paid"},
             {"customer", {{"id", s(debtorCustomerId())}, {"name", "Дилшод Рахимов"}, {"first_name", "Дилшод"}, {"last_name", "Рахимов"}}},
             {"paid_amount", seededRepayment},
             {"shop", {{"id", s(shopId(0))}, {"name", shopNames[0]}}},
             {"updated_at", seededAt},
             {"deleted_at", nullptr},
             {"payments", Json::array()},
             {"created_at_tz", seededAt},
             {"repayment_at_tz", nullptr},
             {"contact_phones", Json::array({"998931112233"})},
             {"transactions", Json::array({repaid})}};
}

// ---- Answers ------------------------------------------------------------------------------------

const DemoUser* DemoCompany::signedIn() const { return _current; }

// Builds the user afresh from the record at each call. The phone loses its first character, the
// plus sign, so "+998900000001" is sent as "998900000001". Both users have access to both shops
// and begin at the first shop and its cashbox.
Json DemoCompany::userJson(const DemoUser& u) const {
    Json shops = Json::array();
    // The link between a user and a shop is a row of its own: its "id" is numbered 100 + k, apart
    // from the shop's id in "shop_id".
    for (int k = 0; k < cashboxCount; ++k)
        shops.push_back({{"id", s(demoId(shop, 100 + k))}, {"shop_id", s(shopId(k))}, {"shop", {{"name", shopNames[std::size_t(k)]}}}});
    return {{"id", s(u.id)},
            {"company_id", s(companyId())},
            {"phone_number", s(u.phone.mid(1))},
            {"first_name", s(u.firstName)},
            {"last_name", s(u.lastName)},
            {"is_active", true},
            {"status_id", "1"},
            {"language", "ru"},
            {"current_shop_id", s(shopId(0))},
            {"current_cashbox_id", s(cashboxId(0))},
            {"shops", shops},
            {"roles", Json::array({{{"id", s(demoId(role, u.administrator ? 2 : 1))},
                                    {"role_id", s(demoId(role, u.administrator ? 2 : 1))},
                                    {"role", {{"name", s(u.roleName)}}}}})},
            {"created_at", seededAt},
            {"updated_at", seededAt},
            {"deleted_at", nullptr}};
}

// Every entry has two ids. For the card these are number 2, the company's payment type, and number
// 101, the general type nested in "payment_type". An order's payments name the first one, and
// paymentTypeById() translates it into the second.
Json DemoCompany::paymentTypesJson() const {
    Json list = Json::array();
    for (std::size_t i = 0; i < paymentSeeds.size(); ++i)
        list.push_back({{"id", s(demoId(paymentType, int(i) + 1))},
                        {"company_id", s(companyId())},
                        {"payment_type", {{"id", s(demoId(paymentType, 100 + int(i)))}, {"name", paymentSeeds[i].typeName}}},
                        {"token", nullptr},
                        {"name", paymentSeeds[i].name},
                        {"is_cash_payment_type", paymentSeeds[i].cash},
                        {"sequence", int(i) + 1},
                        {"dont_show_in_make_payment", false},
                        {"is_editable", false}});
    return list;
}

// Has two shapes: the short one stands inside a shop, the long one is the cashbox list's row with
// the payment types it accepts.
Json DemoCompany::cashboxJson(int index, bool withPaymentTypes) const {
    Json box = {{"id", s(cashboxId(index))}, {"name", cashboxNames[std::size_t(index)]}, {"is_active", true}, {"e_pos", 1}, {"web_kassa", 0}};
    if (withPaymentTypes) {
        // Replaces the short object as a whole instead of extending it, so "is_active" and
        // "web_kassa" do not appear in the long shape.
        box = {{"id", s(cashboxId(index))}, {"company_id", s(companyId())}, {"shop_id", s(shopId(index))},
               {"name", cashboxNames[std::size_t(index)]}, {"cheque_id", nullptr}, {"e_pos", 1}, {"local_payment_types", false}};
        Json types = Json::array();
        // Wraps each company payment type in a row that states whether this cashbox accepts it;
        // the row reuses the type's id.
        for (const Json& t : paymentTypesJson())
            types.push_back({{"id", t["id"]}, {"company_payment_type", t}, {"is_active", true}});
        box["payment_types"] = types;
    }
    return box;
}

// Joins the parallel arrays into one object per shop, each with its single cashbox in short form.
Json DemoCompany::shopsJson() const {
    // Gives each day a row of its own. The ids step by ten per shop, so seven days fit without
    // overlap: Wednesday of the second shop is 1000 + 10 + 3 = 1013.
    const auto hours = [this](int k) {
        Json days = Json::array();
        for (int day = 1; day <= 7; ++day)  // Monday 1 ... Sunday 7
            days.push_back({{"id", s(demoId(shop, 1000 + 10 * k + day))}, {"shop_id", s(shopId(k))}, {"week_day", day},
                            {"start_time", opensAt}, {"end_time", closesAt}, {"is_active", true}});
        return days;
    };
    Json shops = Json::array();
    for (int k = 0; k < cashboxCount; ++k)
        shops.push_back({{"id", s(shopId(k))},
                         {"company_id", s(companyId())},
                         {"name", shopNames[std::size_t(k)]},
                         {"quadrature", 120},
                         {"cheque_id", s(receiptTemplateId())},
                         {"phone_numbers", Json::array({shopPhones[std::size_t(k)]})},
                         {"working_hours", hours(k)},
                         {"address", shopAddresses[std::size_t(k)]},
                         {"cash_boxes", Json::array({cashboxJson(k, false)})},
                         {"cash_boxes_count", 1},
                         {"inn", shopTaxNumbers[std::size_t(k)]}});
    return {{"count", cashboxCount}, {"shops", shops}};
}

// Turns the option table into the items of one template. The template's id is repeated in each
// item, so it is computed once at the top.
Json DemoCompany::receiptTemplateJson() const {
    const std::string id = s(receiptTemplateId());
    Json items = Json::array();
    // Row i becomes sequence number i + 1, written both to the item and to its nested option so
    // that the two orders agree.
    for (std::size_t i = 0; i < chequeOptionSeeds.size(); ++i) {
        const ChequeOptionSeed& option = chequeOptionSeeds[i];
        const int sequence = int(i) + 1;
        items.push_back({{"id", s(demoId(chequeItem, sequence))},
                         {"cheque_id", id},
                         {"cheque_option_id", option.id},
                         {"product_characteristic_id", nullptr},
                         {"cheque_option", {{"id", option.id}, {"block_type", option.blockType}, {"name", option.name},
                                            {"sequence_number", sequence}}},
                         {"sequence_number", sequence},
                         {"is_active", true}});
    }
    return {{"id", id},
            {"name", "Чек Demo Market"},
            {"company_id", s(companyId())},
            {"has_logo", false},
            {"logo", nullptr},
            {"logo_url", nullptr},
            {"width", 80},
            {"length", 0},
            {"alignment_type", "center"},
            {"x_axis", 0},
            {"y_axis", 0},
            {"rotation", 0},
            {"has_information_block", true},
            {"has_additional_info", false},
            {"has_lower_block", true},
            {"display_text", ""},
            {"cheque_items", items},
            {"has_bar_code", true},
            {"is_default", true}};
}

// Gathers the slugs first and builds the tree afterwards, so that the ids and sequence numbers
// follow the final list. The cashier's 13 slugs become the children numbered 2 to 14.
Json DemoCompany::permissionsJson(const DemoUser& u) const {
    // As the back office sends them: a section, a permission per area, and the granted actions as
    // that permission's children.
    Json children = Json::array();
    // Number 1 is taken by the area that holds these children, so they start at 2.
    int n = 2;
    // Appends one granted action under area 1. The slug doubles as the display name, and n
    // supplies both the id and the sequence number.
    auto add = [&](const QString& slug) {
        children.push_back({{"id", s(demoId(permission, n))}, {"parent_id", s(demoId(permission, 1))},
                            {"section_id", s(demoId(section, 1))}, {"name", s(slug)}, {"route", nullptr},
                            {"description", nullptr}, {"sequence_number", n}, {"children", Json::array()},
                            {"is_active", true}, {"slug", s(slug)}});
        ++n;
    };
    QStringList slugs;
    for (const char* slug : cashierSlugs) slugs << QString::fromLatin1(slug);
    if (u.administrator)
        for (const char* slug : adminOnlySlugs) slugs << QString::fromLatin1(slug);
    // Extra slugs given to this one user. One that the role already includes is skipped, so a slug
    // is not listed twice.
    for (const QString& slug : u.grantedSlugs)
        if (!slugs.contains(slug)) slugs << slug;
    for (const QString& slug : slugs) add(slug);
    const Json area = {{"id", s(demoId(permission, 1))}, {"parent_id", nullptr}, {"section_id", s(demoId(section, 1))},
                       {"name", "Касса"}, {"route", nullptr}, {"description", nullptr}, {"sequence_number", 1},
                       {"children", children}, {"is_active", true}, {"slug", "cashdesk"}};
    return {{"sections", Json::array({{{"id", s(demoId(section, 1))}, {"key", "main"}, {"sequence_number", 1},
                                       {"permissions", Json::array({area})}}})},
            {"user_id", s(u.id)}};
}

// Combines what the cashbox holds with its latest shift. Both are looked up with find, so asking
// about an unknown cashbox adds no entry for it.
Json DemoCompany::cashboxStatus(const QString& id) const {
    const auto held = _balances.find(id);
    // A cashbox without bookings gets a default balance, so the answer still has its one currency
    // row.
    const Balance balance = held == _balances.end() ? Balance{} : held->second;
    Json balances = Json::array({{{"currency_id", "UZS"}, {"currency_name", "UZS"}, {"cash_amount", balance.cash},
                                  {"cashless_amount", balance.cashless}}});
    const auto found = _shifts.find(id);
    // Without a shift the "history" key is left out altogether, which differs from a closed shift:
    // that one stays in the map and is reported with the action "close".
    if (found == _shifts.end()) return {{"balances", balances}};
    const Shift& shift = found->second;
    return {{"balances", balances},
            {"history", {{"id", s(shift.historyId)}, {"cashbox_id", s(id)}, {"company_id", s(companyId())},
                         {"user_id", s(shift.userId)}, {"action_type", shift.open ? "open" : "close"},
                         {"comment", ""}, {"created_at", s(shift.openedAt)}}}};
}

// Filters the seeded catalogue first and cuts the page afterwards, so "count" is the number of all
// matches and not of the rows sent. Products created through the product route are kept in another
// list and do not appear here.
Json DemoCompany::productsPage(const SeenRequest& r) const {
    const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
    // Unlike pageOf(), a missing limit does not mean the whole list: it reads as 0 and is raised
    // to 1.
    const int limit = std::clamp(r.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 1000);
    // Fully decoded, so that percent-encoded Cyrillic is compared as text. Lower case here and on
    // the name makes the search ignore case.
    const QString search = r.query.queryItemValue(QStringLiteral("search"), QUrl::FullyDecoded).toLower();
    const QString since = r.query.queryItemValue(QStringLiteral("last_update_date"), QUrl::FullyDecoded);
    // Pointers into the catalogue, so that only the rows of the requested page are copied.
    std::vector<const Json*> matches;
    for (const Json& p : _products) {
        // Both sides are texts of the form "2026-01-05 08:00:00", for which string order is time
        // order. A product changed exactly at the given time is still included.
        if (!since.isEmpty() && QString::fromStdString(p["updated_at"].get<std::string>()) < since) continue;
        // A search matches any part of the name or of the barcode, so a few digits from the middle
        // of a barcode are enough.
        if (!search.isEmpty() && !QString::fromStdString(p["name"].get<std::string>()).toLower().contains(search) &&
            !QString::fromStdString(p["barcode"].get<std::string>()).contains(search))
            continue;
        matches.push_back(&p);
    }
    Json list = Json::array();
    for (std::size_t i = std::size_t((page - 1) * limit); i < matches.size() && list.size() < std::size_t(limit); ++i)
        list.push_back(*matches[i]);
    return {{"products", list}, {"count", matches.size()}};
}

// The seeded customers come first and the created ones follow in the order they were added, so
// earlier rows keep their place between pages. The list is a fresh copy; changing it does not
// change the company.
Json DemoCompany::customersJson() const {
    Json all = Json::array();
    for (const Json& c : _customers) all.push_back(c);
    for (const Json& c : _createdCustomers) all.push_back(c);
    return all;
}

// Remembers the user by address and replaces both tokens, so there is one session at a time, that
// of the latest login. The login route calls this before it builds its answer, because the answer
// reads the new tokens from the server.
void DemoCompany::issueTokens(const DemoUser& u) {
    _current = &u;
    _server.accessToken = QStringLiteral("demo-access-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    _server.refreshToken = QStringLiteral("demo-refresh-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The returned id goes both into the HTTP answer's "message" and into the pushed message, which is
// how a client pairs the two.
std::string DemoCompany::nextCorrelation() { return "demo-" + std::to_string(_nextCorrelation++); }

// Wraps the result as a socket message and sends it later under the request's correlation id. The
// data is fixed at the time of the call: changes made before the push are not seen in it.
void DemoCompany::answerLater(Json data, int statusCode, const std::string& correlationId) {
    Json message = {{"status_code", statusCode}, {"data", std::move(data)}, {"error", nullptr}, {"correlation_id", correlationId}};
    // A timer of zero fires once control is back in the event loop, so the calling handler has
    // returned its HTTP answer by then. The message is captured by value because the local one is
    // gone when the timer fires.
    QTimer::singleShot(0, [server = &_server, message] { server->push(message); });
}

// Starts a shift with a new history id. The caller checks beforehand that no shift is open,
// because this replaces whatever the cashbox had.
void DemoCompany::openShift(const QString& box, const QString& userId) {
    Shift& shift = _shifts[box];
    // Assigns the whole record, so the devices of the previous shift are dropped along with its
    // id.
    shift = Shift{demoId(cashbox, 1000 + _nextHistory++), userId, true, nowText(), {}};
    // The workstations joined to this shift.
    _server.route("GET", QStringLiteral("/v1/cashbox-history/%1/device").arg(shift.historyId), [this, box](const SeenRequest&) {
        // Looked up when asked rather than captured at opening, so the list shows the devices that
        // have joined or left since.
        Json devices = Json::array();
        const auto found = _shifts.find(box);
        if (found != _shifts.end())
            for (qint64 device : found->second.devices)
                devices.push_back({{"id", s(found->second.historyId + QStringLiteral("-%1").arg(device))}, {"is_closable", false},
                                   {"skip_closable_validation", false}, {"device_id", device}, {"device_name", "MARVO Desktop"},
                                   {"created_at", s(found->second.openedAt)}, {"updated_at", s(found->second.openedAt)}});
        return FakeReply::json(devices);
    });
}

// An accepted order moves money in its cashbox: each payment, less its change, by the kind of its
// payment type; what a return pays back leaves the cashbox.
void DemoCompany::book(const Json& order) {
    // Must run once per order, since it adds to running totals; the order route ensures that by
    // calling it for the first delivery alone.
    if (!order.is_object()) return;
    const QString box = QString::fromStdString(order.value("cashbox_id", std::string()));
    // An order that names no cashbox moves no money.
    if (box.isEmpty()) return;
    const bool isReturn = order.value("order_type", std::string()) == "RETURN";
    const std::string cashType = s(demoId(paymentType, 1));
    Balance& balance = _balances[box];
    for (const Json& p : order.value("order_payments", Json::array())) {
        if (!p.is_object()) continue;
        // A missing or non-numeric amount counts as zero, so an incomplete payment does not stop
        // the booking.
        const auto amount = [&p](const char* key) { return p.contains(key) && p[key].is_number() ? p[key].get<double>() : 0.0; };
        // What stays in the cashbox: 100 000 handed over with 20 000 change is 80 000.
        double moved = amount("paid_amount") - amount("returned_amount");
        // A return takes money out whichever sign its amounts were sent with: both 30 000 and -30
        // 000 become -30 000.
        if (isReturn) moved = -std::abs(moved);
        (p.value("company_payment_type_id", std::string()) == cashType ? balance.cash : balance.cashless) += moved;
    }
}

// ---- Orders served back ---------------------------------------------------------------------------

namespace {

// The company's wall clock: the demo company keeps Tashkent time (UTC+5).
constexpr qint64 companyOffsetSeconds = 5 * 3600;
const QString stampFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");

// A UTC time as the till sends it ("yyyy-MM-dd HH:mm:ss", or ISO 8601), on the company's wall clock
// in the same form; the text itself when it reads as no time.
Json wallTimeOf(const Json& utc) {
    // A sale without a time stays null rather than becoming a text.
    if (!utc.is_string()) return nullptr;
    const QString text = QString::fromStdString(utc.get<std::string>());
    QDateTime at = QDateTime::fromString(text, stampFormat);
    // Parsing without a zone takes the digits as local time. Setting the zone to UTC keeps the
    // digits and changes their meaning, so the result does not depend on the machine's own time
    // zone.
    if (at.isValid()) at.setTimeSpec(Qt::UTC);
    else at = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!at.isValid()) return utc;
    // The shift can change the date: "2026-01-05 20:30:00" becomes "2026-01-06 01:30:00", and the
    // sale counts for the 6th.
    return s(at.toUTC().addSecs(companyOffsetSeconds).toString(stampFormat));
}

// Reads a key that may be missing: a non-object or an absent key gives null instead of an error.
// The result is a copy, so it may outlive the object.
Json member(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    const auto found = object.find(key);
    return found == object.end() ? Json(nullptr) : *found;
}

// Counts a missing or non-numeric value as zero, which lets quantities be added up without
// checking each one.
double numberOf(const Json& object, const char* key) {
    const Json v = member(object, key);
    return v.is_number() ? v.get<double>() : 0.0;
}

}  // namespace

// Tries the catalogue first, where the id gives the position directly, then goes through the
// created products. The pointer refers to an element of the company's own lists, so use it before
// they change.
const Json* DemoCompany::productById(const std::string& id) const {
    if (const Json* seeded = seededProduct(id)) return seeded;
    for (const Json& p : _createdProducts)
        if (p.value("id", std::string()) == id) return &p;
    return nullptr;
}

// A seeded product's id carries its place in the catalogue: product n is the nth.
const Json* DemoCompany::seededProduct(const std::string& id) const {
    static const std::string prefix = s(demoId(product, 0)).substr(0, 24);  // up to the number's group
    // The 24 characters up to the last dash are the same for all seeded products, and twelve
    // digits follow. Anything else, such as an id chosen by the till, is turned away before
    // parsing.
    if (id.size() != prefix.size() + 12 || id.compare(0, prefix.size(), prefix) != 0) return nullptr;
    bool ok = false;
    const qint64 n = QString::fromStdString(id.substr(prefix.size())).toLongLong(&ok);
    // Numbers start at 1, so "000000000042" is element 41. Zero and numbers past the catalogue's
    // end are not products.
    if (!ok || n < 1 || n > qint64(_products.size())) return nullptr;
    const Json& p = _products[std::size_t(n - 1)];
    // Compares the whole id once more, because the number parser also accepts forms such as a
    // leading plus sign that no seeded id has.
    return p["id"] == id ? &p : nullptr;
}

// Gives null for an id that is neither user's; orderDtoOf() then shows the bare id without a name.
const DemoUser* DemoCompany::userById(const std::string& id) const {
    for (const DemoUser& u : _users)
        if (s(u.id) == id) return &u;
    return nullptr;
}

// Returns a copy because customersJson() builds a temporary list: a pointer into it would be
// invalid after the return.
std::optional<Json> DemoCompany::customerById(const std::string& id) const {
    for (const Json& c : customersJson())
        if (c.value("id", std::string()) == id) return c;
    return std::nullopt;
}

// An unknown id is returned with a null name, so a payment of a type that is not listed still
// appears in the order.
Json DemoCompany::paymentTypeById(const std::string& id) const {
    for (const Json& t : paymentTypesJson())
        if (t["id"] == id) return {{"id", t["id"]}, {"name", t["name"]}, {"payment_type_id", t["payment_type"]["id"]}};
    return {{"id", id}, {"name", nullptr}, {"payment_type_id", nullptr}};
}

// Builds the order as the back office would serve it, from five sources: the stored order, its
// edits, the quantities returned later, its fiscal logs and the current catalogue and customer
// data. Nothing is stored, so a later call reflects later changes.
Json DemoCompany::orderDtoOf(const Json& kept) const {
    const std::string id = kept.value("order_id", std::string());
    // What the till changed later: the order's edits in the order they came.
    Json order = kept;
    // Applied in order of arrival, so the latest edit of a field wins. The listed keys are the
    // ones an edit can change; payments are replaced as a whole and not merged.
    for (const Json& edit : _orderEdits) {
        if (edit.value("order_id", std::string()) != id) continue;
        for (const char* key : {"comment", "customer_id", "user_id", "cashbox_id", "with_cashback"})
            if (edit.contains(key)) order[key] = edit[key];
        if (edit.contains("order_payments") && edit["order_payments"].is_array()) order["order_payments"] = edit["order_payments"];
    }
    // Describes a user or, when there is none with this id, keeps the id with null names so that
    // the shape stays the same.
    const auto person = [](const DemoUser* u, const std::string& userId) -> Json {
        if (!u) return {{"id", userId}, {"name", nullptr}, {"first_name", nullptr}, {"last_name", nullptr}, {"phone_number", nullptr}};
        return {{"id", s(u->id)}, {"name", s(u->firstName + QLatin1Char(' ') + u->lastName)}, {"first_name", s(u->firstName)},
                {"last_name", s(u->lastName)}, {"phone_number", s(u->phone.mid(1))}};
    };
    // The type is checked before the text is taken, since a null or missing id cannot be read as a
    // string. An empty text then stands for "none".
    const std::string shop = member(order, "shop_id").is_string() ? order["shop_id"].get<std::string>() : std::string();
    const std::string box = member(order, "cashbox_id").is_string() ? order["cashbox_id"].get<std::string>() : std::string();
    Json shopName = nullptr, boxName = nullptr;
    // Names stay null when the ids belong to neither shop nor cashbox. The two are matched
    // separately, so one can be found without the other.
    for (int k = 0; k < cashboxCount; ++k) {
        if (s(shopId(k)) == shop) shopName = shopNames[std::size_t(k)];
        if (s(cashboxId(k)) == box) boxName = cashboxNames[std::size_t(k)];
    }
    // The lines with the product as the catalogue holds it, and their sellers by name.
    Json items = Json::array();
    double goods = 0, returned = 0;
    // Quantities that later returns have taken from this order, one number per line in the order
    // of its items; bookReturnOnParent() fills them.
    const auto taken = _returnedOnLines.find(id);
    for (const Json& line : member(order, "order_items").is_array() ? order["order_items"] : Json::array()) {
        Json item = line;
        item.erase("delta");
        // items.size() is the index of the current line, because exactly one item is pushed per
        // line. A line sold as 3 of which a later return took 1 is served with a returned quantity
        // of 1.
        if (taken != _returnedOnLines.end() && items.size() < taken->second.size() && taken->second[items.size()] > 0)
            item["returned_measurement_value"] = numberOf(line, "returned_measurement_value") + taken->second[items.size()];
        Json sellers = Json::array();
        for (const Json& seller : member(line, "sellers").is_array() ? line["sellers"] : Json::array()) {
            const std::string sellerId = seller.value("seller_id", std::string());
            // The seller's id already stands beside this object as "seller_id", so it is removed
            // from the object itself.
            Json named = person(userById(sellerId), sellerId);
            named.erase("id");
            sellers.push_back({{"id", s(QStringLiteral("%1-%2").arg(QString::fromStdString(line.value("id", std::string())),
                                                                    QString::fromStdString(sellerId)))},
                               {"seller_id", sellerId},
                               {"seller", named}});
        }
        item["sellers"] = sellers;
        // A line whose product is not known keeps what the till sent, without a catalogue
        // description added.
        if (const Json* product = productById(line.value("product_id", std::string()))) {
            item["product"] = {{"id", (*product)["id"]},
                               {"name", member(*product, "name")},
                               {"barcode", member(*product, "barcode")},
                               {"sku", member(*product, "sku")},
                               {"measurement_unit", member(*product, "measurement_unit")},
                               {"product_type_id", member(*product, "product_type_id")},
                               {"retail_price", member(*product, "retail_price")},
                               {"supply_price", member(*product, "supply_price")},
                               {"category_id", member(*product, "category_id")},
                               {"brand_name", member(*product, "brand_name")},
                               {"is_marked", member(*product, "is_marked")},
                               {"free_price", member(*product, "free_price")},
                               {"custom_fields", member(*product, "custom_fields")}};
            // Created products may lack these two fields. The keys are removed so that they are
            // absent instead of null.
            if (!item["product"]["custom_fields"].is_array()) item["product"].erase("custom_fields");
            if (!item["product"]["measurement_unit"].is_object()) item["product"].erase("measurement_unit");
        }
        // Added up from the adjusted item, so the order's returned total includes what later
        // returns took back.
        goods += numberOf(item, "measurement_value");
        returned += numberOf(item, "returned_measurement_value");
        items.push_back(item);
    }
    Json payments = Json::array();
    for (const Json& p : member(order, "order_payments").is_array() ? order["order_payments"] : Json::array()) {
        const std::string typeId = p.value("company_payment_type_id", std::string());
        // Passes the amounts through as sent, null when missing, and adds the payment type's
        // description, which the till does not have to send.
        payments.push_back({{"id", member(p, "id")},
                            {"company_payment_type_id", typeId},
                            {"company_payment_type", paymentTypeById(typeId)},
                            {"paid_amount", member(p, "paid_amount")},
                            {"returned_amount", member(p, "returned_amount")},
                            {"gift_card_id", nullptr},
                            {"is_certificate", false},
                            {"is_voucher", false}});
    }
    const std::string customerId = member(order, "customer_id").is_string() ? order["customer_id"].get<std::string>() : std::string();
    Json customer = nullptr;
    // A customer who is unknown, or an order without one, leaves this null, and the "customer" key
    // is then not added to the detail at all.
    if (const auto c = customerById(customerId)) {
        const std::string first = c->value("first_name", std::string()), last = c->value("last_name", std::string());
        // The space is added only when both names are there, so a customer with a first name alone
        // gets no trailing blank.
        customer = {{"name", first + (first.empty() || last.empty() ? "" : " ") + last},
                    {"first_name", member(*c, "first_name")},
                    {"last_name", member(*c, "last_name")},
                    {"customer_type", nullptr},
                    {"phone_numbers", member(*c, "phone_numbers").is_array() ? (*c)["phone_numbers"] : Json::array()},
                    {"balance", member(*c, "balance")}};
    }
    const std::string userId = member(order, "user_id").is_string() ? order["user_id"].get<std::string>() : std::string();
    // Empty ids become null here, and the edited values are used, so a changed customer, seller or
    // comment shows up without the stored order being touched.
    Json detail = {{"id", id},
                   {"order_id", id},
                   {"customer_id", customerId.empty() ? Json(nullptr) : Json(customerId)},
                   {"user_id", userId.empty() ? Json(nullptr) : Json(userId)},
                   {"user", person(userById(userId), userId)},
                   {"cashbox_name", boxName},
                   {"cashbox_id", member(order, "cashbox_id")},
                   {"cashbox_history_id", member(order, "cashbox_history_id")},
                   {"cheque_id", nullptr},
                   {"shift_id", nullptr},
                   {"shop_id", member(order, "shop_id")},
                   {"shop", {{"id", member(order, "shop_id")}, {"name", shopName}}},
                   {"total_price", member(order, "total_price")},
                   {"total_products_measurement_value", goods},
                   {"total_sets_measurement_value", 0},
                   {"total_services_measurement_value", 0},
                   {"total_returned_measurement_value", returned},
                   {"comment", member(order, "comment")},
                   {"created_at", wallTimeOf(member(order, "created_at"))},
                   {"order_items", items},
                   {"order_payments", payments},
                   {"with_cashback", member(order, "with_cashback")}};
    if (!customer.is_null()) detail["customer"] = customer;
    Json debt = nullptr;
    // An order sold without credit has no debt object, and "debt" is then null.
    if (const Json owed = member(order, "debt"); owed.is_object()) {
        // Falls back to the order's own user when the debt does not say who made it.
        const std::string by = member(owed, "created_by").is_object() ? owed["created_by"].value("id", std::string()) : userId;
        Json author = person(userById(by), by);
        author.erase("phone_number");
        debt = {{"id", member(owed, "id")},
                {"order_id", id},
                {"order_number", member(order, "order_number")},
                {"external_id", nullptr},
                {"amount", member(owed, "amount")},
                {"comment", member(owed, "comment")},
                {"repayment_date", member(owed, "repayment_date")},
                {"created_by", author},
                {"created_at", member(order, "sold_at")},
                {"status", "not_paid"},
                {"paid_amount", 0},
                {"updated_at", member(order, "sold_at")},
                {"created_at_tz", wallTimeOf(member(order, "sold_at"))},
                {"repayment_at_tz", member(owed, "repayment_date")}};
    }
    Json logs = Json::array();
    if (const auto found = _eposLogs.find(id); found != _eposLogs.end())
        for (const Json& log : found->second) logs.push_back(log);
    // Found for accepted orders; its time moves on with an edit, a first deletion, a return or a
    // fiscal log.
    const auto changed = _orderChangedAt.find(id);
    const Json soldWall = wallTimeOf(member(order, "sold_at"));
    // Times appear in pairs: the plain keys on the company's clock, the ones ending in "_utc" as
    // the till sent them. "updated_at" is UTC text, because it is compared with the search's
    // "last_update". A deleted order is served like the others, with its flag set.
    return {{"id", id},
            {"parent_id", member(order, "parent_id")},
            {"company_id", s(companyId())},
            {"order_number", member(order, "order_number")},
            {"order_status", nullptr},
            {"order_detail", detail},
            {"order_type", member(order, "order_type")},
            {"created_at", wallTimeOf(member(order, "created_at"))},
            {"created_at_utc", member(order, "created_at")},
            {"future_time", member(order, "future_time")},
            {"debt", debt},
            {"parent_order_debt", nullptr},
            {"deleted", _deletedOrders.contains(id)},
            {"webkassa_log_qty", 0},
            {"epos_log_qty", logs.size()},
            {"finished_at", nullptr},
            {"display_finished_at", nullptr},
            {"sold_at", soldWall},
            {"sold_at_utc", member(order, "sold_at")},
            {"updated_at", changed == _orderChangedAt.end() ? Json(nullptr) : Json(changed->second)},
            {"display_sold_at", soldWall},
            {"park_status", member(order, "park_status")},
            {"exchange_disabled", nullptr},
            {"order_debt_payments", Json::array()},
            {"epos_logs", logs}};
}

// A return takes its quantities back from the order it returns: each product's returned quantity
// fills that order's lines of the product in turn, up to what each sold, the rest going to its
// last line.
void DemoCompany::bookReturnOnParent(const Json& order) {
    // Runs before the return itself is stored. An original order sent earlier in the same batch is
    // already there by then, so the return finds it.
    const std::string parentId = member(order, "parent_id").is_string() ? order["parent_id"].get<std::string>() : std::string();
    if (parentId.empty()) return;
    const Json parent = acceptedOrder(QString::fromStdString(parentId));
    // Without a known original there is nothing to take from, and no entry is made for it.
    if (!parent.is_object() || !member(parent, "order_items").is_array()) return;
    const Json& lines = parent["order_items"];
    std::vector<double>& taken = _returnedOnLines[parentId];
    // The first return creates a zero per line; later ones find the vector at full length and add
    // to it, so several returns of one order accumulate.
    taken.resize(lines.size(), 0.0);
    // A vector searched in sequence, rather than a map, keeps the products in the order in which
    // the return lists them.
    std::vector<std::pair<std::string, double>> returned;  // per product, in the return's order
    for (const Json& line : member(order, "order_items").is_array() ? order["order_items"] : Json::array()) {
        const std::string product = line.value("product_id", std::string());
        auto at = std::find_if(returned.begin(), returned.end(), [&](const auto& r) { return r.first == product; });
        if (at == returned.end()) at = returned.insert(returned.end(), {product, 0.0});
        // Adds up the lines of the same product first, so that two lines of 1 are spread like one
        // line of 2.
        at->second += numberOf(line, "returned_measurement_value");
    }
    for (auto [product, left] : returned) {
        std::optional<std::size_t> last;
        // With two lines of the same product selling 2 and 3, a return of 4 takes 2 from the first
        // and 2 from the second. The loop stops as soon as nothing is left to place.
        for (std::size_t i = 0; i < lines.size() && left > 0; ++i) {
            if (lines[i].value("product_id", std::string()) != product) continue;
            // What can still be returned on this line: the quantity sold, less what the order
            // itself says was returned, less what earlier returns took. It is cut off at zero
            // because the last line may have been filled beyond its quantity.
            const double room = std::max(numberOf(lines[i], "measurement_value") - numberOf(lines[i], "returned_measurement_value") -
                                             taken[i],
                                         0.0);
            const double take = std::min(room, left);
            taken[i] += take;
            left -= take;
        }
        // Found in a separate pass because the loop above ends early. It stays empty when the
        // original has no line of this product.
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].value("product_id", std::string()) == product) last = i;
        // In the example above a return of 6 fills both lines and adds the remaining 1 to the
        // second, making it 4. Without a matching line the remainder is dropped.
        if (left > 0 && last) taken[*last] += left;
    }
    // The original order now reads differently, so its change time moves on and a search by
    // "last_update" brings it up again.
    if (const auto changed = _orderChangedAt.find(parentId); changed != _orderChangedAt.end()) changed->second = s(nowText());
}

// The order with edits and returns applied; null when it was never accepted.
Json DemoCompany::servedOrder(const QString& orderId) const {
    const Json kept = acceptedOrder(orderId);
    return kept.is_null() ? kept : orderDtoOf(kept);
}

// A page of the order search: the orders changed since "last_update" and sold within the days
// "start_date" to "end_date" (company days), deleted ones only "with_deleted", newest sale first,
// grouped by sale day.
Json DemoCompany::orderSearchPage(const SeenRequest& r) const {
    // Each order is built in full before it is filtered, because the deletion flag, the change
    // time and the company day are derived values that the stored order does not have.
    const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
    const int limit = std::clamp(r.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 1000);
    const QString since = r.query.queryItemValue(QStringLiteral("last_update"), QUrl::FullyDecoded);
    const QString from = r.query.queryItemValue(QStringLiteral("start_date"), QUrl::FullyDecoded);
    const QString to = r.query.queryItemValue(QStringLiteral("end_date"), QUrl::FullyDecoded);
    const bool withDeleted = r.query.queryItemValue(QStringLiteral("with_deleted")) == QLatin1String("true");
    std::vector<Json> matches;
    for (const Json& kept : _orders) {
        Json dto = orderDtoOf(kept);
        if (!withDeleted && dto["deleted"].get<bool>()) continue;
        const QString changed = dto["updated_at"].is_string() ? QString::fromStdString(dto["updated_at"].get<std::string>()) : QString();
        // Compares UTC texts. An order changed exactly at the given time is included, so a client
        // that repeats its last time misses nothing.
        if (!since.isEmpty() && changed < since) continue;
        // The first ten characters are the date on the company's clock, so a sale at 20:30 UTC
        // belongs to the next day.
        const QString day = dto["display_sold_at"].is_string() ? QString::fromStdString(dto["display_sold_at"].get<std::string>()).left(10)
                                                               : QString();
        // Both limits include their own day; giving the same date for both selects that one day.
        if (!from.isEmpty() && day < from) continue;
        if (!to.isEmpty() && day > to) continue;
        matches.push_back(std::move(dto));
    }
    // Newest first by comparing the texts. The stable sort leaves sales of the same second in the
    // order they were accepted, so pages do not shuffle between calls.
    std::stable_sort(matches.begin(), matches.end(), [](const Json& a, const Json& b) {
        return a.value("display_sold_at", std::string()) > b.value("display_sold_at", std::string());
    });
    Json groups = Json::array();
    // Pages count orders, not days. A day whose sales cross a page border therefore appears in
    // both pages, each with its own part.
    for (std::size_t i = std::size_t(page - 1) * std::size_t(limit); i < matches.size() && i < std::size_t(page) * std::size_t(limit); ++i) {
        const std::string day = matches[i].value("display_sold_at", std::string()).substr(0, 10);
        // Opens a new group when the date changes. This works because the matches are sorted, so
        // that orders of one day stand together.
        if (groups.empty() || groups.back()["date"] != day) groups.push_back({{"date", day}, {"orders", Json::array()}});
        groups.back()["orders"].push_back(matches[i]);
    }
    return {{"count", matches.size()}, {"orders_sorted_by_date_list", groups}};
}

// ---- Routes -------------------------------------------------------------------------------------

void DemoCompany::installRoutes() {
    test::FakeBackOffice& server = _server;
    const std::string cid = s(companyId());

    // Knows one company by its exact name; any other name is answered with 404.
    server.route("GET", QStringLiteral("/v1/company-search"), [cid](const SeenRequest& r) {
        if (r.query.queryItemValue(QStringLiteral("name")) != QLatin1String(companyName)) return notFound();
        return FakeReply::json({{"id", cid}, {"subdomen", companyName}, {"name", "Demo Market"}});
    });
    server.route("POST", QStringLiteral("/v2/auth/standard/login"), [this, cid](const SeenRequest& r) {
        // Parsing without exceptions turns an unreadable body into a value that is no object,
        // which then ends in the ordinary refusal.
        const Json body = Json::parse(r.body.toStdString(), nullptr, false);
        const DemoUser* who = nullptr;
        if (body.is_object() && body.value("company_id", std::string()) == cid)
            for (const DemoUser& u : _users)
                if (body.value("phone", std::string()) == s(u.phone) && body.value("password", std::string()) == s(u.password))
                    who = &u;
        // A wrong company, phone or password gives the same answer, without telling which of them
        // was wrong.
        if (!who)
            return FakeReply::json({{"error", {{"message", "username or password is wrong"}, {"code", "401"}}}}, 401);
        issueTokens(*who);
        return FakeReply::json({{"code", 200},
                                {"message", "ok"},
                                {"data",
                                 {{"company_id", cid},
                                  {"subdomen", companyName},
                                  {"token", {{"access_token", s(_server.accessToken)}, {"refresh_token", s(_server.refreshToken)},
                                             {"refresh_in_seconds", 3600}}},
                                  {"user", {{"id", s(who->id)}, {"active", 1}}},
                                  {"user_found", true},
                                  {"device_id", 1}}}});
    });
    server.route("GET", QStringLiteral("/v1/system/current-utc-time"),
                 [](const SeenRequest&) { return FakeReply::json({{"current_utc_time", s(nowText())}}); });
    // Before the first login there is no current user, and the answer is 404.
    server.route("GET", QStringLiteral("/v1/user-self"), [this](const SeenRequest&) {
        return signedIn() ? FakeReply::json(userJson(*signedIn())) : notFound();
    });
    server.route("GET", QStringLiteral("/v1/user"), [this](const SeenRequest&) {
        Json users = Json::array();
        for (const DemoUser& u : _users) users.push_back(userJson(u));
        return FakeReply::json({{"users", users}, {"count", users.size()}});
    });
    // The handler refers to the element in `_users`, not to a copy, and builds the tree at request
    // time, so a slug granted to the user later appears in the next answer.
    for (const DemoUser& u : _users)
        server.route("GET", QStringLiteral("/v2/user/%1/permissions").arg(u.id),
                     [this, &u](const SeenRequest&) { return FakeReply::json(permissionsJson(u)); });
    // Registered as a ready body, computed once at this point. That suits data that does not
    // change while the company runs; what does change goes through a handler.
    server.json("GET", QStringLiteral("/v1/shop"), shopsJson());
    server.json("GET", QStringLiteral("/v1/company"),
                {{"id", cid}, {"name", "Demo Market"}, {"legal_name", "ООО «Демо Маркет»"}, {"subdomen", companyName},
                 {"is_active", true}, {"shops_count", cashboxCount}, {"time_zone_name", "Asia/Tashkent"},
                 {"time_zone_gmt", "+05:00"}, {"is_paid", true}, {"is_test", true}, {"finances_enabled", true},
                 {"created_at", seededAt}});
    // The rate is the one the purchase prices were converted with, so multiplying them back gives
    // about the amounts in sum they came from.
    server.json("GET", QStringLiteral("/v2/company-currencies"),
                {{"company_id", cid},
                 {"retail_currency", {{"type", "retail"}, {"code", "UZS"}, {"precision", 0}}},
                 {"supply_currencies", Json::array({{{"type", "supply"}, {"code", "USD"}}})},
                 {"currency_rates", Json::array({{{"source_currency", "USD"}, {"target_currency", "UZS"}, {"rate", dollarRate}}})}});
    server.json("GET", QStringLiteral("/v1/company-payment-type"),
                {{"company_payment_types", paymentTypesJson()}, {"count", paymentSeeds.size()}});
    // Without a shop id both cashboxes are listed; an unknown shop gives an empty list.
    server.route("GET", QStringLiteral("/v1/cash-box"), [this](const SeenRequest& r) {
        const QString shop = r.query.queryItemValue(QStringLiteral("shop_id"));
        Json boxes = Json::array();
        for (int k = 0; k < cashboxCount; ++k)
            if (shop.isEmpty() || shop == shopId(k)) boxes.push_back(cashboxJson(k, true));
        return FakeReply::json({{"cash_boxes", boxes}, {"count", boxes.size()}});
    });
    server.route("GET", QStringLiteral("/v1/cashbox-current-status"), [this](const SeenRequest& r) {
        return FakeReply::json(cashboxStatus(r.query.queryItemValue(QStringLiteral("cashbox_id"))));
    });
    // Opening and closing a shift: the answer comes over the websocket.
    server.route("POST", QStringLiteral("/v1/cashbox-history"), [this](const SeenRequest& r) {
        const Json body = r.json();
        const QString box = QString::fromStdString(body.value("cashbox_id", std::string()));
        const bool open = body.value("action_type", std::string()) == "open";
        // Creates a record for a cashbox that had none, so the answer below finds a history even
        // when the first request is a close.
        Shift& shift = _shifts[box];
        // Opening an open shift changes nothing: its id and devices stay, no amount is added, and
        // the answer repeats the running shift.
        if (open && !shift.open) {
            openShift(box, QString::fromStdString(body.value("user_id", std::string())));
            // The opening amount is cash put into the drawer.
            for (const Json& entry : body.value("amount", Json::array()))
                if (entry.is_object() && entry.value("type", std::string()) == "debit" && entry.contains("amount") &&
                    entry["amount"].is_number())
                    _balances[box].cash += entry["amount"].get<double>();
        } else if (!open) {
            shift.open = false;
        }
        const std::string id = nextCorrelation();
        // Taken after the change, so it reports the new state. The HTTP answer carries the
        // correlation id and no result.
        answerLater(cashboxStatus(box)["history"], 200, id);
        return FakeReply::json({{"message", id}});
    });
    server.route("POST", QStringLiteral("/v1/cashbox-history-device"), [this](const SeenRequest& r) {
        const Json body = r.json();
        const QString box = QString::fromStdString(body.value("cashbox_id", std::string()));
        const std::string id = nextCorrelation();
        auto found = _shifts.find(box);
        // Joining or leaving needs an open shift. The refusal arrives as status 400 over the
        // socket, while the HTTP request itself still succeeds.
        if (found == _shifts.end() || !found->second.open) {
            answerLater(nullptr, 400, id);
        } else if (body.value("is_closable", false)) {
            // The workstation leaves the shift; the last one to leave closes it.
            auto& devices = found->second.devices;
            // The company knows one workstation, number 1, the id the login hands out. Joining
            // twice lists it twice, and this removes all its entries, so one leave is enough.
            std::erase(devices, qint64(1));
            if (devices.empty()) found->second.open = false;
            answerLater({{"cashbox_history_id", s(found->second.historyId)}, {"left", true}}, 200, id);
        } else {
            found->second.devices.push_back(1);
            answerLater({{"cashbox_history_id", s(found->second.historyId)}, {"joined", true}}, 200, id);
        }
        return FakeReply::json({{"message", id}});
    });
    server.route("PUT", QStringLiteral("/v1/change-cashbox/") + cashboxId(0), [](const SeenRequest&) { return FakeReply::json({{"message", "ok"}}); });
    server.route("PUT", QStringLiteral("/v1/change-cashbox/") + cashboxId(1), [](const SeenRequest&) { return FakeReply::json({{"message", "ok"}}); });

    // Catalogue references.
    server.route("GET", QStringLiteral("/v2/category-list"), [this](const SeenRequest& r) {
        return FakeReply::json({{"count", _categories.size()}, {"categories", pageOf(_categories, r)}});
    });
    server.route("GET", QStringLiteral("/v2/category"), [this](const SeenRequest&) {
        return FakeReply::json({{"count", _categories.size()}, {"categories", _categories}});
    });
    server.route("GET", QStringLiteral("/v2/measurement-unit"), [this](const SeenRequest&) {
        return FakeReply::json({{"count", _units.size()}, {"measurement_units", _units}});
    });
    server.json("GET", QStringLiteral("/v2/brand"), {{"brands", Json::array()}, {"count", 0}});
    server.json("GET", QStringLiteral("/v2/supplier"), {{"count", 0}, {"suppliers", Json::array()}});
    // The company's fields for the registry's class and package codes (a card made at the till
    // carries them, so the fiscal module takes its sale).
    auto characteristic = [cid](const char* id, const char* name, const char* systemName) {
        return Json{{"id", id}, {"company_id", cid}, {"name", name}, {"system_name", systemName}, {"is_editable", true},
                    {"visible_when_deleted", false}, {"is_deletable", false}, {"is_dynamic", true}, {"type", "text"},
                    {"deleted_at", 0}};
    };
    server.json("GET", QStringLiteral("/v2/product-characteristic"),
                {{"product_characteristics",
                  Json::array({characteristic("df000001-0000-4000-8000-000000000001", "ИКПУ", "CLASS_CODE"),
                               characteristic("df000001-0000-4000-8000-000000000002", "Код упаковки", "PACKAGE_CODE_OFD")})},
                 {"active_count", 2},
                 {"deleted_count", 0}});
    // The registry knows a single barcode, which the catalogue does not have. Others get an empty
    // list with status 200, not an error.
    server.route("GET", QStringLiteral("/v2/gs1-product"), [](const SeenRequest& r) {
        if (r.query.queryItemValue(QStringLiteral("barcode_exact_match")) != registryOnlyBarcode())
            return FakeReply::json({{"products", Json::array()}});
        return FakeReply::json({{"products", Json::array({{{"id", "gs1-1"}, {"barcode", s(registryOnlyBarcode())},
                                                           {"name", s(registryOnlyName())}, {"sku", "GT-100"},
                                                           {"brand_name", "Ahmad Tea"}, {"ikpu", "10202001009999999"},
                                                           {"package_code", "1509999"}}})}});
    });
    _server.publicPrefixes.append(QStringLiteral("/feature-flags"));
    server.json("GET", QStringLiteral("/feature-flags"),
                {{"toggles", Json::array({{{"name", "sales-quick-create-product"}, {"enabled", true}}})}});
    server.json("GET", QStringLiteral("/v2/product-custom-field-value"), {{"count", 0}, {"product_custom_fields", Json::array()}});
    server.json("GET", QStringLiteral("/v2/product-setting"),
                {{"company_id", cid}, {"allow_negative_balance", true}, {"permit_negative_marginality", true}, {"gs1", true},
                 {"multiple_barcodes", false}, {"discount_limit_enabled", false}, {"product_discount_limit", 100},
                 {"free_price_limit", false}, {"no_discount_below_cost", false}, {"discounts", Json::array()}});
    // Favourites: the first ten products (the catalogue's kinds of goods in turn: pieces, weighed
    // and marked goods) and the first two categories.
    for (int i = 0; i < 10 && std::size_t(i) < _products.size(); ++i) {
        const Json& p = _products[std::size_t(i)];
        // Copies the name at this point, and takes the position from the loop, so the products
        // occupy places 0 to 9.
        _bookmarks.push_back({{"id", s(QStringLiteral("bookmark-%1").arg(_nextBookmark++))}, {"company_id", cid},
                              {"entity_type", "product"}, {"entity_id", p["id"]},
                              {"entity_info", {{"name", p["name"]}, {"image", nullptr}}}, {"position", i},
                              {"updated_at", "2026-12-01T08:00:00.000Z"}});
    }
    // Places 10 and 11 are fixed, so the categories follow the products even when the catalogue
    // has fewer than ten.
    for (std::size_t c = 0; c < 2 && c < _categories.size(); ++c)
        _bookmarks.push_back({{"id", s(QStringLiteral("bookmark-%1").arg(_nextBookmark++))}, {"company_id", cid},
                              {"entity_type", "category"}, {"entity_id", _categories[c]["id"]},
                              {"entity_info", {{"name", _categories[c]["name"]}, {"image", nullptr}}},
                              {"position", 10 + int(c)}, {"updated_at", "2026-12-01T08:00:00.000Z"}});
    server.route("GET", QStringLiteral("/v2/company-bookmark"), [this](const SeenRequest& r) {
        const int page = std::max(1, r.query.queryItemValue(QStringLiteral("page")).toInt());
        // A missing limit becomes 1 and the largest page is 100; the count is that of the whole
        // list.
        const int limit = std::clamp(r.query.queryItemValue(QStringLiteral("limit")).toInt(), 1, 100);
        Json list = Json::array();
        for (std::size_t i = std::size_t((page - 1) * limit); i < _bookmarks.size() && list.size() < std::size_t(limit); ++i)
            list.push_back(_bookmarks[i]);
        return FakeReply::json({{"bookmarks", list}, {"count", _bookmarks.size()}});
    });
    server.route("POST", QStringLiteral("/v2/company-bookmark"), [this, cid](const SeenRequest& r) {
        const Json body = r.json();
        // An entity can be a favourite once. Type and id are compared together, so a product and a
        // category could share an id.
        for (const Json& b : _bookmarks)
            if (b["entity_type"] == body.value("entity_type", Json()) && b["entity_id"] == body.value("entity_id", Json()))
                return FakeReply::json({{"message", "bookmark exists"}}, 409);
        // The new favourite goes to the end of the list, its position being the current size. The
        // answer is the stored row, which tells the client the new id.
        const Json created = {{"id", s(QStringLiteral("bookmark-%1").arg(_nextBookmark++))}, {"company_id", cid},
                              {"entity_type", body.value("entity_type", "product")}, {"entity_id", body.value("entity_id", "")},
                              {"entity_info", nullptr}, {"position", int(_bookmarks.size())},
                              {"updated_at", s(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs))}};
        _bookmarks.push_back(created);
        return FakeReply::json(created);
    });
    server.routeUnder("DELETE", QStringLiteral("/v2/company-bookmark/"), [this](const SeenRequest& r) {
        // The id is the last segment of the path: "/v2/company-bookmark/bookmark-3" removes
        // "bookmark-3".
        const Json id = s(r.path.section(QLatin1Char('/'), -1));
        for (auto it = _bookmarks.begin(); it != _bookmarks.end(); ++it)
            if ((*it)["id"] == id) {
                // Erasing invalidates the iterator, so the handler returns at once instead of
                // going on with the loop.
                _bookmarks.erase(it);
                return FakeReply::json({{"message", "deleted"}});
            }
        return FakeReply::json({{"message", "bookmark not found"}}, 404);
    });
    server.route("PATCH", QStringLiteral("/v2/company-bookmark/positions"), [this](const SeenRequest& r) {
        const Json body = r.json();
        // Changes the positions alone and leaves the list's own order, so a client has to sort by
        // "position". Ids that are not in the list are ignored.
        for (const Json& moved : body.value("bookmarks", Json::array()))
            for (Json& b : _bookmarks)
                if (b["id"] == moved.value("id", Json())) b["position"] = moved.value("position", 0);
        return FakeReply::json({{"message", "ok"}});
    });
    server.json("GET", QStringLiteral("/v1/cheque"), {{"cheques", Json::array({receiptTemplateJson()})}, {"count", 1}});
    server.json("GET", QStringLiteral("/v1/loyalty-program"), nullptr);

    // Products: pages, and the first load's cache in chunk files of 250.
    server.route("GET", QStringLiteral("/v2/product-search"), [this](const SeenRequest& r) { return FakeReply::json(productsPage(r)); });
    // Products by id, deleted ones too (the program asks which of its products were deleted).
    server.route("POST", QStringLiteral("/v2/product-search-with-filters"), [this](const SeenRequest& r) {
        const Json body = r.json();
        const int page = std::max(1, body.value("page", 1));
        const int limit = std::clamp(body.value("limit", 100), 1, 1000);
        std::vector<const Json*> matches;
        // Ids that are no string or no seeded product are left out without an error, so the caller
        // learns which are missing by comparing with what it asked for.
        for (const Json& id : body.value("product_ids", Json::array()))
            if (const Json* p = id.is_string() ? seededProduct(id.get<std::string>()) : nullptr) matches.push_back(p);
        Json list = Json::array();
        for (std::size_t i = std::size_t((page - 1) * limit); i < matches.size() && list.size() < std::size_t(limit); ++i)
            list.push_back(*matches[i]);
        return FakeReply::json({{"products", list}, {"count", matches.size()}});
    });
    // Static, so the handlers below can use it without capturing it.
    static constexpr std::size_t chunk = 250;
    // Rounds up: 1001 products need (1001 + 249) / 250 = 5 files, the last of them holding one
    // product.
    const std::size_t chunks = (_products.size() + chunk - 1) / chunk;
    for (std::size_t c = 0; c < chunks; ++c) {
        // File names count from 1 and c from 0, so "products-1.json" holds products 0 to 249.
        // Captures c by value, because each handler needs its own.
        server.route("GET", QStringLiteral("/cache/products-%1.json").arg(c + 1), [this, c](const SeenRequest&) {
            Json list = Json::array();
            for (std::size_t i = c * chunk; i < std::min(_products.size(), (c + 1) * chunk); ++i) list.push_back(_products[i]);
            return FakeReply::json({{"products", list}});
        });
    }
    // Answers with a correlation id; the list of files follows over the socket. Its addresses and
    // sizes must agree with the chunk routes above, which is why both use the same `chunk` and
    // `chunks`.
    server.route("GET", QStringLiteral("/v2/product-search/cache"), [this, chunks, cid](const SeenRequest&) {
        Json descriptors = Json::array();
        const QString base = _server.apiBase().chopped(4);  // without "/api"
        for (std::size_t c = 0; c < chunks; ++c)
            descriptors.push_back({{"id", c + 1}, {"url", s(base + QStringLiteral("/cache/products-%1.json").arg(c + 1))},
                                   {"company_id", cid}, {"created_at", seededAt}, {"updated_at", seededAt},
                                   {"current_records", std::min(chunk, _products.size() - c * chunk)},
                                   {"total_records", _products.size()}, {"method", "getProductsCache"}, {"union_id", "demo"}});
        const std::string id = nextCorrelation();
        answerLater({{"product_cache", descriptors}, {"current_records", _products.size()}, {"total_records", _products.size()},
                     {"union_id", "demo"}},
                    200, id);
        return FakeReply::json({{"message", id}});
    });
    // Brands and suppliers named from the product form.
    for (const auto& [path, prefix] : {std::pair{QStringLiteral("/v2/brand"), QStringLiteral("demo-brand-")},
                                       std::pair{QStringLiteral("/v1/supplier"), QStringLiteral("demo-supplier-")}})
        server.route("POST", path, [this, prefix = prefix](const SeenRequest& r) {
            // Brands, suppliers and products draw from one counter, so no number is used twice
            // among them. Nothing is stored; the answer just gives the name an id.
            const Json body = r.json();
            return FakeReply::json({{"data", {{"id", s(prefix + QString::number(_nextCreatedProduct++))},
                                              {"name", body.value("name", std::string())}}}});
        });
    server.route("POST", QStringLiteral("/v2/product"), [this](const SeenRequest& r) {
        // An id chosen by the till is kept as sent, and one is made up only when it is missing or
        // empty.
        Json product = r.json();
        // The back office names the card it stores.
        if (product.value("id", std::string()).empty())
            product["id"] = s(QStringLiteral("demo-created-%1").arg(_nextCreatedProduct++));
        // Kept apart from the seeded catalogue: order lines find the product through
        // productById(), while the search and the cache files go on serving the seeded ones.
        _createdProducts.push_back(product);
        return FakeReply::json({{"id", product["id"]}, {"message", "created"}});
    });

    // Goods receipts: a key is booked once; a repeat, and the outcome asked for, get the kept verdict.
    server.route("POST", QStringLiteral("/v2/product-import/create-with-products"), [this](const SeenRequest& r) {
        const QString key = QString::fromUtf8(r.header("Idempotency-Key"));
        // Without a key a repeat could not be told from a new receipt, so the request is refused
        // and nothing is booked.
        if (key.isEmpty()) return FakeReply::json({{"error", {{"message", "idempotency key missing"}}}}, 400);
        // A repeat returns here, before the receipt is stored, so sending one twice after a lost
        // answer leaves a single booking.
        if (const auto kept = _receiptVerdicts.find(key); kept != _receiptVerdicts.end()) return FakeReply::json(kept->second);
        _receipts.push_back(r.json());
        Json verdict = {{"data", {{"products", Json::array()}, {"errors", Json::array()}}}, {"status_code", 200}};
        _receiptVerdicts[key] = verdict;
        return FakeReply::json(verdict);
    });
    server.route("GET", QStringLiteral("/v2/product-import/outcome"), [this](const SeenRequest& r) {
        // Lets a client that lost the answer find out what happened: a known key gives the same
        // verdict as the first time, and 404 means that no receipt was booked under it.
        const auto kept = _receiptVerdicts.find(r.query.queryItemValue(QStringLiteral("idempotency_key")));
        if (kept == _receiptVerdicts.end()) return FakeReply::json({{"error", "unknown key"}}, 404);
        return FakeReply::json(kept->second);
    });

    // Photos from the product form: the form part "file" is kept and served back at the address
    // the answer names; a body without one is refused as the back office refuses it.
    server.route("POST", QStringLiteral("/v1/upload"), [this](const SeenRequest& r) {
        const std::optional<FormFile> file = formFileOf(r.header("Content-Type"), r.body);
        if (!file || file->data.isEmpty()) return FakeReply::json({{"message", "file is required"}}, 400);
        // Takes what follows the last dot, in lower case: "photo.JPG" gives "jpg".
        QString extension = QFileInfo(file->fileName).suffix().toLower();
        if (extension.isEmpty()) extension = QStringLiteral("jpeg");
        // Numbered by how many uploads there are already. As none is removed, names do not repeat,
        // and two photos with the same file name stay apart.
        const QString name = QStringLiteral("demo-upload-%1.%2").arg(_uploads.size() + 1).arg(extension);
        _uploads[name] = {file->contentType.isEmpty() ? QByteArray("application/octet-stream") : file->contentType, file->data};
        const QString url = _server.apiBase().chopped(4) + QStringLiteral("/files/") + name;  // without "/api"
        return FakeReply::json({{"filename", s(name)}, {"file_url", s(url)}});
    });
    server.routeUnder("GET", QStringLiteral("/files/"), [this](const SeenRequest& r) {
        // The last path segment is the key under which the upload was stored, the same name that
        // ends the address given out by the upload.
        const auto found = _uploads.find(r.path.section(QLatin1Char('/'), -1));
        if (found == _uploads.end()) return FakeReply::json({{"message", "not found"}}, 404);
        return FakeReply{200, found->second.data, found->second.contentType, {}};
    });

    // Customers: list, cache, creation.
    server.route("GET", QStringLiteral("/v1/customer"), [this](const SeenRequest& r) {
        // The list is taken once, so that the count and the page come from the same state.
        const Json all = customersJson();
        return FakeReply::json({{"count", all.size()}, {"customers", pageOf(all, r)}});
    });
    server.route("GET", QStringLiteral("/cache/customers-1.json"),
                 [this](const SeenRequest&) { return FakeReply::json({{"customers", customersJson()}}); });
    server.route("GET", QStringLiteral("/v1/customer/cache"), [this, cid](const SeenRequest&) {
        // The last four characters of the API base are "/api"; the cache files lie beside it and
        // not under it.
        const QString base = _server.apiBase().chopped(4);
        const std::string id = nextCorrelation();
        answerLater({{"customer_cache", Json::array({{{"id", 1}, {"url", s(base + QStringLiteral("/cache/customers-1.json"))},
                                                      {"company_id", cid}, {"created_at", seededAt}, {"updated_at", seededAt},
                                                      {"method", "getCustomersCache"}}})}},
                    200, id);
        return FakeReply::json({{"message", id}});
    });
    // A creation names its card by the id the till chose: the card is kept once, and every sending
    // of it is confirmed over the websocket with the card as kept.
    server.route("POST", QStringLiteral("/v1/customer"), [this](const SeenRequest& r) {
        Json customer = r.json();
        const std::string customerId = customer.is_object() ? customer.value("id", std::string()) : std::string();
        if (customerId.empty()) return FakeReply::json({{"error", {{"message", "customer id is required"}, {"code", "400"}}}}, 400);
        // Looks among the seeded customers as well as the created ones, so a card sent under the
        // debtor's id does not replace him.
        std::optional<Json> kept;
        for (const Json& known : customersJson())
            if (known.value("id", std::string()) == customerId) kept = known;
        if (!kept) {
            // The company and both times are set here, whatever the till sent for them.
            customer["company_id"] = s(companyId());
            customer["created_at"] = s(nowText());
            customer["last_update_date"] = s(nowText());
            _createdCustomers.push_back(customer);
            kept = customer;
        }
        const std::string id = nextCorrelation();
        // Sends the card as stored: a repeat with a different name is answered with the first one.
        answerLater(*kept, 200, id);
        return FakeReply::json({{"message", id}});
    });
    // Customer debts: the debtor's one debt, its repayments, the debtors' list and their summary.
    server.route("GET", QStringLiteral("/v1/debt"), [this](const SeenRequest&) {
        return FakeReply::json({{"count", 1}, {"data", Json::array({_debt})}});
    });
    server.route("GET", QStringLiteral("/v1/debt/") + debtorDebtId(), [this](const SeenRequest&) { return FakeReply::json(_debt); });
    server.route("POST", QStringLiteral("/v1/debt/") + debtorDebtId(), [this](const SeenRequest& r) {
        const Json body = r.json();
        const double amount = body.value("amount", 0.0);
        // What is still owed: 150 000 - 25 000 = 125 000 before the first repayment through this
        // route.
        const double open = _debt["amount"].get<double>() - _debt["paid_amount"].get<double>();
        // Refuses zero, negative and excessive amounts before anything changes. With 125 000 open,
        // 125 000 is accepted and 130 000 is not.
        if (!(amount > 0) || amount > open) return FakeReply::json({{"error", {{"message", "INVALID_AMOUNT"}}}}, 422);
        Json payments = Json::array();
        // The ids combine the number of transactions with the payment's place: with one
        // transaction on record the payments become 11, 12 and so on, which stays unique for up to
        // ten payments in a repayment. They have to be built before the transaction is added, as
        // that changes the count.
        for (const Json& p : body.value("payments", Json::array()))
            payments.push_back({{"id", s(QStringLiteral("d0000003-0000-4000-8000-%1").arg(_debt["transactions"].size() * 10 + payments.size() + 1, 12, 10, QLatin1Char('0')))},
                                {"amount", p.value("amount", Json(0))},
                                {"payment_type", {{"id", p.value("company_payment_type_id", Json())}, {"name", nullptr}, {"payment_type_id", nullptr}}}});
        _debt["transactions"].push_back({{"id", s(QStringLiteral("d0000004-0000-4000-8000-%1").arg(_debt["transactions"].size() + 1, 12, 10, QLatin1Char('0')))},
                                         {"external_id", std::to_string(_debt["transactions"].size() + 1)},
                                         {"debt_id", s(debtorDebtId())},
                                         {"comment", nullptr},
                                         {"shop", {{"id", body.value("shop_id", Json())}, {"name", nullptr}}},
                                         {"created_by", nullptr},
                                         {"created_at", s(nowText())},
                                         {"payments", payments},
                                         {"amount", body.value("amount", Json(0))},
                                         {"customer", nullptr},
                                         {"source_type", "cashbox"},
                                         {"source_id", nullptr},
                                         {"cashbox_id", nullptr}});
        const double paid = _debt["paid_amount"].get<double>() + amount;
        _debt["paid_amount"] = paid;
        // Paying exactly what is open gives "fully_paid"; anything less leaves "partially_paid".
        _debt["status"] = paid >= _debt["amount"].get<double>() ? "fully_paid" : "partially_paid";
        _debt["updated_at"] = s(nowText());
        // The debtor's card repeats the open amount for the customer lists, so it has to follow
        // the debt.
        _customers.front()["debt_amount"] = _debt["amount"].get<double>() - paid;
        return FakeReply::json({{"message", "Payment made successfully"}});
    });
    server.route("GET", QStringLiteral("/v1/customers-list"), [this](const SeenRequest&) {
        Json debtor = _customers.front();
        return FakeReply::json({{"count", 1}, {"customers", Json::array({debtor})}});
    });
    server.route("GET", QStringLiteral("/v1/customer-debt/") + debtorCustomerId(), [this](const SeenRequest&) {
        // The summary is worked out from the debt at each request: once nothing is open the count
        // is 0. Transactions are appended, so the last one is the latest repayment.
        const double open = _debt["amount"].get<double>() - _debt["paid_amount"].get<double>();
        return FakeReply::json({{"total_unpaid_debts_count", open > 0 ? 1 : 0}, {"total_active_debt_amount", open},
                                {"last_debt_amount", _debt["amount"]},
                                {"last_repayment_date", _debt["transactions"].empty() ? Json(nullptr) : _debt["transactions"].back()["created_at"]}});
    });

    // Orders: each order id takes effect once; a repeat gets the same verdict.
    server.route("POST", QStringLiteral("/v2/order-offline"), [this](const SeenRequest& r) {
        const Json body = r.json();
        Json verdicts = Json::array();
        // A body without an "orders" list is answered with an empty list of verdicts.
        if (body.is_object() && body.contains("orders") && body["orders"].is_array()) {
            for (const Json& order : body["orders"]) {
                const QString id = QString::fromStdString(order.value("order_id", std::string()));
                // Increments for every delivery but lets only the first one through. Repeats are
                // thus visible in orderDeliveries() without booking the money or the returned
                // quantities again.
                if (++_orderDeliveries[id] == 1) {
                    Json kept = order;
                    kept["server_order_number"] = _nextOrderNumber++;
                    book(kept);
                    bookReturnOnParent(kept);
                    _orders.push_back(kept);
                    // The entry also marks the id as accepted: editing updates the time if it is
                    // there, and deleting requires it.
                    _orderChangedAt[s(id)] = s(nowText());
                }
                // A repeat is reported as a success too, so a till that lost the first answer can
                // stop sending.
                verdicts.push_back({{"order_id", s(id)}, {"type", "success"}});
            }
        }
        return FakeReply::json({{"data", {{"orders", verdicts}}}, {"status_code", 200}});
    });
    // An edit of an accepted order: kept as it came, its verdict over the socket.
    server.routeUnder("PUT", QStringLiteral("/v2/order/"), [this](const SeenRequest& r) {
        Json edit = r.json();
        // A body that is no object becomes an empty edit, so that the order id can still be set on
        // it.
        if (!edit.is_object()) edit = Json::object();
        // The id from the path replaces one in the body, so the edit belongs to the order that was
        // addressed.
        edit["order_id"] = s(r.path.mid(QStringLiteral("/v2/order/").size()));
        // Stored without checking that the order exists. orderDtoOf() matches edits by id, so one
        // that comes before its order takes effect once the order is accepted.
        _orderEdits.push_back(edit);
        if (const auto known = _orderChangedAt.find(edit["order_id"].get<std::string>()); known != _orderChangedAt.end())
            known->second = s(nowText());
        const std::string id = nextCorrelation();
        answerLater({{"order_id", edit["order_id"]}}, 200, id);
        return FakeReply::json({{"message", id}});
    });
    // A deletion of an accepted order takes effect once; its verdict comes over the socket. An order
    // the back office never received is not found.
    server.routeUnder("DELETE", QStringLiteral("/v2/order/"), [this](const SeenRequest& r) {
        const std::string orderId = s(r.path.mid(QStringLiteral("/v2/order/").size()));
        const auto known = _orderChangedAt.find(orderId);
        if (known == _orderChangedAt.end())
            return FakeReply::json({{"error", {{"message", "order not found"}, {"code", "404"}}}}, 404);
        // The set reports whether the id is new, so a repeated deletion is confirmed again but
        // does not move the change time. The order stays stored and is served with its "deleted"
        // flag.
        if (_deletedOrders.insert(orderId).second) known->second = s(nowText());
        const std::string id = nextCorrelation();
        answerLater({{"order_id", orderId}}, 200, id);
        return FakeReply::json({{"message", id}});
    });
    // The orders it holds, as the first load's cache (one file) and as order searches.
    server.route("GET", QStringLiteral("/cache/orders-1.json"), [this](const SeenRequest&) {
        // Deleted orders are included, marked by their flag, unlike in the order search, which
        // leaves them out unless asked.
        Json all = Json::array();
        for (const Json& kept : _orders) all.push_back(orderDtoOf(kept));
        return FakeReply::json(all);
    });
    server.route("GET", QStringLiteral("/v2/order-by-date-with-items/cache"), [this, cid](const SeenRequest&) {
        const QString base = _server.apiBase().chopped(4);
        const std::string id = nextCorrelation();
        const std::string now = s(nowText());
        // The counts are those at the time of this request, while the file itself is built when it
        // is fetched.
        answerLater({{"order_cache", Json::array({{{"id", 1}, {"url", s(base + QStringLiteral("/cache/orders-1.json"))},
                                                   {"company_id", cid}, {"created_at", now}, {"updated_at", now},
                                                   {"current_records", _orders.size()}, {"total_records", _orders.size()},
                                                   {"method", "getOrdersCache"}, {"union_id", "demo"}}})},
                     {"current_records", _orders.size()},
                     {"total_records", _orders.size()},
                     {"union_id", "demo"}},
                    200, id);
        return FakeReply::json({{"message", id}});
    });
    server.route("GET", QStringLiteral("/v3/order-search"), [this](const SeenRequest& r) { return FakeReply::json(orderSearchPage(r)); });
    // The integrations: the scales, installed, so that scale labels sell by weight, and the QR
    // payment application, which the setup wizard installs and removes.
    server.route("GET", QStringLiteral("/v1/application"), [this](const SeenRequest&) {
        Json marvoPay = {{"id", marvoPayApplicationId},
                         {"name", "MarvoPay"},
                         {"category", "Платежи"},
                         {"short_description", "QR-оплата через Payme, Click и Uzum"},
                         {"full_description", "Покупатель оплачивает покупку, отсканировав QR-код в приложении своего кошелька."},
                         {"created_by", "Marvo"},
                         {"phone_numbers", Json::array({"+998 78 113 00 00"})},
                         {"site", "marvo.uz"},
                         {"status", 1},
                         {"app_company_status", _marvoPayInstalled ? 1 : 0}};
        // The date is sent only while the application is installed. Removing it updates the stored
        // time too, but that does not show.
        if (_marvoPayInstalled) marvoPay["app_activate_date"] = _marvoPayActivatedAt;
        return FakeReply::json({{"applications", Json::array({{{"id", scalesApplicationId}, {"name", "Весы"}, {"status", 1},
                                                                {"app_company_status", 1}, {"app_activate_date", seededAt}},
                                                               marvoPay})},
                                {"count", 2}});
    });
    // Makes the handler for either direction. The inner function copies `installed`, since the
    // argument is gone by the time a request comes.
    const auto installing = [this](bool installed) {
        return [this, installed](const SeenRequest& r) {
            // Other application ids are confirmed without effect, so the scales stay installed.
            if (r.json().value("application_id", std::string()) == marvoPayApplicationId) {
                _marvoPayInstalled = installed;
                _marvoPayActivatedAt = QDateTime::currentDateTimeUtc().toString(Qt::ISODate).toStdString();
            }
            return FakeReply::json({{"message", "ok"}});
        };
    };
    server.route("POST", QStringLiteral("/v1/application/activate"), installing(true));
    server.route("POST", QStringLiteral("/v1/application/deactivate"), installing(false));
    // The QR payment service's shop settings: none at first; a write replaces the shops it names.
    server.route("GET", QStringLiteral("/v1/marvo-pay/onboarding"),
                 [this](const SeenRequest&) { return FakeReply::json({{"shops", _marvoPayShops}}); });
    server.route("PUT", QStringLiteral("/v1/marvo-pay/onboarding"), [this](const SeenRequest& r) {
        const Json body = r.json();
        // Checked before the loop, so a malformed request changes none of the stored shops.
        if (!body.is_object() || !body.contains("shops") || !body["shops"].is_array())
            return FakeReply::json({{"message", "shops expected"}}, 400);
        // Each shop sent replaces the stored one with the same id as a whole, or is added when
        // there is none. Shops that are not mentioned keep their settings.
        for (const Json& shop : body["shops"]) {
            bool replaced = false;
            for (Json& kept : _marvoPayShops)
                if (kept.value("shop_id", std::string()) == shop.value("shop_id", std::string())) {
                    kept = shop;
                    replaced = true;
                }
            if (!replaced) _marvoPayShops.push_back(shop);
        }
        return FakeReply::json({{"message", "ok"}});
    });
    // The workstation's order-number prefix, whatever its device id.
    server.routeUnder("GET", QStringLiteral("/v1/order-number-prefix/"), [cid](const SeenRequest&) {
        return FakeReply::json({{"company_id", cid}, {"mac_address", nullptr}, {"prefix", "D1"}, {"sequence", 0}});
    });
    // A fiscal receipt's log: kept with its order (each receipt once) and served with it.
    server.route("POST", QStringLiteral("/v1/order/add-e-pos-log"), [this](const SeenRequest& r) {
        const Json log = r.json();
        const std::string orderId = log.is_object() ? log.value("order_id", std::string()) : std::string();
        if (!orderId.empty()) {
            // Creates the order's list if needed. That happens before the id below is built, so
            // the first receipt of the first order is numbered 1 * 100 + 0 + 1 = 101 and its
            // second 102.
            auto& logs = _eposLogs[orderId];
            // A receipt is the same when both its sequence number and its terminal agree; two
            // terminals may use the same number. Stored logs contain both keys, null if they were
            // not sent, so they can be read directly.
            const bool known = std::any_of(logs.begin(), logs.end(), [&](const Json& l) {
                return l["receipt_seq"] == log.value("receipt_seq", Json()) && l["terminal_id"] == log.value("terminal_id", Json());
            });
            if (!known)
                logs.push_back({{"id", s(QStringLiteral("demo-epos-%1").arg(_eposLogs.size() * 100 + logs.size() + 1))},
                                {"session_id", nullptr},
                                {"company_id", s(companyId())},
                                {"shop_id", member(log, "shop_id")},
                                {"order_id", orderId},
                                {"cheque_id", member(log, "cheque_id")},
                                {"terminal_id", member(log, "terminal_id")},
                                {"receipt_seq", member(log, "receipt_seq")},
                                {"shift_id", member(log, "shift_id")},
                                {"qr_code", member(log, "qr_code")},
                                {"fiscal_sign", member(log, "fiscal_sign")},
                                {"user_id", member(log, "user_id")},
                                {"created_at", member(log, "created_at")},
                                {"deleted_at", nullptr},
                                {"created_at_epos", member(log, "created_at")}});
            // The order's served form includes its logs, so it counts as changed. An order that
            // was not accepted has no time to move, but its log is kept and appears if the order
            // arrives later.
            if (const auto changed = _orderChangedAt.find(orderId); changed != _orderChangedAt.end()) changed->second = s(nowText());
        }
        return FakeReply::json({{"message", "ok"}});
    });
}

}  // namespace marvo::demo
