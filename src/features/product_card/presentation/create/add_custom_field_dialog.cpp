/*
 * Asks for the name of a new custom field and hands it back to a waiting coroutine. Dialog and
 * coroutine share one optional: accept fills it and closes, the cancel paths close without
 * touching it, and the coroutine reads it once the dialog is done.
 */
#include "features/product_card/presentation/create/add_custom_field_dialog.h"

#include <QLabel>
#include <QPointer>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/awaited_dialog.h"
#include "shared/presentation/text_fields/custom_text_field.h"

namespace marvo::product_card {

// The result is shared rather than kept in the widget, so it can be read after the dialog has been
// destroyed.
AddCustomFieldDialog::AddCustomFieldDialog(std::shared_ptr<std::optional<QString>> result, QWidget* parent)
    : QWidget(parent), _result(std::move(result)) {
    setObjectName(QStringLiteral("AddCustomFieldDialog"));
    setFixedWidth(560);
    auto* close = button(QStringLiteral("✕"), ButtonKind::quiet, [this] { closeDialogOf(this, 0); }, {.width = 48, .height = 48});
    auto* title = styledText(l10n("OPTIONAL_FIELD_TITLE"), TextStyle::sectionTitle, Tone::strong);
    title->setAlignment(Qt::AlignCenter);
    auto* subtitle = styledText(l10n("OPTIONAL_FIELD_SUBTITLE"), TextStyle::body, Tone::hint);
    subtitle->setAlignment(Qt::AlignCenter);
    subtitle->setWordWrap(true);
    CustomTextField::Params p;
    p.label = l10n("FIELD_NAME");
    p.hintText = l10n("ENTER_FIELD_NAME");
    p.autofocus = true;
    p.onChanged = [this](const QString&) { nameChanged(); };
    // Enter goes straight to accept, past the Add button and its disabled state.
    p.onSubmitted = [this](const QString&) { accept(); };
    _name = new CustomTextField(p);
    _cancel = button(l10n("CANCEL"), ButtonKind::secondary, [this] { closeDialogOf(this, 0); }, {.width = 200, .height = 48});
    _add = button(l10n("ADD_FIELD"), ButtonKind::primary, [this] { accept(); }, {.width = 200, .height = 48});
    layout::Column{
        layout::Row{layout::stretch, close},
        title,
        subtitle,
        _name,
        layout::Row{layout::stretch, _cancel, _add, layout::stretch}.spacing(Space::l),
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);
    // Sets the Add button for the still empty field. It has to come after both the field and the
    // button exist, since nameChanged uses them.
    nameChanged();
}

void AddCustomFieldDialog::nameChanged() {
    auto p = _add->params();
    // A name of blanks counts as empty, the same test accept makes.
    p.isDisabled = _name->text().trimmed().isEmpty();
    _add->setParams(p);
}

void AddCustomFieldDialog::accept() {
    const QString name = _name->text().trimmed();
    // Needed for the Enter key, which can arrive while the button is disabled; the dialog then
    // stays open.
    if (name.isEmpty()) return;
    *_result = name;
    // The name is stored before closing, because closing lets the waiting coroutine go on and read
    // it.
    closeDialogOf(this, 1);
}

QCoro::Task<std::optional<QString>> askCustomFieldName(QWidget* context) {
    // Starts empty, and an empty optional is what a cancelled dialog returns.
    auto result = std::make_shared<std::optional<QString>>();
    auto shown = showDialogCustom(context, new AddCustomFieldDialog(result));
    co_await std::move(shown);
    // The close code is not looked at: the presence of a name alone tells agreement from
    // cancelling.
    std::optional<QString> name = *result;
    co_return name;
}

}  // namespace marvo::product_card
