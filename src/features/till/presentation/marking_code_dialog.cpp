/*
 * Collects marking codes by scanner or keyboard in a modal sheet, for sales, edits and returns.
 * Each entry goes through submit, which cleans it, tests it, changes _codes and sets _status;
 * refresh then shows that state, and a short timer clears the status to make room for the next
 * scan. askMarkingCodes opens the sheet and waits for the list, and collectReturnMarkingCodes does
 * so line after line for a return. Widgets are changed from _codes and _status only through
 * refresh, so it must follow every change to them.
 */
#include "features/till/presentation/marking_code_dialog.h"

#include <QDialog>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/till/public/discount_limit_errors.h"
#include "features/till/domain/marking_code_text.h"
#include "features/till/domain/return_marking_code_validator.h"
#include "shared/presentation/dialogs/till_dialog_controls.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

using namespace sale_dialogs;

// ---- Marking codes ----------------------------------------------------------------------------

bool isMarkingCode(const QString& text) {
    // The text is expected as markingCodeOfScan returns it, without separators at its ends; raw
    // scanner text with a leading one is refused.
    if (text.isEmpty() || text.front() == kMarkingFieldSeparator || text.back() == kMarkingFieldSeparator) return false;
    for (const QChar c : text)
        if (!isMarkingCodeCharacter(c) && c != kMarkingFieldSeparator) return false;
    // The known forms' lengths count the fields' characters; a separator is none of them.
    const auto n = markingCodeWithoutSeparators(text).size();
    // Only codes of these lengths are held to the GS1 layout. A code of 30 permitted characters
    // passes whatever it starts with.
    if (n == 31 || n == 35 || n == 37 || n == 83) return text.startsWith(QLatin1String("01")) && markingCodeHasSerialField(text);
    return true;
}

namespace {

// A scanner that types as a keyboard sends the separator between fields as a control character
// (Ctrl+]), which a line edit drops; the field takes it as the separator's picture, which the
// code is read with (`markingCodeOfScan`).
class KeepsFieldSeparators : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Returning false lets the line edit handle the event as usual; returning true at the end
        // consumes the key press so that it is not handled twice.
        if (event->type() != QEvent::KeyPress) return false;
        auto* key = static_cast<QKeyEvent*>(event);
        auto* edit = qobject_cast<QLineEdit*>(watched);
        if (!edit || key->text() != QString(kMarkingFieldSeparator)) return false;
        edit->insert(QStringLiteral("\u241D"));
        return true;
    }
};

}  // namespace

// _codes is seeded from _p because params has already been moved from; this needs _p to be
// declared before _codes.
MarkingCodeDialog::MarkingCodeDialog(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _codes(_p.seedCodes) {
    setObjectName(QStringLiteral("MarkingCodeDialog"));
    setMinimumWidth(640);
    const char* titleKey = _p.isReturn ? msgKey("NEW_SALE_MARKED_RETURN_TITLE")
                           : _p.isEdit ? msgKey("NEW_SALE_MARKED_EDIT_TITLE")
                                       : msgKey("NEW_SALE_MARKED_SCAN_TITLE");
    // Closing without a value makes askMarkingCodes return no list, so codes scanned so far are
    // dropped.
    auto* close = closeButton([this] {
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    });
    auto* title = styledText(l10n(titleKey), TextStyle::sectionTitle, Tone::strong);
    title->setWordWrap(true);
    auto* hint = styledText(l10n(_p.isReturn ? msgKey("NEW_SALE_MARKED_RETURN_HINT") : msgKey("NEW_SALE_MARKED_SCAN_HINT")),
                            TextStyle::bodySmall, Tone::normal);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);

    auto* card = new QWidget;
    setSurface(card, Surface::panel);
    auto* name = styledText(_p.product.name.value_or(QString()), TextStyle::body, Tone::strong);
    name->setWordWrap(true);
    auto* sku = styledText(_p.product.sku.value_or(QString()) + QStringLiteral(" / ") + _p.product.barcode.value_or(QString()),
                           TextStyle::caption, Tone::hint);
    _count = styledText({}, TextStyle::pageTitle, Tone::strong);
    _count->setObjectName(QStringLiteral("markingCount"));
    const QString unit = _p.product.measurementUnit ? _p.product.measurementUnit->shortName.value_or(QString()) : QString();
    layout::Row{layout::Column{name, sku}.spacing(Space::xxs).widget(), layout::stretch, _count,
                styledText(unit, TextStyle::body, Tone::hint)}
        .margins(Space::l)
        .attachTo(card);

    _input = plainInput(l10n(msgKey("NEW_SALE_MANUAL_CODE_INPUT_HINT")));
    _input->setObjectName(QStringLiteral("markingInput"));
    // The placeholder whole: the sheet widens to the field rather than Qt cutting it short.
    _input->ensurePolished();  // measured in the font the stylesheet gives it
    _input->setMinimumWidth(_input->fontMetrics().horizontalAdvance(_input->placeholderText()) + 2 * px(Space::xl));
    // The filter is a child of the field it watches and is deleted with it.
    _input->installEventFilter(new KeepsFieldSeparators(_input));
    // Enter submits the text, whether typed by hand or sent by a scanner that ends its input with
    // Enter.
    connect(_input, &QLineEdit::returnPressed, this, [this] { submit(_input->text()); });
    _statusLabel = styledText({}, TextStyle::body, Tone::onPrimary);
    _statusLabel->setAlignment(Qt::AlignCenter);
    _statusLabel->setMinimumHeight(48);
    _statusLabel->hide();
    _confirm = primaryButton({}, [this] {
        // An empty list is never handed over as a result; refresh also disables the button in that
        // case.
        if (_codes.isEmpty()) return;
        if (auto* sheet = ModalSheet::of(this)) sheet->close(QVariant(_codes));
    });
    _confirm->setObjectName(QStringLiteral("markingConfirm"));
    // Each submit starts this timer, and the status stays up for 500 ms. Being single-shot, it
    // fires once for each message.
    _reset = new QTimer(this);
    _reset->setSingleShot(true);
    _reset->setInterval(500);
    connect(_reset, &QTimer::timeout, this, [this] {
        // The order matters: the status is cleared first, refresh then shows the field again, and
        // only then does the field take the focus, so that the next scan lands in it.
        _status.clear();
        refresh();
        _input->setFocus();
    });
    layout::Column{
        layout::Row{close, layout::Cell{title, 1}}.spacing(Space::l),
        hint,
        card,
        layout::Row{layout::Cell{_input, 1}, layout::Cell{_statusLabel, 1}, _confirm}.spacing(Space::l),
    }
        .margins(Space::xxxl)
        .spacing(Space::xxl)
        .attachTo(this);
    // The focus is set a little after construction. With _input as the timer's context, and the
    // guarded pointer besides, nothing is touched if the dialog closes earlier.
    QTimer::singleShot(250, _input, [input = QPointer<QLineEdit>(_input)] {
        if (input) input->setFocus();
    });
    // Sets the count, the button and the visible field for the seeded codes; all the widgets it
    // uses must exist by now.
    refresh();
}

// The order of the branches carries the rules. A malformed code is refused first. A code already
// in the list is then taken out, before any limit is looked at, so a full list can still be
// corrected: with maxCodes 2 and two codes held, scanning one of them again removes it, while a
// third code gives not_found. Only after that do the return and sale rules decide about adding.
void MarkingCodeDialog::submit(const QString& text) {
    // What the scanner adds to the code (its symbology's name, the leading FNC1) goes before the
    // test; the separators between fields stay.
    const QString code = markingCodeOfScan(text);
    // The lookup also matches a held code that was stored without separators, so the same item is
    // not added twice in two forms.
    const qsizetype taken = indexOfMarkingCode(_codes, code);
    if (!isMarkingCode(code)) {
        _status = QStringLiteral("error");
        AppFlashBar::show(this, l10n(msgKey("NEW_SALE_MARKING_QR_NOT_FOUND")), FlashBarType::error);
    } else if (taken >= 0) {
        _codes.removeAt(taken);
        _status = QStringLiteral("removing");
    } else if (_p.isReturn && !_p.soldCodes.isEmpty()) {
        // Sold codes decide which codes may come back, and never more than the returned quantity;
        // the code comes back as it was sold.
        const bool capped = _p.maxCodes > 0 && _codes.size() >= _p.maxCodes;
        // The scan only finds the entry; what is appended is the sold code itself, whose
        // separators may differ from those of the scan.
        const qsizetype sold = indexOfMarkingCode(_p.soldCodes, code);
        if (sold >= 0 && !capped) {
            _codes.append(_p.soldCodes.at(sold));
            _status = QStringLiteral("adding");
        } else {
            _status = QStringLiteral("not_found");
        }
    } else if (_p.isReturn) {
        // Without sold codes to compare with, the GTIN inside the code must match the product's
        // barcode. Here maxCodes always applies, whereas the branch for sold codes reads zero as
        // no limit.
        if (_codes.size() >= _p.maxCodes || !ReturnMarkingCodeValidator::belongsToProduct(code, _p.productBarcode)) {
            _status = QStringLiteral("not_found");
        } else {
            _codes.append(code);
            _status = QStringLiteral("adding");
        }
    } else {
        // A sale or an edit sets no limit on the number of codes and does not compare them with
        // the product.
        _codes.append(code);
        _status = QStringLiteral("adding");
    }
    _input->clear();
    // Starting a timer that is already running begins its interval again, so the latest message
    // gets its full time.
    _reset->start();
    refresh();
}

// Draws the whole dialog from _codes and _status and changes neither, so it can be called again at
// no cost to the state.
void MarkingCodeDialog::refresh() {
    _count->setText(FormatNumber::formatNumber(static_cast<double>(_codes.size())));
    const char* confirmKey = _p.isEdit || _p.isReturn ? msgKey("APPLY") : msgKey("NEW_SALE_ADD");
    // The button's parameters are copied, changed and set back, which keeps the ones not touched
    // here.
    auto params = _confirm->params();
    params.text = l10n(confirmKey) + QStringLiteral(" (%1)").arg(_codes.size());
    params.isDisabled = _codes.isEmpty();
    _confirm->setParams(params);
    const bool busy = !_status.isEmpty();
    // The field and the status label take turns in one row: exactly one of them is shown, so there
    // is no field to type into while a message is up.
    _input->setVisible(!busy);
    _statusLabel->setVisible(busy);
    if (!busy) return;
    QString text;
    // Both kinds of refusal keep this colour; only removing and adding replace it.
    QRgb colour = AppColors::warning;
    if (_status == QLatin1String("error")) {
        text = l10n(msgKey("NEW_SALE_SCAN_ERROR"));
    } else if (_status == QLatin1String("not_found")) {
        text = l10n(msgKey("CATALOG_PRODUCT_NOT_FOUND"));
    } else if (_status == QLatin1String("removing")) {
        text = QStringLiteral("-1");
        colour = AppColors::error;
    } else {
        text = QStringLiteral("+1");
        colour = AppColors::success;
    }
    _statusLabel->setText(text);
    setFillColour(_statusLabel, colour);
}

// Gives a list with at least one code or nothing at all, so callers need not handle an empty list.
QCoro::Task<std::optional<QStringList>> askMarkingCodes(QWidget* context, MarkingCodeParams params) {
    ModalSheetOptions o;
    o.side = Side::top;
    o.radius = 24;
    o.alignment = Qt::AlignTop | Qt::AlignLeft;
    o.padding = QMargins(128, 0, 0, 0);
    auto shown = showModalSheet(context, new MarkingCodeDialog(std::move(params)), o);
    auto result = co_await std::move(shown);
    // A sheet closed without a value, or with one that is no string list, counts as cancelled.
    if (!result || !result->canConvert<QStringList>()) co_return std::nullopt;
    const QStringList codes = result->toStringList();
    if (codes.isEmpty()) co_return std::nullopt;
    co_return codes;
}

// The lines are taken by value because the coroutine is suspended while each sheet is open and a
// reference could outlive its source. No value means that the user cancelled or the context went
// away; an empty map means that no line needed codes.
QCoro::Task<std::optional<std::map<QString, std::vector<QString>>>> collectReturnMarkingCodes(
    QWidget* context, bool eposEnabled, std::vector<OrderItemEntity> lines) {
    // The widget may be destroyed while a sheet is open; the guarded pointer then turns null,
    // which is tested before each further sheet.
    QPointer<QWidget> alive = context;
    std::map<QString, std::vector<QString>> out;
    for (const auto& line : lines) {
        const bool hasCodes = line.markingCodes && !line.markingCodes->empty();
        // A line that carries codes is always asked about. A marked product without codes is asked
        // about only when eposEnabled is set.
        if (!hasCodes && !(eposEnabled && line.product.isMarked.value_or(false))) continue;
        if (!alive) co_return std::nullopt;
        MarkingCodeDialog::Params p;
        p.isReturn = true;
        p.product.id = line.product.id;
        p.product.name = line.product.name;
        p.product.sku = line.product.sku;
        p.product.barcode = line.product.barcode;
        p.product.image = line.product.mainImage;
        // The product's own barcode comes first, then the one on the line; with neither, the text
        // is empty and matches no code.
        p.productBarcode = line.product.barcode.value_or(line.barcode.value_or(QString()));
        const double quantity = line.measurementValue ? line.measurementValue->toDouble() : 0.0;
        // Fractions are cut and at least one code is allowed: 2.7 gives 2 and 0.5 gives 1.
        p.maxCodes = std::clamp(static_cast<int>(std::trunc(quantity)), 1, 1 << 30);
        for (const auto& code : line.markingCodes.value_or(std::vector<QString>{})) {
            bool returned = false;
            // The first info with the same code decides. A code without any info counts as not
            // returned and stays available.
            for (const auto& info : line.markingCodeInfos.value_or(std::vector<MarkingCodeInfoEntity>{}))
                if (info.markingCode == code) {
                    returned = !info.returnedByOrderId.value_or(QString()).isEmpty();
                    break;
                }
            if (!returned) p.soldCodes.append(code);
        }
        auto asked = askMarkingCodes(alive, std::move(p));
        auto codes = co_await std::move(asked);
        // Cancelling one line cancels the whole collection, including codes already gathered for
        // earlier lines.
        if (!codes) co_return std::nullopt;
        // Two lines of one product each bring their own codes: they add up, none replaces another.
        auto& kept = out[line.product.id.value_or(QString())];
        for (const auto& code : *codes)
            if (std::find(kept.begin(), kept.end(), code) == kept.end()) kept.push_back(code);
    }
    co_return out;
}

}  // namespace marvo
