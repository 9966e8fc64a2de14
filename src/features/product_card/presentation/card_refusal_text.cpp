/*
 * Turns a refused number or a caught failure into the localized text shown to the cashier. Errors
 * of the card's own domain get specific wording, and everything else goes to the shared error
 * parser.
 */
#include "features/product_card/presentation/card_refusal_text.h"

#include "core/network/errors/parse_to_error_object.h"
#include "core/services/localization/localization.h"
#include "features/product_card/domain/entities/product_card_errors.h"

namespace marvo::product_card {

std::optional<QString> cardNumberRefusal(const FieldNumber& reading) {
    if (!reading.refused()) return std::nullopt;
    return l10n(reading.refusalKey());
}

// The exception is rethrown to sort it by type, so the pointer must hold one; a null pointer is
// not handled here.
QString cardRefusalText(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const LocalDuplicateProductException&) {
        return l10n("PRODUCT_WITH_SKU_AND_BARCODE_EXISTS");
    } catch (const LocalProductValidationException& e) {
        return l10n(e.reason() == LocalProductValidationException::Reason::skuAndBarcodeRequired ? "PRODUCT_SKU_AND_BARCODE_REQUIRED"
                                                                                                 : "PRODUCT_MEASUREMENT_UNIT_REQUIRED");
    } catch (const OfflineProductLockedException&) {
        return l10n("PRODUCT_OFFLINE_LOCKED");
    } catch (const OfflineProductStillNeededException& e) {
        // The count of unsent orders is put into the text, so the cashier sees how many hold the
        // card back.
        return Localization::text(QStringLiteral("PRODUCT_OFFLINE_STILL_NEEDED"), {{QStringLiteral("count"), QString::number(e.unsentOrders())}});
    } catch (const ProductCreateUnsettledException&) {
        return l10n("PRODUCT_CREATE_UNSETTLED");
    } catch (const ProductCardRefusedException& e) {
        // The refusal's own message is preferred, with a general text when it is empty.
        return e.message().isEmpty() ? l10n("PRODUCT_CREATE_FAILED") : e.message();
    } catch (...) {
        return ParseToErrorObject::errorMessage(failure);
    }
}

}  // namespace marvo::product_card
