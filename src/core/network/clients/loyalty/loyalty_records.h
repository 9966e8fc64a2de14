#pragma once

#include "core/network/json_record.h"

// The company's loyalty programme as the back office sends it.
namespace marvo::loyalty {

struct LoyaltyProgramLevelsDto {
    std::optional<QString> id, loyaltyProgramId, name;
    std::optional<Num> purchasePrice, discount, sequenceNumber;
    bool operator==(const LoyaltyProgramLevelsDto&) const = default;
};
struct LoyaltyEntranceNotificationDto {
    std::optional<QString> id, loyaltyProgramId, notificationTypeId, notificationSenderId, message, image, preview;
    bool operator==(const LoyaltyEntranceNotificationDto&) const = default;
};
struct NewLevelNotificationDto {
    std::optional<QString> id, loyaltyProgramId, notificationTypeId, notificationSenderId, message, image, preview;
    bool operator==(const NewLevelNotificationDto&) const = default;
};
struct LoyaltyProgramResponse {
    std::optional<QString> id, companyId, loyaltyProgramType;
    std::optional<bool> isAddedByOneTimePurchase;
    std::optional<Num> oneTimePurchaseAmount;
    std::optional<bool> notifyOnEntrance, notifyOnNewLevel;
    std::optional<Num> cashbackPaymentPercent, bonusExpirePeriod, joiningPoint;
    // Read for completeness; nothing uses the notifications.
    std::optional<std::vector<LoyaltyEntranceNotificationDto>> loyaltyEntranceNotification;
    std::optional<std::vector<NewLevelNotificationDto>> newLevelNotification;
    std::optional<std::vector<LoyaltyProgramLevelsDto>> loyaltyProgramLevels;
    bool operator==(const LoyaltyProgramResponse&) const = default;
};

}  // namespace marvo::loyalty

namespace marvo {

template <>
struct Fields<loyalty::LoyaltyProgramLevelsDto> {
    using R = loyalty::LoyaltyProgramLevelsDto;
    static constexpr auto name = "LoyaltyProgramLevelsDto";
    // The store does not keep "loyalty_program_id": a wrongly typed one is logged and ignored.
    static constexpr auto fields = entries(
        field("id", &R::id), field("loyalty_program_id", &R::loyaltyProgramId, lenient), field("name", &R::name),
        field("purchase_price", &R::purchasePrice), field("discount", &R::discount),
        field("sequence_number", &R::sequenceNumber));
};
template <>
struct Fields<loyalty::LoyaltyEntranceNotificationDto> {
    using R = loyalty::LoyaltyEntranceNotificationDto;
    static constexpr auto name = "LoyaltyEntranceNotificationDto";
    static constexpr auto fields = entries(
        field("id", &R::id),           field("loyalty_program_id", &R::loyaltyProgramId),
        field("notification_type_id", &R::notificationTypeId),
        field("notification_sender_id", &R::notificationSenderId),
        field("message", &R::message), field("image", &R::image), field("preview", &R::preview));
};
template <>
struct Fields<loyalty::NewLevelNotificationDto> {
    using R = loyalty::NewLevelNotificationDto;
    static constexpr auto name = "NewLevelNotificationDto";
    static constexpr auto fields = entries(
        field("id", &R::id),           field("loyalty_program_id", &R::loyaltyProgramId),
        field("notification_type_id", &R::notificationTypeId),
        field("notification_sender_id", &R::notificationSenderId),
        field("message", &R::message), field("image", &R::image), field("preview", &R::preview));
};
template <>
struct Fields<loyalty::LoyaltyProgramResponse> {
    using R = loyalty::LoyaltyProgramResponse;
    static constexpr auto name = "LoyaltyProgramResponse";
    static constexpr auto fields = entries(
        field("id", &R::id),
        field("company_id", &R::companyId),
        field("loyalty_program_type", &R::loyaltyProgramType),
        field("is_added_by_one_time_purchase", &R::isAddedByOneTimePurchase),
        field("one_time_purchase_amount", &R::oneTimePurchaseAmount),
        field("notify_on_entrance", &R::notifyOnEntrance),
        field("notify_on_new_level", &R::notifyOnNewLevel),
        field("cashback_payment_percent", &R::cashbackPaymentPercent),
        field("bonus_expire_period", &R::bonusExpirePeriod),
        field("joining_point", &R::joiningPoint),
        field("loyalty_entrance_notification", &R::loyaltyEntranceNotification, lenient),
        field("new_level_notification", &R::newLevelNotification, lenient),
        field("loyalty_program_levels", &R::loyaltyProgramLevels)
    );
};

}  // namespace marvo
