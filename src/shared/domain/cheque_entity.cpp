/*
 * Turns the optional logo figures into plain doubles through orZero, so callers of the getters
 * need no checks for missing values.
 */
#include "shared/domain/cheque_entity.h"

#include <algorithm>

namespace marvo {

namespace {
double orZero(const std::optional<Num>& value) { return value ? value->toDouble() : 0.0; }
}  // namespace

double ChequeLogoImagePlacement::imageWidth() const { return orZero(_image.width); }
double ChequeLogoImagePlacement::imageHeight() const { return orZero(_image.height); }
double ChequeLogoImagePlacement::imageX() const { return orZero(_image.xAxis); }
double ChequeLogoImagePlacement::imageY() const { return orZero(_image.yAxis); }
double ChequeLogoImagePlacement::imageRotation() const { return orZero(_image.rotation); }

bool ChequeLogoImagePlacement::hasPlacement() const { return imageWidth() > 0 && imageHeight() > 0; }

double ChequeLogoImagePlacement::boxHeight() const {
    const double stored = orZero(_image.containerHeight);
    // A missing, zero or negative height becomes 144 before the clamp, so it does not end up as
    // 72; a stored 50 gives 72 and 400 gives 288.
    return std::clamp(stored > 0 ? stored : 144.0, 72.0, 288.0);
}

}  // namespace marvo
