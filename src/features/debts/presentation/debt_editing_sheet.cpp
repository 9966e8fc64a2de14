#include "features/debts/presentation/debt_editing_sheet.h"

#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo::debts {

DebtEditingSheet::DebtEditingSheet(std::shared_ptr<DebtEditingBloc> bloc, QWidget* parent) : Page(std::move(bloc), parent) {
    setObjectName(QStringLiteral("DebtEditingSheet"));
    CircularButton::Params back;
    back.onTap = [this] {
        if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
    };
    CustomTextField::Params comment;
    comment.label = l10n("DEBT_COMMENT");
    comment.hintText = l10n("DEBT_COMMENT_HINT");
    comment.onChanged = [this](const QString& text) { controller().add(SetNewCommentToDebtEvent{text}); };
    _comment = new CustomTextField(comment);
    CustomTextField::Params date;
    date.label = l10n("DEBT_REPAYMENT_DATE");
    date.hintText = l10n("DEBT_DATE_HINT");
    date.maxLength = 10;
    date.onChanged = [this](const QString& text) {
        const QDate day = QDate::fromString(text.trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (day.isValid()) controller().add(SetRepaymentDateToDebtEvent{day});
    };
    _date = new CustomTextField(date);
    _title = styledText(QString(), TextStyle::sectionTitle, Tone::strong);
    _seller = styledText(QString(), TextStyle::body, Tone::strong);
    _mode = styledText(QString(), TextStyle::bodySmall, Tone::hint);
    _mode->setWordWrap(true);
    _save = button(l10n("DEBT_SAVE"), ButtonKind::primary, [this] { controller().add(SaveDebtEvent{}); }, {.width = 196, .height = 56});
    _save->setObjectName(QStringLiteral("debtEditSave"));
    layout::Column{
        layout::Row{new CircularButton(back), _title, layout::stretch, _save}.spacing(Space::m),
        _mode,
        layout::Column{styledText(l10n("DEBT_SELLER"), TextStyle::bodySmall, Tone::normal), _seller}.spacing(Space::xxs),
        _comment,
        _date,
        layout::stretch,
    }.margins(Space::xxl).spacing(Space::xl).attachTo(this);
    controller().add(LoadDebtForEditEvent{});
    start();
}

DebtEditingSheet::~DebtEditingSheet() { controller().close(); }

void DebtEditingSheet::render(const DebtEditingState& state) {
    _title->setText(l10n("DEBT_EDIT_TITLE") + QStringLiteral(" #") + state.clientDebt.externalId.value_or(QString()));
    _seller->setText(state.seller ? state.seller->name.value_or(QString()) : QStringLiteral("—"));
    _mode->setText(state.offline ? l10n("DEBT_EDIT_OFFLINE_NOTE") : l10n("DEBT_EDIT_ONLINE_NOTE"));
    if (!_filled) {
        _filled = true;
        _comment->setText(state.note);
        if (state.repaymentDate) _date->setText(state.repaymentDate->toString(QStringLiteral("dd.MM.yyyy")));
    }
    auto params = _save->params();
    params.isLoading = state.editDebtStatus == Progress::inProgress;
    _save->setParams(params);
}

void DebtEditingSheet::onEffect(const DebtEditingEffect& effect) {
    if (const auto* failed = std::get_if<DebtEditFailed>(&effect)) {
        AppFlashBar::show(this, l10n(failed->message), FlashBarType::error);
        return;
    }
    AppFlashBar::show(window(), l10n("DEBT_EDIT_SUCCESS"), FlashBarType::success);
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close(QVariant(true));
}

QCoro::Task<bool> showDebtEditingSheet(QWidget* context, std::shared_ptr<DebtEditingBloc> bloc) {
    auto* sheet = new DebtEditingSheet(std::move(bloc));
    ModalSheetOptions options;
    options.width = std::min(768, context->window()->width());
    options.height = context->window()->height();
    auto shown = showModalSheet(context, sheet, options);
    const auto result = co_await std::move(shown);
    co_return result && result->toBool();
}

}  // namespace marvo::debts
