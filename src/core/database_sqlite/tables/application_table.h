/*
 * Maps the `applications` table and adds one column type of its own for phone numbers. A list goes
 * to SQLite through `bind`, which turns it into JSON text, and comes back through `read`, which
 * yields no value when the cell is not text or does not parse. Storing, reading and printing go
 * through `PhoneNumbersConverter`, so the JSON form is known in one place. Apart from `id`, the
 * row's members are optional, so a missing value can be told from an empty string or a zero.
 */
#pragma once

#include <QString>
#include <QStringList>

#include <optional>

#include "core/database_sqlite/table.h"

namespace marvo {

// The phone numbers of an integration, kept in one column as a compact JSON array of strings.
struct PhoneNumbersConverter {
    // The numbers "101" and "102" are stored as the text ["101","102"].
    [[nodiscard]] static QString toSql(const QStringList& numbers);
    // Nothing when the text is not a JSON array of strings.
    [[nodiscard]] static std::optional<QStringList> fromSql(const QString& text);
};

// A column type of its own, so the JSON form applies to this column only.
struct PhoneNumberList {
    QStringList values;
    // Compares element by element, so order and repeats count: {"101","102"} is not equal to
    // {"102","101"}.
    bool operator==(const PhoneNumberList&) const = default;
};

template <>
struct SqlTraits<PhoneNumberList> {
    static constexpr const char* sqlType = "TEXT";
    static constexpr bool isBool = false;
    static SqlValue bind(const PhoneNumberList& v) { return PhoneNumbersConverter::toSql(v.values); }
    // A failed read shows only as an empty result; the second argument is not used, so nothing is
    // reported about the cause.
    static std::optional<PhoneNumberList> read(const SqlValue& v, const char*) {
        // `get_if` returns null when the variant holds anything but a QString, so a cell of
        // another type ends as no value here, where `std::get` would throw.
        const auto* text = std::get_if<QString>(&v);
        if (!text) return std::nullopt;
        auto list = PhoneNumbersConverter::fromSql(*text);
        // Unparsable text also ends as no value, so it is not mistaken for a valid empty list.
        if (!list) return std::nullopt;
        return PhoneNumberList{*list};
    }
    static QString text(const PhoneNumberList& v) { return PhoneNumbersConverter::toSql(v.values); }
};
template <>
struct ValueOps<PhoneNumberList> {
    // Hashes the same list that operator== compares, so equal values have equal hashes. A member
    // added to the wrapper would join the defaulted comparison by itself, but not this hash.
    static std::size_t hash(const PhoneNumberList& v) { return qHash(v.values); }
    // Appends to `out` and keeps what is already there, so it can be called for one value after
    // another on the same string.
    static void text(QString& out, const PhoneNumberList& v) { out += PhoneNumbersConverter::toSql(v.values); }
};

// The company's copy of the integrations catalogue. app_company_status 1 means active.
struct ApplicationTableData {
    QString id;
    std::optional<QString> sessionId;
    std::optional<QString> language;
    std::optional<QString> name;
    // Has three states: no value, an empty list, and a list with numbers. Check the optional
    // before reaching for `values`.
    std::optional<PhoneNumberList> phoneNumbersJson;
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
    // The dates of this row are kept as text, unlike the integer `deletedAt` of the catalogue
    // tables, so the two kinds cannot be compared directly.
    std::optional<QString> createdAt;
    std::optional<QString> deletedAt;
    std::optional<qint64> appCompanyStatus;
    std::optional<QString> appActivateDate;
};

template <>
struct Fields<ApplicationTableData> {
    using T = ApplicationTableData;
    static constexpr auto name = "ApplicationTableData";
    static constexpr auto fields = entries(
        field("id", &T::id),
        field("sessionId", &T::sessionId),
        field("language", &T::language),
        field("name", &T::name),
        field("phoneNumbersJson", &T::phoneNumbersJson),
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
struct TableOf<ApplicationTableData> {
    using R = ApplicationTableData;
    static constexpr const char* name = "applications";
    // Entries refer to members by pointer, so renaming or removing a member breaks the build here,
    // while a misspelt column name compiles and only shows up against the database.
    static constexpr auto columns = entries(
        col("id", &R::id, PrimaryKey),
        col("session_id", &R::sessionId),
        col("language", &R::language),
        col("name", &R::name),
        col("phone_numbers_json", &R::phoneNumbersJson),
        col("email", &R::email),
        col("site", &R::site),
        col("short_description", &R::shortDescription),
        col("full_description", &R::fullDescription),
        col("image", &R::image),
        col("price", &R::price),
        col("price_info", &R::priceInfo),
        col("price_currency", &R::priceCurrency),
        col("trial_days_limit", &R::trialDaysLimit),
        col("created_by", &R::createdBy),
        col("category", &R::category),
        col("footer_install_info", &R::footerInstallInfo),
        col("event_activate", &R::eventActivate),
        col("event_edit", &R::eventEdit),
        col("event_deactivate", &R::eventDeactivate),
        col("status", &R::status),
        col("created_at", &R::createdAt),
        col("deleted_at", &R::deletedAt),
        col("app_company_status", &R::appCompanyStatus),
        col("app_activate_date", &R::appActivateDate)
    );
};

}  // namespace marvo
