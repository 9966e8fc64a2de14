/*
 * Builds the three input fields for a label scale's connection: address, port and PIN. Each one
 * sets up CustomTextField with a digits-only formatter and a length limit, and places it under a
 * label with a tooltip. The fields restrict typing but do not judge the values; the address and
 * port fields report edits through callbacks and let their owner mark errors.
 */
#include "features/scales/presentation/scales_fields.h"

#include <QLabel>
#include <QPointer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
#include "core/utils/input_formatter/text_input_formatter.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"
#include "shared/presentation/tool_tips/custom_tool_tip.h"

namespace marvo {
namespace {

// A label with a question mark that explains the field.
QWidget* labelWithTip(const char* label, const char* tip) {
    // Both arguments are localization keys, not finished text.
    auto* mark = new PlainLabel;
    mark->setPixmap(AppIcons::get(QStringLiteral("question"), AppColors::color(AppColors::disabledGrey), 16));
    CustomToolTip::attach(mark, l10n(tip), true);
    return layout::Row{styledText(l10n(label), TextStyle::bodySmall, Tone::strong), mark, layout::stretch}
        .spacing(Space::xs)
        .widget();
}

}  // namespace

ScalesIpField::ScalesIpField(std::function<void(int)> onChanged, QWidget* parent) : QWidget(parent) {
    // Built from the last octet to the first, because each field needs the line edit of its
    // right-hand neighbour for nextFocus, and that one has to exist already. The display order is
    // set by the row below.
    for (int i = 3; i >= 0; --i) {
        CustomTextField::Params p;
        p.hintText = l10n("SCALES_IP_OCTET_HINT");
        p.inputFormatters = {FilteringTextInputFormatter::digitsOnly()};
        p.maxLength = 3;
        p.textAlign = Qt::AlignHCenter;
        if (i < 3) p.nextFocus = _octets[static_cast<size_t>(i + 1)]->lineEdit();
        p.onChanged = [this, i, onChanged](const QString& text) {
            // The owner hears of the change before the focus moves. Typing "192" in octet 0 then
            // puts the cursor in octet 1, while "10" stays put until Enter; the last octet has
            // nowhere to go.
            if (onChanged) onChanged(i);
            if (text.size() == 3 && i < 3) _octets[static_cast<size_t>(i + 1)]->lineEdit()->setFocus(Qt::TabFocusReason);
        };
        auto* field = new CustomTextField(p);
        field->setObjectName(QStringLiteral("scalesOctet%1").arg(i));
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        _octets[static_cast<size_t>(i)] = field;
    }
    auto dot = [] { return styledText(QStringLiteral("."), TextStyle::body, Tone::strong); };
    layout::Column{
        labelWithTip("SCALES_ADDRESS_LABEL", "SCALES_IP_TOOLTIP"),
        layout::Row{layout::Cell{_octets[0], 1}, dot(), layout::Cell{_octets[1], 1}, dot(), layout::Cell{_octets[2], 1},
                    dot(), layout::Cell{_octets[3], 1}}
            .spacing(Space::xs),
    }.spacing(Space::s).attachTo(this);
}

std::array<QString, 4> ScalesIpField::octets() const {
    std::array<QString, 4> texts;
    // The texts are returned as typed, so an octet may be empty or above 255.
    for (size_t i = 0; i < 4; ++i) texts[i] = _octets[i]->text();
    return texts;
}

void ScalesIpField::setHost(const QString& host) {
    const QStringList parts = host.split(QLatin1Char('.'));
    // "192.168.1" fills three fields and empties the fourth. An empty host empties all four, since
    // split then yields a single empty part, and parts after the fourth are ignored.
    for (int i = 0; i < 4; ++i) _octets[static_cast<size_t>(i)]->setText(i < parts.size() ? parts[i] : QString());
}

void ScalesIpField::setErrors(const std::array<bool, 4>& errors) {
    // Each call sets all four marks, so a false entry removes an earlier one.
    for (size_t i = 0; i < 4; ++i) _octets[i]->setHasError(errors[i]);
}

ScalesPortField::ScalesPortField(std::function<void()> onChanged, QWidget* parent) : QWidget(parent) {
    CustomTextField::Params p;
    p.hintText = QStringLiteral("1111");
    p.inputFormatters = {FilteringTextInputFormatter::digitsOnly()};
    // Limits the length only: 99999 can be typed and is refused later by the range check in
    // uploadProducts.
    p.maxLength = maxDigits;
    p.onChanged = [onChanged](const QString&) {
        // Calling an empty std::function would throw, so a field may be created without a
        // callback.
        if (onChanged) onChanged();
    };
    _field = new CustomTextField(p);
    _field->setObjectName(QStringLiteral("scalesPort"));
    layout::Column{labelWithTip("SCALES_PORT_LABEL", "SCALES_PORT_TOOLTIP"), _field}.spacing(Space::s).attachTo(this);
}

void ScalesPortField::setError(bool error) { _field->setHasError(error); }

ScalesPinField::ScalesPinField(QWidget* parent) : QWidget(parent) {
    CustomTextField::Params p;
    p.inputFormatters = {FilteringTextInputFormatter::digitsOnly()};
    // A maximum only: fewer digits, or none, can be entered, and this field has neither a change
    // callback nor an error mark.
    p.maxLength = 4;
    p.obscureText = true;
    _field = new CustomTextField(p);
    _field->setObjectName(QStringLiteral("scalesPin"));
    layout::Column{labelWithTip("SCALES_PIN_LABEL", "SCALES_PIN_TOOLTIP"), _field}.spacing(Space::s).attachTo(this);
}

}  // namespace marvo
