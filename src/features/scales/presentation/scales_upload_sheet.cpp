/*
 * Collects the address, port and pin of a label scale and opens the upload dialog once the form
 * bloc has accepted them. Edits and the start button become events, and what comes back is drawn
 * by render or handled by onEffect. The dialog runs as a task of the sheet, and its result code
 * decides whether the sheet closes, marks its fields or stays as it is. The dialog can also close
 * the sheet through a callback as soon as the scale has connected, so it must be able to go on
 * without it.
 */
#include "features/scales/presentation/scales_upload_sheet.h"

#include <QScrollArea>
#include <QLabel>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_icons.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/shared_ui/styles/plain_label.h"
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
    // Both arguments are translation keys, looked up here; the body wraps because its length
    // depends on the language.
    auto tip = [](const char* title, const char* text) {
        auto* body = styledText(l10n(text), TextStyle::bodySmall, Tone::normal);
        body->setWordWrap(true);
        return layout::Column{styledText(l10n(title), TextStyle::body, Tone::strong), body}.spacing(Space::xs).widget();
    };
    auto* picture = new PlainLabel;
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
    return block;
}

}  // namespace

// The factory is called for the form's repository while the base is initialised, before the
// parameter is moved into _repositories. The stored factory later makes another one for each
// dialog.
ScalesUploadSheet::ScalesUploadSheet(ScalableProductLoader loader, std::function<void()> onSuccess,
                                     ShtrihScalesRepositoryFactory repositories, QWidget* parent)
    : Page(std::make_shared<ScalesUploadFormBloc>(repositories()), parent),
      _loader(std::move(loader)),
      _onSuccess(std::move(onSuccess)),
      _repositories(std::move(repositories)) {
    setObjectName(QStringLiteral("ScalesUploadSheet"));
    _ip = new ScalesIpField([this](int index) { controller().add(ScalesUploadFormOctetEdited{index}); });
    _port = new ScalesPortField([this] { controller().add(ScalesUploadFormPortEdited{}); });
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
    // Only the middle part scrolls, so the title row and the start button stay in view when the
    // window is low.
    layout::Column{
        layout::Row{new CircularButton(back), styledText(l10n("SCALES_SHEET_TITLE"), TextStyle::sectionTitle, Tone::strong),
                    layout::stretch}
            .spacing(Space::m),
        new DottedLine,
        layout::Cell{layout::scroll(content), 1},
        _start,
    }.margins(Space::xxl).spacing(Space::l).attachTo(this);

    // The stored values are read asynchronously, so the fields start without them and render fills
    // them in when they arrive.
    controller().add(ScalesUploadFormStarted{});
    start();
}

ScalesUploadSheet::~ScalesUploadSheet() { controller().close(); }

void ScalesUploadSheet::render(const ScalesUploadFormState& state) {
    _ip->setErrors(state.octetErrors);
    _port->setError(state.portError);
    // The stored address fills the fields once it is read, not over what the cashier types later.
    const std::array<std::optional<QString>, 3> prefill{state.prefillHost, state.prefillPort, state.prefillPin};
    // The three values are compared as a set. A state that differs only in its error marks stops
    // here, so lifting a mark while the user types does not put the stored text back.
    if (_shownPrefill == prefill) return;
    _shownPrefill = prefill;
    // A missing or empty stored value leaves its field as it is instead of clearing it.
    if (state.prefillHost && !state.prefillHost->isEmpty()) _ip->setHost(*state.prefillHost);
    if (state.prefillPort && !state.prefillPort->isEmpty()) _port->field()->setText(*state.prefillPort);
    if (state.prefillPin && !state.prefillPin->isEmpty()) _pin->field()->setText(*state.prefillPin);
}

void ScalesUploadSheet::onEffect(const ScalesUploadFormEffect& effect) {
    if (const auto* refused = std::get_if<ScalesFormRefusedEffect>(&effect)) {
        AppFlashBar::show(this, refused->message, FlashBarType::error);
    } else if (const auto* accepted = std::get_if<ScalesAddressAcceptedEffect>(&effect)) {
        // The effect carries no pin, so it is taken from the field here and trimmed as it was for
        // the save.
        _tasks.start(openDialog(accepted->host, accepted->port, _pin->field()->text().trimmed()),
                     QStringLiteral("ScalesUploadSheet: dialog"));
    }
}

void ScalesUploadSheet::submit() {
    // The text goes out as typed; trimming and checking are left to the bloc, whose answer arrives
    // in onEffect.
    controller().add(ScalesUploadFormSubmitted{_ip->octets(), _port->field()->text(), _pin->field()->text()});
}

void ScalesUploadSheet::closeSheet() {
    // Does nothing when the widget is not inside a modal sheet.
    if (ModalSheet* sheet = ModalSheet::of(this)) sheet->close();
}

// The strings are taken by value because the coroutine outlives the effect they come from;
// references could dangle after the first wait.
QCoro::Task<> ScalesUploadSheet::openDialog(QString host, QString port, QString pin) {
    QPointer<ScalesUploadSheet> self(this);
    ScalesUploadProgressDialog::Params p;
    p.host = host;
    p.port = port;
    p.pin = pin;
    p.loader = _loader;
    p.onSuccess = _onSuccess;
    // The dialog may call this after the sheet is gone. The QPointer turns null when the sheet is
    // destroyed, so the call then does nothing, where a captured this would dangle.
    p.closeSheet = [self] {
        if (self) self->closeSheet();
    };
    p.repository = _repositories();
    auto* dialog = new ScalesUploadProgressDialog(std::move(p));
    _dialog = dialog;
    // Listeners get the dialog before it is shown, in time to connect to its signals.
    Q_EMIT dialogOpened(dialog);
    auto shown = showDialogCustom(this, dialog, std::nullopt, /*barrierDismissible=*/false);
    // Waits until the dialog ends. Code 1 closes the sheet and 2 marks every address field through
    // the form bloc; 0, a cancel or a removed dialog, changes nothing, so the user can correct the
    // address and start again.
    const int code = co_await _tasks.guard(std::move(shown));
    const auto result = ScalesUploadProgressDialogResult::fromCode(code);
    if (result.uploadFinished) {
        closeSheet();
    } else if (result.connectionFailed) {
        controller().add(ScalesUploadFormConnectionFailed{});
    }
}

QCoro::Task<> showScalesUploadSheet(QWidget* context, ScalableProductLoader loader, std::function<void()> onSuccess,
                                    ShtrihScalesRepositoryFactory repositories) {
    ModalSheetOptions options;
    options.side = Side::right;
    options.width = 600;
    // Takes the height of the whole window, not of the context widget, so the sheet runs from top
    // to bottom along the right side. The context must not be null.
    options.height = context->window()->height();
    options.radius = 0;
    auto* sheet = new ScalesUploadSheet(std::move(loader), std::move(onSuccess), std::move(repositories));
    auto shown = showModalSheet(context, sheet, options);
    (void)co_await shown;
}

}  // namespace marvo
