/*
 * Declares plain data structs for stored records and, for each struct, a `Fields` specialisation
 * that pairs text keys with member pointers beside a name and a numeric schema id. Ten structs,
 * the ones whose names start with `Isar`, also get a `LegacyCollection` specialisation whose
 * `keyText` picks the text that identifies a record; the other seventeen serve as nested values.
 * The order is load-bearing: nested structs come before the structs that hold them, then the
 * specialisations, then the macro that lists the types. A new stored member needs both the struct
 * line and its `Fields` entry, and a new type also needs a line in the macro.
 */
#pragma once

// The legacy company collections (bookmarks, company, integrations, users, receipt templates,
// shops, payment types, cash boxes, currencies, permissions) with their embedded types; `Shop`,
// `PaymentType` and `CompanyPaymentType` are shared with the legacy order.

#include <QString>
#include <QtGlobal>

#include <limits>
#include <optional>
#include <tuple>
#include <vector>

#include "database/legacy/legacy_type.h"

namespace marvo {

namespace legacy {

// Unlike the other structs here, most members are plain values with defaults, so a freshly built
// bookmark already has a definite status, operation and timestamps. Only the three optional
// members can say "no value".
struct IsarCompanyBookmark {
    QString localId;
    QString companyId;
    QString entityType;
    QString entityId;
    // The default is the lowest qint64, -9223372036854775808, so a position that was not set stays
    // distinct from a real 0 and compares below every other position.
    qint64 position = std::numeric_limits<qint64>::min();
    // Optional because the record is identified by `localId`; a bookmark can exist with a key
    // while this is still unset.
    std::optional<QString> serverId;
    std::optional<QString> entityName;
    std::optional<QString> entityImage;
    // These two defaults are literal strings, so a record built without touching them reads as
    // "SUCCESS" with "none" pending. Code that queues a change has to set them itself.
    QString syncStatus = QStringLiteral("SUCCESS");
    QString pendingOp = QStringLiteral("none");
    // Both times start at 0 instead of being optional, so 0 is also what a record holds when no
    // time was assigned; it cannot be told apart from a stored 0.
    qint64 updatedAtMs = 0;
    qint64 serverUpdatedAtMs = 0;
};

// Every member is optional, which keeps "no value" apart from an empty string, 0 or false. Test
// `has_value()` before reading: dereferencing an unset optional is undefined behaviour, and a
// plain `if (o.isActive)` asks whether a value is present, not whether it is true.
struct IsarCompany {
    std::optional<QString> id;
    std::optional<QString> countryId;
    std::optional<QString> timeZoneId;
    std::optional<QString> name;
    std::optional<QString> email;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<QString> inn;
    std::optional<QString> mfo;
    std::optional<QString> subdomen;
    std::optional<bool> isActive;
    // Kept as text; this header neither parses nor checks the format.
    std::optional<QString> createdAt;
    std::optional<qint64> shopsCount;
    std::optional<QString> lastPurchaseDate;
    std::optional<QString> segmentId;
    std::optional<QString> segmentName;
    std::optional<bool> isBlocked;
    std::optional<QString> timeZoneName;
    std::optional<QString> timeZoneGmt;
    std::optional<bool> isPaid;
    std::optional<bool> isTest;
    std::optional<bool> loginFromWeb;
    std::optional<bool> financesEnabled;
    std::optional<QString> salesManager;
    std::optional<QString> serviceManager;
    std::optional<QString> linkToAmocrm;
    std::optional<QString> chargebeeClientId;
};

struct IsarApplication {
    std::optional<QString> id;
    std::optional<QString> sessionId;
    std::optional<QString> language;
    std::optional<QString> name;
    // Two different empty states are possible: unset, and set to a vector with no elements. Code
    // that merges or compares records should decide whether it treats them alike.
    std::optional<std::vector<QString>> phoneNumbers;
    std::optional<QString> email;
    std::optional<QString> site;
    std::optional<QString> shortDescription;
    std::optional<QString> fullDescription;
    std::optional<QString> image;
    std::optional<double> price;
    std::optional<QString> priceInfo;
    std::optional<QString> priceCurrency;
    std::optional<qint64> trialDaysLimit;
    std::optional<QString> createdBy;
    std::optional<QString> category;
    std::optional<QString> footerInstallInfo;
    std::optional<QString> eventActivate;
    std::optional<QString> eventEdit;
    std::optional<QString> eventDeactivate;
    std::optional<qint64> status;
    std::optional<QString> createdAt;
    // Text here, whereas `IsarUser::deletedAt` is a qint64, so code handling deletion times cannot
    // share one type for both.
    std::optional<QString> deletedAt;
    std::optional<qint64> appCompanyStatus;
    std::optional<QString> appActivateDate;
};

struct Role {
    std::optional<QString> name;
};

// One link row in spite of the plural name: the list is the vector in `IsarUser::roles`. The
// role's id sits here in `roleId`, because `Role` itself carries just a name.
struct Roles {
    std::optional<QString> id;
    std::optional<QString> roleId;
    std::optional<Role> role;
};

// Small id and name pair for nesting in other records; the full shop record is `IsarShop`. Its
// position ahead of `Shops` matters, since `std::optional<Shop>` needs the complete type.
struct Shop {
    std::optional<QString> id;
    std::optional<QString> name;
};

// One link row, not a list. `shopId` and `shop->id` are separate members that nothing here keeps
// equal, and `shopId` can be set while `shop` is unset.
struct Shops {
    std::optional<QString> id;
    std::optional<QString> shopId;
    std::optional<Shop> shop;
};

// Nests two levels deep through `shops` and `roles`. Reaching a shop name means passing the
// optional vector, then the optional `shop` of an element, then the optional `name`, with a check
// at each step.
struct IsarUser {
    std::optional<QString> id;
    std::optional<qint64> externalId;
    std::optional<QString> companyId;
    std::optional<QString> phoneNumber;
    std::optional<QString> firstName;
    std::optional<QString> lastName;
    std::optional<QString> birthDate;
    std::optional<QString> gender;
    std::optional<bool> canLoginFromMobileApp;
    std::optional<bool> canLoginFromMultipleDevices;
    std::optional<qint64> numOfDevices;
    std::optional<QString> statusId;
    std::optional<QString> password;
    std::optional<bool> isActive;
    std::optional<QString> image;
    std::optional<QString> imageUrl;
    std::optional<bool> isImageAvatar;
    std::optional<QString> language;
    std::optional<QString> theme;
    // Current cash box and shop are held by id only, so showing their names takes a lookup in
    // other records; the current shop need not appear in `shops` as far as this type is concerned.
    std::optional<QString> currentCashboxId;
    std::optional<QString> currentShopId;
    std::optional<std::vector<Shops>> shops;
    std::optional<std::vector<Roles>> roles;
    std::optional<QString> createdAt;
    std::optional<QString> updatedAt;
    // A qint64, although the two times above it are text. Comparing or copying between them needs
    // an explicit conversion.
    std::optional<qint64> deletedAt;
    std::optional<qint64> telegramId;
};

struct ChequeOption {
    std::optional<QString> id;
    std::optional<QString> blockType;
    std::optional<QString> name;
    std::optional<qint64> sequenceNumber;
};

// Holds both the option's id and an optional copy of the option. Each has its own
// `sequenceNumber`: the one here belongs to the item, the one in `chequeOption` to the option, and
// they may differ.
struct ChequeItem {
    std::optional<QString> id;
    std::optional<QString> chequeId;
    std::optional<QString> chequeOptionId;
    std::optional<QString> productCharacteristicId;
    std::optional<ChequeOption> chequeOption;
    std::optional<qint64> sequenceNumber;
    std::optional<bool> isActive;
};

// Geometry is in doubles with no unit recorded in the type. An unset coordinate is not the same as
// 0.0, so choose any fallback explicitly.
struct ChequeLogoImage {
    std::optional<QString> id;
    std::optional<QString> fileUrl;
    std::optional<QString> fileName;
    std::optional<double> width;
    std::optional<double> height;
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> rotation;
    std::optional<double> containerHeight;
};

// `width`, `xAxis`, `yAxis` and `rotation` occur both here and inside `logoImage`. They are
// independent values, so changing one set leaves the other as it was.
struct IsarCheque {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<QString> companyId;
    // The flag and the logo members below are stored separately; this struct does not enforce that
    // a true flag comes with a logo, or that a false one comes without.
    std::optional<bool> hasLogo;
    std::optional<QString> logo;
    std::optional<QString> logoUrl;
    std::optional<ChequeLogoImage> logoImage;
    std::optional<double> width;
    std::optional<double> length;
    std::optional<QString> alignmentType;
    std::optional<double> xAxis;
    std::optional<double> yAxis;
    std::optional<double> rotation;
    std::optional<bool> hasInformationBlock;
    std::optional<bool> hasAdditionalInfo;
    std::optional<bool> hasLowerBlock;
    std::optional<QString> displayText;
    // Vector order and `ChequeItem::sequenceNumber` are two separate orderings, and nothing here
    // sorts one by the other.
    std::optional<std::vector<ChequeItem>> chequeItems;
    std::optional<bool> hasBarCode;
    std::optional<bool> isDefault;
};

// Nested form used by `IsarShop::cashBoxes`. It differs from `IsarCashbox` in more than the
// capital B: this one has `isActive` and `webKassa`, the other has company, shop and cheque ids
// and the payment types.
struct CashBox {
    std::optional<QString> id;
    std::optional<QString> name;
    std::optional<bool> isActive;
    // Integers, not flags, despite sitting next to a bool; assigning `true` would compile and
    // store 1.
    std::optional<qint64> ePos;
    std::optional<qint64> webKassa;
};

// One row per entry in `IsarShop::workingHours`. The type does not enforce one row per `weekDay`,
// nor that `startTime` comes before `endTime`, which are both text.
struct WorkingHour {
    std::optional<QString> id;
    std::optional<QString> shopId;
    std::optional<qint64> weekDay;
    std::optional<QString> startTime;
    std::optional<QString> endTime;
    std::optional<bool> isActive;
};

// The full shop record, as opposed to the two-member `Shop`. It owns its nested hours and cash
// boxes by value, so copying a shop copies those vectors too.
struct IsarShop {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<double> quadrature;
    std::optional<std::vector<QString>> phoneNumbers;
    std::optional<QString> facebook;
    std::optional<QString> instagram;
    std::optional<QString> telegram;
    std::optional<QString> website;
    std::optional<bool> hasUniqueDetails;
    std::optional<std::vector<WorkingHour>> workingHours;
    std::optional<QString> legalName;
    std::optional<QString> address;
    std::optional<QString> legalCountryId;
    std::optional<QString> postcode;
    std::optional<std::vector<CashBox>> cashBoxes;
    // Stored apart from `cashBoxes`, not computed from it. The count can be set while the vector
    // is unset, so do not use it as a bound when indexing the vector.
    std::optional<qint64> cashBoxesCount;
    std::optional<QString> color;
    std::optional<QString> nds;
    // The two values are separate members; there is no fallback from one to the other in this
    // type.
    std::optional<QString> inn;
    std::optional<QString> companyInn;
};

struct PaymentType {
    std::optional<QString> id;
    std::optional<QString> name;
};

// Nested form of a company's payment type. It shares its first eight members with
// `IsarCompanyPaymentType` but ends with `paymentTypeId` where that one has `isEditable`. The two
// are unrelated C++ types, so converting means copying member by member.
struct CompanyPaymentType {
    std::optional<QString> id;
    std::optional<QString> companyId;
    // Carries its own `id` and `name`, distinct from those of the surrounding struct; `name` and
    // `paymentType->name` can hold different text.
    std::optional<PaymentType> paymentType;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    // Negative sense: true means hidden. With `value_or(false)` an unset flag reads as "show".
    std::optional<bool> dontShowInMakePayment;
    std::optional<QString> paymentTypeId;
};

// Top-level counterpart of `CompanyPaymentType`. It has no `paymentTypeId`, so the id of the
// underlying type is reachable only through `paymentType->id`, and only when both optionals are
// set.
struct IsarCompanyPaymentType {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<PaymentType> paymentType;
    std::optional<QString> token;
    std::optional<QString> name;
    std::optional<bool> isCashPaymentType;
    std::optional<qint64> sequence;
    std::optional<bool> dontShowInMakePayment;
    std::optional<bool> isEditable;
};

// One row of `IsarCashbox::paymentTypes`, with its own `isActive` beside the nested payment type,
// which has no such flag.
struct PaymentTypes {
    std::optional<QString> id;
    std::optional<CompanyPaymentType> companyPaymentType;
    std::optional<bool> isActive;
};

// The deepest fixed nesting here: `paymentTypes`, then `companyPaymentType`, then `paymentType`,
// then `name`. Each level is optional, so a reader needs four presence checks to get that last
// text.
struct IsarCashbox {
    std::optional<QString> id;
    std::optional<QString> companyId;
    std::optional<QString> shopId;
    std::optional<QString> name;
    std::optional<QString> chequeId;
    std::optional<qint64> ePos;
    std::optional<std::vector<PaymentTypes>> paymentTypes;
};

// A directed pair: source and target are separate, so a rate from A to B says nothing in itself
// about B to A. An unset `rate` differs from 0.0; check it before multiplying or dividing.
struct CurrencyRate {
    std::optional<QString> sourceCurrency;
    std::optional<QString> targetCurrency;
    std::optional<double> rate;
};

// Has a `precision` that `SupplyCurrency` lacks, so the two cannot stand in for each other even
// though `type` and `code` match.
struct RetailCurrency {
    std::optional<QString> type;
    std::optional<QString> code;
    std::optional<qint64> precision;
};

struct SupplyCurrency {
    std::optional<QString> type;
    std::optional<QString> code;
};

// Has no `id` of its own; the company id identifies the record. Several supply currencies and
// rates are possible, but just one retail currency.
struct IsarCompanyCurrency {
    std::optional<QString> companyId;
    std::optional<std::vector<SupplyCurrency>> supplyCurrencies;
    std::optional<RetailCurrency> retailCurrency;
    std::optional<std::vector<CurrencyRate>> currencyRates;
};

// A recursive type: a permission owns its children by value, so one top-level permission holds its
// whole subtree and copying it copies every descendant.
struct Permission {
    std::optional<QString> id;
    std::optional<QString> parentId;
    std::optional<QString> sectionId;
    std::optional<QString> name;
    std::optional<QString> route;
    std::optional<QString> description;
    std::optional<qint64> sequenceNumber;
    // The vector makes the recursion possible: it may name `Permission` while that type is still
    // incomplete, since its elements live on the heap. A direct `std::optional<Permission>` would
    // have to contain itself and would not compile. Unset and empty both mean there is nothing
    // further down to visit.
    std::optional<std::vector<Permission>> children;
    std::optional<bool> isActive;
    std::optional<QString> slug;
};

// Groups top-level permissions. Each permission can also name a section by `sectionId`, which
// nothing here checks against the `id` of the section that holds it.
struct Section {
    std::optional<QString> id;
    std::optional<QString> key;
    std::optional<qint64> sequenceNumber;
    std::optional<std::vector<Permission>> permissions;
};

// Root of a tree: sections, then permissions, then children to any depth. Code that looks for a
// `slug` has to descend through `children`; scanning only each section's own vector misses nested
// ones.
struct IsarUserPermissions {
    std::optional<std::vector<Section>> sections;
    std::optional<QString> userId;
};

}  // namespace legacy

// Sets the pattern for the specialisations that follow: `T` shortens the member pointers, and the
// three constants describe the type. They are `constexpr`, so the whole description is built at
// compile time.
template <>
struct Fields<legacy::IsarCompanyBookmark> {
    using T = legacy::IsarCompanyBookmark;
    // The name is a separate string, not derived from the C++ type, so renaming the struct does
    // not change it.
    static constexpr auto name = "IsarCompanyBookmark";
    // A literal, not computed from the entries below. Editing the field list leaves it unchanged,
    // and a copied specialisation brings its source's id along until it is replaced.
    static constexpr qint64 schemaId = -7020881166722501749LL;
    // Each entry ties a text key to a member pointer. The compiler checks that the member exists
    // but not that the text matches it: a misspelt key still compiles, and so does pairing
    // "companyId" with `&T::entityId`, since both are QString.
    static constexpr auto fields = entries(
        field("localId", &T::localId),
        field("companyId", &T::companyId),
        field("entityType", &T::entityType),
        field("entityId", &T::entityId),
        field("position", &T::position),
        field("serverId", &T::serverId),
        field("entityName", &T::entityName),
        field("entityImage", &T::entityImage),
        field("syncStatus", &T::syncStatus),
        field("pendingOp", &T::pendingOp),
        field("updatedAtMs", &T::updatedAtMs),
        field("serverUpdatedAtMs", &T::serverUpdatedAtMs)
    );
};

template <>
struct Fields<legacy::IsarCompany> {
    using T = legacy::IsarCompany;
    static constexpr auto name = "IsarCompany";
    static constexpr qint64 schemaId = -7999468420003520160LL;
    // Many neighbours share the type `std::optional<QString>`, so swapped pointers, say for "inn"
    // and "mfo", would go unnoticed by the compiler. Compare key and member on each line when
    // editing.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("countryId", &T::countryId),
        field("timeZoneId", &T::timeZoneId),
        field("name", &T::name),
        field("email", &T::email),
        field("legalName", &T::legalName),
        field("address", &T::address),
        field("legalCountryId", &T::legalCountryId),
        field("postcode", &T::postcode),
        field("inn", &T::inn),
        field("mfo", &T::mfo),
        field("subdomen", &T::subdomen),
        field("isActive", &T::isActive),
        field("createdAt", &T::createdAt),
        field("shopsCount", &T::shopsCount),
        field("lastPurchaseDate", &T::lastPurchaseDate),
        field("segmentId", &T::segmentId),
        field("segmentName", &T::segmentName),
        field("isBlocked", &T::isBlocked),
        field("timeZoneName", &T::timeZoneName),
        field("timeZoneGmt", &T::timeZoneGmt),
        field("isPaid", &T::isPaid),
        field("isTest", &T::isTest),
        field("loginFromWeb", &T::loginFromWeb),
        field("financesEnabled", &T::financesEnabled),
        field("salesManager", &T::salesManager),
        field("serviceManager", &T::serviceManager),
        field("linkToAmocrm", &T::linkToAmocrm),
        field("chargebeeClientId", &T::chargebeeClientId)
    );
};

template <>
struct Fields<legacy::IsarApplication> {
    using T = legacy::IsarApplication;
    static constexpr auto name = "IsarApplication";
    static constexpr qint64 schemaId = -7100491295080099426LL;
    // Member types come in through the pointers: `phoneNumbers` is an optional vector of strings
    // and `price` an optional double, with no type written in the entry itself.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sessionId", &T::sessionId),
        field("language", &T::language),
        field("name", &T::name),
        field("phoneNumbers", &T::phoneNumbers),
        field("email", &T::email),
        field("site", &T::site),
        field("shortDescription", &T::shortDescription),
        field("fullDescription", &T::fullDescription),
        field("image", &T::image),
        field("price", &T::price),
        field("priceInfo", &T::priceInfo),
        field("priceCurrency", &T::priceCurrency),
        field("trialDaysLimit", &T::trialDaysLimit),
        field("createdBy", &T::createdBy),
        field("category", &T::category),
        field("footerInstallInfo", &T::footerInstallInfo),
        field("eventActivate", &T::eventActivate),
        field("eventEdit", &T::eventEdit),
        field("eventDeactivate", &T::eventDeactivate),
        field("status", &T::status),
        field("createdAt", &T::createdAt),
        field("deletedAt", &T::deletedAt),
        field("appCompanyStatus", &T::appCompanyStatus),
        field("appActivateDate", &T::appActivateDate)
    );
};

template <>
struct Fields<legacy::Role> {
    using T = legacy::Role;
    static constexpr auto name = "Role";
    static constexpr qint64 schemaId = 5641257444705586666LL;
    static constexpr auto fields = entries(
        field("name", &T::name)
    );
};

template <>
struct Fields<legacy::Roles> {
    using T = legacy::Roles;
    static constexpr auto name = "Roles";
    static constexpr qint64 schemaId = -1029474127603163649LL;
    // `role` points to another struct, which has its own `Fields` specialisation above; nested
    // types are described by their own entries, not flattened into this list.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("roleId", &T::roleId),
        field("role", &T::role)
    );
};

template <>
struct Fields<legacy::Shop> {
    using T = legacy::Shop;
    static constexpr auto name = "Shop";
    static constexpr qint64 schemaId = -8611931068241789946LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};

template <>
struct Fields<legacy::Shops> {
    using T = legacy::Shops;
    static constexpr auto name = "Shops";
    static constexpr qint64 schemaId = -2551329313536597731LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("shopId", &T::shopId),
        field("shop", &T::shop)
    );
};

template <>
struct Fields<legacy::IsarUser> {
    using T = legacy::IsarUser;
    static constexpr auto name = "IsarUser";
    static constexpr qint64 schemaId = 7024295720452343342LL;
    // `shops` and `roles` are vectors of structs described earlier. The key "deletedAt" maps to an
    // integer here but to text in `IsarApplication`, so the same key does not imply the same type.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("externalId", &T::externalId),
        field("companyId", &T::companyId),
        field("phoneNumber", &T::phoneNumber),
        field("firstName", &T::firstName),
        field("lastName", &T::lastName),
        field("birthDate", &T::birthDate),
        field("gender", &T::gender),
        field("canLoginFromMobileApp", &T::canLoginFromMobileApp),
        field("canLoginFromMultipleDevices", &T::canLoginFromMultipleDevices),
        field("numOfDevices", &T::numOfDevices),
        field("statusId", &T::statusId),
        field("password", &T::password),
        field("isActive", &T::isActive),
        field("image", &T::image),
        field("imageUrl", &T::imageUrl),
        field("isImageAvatar", &T::isImageAvatar),
        field("language", &T::language),
        field("theme", &T::theme),
        field("currentCashboxId", &T::currentCashboxId),
        field("currentShopId", &T::currentShopId),
        field("shops", &T::shops),
        field("roles", &T::roles),
        field("createdAt", &T::createdAt),
        field("updatedAt", &T::updatedAt),
        field("deletedAt", &T::deletedAt),
        field("telegramId", &T::telegramId)
    );
};

template <>
struct Fields<legacy::ChequeOption> {
    using T = legacy::ChequeOption;
    static constexpr auto name = "ChequeOption";
    static constexpr qint64 schemaId = 3314650342711714130LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("blockType", &T::blockType),
        field("name", &T::name),
        field("sequenceNumber", &T::sequenceNumber)
    );
};

template <>
struct Fields<legacy::ChequeItem> {
    using T = legacy::ChequeItem;
    static constexpr auto name = "ChequeItem";
    static constexpr qint64 schemaId = 2853829193138818216LL;
    // "sequenceNumber" appears here and in `ChequeOption`; the keys do not clash because each list
    // belongs to its own type.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("chequeId", &T::chequeId),
        field("chequeOptionId", &T::chequeOptionId),
        field("productCharacteristicId", &T::productCharacteristicId),
        field("chequeOption", &T::chequeOption),
        field("sequenceNumber", &T::sequenceNumber),
        field("isActive", &T::isActive)
    );
};

template <>
struct Fields<legacy::ChequeLogoImage> {
    using T = legacy::ChequeLogoImage;
    static constexpr auto name = "ChequeLogoImage";
    static constexpr qint64 schemaId = 684433632583797147LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("fileUrl", &T::fileUrl),
        field("fileName", &T::fileName),
        field("width", &T::width),
        field("height", &T::height),
        field("xAxis", &T::xAxis),
        field("yAxis", &T::yAxis),
        field("rotation", &T::rotation),
        field("containerHeight", &T::containerHeight)
    );
};

template <>
struct Fields<legacy::IsarCheque> {
    using T = legacy::IsarCheque;
    static constexpr auto name = "IsarCheque";
    static constexpr qint64 schemaId = -7414757254415111210LL;
    // The keys for size, axes and rotation repeat those of `ChequeLogoImage`, but here they point
    // to the cheque's own members; the logo's are reached through "logoImage".
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("companyId", &T::companyId),
        field("hasLogo", &T::hasLogo),
        field("logo", &T::logo),
        field("logoUrl", &T::logoUrl),
        field("logoImage", &T::logoImage),
        field("width", &T::width),
        field("length", &T::length),
        field("alignmentType", &T::alignmentType),
        field("xAxis", &T::xAxis),
        field("yAxis", &T::yAxis),
        field("rotation", &T::rotation),
        field("hasInformationBlock", &T::hasInformationBlock),
        field("hasAdditionalInfo", &T::hasAdditionalInfo),
        field("hasLowerBlock", &T::hasLowerBlock),
        field("displayText", &T::displayText),
        field("chequeItems", &T::chequeItems),
        field("hasBarCode", &T::hasBarCode),
        field("isDefault", &T::isDefault)
    );
};

template <>
struct Fields<legacy::CashBox> {
    using T = legacy::CashBox;
    static constexpr auto name = "CashBox";
    static constexpr qint64 schemaId = -7946433243964995547LL;
    // This is the capital-B nested type. Its keys "isActive" and "webKassa" have no match in
    // `IsarCashbox`, so the two lists are not interchangeable.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name),
        field("isActive", &T::isActive),
        field("ePos", &T::ePos),
        field("webKassa", &T::webKassa)
    );
};

template <>
struct Fields<legacy::WorkingHour> {
    using T = legacy::WorkingHour;
    static constexpr auto name = "WorkingHour";
    static constexpr qint64 schemaId = 7752235788167327207LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("shopId", &T::shopId),
        field("weekDay", &T::weekDay),
        field("startTime", &T::startTime),
        field("endTime", &T::endTime),
        field("isActive", &T::isActive)
    );
};

template <>
struct Fields<legacy::IsarShop> {
    using T = legacy::IsarShop;
    static constexpr auto name = "IsarShop";
    static constexpr qint64 schemaId = 1032147010621361022LL;
    // Both "cashBoxes" and "cashBoxesCount" are listed because the count is data in its own right,
    // not something rebuilt from the vector.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("name", &T::name),
        field("chequeId", &T::chequeId),
        field("quadrature", &T::quadrature),
        field("phoneNumbers", &T::phoneNumbers),
        field("facebook", &T::facebook),
        field("instagram", &T::instagram),
        field("telegram", &T::telegram),
        field("website", &T::website),
        field("hasUniqueDetails", &T::hasUniqueDetails),
        field("workingHours", &T::workingHours),
        field("legalName", &T::legalName),
        field("address", &T::address),
        field("legalCountryId", &T::legalCountryId),
        field("postcode", &T::postcode),
        field("cashBoxes", &T::cashBoxes),
        field("cashBoxesCount", &T::cashBoxesCount),
        field("color", &T::color),
        field("nds", &T::nds),
        field("inn", &T::inn),
        field("companyInn", &T::companyInn)
    );
};

template <>
struct Fields<legacy::PaymentType> {
    using T = legacy::PaymentType;
    static constexpr auto name = "PaymentType";
    static constexpr qint64 schemaId = -8906001774600029052LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("name", &T::name)
    );
};

template <>
struct Fields<legacy::CompanyPaymentType> {
    using T = legacy::CompanyPaymentType;
    static constexpr auto name = "CompanyPaymentType";
    static constexpr qint64 schemaId = 426841103083631007LL;
    // Identical to the `IsarCompanyPaymentType` list except for the last entry. A change to a
    // shared member has to be made in both lists.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("paymentType", &T::paymentType),
        field("token", &T::token),
        field("name", &T::name),
        field("isCashPaymentType", &T::isCashPaymentType),
        field("sequence", &T::sequence),
        field("dontShowInMakePayment", &T::dontShowInMakePayment),
        field("paymentTypeId", &T::paymentTypeId)
    );
};

template <>
struct Fields<legacy::IsarCompanyPaymentType> {
    using T = legacy::IsarCompanyPaymentType;
    static constexpr auto name = "IsarCompanyPaymentType";
    static constexpr qint64 schemaId = -2750943483223402710LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("paymentType", &T::paymentType),
        field("token", &T::token),
        field("name", &T::name),
        field("isCashPaymentType", &T::isCashPaymentType),
        field("sequence", &T::sequence),
        field("dontShowInMakePayment", &T::dontShowInMakePayment),
        field("isEditable", &T::isEditable)
    );
};

template <>
struct Fields<legacy::PaymentTypes> {
    using T = legacy::PaymentTypes;
    static constexpr auto name = "PaymentTypes";
    static constexpr qint64 schemaId = 8349212376962043581LL;
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyPaymentType", &T::companyPaymentType),
        field("isActive", &T::isActive)
    );
};

template <>
struct Fields<legacy::IsarCashbox> {
    using T = legacy::IsarCashbox;
    static constexpr auto name = "IsarCashbox";
    static constexpr qint64 schemaId = 24836431435503835LL;
    // "paymentTypes" is a vector of `PaymentTypes` rows, not of `PaymentType`; the names differ by
    // one letter, and the row wraps the type two levels down.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("companyId", &T::companyId),
        field("shopId", &T::shopId),
        field("name", &T::name),
        field("chequeId", &T::chequeId),
        field("ePos", &T::ePos),
        field("paymentTypes", &T::paymentTypes)
    );
};

template <>
struct Fields<legacy::CurrencyRate> {
    using T = legacy::CurrencyRate;
    static constexpr auto name = "CurrencyRate";
    static constexpr qint64 schemaId = 4379696153167932302LL;
    static constexpr auto fields = entries(
        field("sourceCurrency", &T::sourceCurrency),
        field("targetCurrency", &T::targetCurrency),
        field("rate", &T::rate)
    );
};

template <>
struct Fields<legacy::RetailCurrency> {
    using T = legacy::RetailCurrency;
    static constexpr auto name = "RetailCurrency";
    static constexpr qint64 schemaId = 2240293294782732149LL;
    static constexpr auto fields = entries(
        field("type", &T::type),
        field("code", &T::code),
        field("precision", &T::precision)
    );
};

template <>
struct Fields<legacy::SupplyCurrency> {
    using T = legacy::SupplyCurrency;
    static constexpr auto name = "SupplyCurrency";
    static constexpr qint64 schemaId = -734166438631132925LL;
    static constexpr auto fields = entries(
        field("type", &T::type),
        field("code", &T::code)
    );
};

template <>
struct Fields<legacy::IsarCompanyCurrency> {
    using T = legacy::IsarCompanyCurrency;
    static constexpr auto name = "IsarCompanyCurrency";
    static constexpr qint64 schemaId = -1497806170733779112LL;
    // "supplyCurrencies" and "currencyRates" are optional vectors, while "retailCurrency" is a
    // single optional struct.
    static constexpr auto fields = entries(
        field("companyId", &T::companyId),
        field("supplyCurrencies", &T::supplyCurrencies),
        field("retailCurrency", &T::retailCurrency),
        field("currencyRates", &T::currencyRates)
    );
};

template <>
struct Fields<legacy::Permission> {
    using T = legacy::Permission;
    static constexpr auto name = "Permission";
    static constexpr qint64 schemaId = 5583744244740860356LL;
    // "children" leads back to this same type, so code that follows these entries through a value
    // recurses. It ends because each vector is finite and a leaf has no children.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("parentId", &T::parentId),
        field("sectionId", &T::sectionId),
        field("name", &T::name),
        field("route", &T::route),
        field("description", &T::description),
        field("sequenceNumber", &T::sequenceNumber),
        field("children", &T::children),
        field("isActive", &T::isActive),
        field("slug", &T::slug)
    );
};

template <>
struct Fields<legacy::Section> {
    using T = legacy::Section;
    static constexpr auto name = "Section";
    static constexpr qint64 schemaId = 7698308494449530003LL;
    // "permissions" leads into the recursive `Permission` description; `Section` itself does not
    // recurse.
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("key", &T::key),
        field("sequenceNumber", &T::sequenceNumber),
        field("permissions", &T::permissions)
    );
};

template <>
struct Fields<legacy::IsarUserPermissions> {
    using T = legacy::IsarUserPermissions;
    static constexpr auto name = "IsarUserPermissions";
    static constexpr qint64 schemaId = -8214047831781335445LL;
    // "userId" is more than data: `keyText` for this type reads the same member, so leaving it
    // unset also leaves the record without a key.
    static constexpr auto fields = entries(
        field("sections", &T::sections),
        field("userId", &T::userId)
    );
};

// Marks the bookmark as a top-level collection and is the only specialisation in this header to
// define `indexes()`.
template <>
struct LegacyCollection<legacy::IsarCompanyBookmark> {
    // Returns `localId` directly, as it is a plain QString and needs no fallback. A default-built
    // bookmark gives an empty key, so `localId` has to be filled before the key is used.
    static QString keyText(const legacy::IsarCompanyBookmark& o) { return o.localId; }
    static std::vector<LegacyIndex> indexes() {
        // Builds one index, named like the one property it covers. "companyId" must agree with the
        // key in `Fields` above; these are independent strings, so renaming one does not update or
        // break the build of the other.
        return {{"companyId", 482756417767355356LL, false, false, {{"companyId", "Hash", true}}}};
    }
};

template <>
struct LegacyCollection<legacy::IsarCompany> {
    // An unset `id` becomes a null QString, so all companies without an id share one key: two such
    // records cannot be told apart by it. An id set to "" compares equal to that fallback as well.
    static QString keyText(const legacy::IsarCompany& o) { return o.id.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarApplication> {
    static QString keyText(const legacy::IsarApplication& o) { return o.id.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarUser> {
    static QString keyText(const legacy::IsarUser& o) { return o.id.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarCheque> {
    // Uses the cheque's own `id`; the ids inside `chequeItems` and `logoImage` play no part in the
    // key.
    static QString keyText(const legacy::IsarCheque& o) { return o.id.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarShop> {
    static QString keyText(const legacy::IsarShop& o) { return o.id.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarCompanyPaymentType> {
    // Keyed by the company's payment type, not by the nested `paymentType->id`, so two records may
    // refer to the same underlying type and still have different keys.
    static QString keyText(const legacy::IsarCompanyPaymentType& o) { return o.id.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarCashbox> {
    static QString keyText(const legacy::IsarCashbox& o) { return o.id.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarCompanyCurrency> {
    // The key is `companyId`, as the struct has no `id`. Two currency records for the same company
    // therefore give the same key text.
    static QString keyText(const legacy::IsarCompanyCurrency& o) { return o.companyId.value_or(QString()); }
};

template <>
struct LegacyCollection<legacy::IsarUserPermissions> {
    // Keyed by user: a whole permission tree belongs to one `userId`, and two trees for the same
    // user give the same key. An unset id falls back to a null QString.
    static QString keyText(const legacy::IsarUserPermissions& o) { return o.userId.value_or(QString()); }
};

// Compiled once, in company_types.cpp (see MARVO_LEGACY_TYPE_EXTERN).
#define MARVO_LEGACY_COMPANY_TYPES(X) \
    X(legacy::IsarCompanyBookmark) \
    X(legacy::IsarCompany) \
    X(legacy::IsarApplication) \
    X(legacy::Role) \
    X(legacy::Roles) \
    X(legacy::Shop) \
    X(legacy::Shops) \
    X(legacy::IsarUser) \
    X(legacy::ChequeOption) \
    X(legacy::ChequeItem) \
    X(legacy::ChequeLogoImage) \
    X(legacy::IsarCheque) \
    X(legacy::CashBox) \
    X(legacy::WorkingHour) \
    X(legacy::IsarShop) \
    X(legacy::PaymentType) \
    X(legacy::CompanyPaymentType) \
    X(legacy::IsarCompanyPaymentType) \
    X(legacy::PaymentTypes) \
    X(legacy::IsarCashbox) \
    X(legacy::CurrencyRate) \
    X(legacy::RetailCurrency) \
    X(legacy::SupplyCurrency) \
    X(legacy::IsarCompanyCurrency) \
    X(legacy::Permission) \
    X(legacy::Section) \
    X(legacy::IsarUserPermissions)
// Expands the list with the extern macro for its 27 types; company_types.cpp expands the same list
// with the instantiating macro, so one added line serves both sides. It stays below the
// specialisations because a template must be specialised before a use that would instantiate it.
MARVO_LEGACY_COMPANY_TYPES(MARVO_LEGACY_TYPE_EXTERN)

}  // namespace marvo
