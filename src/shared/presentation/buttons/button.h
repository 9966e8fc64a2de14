#pragma once

#include <QString>

#include <functional>

#include "shared/presentation/buttons/custom_button.h"

namespace marvo {

// The looks a labelled button comes in; each is a pair of colour roles.
enum class ButtonKind {
    primary,    // primary fill, white label: the screen's main action
    secondary,  // panel grey fill, black label: a second action beside it
    danger,     // error fill, white label: deleting, cancelling an order
    quiet,      // panel grey fill, link label: backing out of a dialog
};

// Gives `params` the colours of `kind` (fill, label, and a loader that shows on that fill).
void applyButtonKind(CustomButton::Params& params, ButtonKind kind);

// A labelled button in one expression:
//     button(l10n("SAVE"), ButtonKind::primary, [this] { save(); })
//     button(l10n("PRINT_TEST"), ButtonKind::secondary, [this] { print(); }, {.width = 184, .height = 48})
// `more` carries everything else a button may have (size, font, shortcut, loading); its text,
// handler and colours are the ones given here.
[[nodiscard]] CustomButton* button(const QString& text, ButtonKind kind, std::function<void()> onPressed,
                                   CustomButton::Params more = {});

}  // namespace marvo
