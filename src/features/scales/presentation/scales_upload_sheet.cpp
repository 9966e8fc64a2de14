#include "features/scales/presentation/scales_upload_sheet.h"

#include <QLabel>
#include <QScrollArea>

#include "core/async/detached.h"
#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "features/scales/presentation/scales_fields.h"
#include "features/scales/presentation/scales_upload_progress_dialog.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/widget_button.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/widgets/decorations.h"

namespace marvo {
namespace {

// The two tips, with the scale picture in the lower right corner.
QWidget* infoBlock() {
    auto tip = [](const char* title, const char* text) {
        auto* body = styledText(l10n(text), TextStyle::bodySmall, Tone::normal);
        body->setWordWrap(true);
        return layout::Column{styledText(l10n(title), TextStyle::body, Tone::strong), body}.spacing(Space::xs).widget();
    };
    auto* picture = new QLabel;
    picture->setPixmap(AppIcons::get(QStringLiteral("scales"), AppColors::color(AppColors::primaryLight), 120));
    picture->setAlignment(Qt::AlignRight | Qt::AlignBottom);
    auto* block = layout::Column{tip("SCALES_TIP_WHAT_TITLE", "SCALES_TIP_WHAT_DESC"),
                                 tip("SCALES_TIP_MODELS_TITLE", "SCALES_TIP_MODELS_DESC"),
                                 layout::Row{layout::stretch, picture}}
                      .margins(Space::l)
                      .spacing(Space::m)
                      .widget();
    block->setObjectName(QStringLiteral("scalesInfoBlock"));
    block->setAttribute(Qt::WA_StyledBackground);
    block->setStyleSheet(QStringLiteral("#scalesInfoBlock { background: #EFF6FF; border-radius: 16px; }"));
    return block;
}

}  // namespace

ScalesUploadSheet::ScalesUploadSheet(ScalableProductLoader loader, std::function<void()> onSuccess,
                                     ShtrihScalesRepositoryFactory repositories, QWidget* parent)
    : QWidget(parent), _loader(std::move(loader)), _onSuccess(std::move(onSuccess)), _repositories(std::move(repositories)) {
    setObjectName(QStringLiteral("ScalesUploadSheet"));
    _bloc = std::make_shared<ScalesUploadFormBloc>(_repositories());
    _ip = new ScalesIpField([this](int index) { _bloc->add(ScalesUploadFormOctetEdited{index}); });
    _port = new ScalesPortField([this] { _bloc->add(ScalesUploadFormPortEdited{}); });
    _pin = new ScalesPinField;
    CustomButton::Params sp;
    sp.text = l10n("SCALES_START_UPLOAD");
    sp.color = AppColors::color(AppColors::primary);
    sp.textColor = AppColors::color(AppColors::white);
    sp.onPressed = [this] { submit(); };
    _start = new CustomButton(sp);
    _start->setObjectName(QStringLiteral("scalesStart"));

    CircularButton::Params back;
    back.onTap = [this] { closeSheet(); };
    auto* content = layout::Column{_ip, layout::Row{layout::Cell{_port, 1}, layout::Cell{_pin, 1}}.spacing(Space::l),
                                   infoBlock(), layout::stretch}
                        .spacing(Space::xl)
                        .widget();
    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    layout::Column{
        layout::Row{new CircularButton(back), styledText(l10n("SCALES_SHEET_TITLE"), TextStyle::sectionTitle, Tone::strong),
                    layout::stretch}
            .spacing(Space::m),
        new DottedLine,
        layout::Cell{scroll, 1},
        _start,
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);

    _previous = _bloc->state();
    _subscription = _bloc->stream().listen([this](const ScalesUploadFormState& state) { onState(state); });
    _bloc->add(ScalesUploadFormStarted{});
}

ScalesUploadSheet::~ScalesUploadSheet() {
    _subscription.cancel();
    _bloc->close();
}

void ScalesUploadSheet::onState(const ScalesUploadFormState& state) {
    const ScalesUploadFormState previous = std::exchange(_previous, state);
    _ip->setErrors(state.octetErrors);
    _port->setError(state.portError);
    if (state.prefillHost != previous.prefillHost || state.prefillPort != previous.prefillPort ||
        state.prefillPin != previous.prefillPin) {
        if (state.prefillHost && !state.prefillHost->isEmpty()) _ip->setHost(*state.prefillHost);
        if (state.prefillPort && !state.prefillPort->isEmpty()) _port->field()->setText(*state.prefillPort);
        if (state.prefillPin && !state.prefillPin->isEmpty()) _pin->field()->setText(*state.prefillPin);
    }
    if (state.errorTick != previous.errorTick || state.validatedHost != previous.validatedHost) {
        if (state.errorMessage) AppFlashBar::show(this, *state.errorMessage, FlashBarType::error);
        if (state.validatedHost && state.validatedPort) {
            const QString host = *state.validatedHost;
            const QString port = *state.validatedPort;
            _bloc->add(ScalesUploadFormValidationConsumed{});
            startDetached(openDialog(host, port, _pin->field()->text().trimmed()), QStringLiteral("ScalesUploadSheet: dialog"));
        }
    }
}

void ScalesUploadSheet::submit() {
    _bloc->add(ScalesUploadFormSubmitted{_ip->octets(), _port->field()->text(), _pin->field()->text()});
}

void ScalesUploadSheet::closeSheet() {
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
}

QCoro::Task<> ScalesUploadSheet::openDialog(QString host, QString port, QString pin) {
    QPointer<ScalesUploadSheet> self(this);
    ScalesUploadProgressDialog::Params p;
    p.host = host;
    p.port = port;
    p.pin = pin;
    p.loader = _loader;
    p.onSuccess = _onSuccess;
    p.closeSheet = [self] {
        if (self) self->closeSheet();
    };
    p.repository = _repositories();
    auto* dialog = new ScalesUploadProgressDialog(std::move(p));
    _dialog = dialog;
    Q_EMIT dialogOpened(dialog);
    auto shown = showDialogCustom(this, dialog, std::nullopt, /*barrierDismissible=*/false);
    const int code = co_await shown;
    if (!self) co_return;
    const auto result = ScalesUploadProgressDialogResult::fromCode(code);
    if (result.uploadFinished) {
        self->closeSheet();
    } else if (result.connectionFailed) {
        self->_bloc->add(ScalesUploadFormConnectionFailed{});
    }
}

QCoro::Task<> showScalesUploadSheet(QWidget* context, ScalableProductLoader loader, std::function<void()> onSuccess,
                                    ShtrihScalesRepositoryFactory repositories) {
    ModalSheetOptions options;
    options.side = Side::right;
    options.width = 600;
    options.height = context->window()->height();
    options.radius = 0;
    auto* sheet = new ScalesUploadSheet(std::move(loader), std::move(onSuccess), std::move(repositories));
    auto shown = showModalSheet(context, sheet, options);
    (void)co_await shown;
}

}  // namespace marvo
