/*
 * Turns a caught exception into a plain answer by rethrowing it inside a try block and catching
 * the one type of interest. A catch-all follows, so other exception types end as nullopt or false.
 */
#include "features/payment/domain/payment_failures.h"

#include "core/network/errors/server_exception.h"

namespace marvo {

std::optional<QString> backOfficeMessage(const std::exception_ptr& error) {
    try {
        // The pointer must not be null, as std::rethrow_exception requires.
        std::rethrow_exception(error);
    } catch (const ServerException& e) {
        return e.message();
    } catch (...) {
    }
    return std::nullopt;
}

std::optional<QString> receiptRegisteredOtherwise(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ReceiptRegisteredOtherwise& e) {
        return e.text();
    } catch (...) {
    }
    return std::nullopt;
}

bool isGiftCardNotFound(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const ServerException& e) {
        const auto code = e.code();
        // The presence and string checks come before get, since an exception thrown inside this
        // handler would not reach the catch-all next to it.
        return code && code->is_string() && code->get<std::string>() == "gift_card_not_found";
    } catch (...) {
    }
    return false;
}

}  // namespace marvo
