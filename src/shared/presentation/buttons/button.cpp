/*
 * Turns a button kind into fill, label and loader colours and builds a CustomButton from them.
 * button() puts the text and handler into the caller's extra parameters, and the colours are
 * written over them last, so a colour set in `more` has no effect.
 */
#include "shared/presentation/buttons/button.h"

#include <utility>

#include "core/shared_ui/styles/app_colors.h"

namespace marvo {

void applyButtonKind(CustomButton::Params& params, ButtonKind kind) {
    struct Look {
        QRgb fill;
        QRgb label;
        QRgb loader;
    };
    const Look look = [kind]() -> Look {
        switch (kind) {
        case ButtonKind::primary: return {AppColors::primary, AppColors::white, AppColors::white};
        case ButtonKind::secondary: return {AppColors::panelGrey, AppColors::black, AppColors::primary};
        case ButtonKind::danger: return {AppColors::error, AppColors::white, AppColors::white};
        case ButtonKind::quiet: return {AppColors::panelGrey, AppColors::link, AppColors::primary};
        }
        // Reached only if `kind` holds a value outside the enumerators; the primary look then
        // stands in.
        return {AppColors::primary, AppColors::white, AppColors::white};
    }();
    params.color = AppColors::color(look.fill);
    params.textColor = AppColors::color(look.label);
    params.loaderColor = AppColors::color(look.loader);
}

CustomButton* button(const QString& text, ButtonKind kind, std::function<void()> onPressed, CustomButton::Params more) {
    more.text = text;
    more.onPressed = std::move(onPressed);
    applyButtonKind(more, kind);
    // Created without a parent, so the caller must give it one or put it in a layout.
    return new CustomButton(std::move(more));
}

}  // namespace marvo
