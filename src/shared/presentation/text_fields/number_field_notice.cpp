#include "shared/presentation/text_fields/number_field_notice.h"

#include <QWidget>

#include "core/services/localization/localization.h"
#include "core/utils/extensions/parse_extensions.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/text_fields/custom_text_field.h"

namespace marvo {

namespace {

// The labelled field `field` is, or sits in (its line edit lies two levels down).
CustomTextField* labelledField(QWidget* field) {
    for (QWidget* w = field; w; w = w->parentWidget())
        if (auto* labelled = qobject_cast<CustomTextField*>(w)) return labelled;
    return nullptr;
}

}  // namespace

bool NumberFieldNotice::refuses(QWidget* field, const FieldNumber& reading) { return refuses(field, reading.refusalKey()); }

bool NumberFieldNotice::refusesAgain(QWidget* field, const FieldNumber& reading) {
    return refuses(field, reading.refusalKey(), true);
}

bool NumberFieldNotice::refuses(QWidget* field, const QString& key, bool again) {
    if (key.isEmpty()) {
        // Only the outline this notice drew goes: a host's own mark (a required field) stays.
        if (_outlined) _outlined->setHasError(false);
        _outlined.clear();
        _shown.clear();
        return false;
    }
    if (!_outlined) {
        _outlined = labelledField(field);
        if (_outlined) _outlined->setHasError(true);
    }
    if (again || key != _shown) AppFlashBar::show(field, l10n(key), FlashBarType::error);
    _shown = key;
    return true;
}

}  // namespace marvo
