/*
 * Builds the sheets and dialogs of the sale: marking codes, postponing, discounts, and the choice
 * of a seller or product. Results travel back in two ways. Sheets close themselves through
 * ModalSheet::of(this) with a QVariant, while dialogs write into a shared optional and then call
 * closeSaleDialog(); the ask functions await the closing and read what was left there, an empty
 * optional meaning no choice. DiscountControls works inside a page and reports unit and value
 * through onChanged, which LineDiscountPage keeps until it is applied.
 */
#include "features/sale/presentation/widgets/sale_dialogs.h"

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_colors.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "core/utils/extensions/format_number.h"
#include "core/utils/extensions/parse_extensions.h"
#include "features/sale/domain/discount_limit_errors.h"
#include "features/sale/domain/return_marking_code_validator.h"
#include "shared/presentation/buttons/custom_button.h"
#include "shared/presentation/buttons/custom_switch.h"
#include "shared/presentation/buttons/touch_check_box.h"
#include "shared/presentation/dialogs/app_flash_bar.h"
#include "shared/presentation/dialogs/modal_sheet.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {

namespace {

QColor rgb(QRgb c) { return AppColors::color(c); }

CustomButton* primaryButton(const QString& text, std::function<void()> onPressed, QWidget* parent = nullptr) {
    CustomButton::Params p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.color = rgb(AppColors::primary);
    p.textColor = Qt::white;
    return new CustomButton(p, parent);
}

CustomButton* greyButton(const QString& text, std::function<void()> onPressed, QRgb textColor = AppColors::textGrey) {
    CustomButton::Params p;
    p.text = text;
    p.onPressed = std::move(onPressed);
    p.color = rgb(AppColors::panelGrey);
    p.textColor = rgb(textColor);
    return new CustomButton(p);
}

QLineEdit* plainInput(const QString& hint) {
    auto* edit = new QLineEdit;
    edit->setPlaceholderText(hint);
    edit->setMinimumHeight(48);
    setTextStyle(edit, TextStyle::body, Tone::strong);
    return edit;
}

std::optional<double> readNumber(const QString& text) {
    QString cleaned = text;
    cleaned.remove(QRegularExpression(QStringLiteral("\\s")));
    if (cleaned.isEmpty()) return std::nullopt;
    bool ok = false;
    const double v = cleaned.toDouble(&ok);
    if (!ok) return std::nullopt;
    return v;
}

QString closeMark() { return QStringLiteral("✕"); }

}  // namespace

CustomTextField* saleTextField(const QString& hint, const QString& editName, QWidget* suffix) {
    CustomTextField::Params params;
    params.hintText = hint;
    params.suffixIcon = suffix;
    auto* field = new CustomTextField(std::move(params));
    // The name goes on the inner line edit and not on the wrapper, so a lookup by name finds the
    // widget that holds the text.
    field->lineEdit()->setObjectName(editName);
    return field;
}

QString personName(const std::optional<QString>& first, const std::optional<QString>& last) {
    // The trim removes the joining space when one of the two names is missing.
    return (first.value_or(QString()) + QLatin1Char(' ') + last.value_or(QString())).trimmed();
}

void closeSaleDialog(QWidget* content, int code) {
    // Climbs from the content to the nearest QDialog around it and ends that one with the code.
    // Without a dialog among the parents nothing happens. The choosers here pass 0 for closing
    // without a choice and 1 for a choice.
    for (QWidget* w = content; w; w = w->parentWidget())
        if (auto* dialog = qobject_cast<QDialog*>(w)) {
            dialog->done(code);
            return;
        }
}

// ---- Marking codes ----------------------------------------------------------------------------

bool isMarkingCode(const QString& text) {
    // Besides Latin letters and digits only these signs pass, so a space, a line break or a
    // control character makes the whole text fail.
    static const QString signs = QStringLiteral("!\u201D\"()%&\u2019*+-./_,:;=<>?");
    if (text.isEmpty()) return false;
    for (const QChar c : text) {
        const ushort u = c.unicode();
        // Compares code points instead of asking for "a letter", which keeps out letters of other
        // alphabets that look the same on screen.
        const bool latin = (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9');
        if (!latin && !signs.contains(c)) return false;
    }
    // Only these four lengths have their layout checked: "01" at the start and "21" at positions
    // 16 and 17, which leaves 14 characters between them. Text of another length passes on its
    // characters alone, so "ABC123" counts as a code.
    const auto n = text.size();
    if (n == 31 || n == 35 || n == 37 || n == 83)
        return text.startsWith(QLatin1String("01")) && text.mid(16, 2) == QLatin1String("21");
    return true;
}

// The codes start from the seeds in _p, not from the moved-from argument; this relies on _p being
// declared before _codes. Seeds are taken over without the checks that submit() makes.
MarkingCodeDialog::MarkingCodeDialog(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _codes(_p.seedCodes) {
    setObjectName(QStringLiteral("MarkingCodeDialog"));
    setMinimumWidth(640);
    const char* titleKey = _p.isReturn ? msgKey("NEW_SALE_MARKED_RETURN_TITLE")
                           : _p.isEdit ? msgKey("NEW_SALE_MARKED_EDIT_TITLE")
                                       : msgKey("NEW_SALE_MARKED_SCAN_TITLE");
    auto* close = greyButton(closeMark(), [this] {
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    });
    close->setFixedSize(48, 48);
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
    // Enter is what hands a code in; text that is merely typed has no effect.
    connect(_input, &QLineEdit::returnPressed, this, [this] { submit(_input->text()); });
    _statusLabel = styledText({}, TextStyle::body, Tone::onPrimary);
    _statusLabel->setAlignment(Qt::AlignCenter);
    _statusLabel->setMinimumHeight(48);
    _statusLabel->hide();
    _confirm = primaryButton({}, [this] {
        // The sheet never closes with an empty list from here, even if the handler is reached
        // while the button is disabled.
        if (_codes.isEmpty()) return;
        if (auto* sheet = ModalSheet::of(this)) sheet->close(QVariant(_codes));
    });
    _confirm->setObjectName(QStringLiteral("markingConfirm"));
    // The outcome of a scan takes the place of the input for half a second. Then the status is
    // cleared, refresh() shows the input again, and focus is given back, since a hidden widget
    // cannot keep it.
    _reset = new QTimer(this);
    _reset->setSingleShot(true);
    _reset->setInterval(500);
    connect(_reset, &QTimer::timeout, this, [this] {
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
    // The sheet is not on screen yet while the constructor runs, so focus is asked for a little
    // later. The timer is bound to the input and does not fire once that is gone.
    QTimer::singleShot(250, _input, [input = QPointer<QLineEdit>(_input)] {
        if (input) input->setFocus();
    });
    // Puts the number of seed codes into the counter and the confirm button, and disables the
    // button when there are none.
    refresh();
}

// Decides in a fixed order what a scanned text does: bad format, already listed, return with known
// sold codes, return without them, sale. The repeat test comes before the limits, so at a cap of 2
// with A and B listed, scanning A again removes it and makes room for C.
void MarkingCodeDialog::submit(const QString& text) {
    if (!isMarkingCode(text)) {
        _status = QStringLiteral("error");
        AppFlashBar::show(this, l10n(msgKey("NEW_SALE_MARKING_QR_NOT_FOUND")), FlashBarType::error);
    } else if (_codes.contains(text)) {
        _codes.removeAll(text);
        _status = QStringLiteral("removing");
    } else if (_p.isReturn && !_p.soldCodes.isEmpty()) {
        // Sold codes decide which codes may come back, and never more than the returned quantity.
        const bool capped = _p.maxCodes > 0 && _codes.size() >= _p.maxCodes;
        // In this branch a cap of 0 means no limit. A code that was not sold and a code beyond the
        // cap get the same status.
        if (_p.soldCodes.contains(text) && !capped) {
            _codes.append(text);
            _status = QStringLiteral("adding");
        } else {
            _status = QStringLiteral("not_found");
        }
    } else if (_p.isReturn) {
        // Without sold codes the barcode decides. Here a cap of 0 would refuse each code;
        // collectReturnMarkingCodes() passes at least 1.
        if (_codes.size() >= _p.maxCodes || !ReturnMarkingCodeValidator::belongsToProduct(text, _p.productBarcode)) {
            _status = QStringLiteral("not_found");
        } else {
            _codes.append(text);
            _status = QStringLiteral("adding");
        }
    } else {
        _codes.append(text);
        _status = QStringLiteral("adding");
    }
    _input->clear();
    // Starting a running timer begins its time anew, so after quick scans the last status still
    // stays for the full half second.
    _reset->start();
    refresh();
}

// Brings the widgets in line with _codes and _status. An empty status means ready for a scan and
// shows the input; otherwise the coloured label stands in its place.
void MarkingCodeDialog::refresh() {
    _count->setText(FormatNumber::formatNumber(static_cast<double>(_codes.size())));
    const char* confirmKey = _p.isEdit || _p.isReturn ? msgKey("APPLY") : msgKey("NEW_SALE_ADD");
    // The button's parameters are copied, changed and set back as a whole, which keeps its handler
    // and colours.
    auto params = _confirm->params();
    params.text = l10n(confirmKey) + QStringLiteral(" (%1)").arg(_codes.size());
    params.isDisabled = _codes.isEmpty();
    _confirm->setParams(params);
    const bool busy = !_status.isEmpty();
    _input->setVisible(!busy);
    _statusLabel->setVisible(busy);
    if (!busy) return;
    QString text;
    // This colour serves both refusals, the bad format and the unknown code; adding and removing
    // replace it below.
    QRgb colour = 0xFFEAB308;
    if (_status == QLatin1String("error")) {
        text = l10n(msgKey("NEW_SALE_SCAN_ERROR"));
    } else if (_status == QLatin1String("not_found")) {
        text = l10n(msgKey("CATALOG_PRODUCT_NOT_FOUND"));
    } else if (_status == QLatin1String("removing")) {
        text = QStringLiteral("-1");
        colour = AppColors::error;
    } else {
        text = QStringLiteral("+1");
        colour = 0xFF22C55E;
    }
    _statusLabel->setText(text);
    // The palette's Window colour is painted behind a label only when it fills its own background.
    _statusLabel->setAutoFillBackground(true);
    QPalette pal = _statusLabel->palette();
    pal.setColor(QPalette::Window, rgb(colour));
    _statusLabel->setPalette(pal);
}

QCoro::Task<std::optional<QStringList>> askMarkingCodes(QWidget* context, MarkingCodeDialog::Params params) {
    ModalSheetOptions o;
    o.side = Side::top;
    o.radius = 24;
    o.alignment = Qt::AlignTop | Qt::AlignLeft;
    o.padding = QMargins(128, 0, 0, 0);
    auto shown = showModalSheet(context, new MarkingCodeDialog(std::move(params)), o);
    auto result = co_await std::move(shown);
    // A sheet closed by its close button gives no list. An empty list is turned into nothing as
    // well, so a caller that receives codes has at least one.
    if (!result || !result->canConvert<QStringList>()) co_return std::nullopt;
    const QStringList codes = result->toStringList();
    if (codes.isEmpty()) co_return std::nullopt;
    co_return codes;
}

QCoro::Task<std::optional<std::map<QString, std::vector<QString>>>> collectReturnMarkingCodes(
    QWidget* context, bool eposEnabled, std::vector<OrderItemEntity> lines) {
    // The sheets are awaited one after another and the context may be destroyed in between, so it
    // is followed through a guarded pointer. The lines are taken by value and live as long as the
    // coroutine. If no line needs codes the result is an empty map, which differs from the nothing
    // of a cancel.
    QPointer<QWidget> alive = context;
    std::map<QString, std::vector<QString>> out;
    for (const auto& line : lines) {
        const bool hasCodes = line.markingCodes && !line.markingCodes->empty();
        // A line is asked about when it was sold with codes, whatever the EPOS setting, or when
        // EPOS is on and its product is marked. Other lines are passed over and do not appear in
        // the map.
        if (!hasCodes && !(eposEnabled && line.product.isMarked.value_or(false))) continue;
        // A vanished context counts as a cancel: the codes collected so far are dropped.
        if (!alive) co_return std::nullopt;
        MarkingCodeDialog::Params p;
        p.isReturn = true;
        p.product.id = line.product.id;
        p.product.name = line.product.name;
        p.product.sku = line.product.sku;
        p.product.barcode = line.product.barcode;
        p.product.image = line.product.mainImage;
        // The product's barcode comes first and the line's own is the fallback; the dialog
        // compares codes with it when it has no sold codes.
        p.productBarcode = line.product.barcode.value_or(line.barcode.value_or(QString()));
        const double quantity = line.measurementValue ? line.measurementValue->toDouble() : 0.0;
        // Only whole units need a code, and at least one is allowed: a quantity of 2.7 gives 2,
        // while 0.5 or a missing quantity gives 1.
        p.maxCodes = std::clamp(static_cast<int>(std::trunc(quantity)), 1, 1 << 30);
        // Leaves out codes that an earlier return already took back, so that they cannot be
        // accepted twice. The first info with the same code decides, and a code without info
        // counts as still sold.
        for (const auto& code : line.markingCodes.value_or(std::vector<QString>{})) {
            bool returned = false;
            for (const auto& info : line.markingCodeInfos.value_or(std::vector<MarkingCodeInfoEntity>{}))
                if (info.markingCode == code) {
                    returned = !info.returnedByOrderId.value_or(QString()).isEmpty();
                    break;
                }
            if (!returned) p.soldCodes.append(code);
        }
        auto asked = askMarkingCodes(alive, std::move(p));
        auto codes = co_await std::move(asked);
        // Cancelling one line ends the whole collection; codes of the lines before it are not
        // handed on.
        if (!codes) co_return std::nullopt;
        // Two lines of one product each bring their own codes: they add up, none replaces another.
        auto& kept = out[line.product.id.value_or(QString())];
        // A code already kept for the product is skipped: lines that bring A, B and then B, C end
        // up as A, B, C in the order of scanning.
        for (const auto& code : *codes)
            if (std::find(kept.begin(), kept.end(), code) == kept.end()) kept.push_back(code);
    }
    co_return out;
}

// ---- Postponing -------------------------------------------------------------------------------

PostponeSheet::PostponeSheet(std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent), _now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); }) {
    // The clock is a function, by default the system time. The date check in choose() and the
    // quick buttons both read it, so a clock passed in governs both.
    setObjectName(QStringLiteral("PostponeSheet"));
    auto* close = greyButton(closeMark(), [this] {
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    });
    close->setFixedSize(48, 48);
    auto* dateField = saleTextField(l10n(msgKey("NEW_SALE_POSTPONE_DATE_HINT")), QStringLiteral("postponeDate"));
    QLineEdit* date = dateField->lineEdit();
    // Runs on Enter and when the field loses focus, not on each key, so a half-typed date raises
    // no message. Empty or unreadable text clears the chosen moment, including one set by a quick
    // button.
    connect(date, &QLineEdit::editingFinished, this, [this, date] {
        const QDate day = QDate::fromString(date->text().trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (date->text().trimmed().isEmpty() || !day.isValid()) {
            choose(std::nullopt);
            return;
        }
        // A typed date keeps the time of the moment chosen before: after a quick button pressed at
        // 14:30 the new day also gets 14:30. Without an earlier moment it is midnight, which
        // choose() treats specially for today.
        choose(QDateTime(day, _moment ? _moment->time() : QTime(0, 0)));
    });
    // The translation key also becomes the button's object name, so each quick button can be found
    // by its key.
    auto quickButton = [this](const char* key, qint64 seconds) {
        auto* b = greyButton(l10n(key), [this, seconds] { quick(seconds); }, AppColors::primary);
        b->setObjectName(QString::fromLatin1(key));
        return b;
    };
    auto* noteField = saleTextField(l10n(msgKey("NEW_SALE_POSTPONE_NOTE_HINT")), QStringLiteral("postponeNote"));
    QLineEdit* note = noteField->lineEdit();
    // Stored on each change, so the note is complete even if Apply is pressed while the field
    // still has focus.
    connect(note, &QLineEdit::textChanged, this, [this](const QString& t) { _note = t; });
    auto* print = new TouchCheckBox(l10n(msgKey("NEW_SALE_POSTPONE_PRINT_RECEIPT")));
    print->setObjectName(QStringLiteral("postponePrint"));
    print->setChecked(true);
    connect(print, &TouchCheckBox::toggled, this, [this](bool on) { _print = on; });
    _chosen = styledText({}, TextStyle::body, Tone::primary);
    _chosen->setObjectName(QStringLiteral("postponeChosen"));
    _apply = primaryButton(l10n(msgKey("APPLY")), [this] {
        // Without a moment there is nothing to postpone to; the disabled button and this check
        // both guard it.
        if (!_moment) return;
        if (auto* sheet = ModalSheet::of(this)) sheet->close(QVariant(result()));
    });
    _apply->setObjectName(QStringLiteral("postponeApply"));
    layout::Column{
        layout::Row{close, layout::Cell{styledText(l10n(msgKey("NEW_SALE_POSTPONE")), TextStyle::sectionTitle, Tone::strong), 1}}
            .spacing(Space::l),
        layout::Gap{Space::xxxl},
        styledText(l10n(msgKey("NEW_SALE_POSTPONE_DATE_LABEL")), TextStyle::bodySmall, Tone::normal),
        dateField,
        layout::Row{quickButton(msgKey("NEW_SALE_POSTPONE_UNTIL_TOMORROW"), 86400),
                    quickButton(msgKey("NEW_SALE_POSTPONE_FOR_3_DAYS"), 259200),
                    quickButton(msgKey("NEW_SALE_POSTPONE_FOR_WEEK"), 604800)}
            .spacing(Space::s),
        _chosen,
        layout::Gap{Space::l},
        styledText(l10n(msgKey("NEW_SALE_NOTE")), TextStyle::bodySmall, Tone::normal),
        noteField,
        layout::Gap{Space::l},
        print,
        layout::stretch,
        _apply,
    }
        .margins(Space::xxxl)
        .spacing(Space::s)
        .attachTo(this);
    refresh();
}

// Accepts a moment from the start of today up to the last day of next year. A moment outside that
// range shows its message and clears the choice instead of keeping the previous one, so Apply is
// disabled until a new date is given.
void PostponeSheet::choose(std::optional<QDateTime> moment) {
    if (!moment) {
        _moment.reset();
    } else {
        const QDateTime now = _now();
        const QDateTime today(now.date(), QTime(0, 0));
        if (*moment < today) {
            AppFlashBar::show(this, l10n(msgKey("NEW_SALE_POSTPONE_DATE_IN_PAST")), FlashBarType::error);
            _moment.reset();
        } else if (moment->date().year() > now.date().year() + 1) {
            AppFlashBar::show(this, l10n(msgKey("NEW_SALE_POSTPONE_DATE_TOO_FAR")), FlashBarType::error);
            _moment.reset();
        } else {
            // Midnight of today has already passed, so a bare date of today is moved to the last
            // second of the day. Any other moment is kept as it is.
            _moment = *moment == today ? QDateTime(now.date(), QTime(23, 59, 59)) : *moment;
        }
    }
    refresh();
}

void PostponeSheet::quick(qint64 seconds) {
    // Counts from the current time and not from midnight: one day asked at 14:30 gives 14:30
    // tomorrow. The offsets offered are 1, 3 and 7 days ahead, so the checks of choose() are not
    // needed.
    _moment = _now().addSecs(seconds);
    refresh();
}

// The map handed to the caller of the sheet. The time is text in a fixed format, independent of
// the one shown on screen, and is empty when no moment is set.
QVariantMap PostponeSheet::result() const {
    return {{QStringLiteral("comment"), _note},
            {QStringLiteral("time"), _moment ? _moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()},
            {QStringLiteral("print"), _print}};
}

// Shows the chosen moment and allows Apply only while there is one; choose() and quick() both end
// here.
void PostponeSheet::refresh() {
    _chosen->setText(_moment ? _moment->toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString());
    auto p = _apply->params();
    p.isDisabled = !_moment.has_value();
    _apply->setParams(p);
}

// Shows a notice and finishes when the dialog is closed, however that happens; the code it closes
// with is not read.
QCoro::Task<> showEditDisabledPostpone(QWidget* context) {
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("EditDisabledPostponeDialog"));
    content->setFixedWidth(768);
    auto* text = styledText(l10n(msgKey("NEW_SALE_POSTPONE_EDIT_DISABLED")), TextStyle::body, Tone::strong);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    auto* close = greyButton(l10n(msgKey("PRODUCT_CONFLICT_CLOSE")), [content] { closeSaleDialog(content, 0); });
    close->setFixedWidth(240);
    layout::Column{text, layout::Cell{close, 0, Qt::AlignHCenter}}.margins(Space::xxxl).spacing(Space::xxl).attachTo(content);
    auto shown = showDialogCustom(context, content);
    co_await std::move(shown);
}

// ---- Discount controls ------------------------------------------------------------------------

DiscountControls::DiscountControls(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)) {
    // No unit counts as a percentage. Elsewhere in the class anything other than "PERCENTAGE" is
    // treated as currency.
    _type = _p.initialDiscountType.isEmpty() ? QStringLiteral("PERCENTAGE") : _p.initialDiscountType;
    auto* inputField = saleTextField(l10n(msgKey("NEW_SALE_ENTER_DISCOUNT_HINT")), QStringLiteral("discountInput"));
    _input = inputField->lineEdit();
    // The field is filled only for a discount in force; otherwise it stays empty so that the hint
    // is visible.
    if (_p.hasAppliedDiscount) _input->setText(FormatNumber::formatNumber(_p.value));
    _input->installEventFilter(this);
    // textEdited comes from the user's edits only. The setText calls in normalize(), the chips and
    // sync() therefore do not run normalize() again.
    connect(_input, &QLineEdit::textEdited, this, [this] { normalize(); });
    connect(_input, &QLineEdit::returnPressed, this, [this] {
        if (_p.onSubmitted) _p.onSubmitted(_input->text());
    });
    CustomSwitch::Params sw;
    sw.firstLabel = QStringLiteral("%");
    sw.secondLabel = _p.currency;
    sw.width = 128;
    sw.selectedIndex = _type == QLatin1String("PERCENTAGE") ? 0 : 1;
    sw.onTap = [this] { switchToggle(); };
    _switch = new CustomSwitch(sw);
    _switch->setObjectName(QStringLiteral("discountSwitch"));
    _chips = new QWidget;
    auto* chipRow = new QHBoxLayout(_chips);
    chipRow->setContentsMargins(0, 0, 0, 0);
    chipRow->setSpacing(8);
    layout::Column{layout::Row{layout::Cell{inputField, 1}, _switch}.spacing(Space::s), _chips}.spacing(Space::l).attachTo(this);
    rebuildChips();
}

// Percent chips keep their order and value. Currency chips show the price left after the discount:
// for a base of 50000 the percents 5, 10, 20 are sorted to 20, 10, 5 and give 40000, 45000, 47500,
// so prices rise from left to right.
std::vector<double> DiscountControls::chipAmounts(const std::vector<double>& quick, double base, bool currency) {
    std::vector<double> percents = quick;
    if (currency) std::sort(percents.begin(), percents.end(), std::greater<>());
    std::vector<double> out;
    // A base below 1 would make the currency chips all come out as about 0, so a fixed figure is
    // used in its place.
    const double b = static_cast<qint64>(base) == 0 ? 1000000.0 : base;
    for (double c : percents) out.push_back(currency ? std::round(b - b * c / 100.0) : c);
    return out;
}

QStringList DiscountControls::chipLabels() const {
    QStringList out;
    for (auto* b : _chips->findChildren<CustomButton*>()) out << b->params().text;
    return out;
}

// Throws the old chips away and builds new ones for the current unit and base. They are deleted at
// once and not later, so a chip's own handler must not lead back here.
void DiscountControls::rebuildChips() {
    auto* row = static_cast<QHBoxLayout*>(_chips->layout());
    while (auto* item = row->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const bool currency = _type != QLatin1String("PERCENTAGE");
    const auto values = chipAmounts(_p.quickDiscounts, _p.baseAmount, currency);
    for (double v : values) {
        const QString label = currency ? FormatNumber::formatShortPrice(v) : FormatNumber::formatNumber(v) + QLatin1Char('%');
        CustomButton::Params p;
        p.text = label;
        p.height = 44;
        p.color = rgb(AppColors::panelGrey);
        p.textColor = rgb(AppColors::primary);
        // The handler keeps the value and unit the chip was built with. Filling the field this way
        // skips normalize(), so the value is reported from here directly.
        p.onPressed = [this, v, currency] {
            // A currency value goes in as plain digits without grouping; it was already rounded to
            // a whole number by chipAmounts().
            _input->setText(currency ? QString::number(static_cast<qint64>(v)) : FormatNumber::formatNumber(v));
            if (_p.onChanged) _p.onChanged(_type, v, true);
        };
        row->addWidget(new CustomButton(p), 1);
    }
}

// Holds the typed value to the bound while the cashier types: 100 for percent, the maximum amount
// for currency. Lower bounds and unreadable text are left to commit(); such text reads as 0 here
// and passes.
void DiscountControls::normalize() {
    const QString text = _input->text();
    if (text.trimmed().isEmpty()) {
        _warned = false;
        return;
    }
    const double v = readNumber(text).value_or(0);
    const bool percent = _type == QLatin1String("PERCENTAGE");
    const double bound = percent ? 100.0 : _p.maxAmount;
    if (v <= bound) {
        _warned = false;
        return;
    }
    _input->setText(percent ? QStringLiteral("100") : FormatNumber::formatNumber(bound));
    // One overrun gives one message. Typing 150 turns into 100 with a message; a further digit
    // makes 1005, which goes back to 100 silently. The flag is cleared once an edit stays within
    // the bound or empties the field.
    if (!_warned) {
        _warned = true;
        AppFlashBar::show(this,
                          l10n(percent ? msgKey("GROCERY_DISCOUNT_MAX_PERCENT")
                                       : msgKey("DISCOUNTED_PRICE_EXCEEDS_TRANSACTION_AMOUNT")),
                          FlashBarType::error, 500);
    }
}

// Takes over what stands in the field, on loss of focus and from the page's Apply button. It
// returns false only for a negative number, which tells the caller to stay open; unreadable text
// changes nothing and returns true.
bool DiscountControls::commit() {
    const QString text = _input->text();
    if (text.trimmed().isEmpty()) {
        // An emptied field removes the discount, but it is reported only if there was one, so
        // merely leaving an untouched field stays silent.
        if ((_p.value > 0 || _p.hasAppliedDiscount) && _p.onChanged) _p.onChanged(QStringLiteral("PERCENTAGE"), 0, false);
        return true;
    }
    auto read = readNumber(text);
    if (!read) return true;
    double p = *read;
    if (p < 0) {
        // Below zero a discount raises the price (or gives more than all of it away): refused. The
        // receipt's field shows the discount in force again; a line's starts over.
        _input->setText(_p.isTotalDiscount && _p.hasAppliedDiscount ? FormatNumber::formatNumber(_p.value) : QString());
        AppFlashBar::show(this, discountLimitMessage(DiscountLimitViolation::negativeDiscount, {}), FlashBarType::error, 500);
        return false;
    }
    if (_type == QLatin1String("PERCENTAGE")) {
        if (p > 100) {
            _input->setText(QStringLiteral("100"));
            // The capped value goes on to be reported below. A percent equal to the one in force
            // is not reported again, except for 0.
            p = 100;
        } else if (p == _p.value && p != 0) {
            return true;
        }
    } else if (p >= _p.baseAmount) {
        // In currency mode the number is the price after the discount, so it cannot pass the base:
        // with a base of 50000, typing 60000 sets the field to 50000, which takes nothing off.
        _input->setText(FormatNumber::formatNumber(_p.baseAmount));
        if (_p.onChanged) _p.onChanged(_type, _p.baseAmount, true);
        return true;
    }
    if (_p.onChanged) _p.onChanged(_type, p, true);
    return true;
}

// Flips between percent and currency. Both the switch and the arrow keys in the field come here,
// so the switch is given its new position explicitly, along with a handler that leads back to this
// method.
void DiscountControls::switchToggle() {
    _type = _type == QLatin1String("PERCENTAGE") ? QStringLiteral("CURRENCY") : QStringLiteral("PERCENTAGE");
    _warned = false;
    auto sw = CustomSwitch::Params{QStringLiteral("%"), _p.currency, [this] { switchToggle(); }, std::nullopt, 128,
                                   _type == QLatin1String("PERCENTAGE") ? 0 : 1};
    _switch->setParams(sw);
    rebuildChips();
    const bool percent = _type == QLatin1String("PERCENTAGE");
    if (_p.isTotalDiscount) {
        // For the whole receipt the typed number is dropped, and the value that means no discount
        // is reported: 0 percent, or the full base as the price.
        _input->clear();
        if (_p.onChanged) _p.onChanged(_type, percent ? 0.0 : _p.baseAmount, false);
        return;
    }
    // For a single line the number is kept and read in the new unit if it fits there: 25 percent
    // becomes a price of 25. A price of 15000 switched to percent exceeds 100, so the field is
    // cleared and 0 is reported.
    const double v = readNumber(_input->text()).value_or(0);
    if (percent && v > 100) {
        _input->clear();
        if (_p.onChanged) _p.onChanged(_type, 0, false);
    } else if (!percent && v > _p.maxAmount) {
        // The number is above the largest price allowed, so the field is emptied and that price is
        // reported, which leaves the line without a reduction.
        _input->clear();
        if (_p.onChanged) _p.onChanged(_type, _p.maxAmount, false);
    } else {
        _input->setText(v == 0 ? QString() : FormatNumber::formatNumber(v));
        if (_p.onChanged) _p.onChanged(_type, v, false);
    }
}

// Takes over the discount state from outside without disturbing the cashier: the text is left
// alone while the field has focus. A new token forces a comparison even when the value is
// unchanged. If 15 stands in the field and 10 is in force, the same token leaves 15 there and a
// new one puts 10 back.
void DiscountControls::sync(double value, bool hasAppliedDiscount, qint64 token) {
    const bool tokenChanged = token != _token;
    _token = token;
    if (hasAppliedDiscount) {
        if ((value != _p.value || tokenChanged) && readNumber(_input->text()).value_or(0) != value && !_input->hasFocus())
            _input->setText(FormatNumber::formatNumber(value));
    } else if ((_p.hasAppliedDiscount || tokenChanged) && !_input->hasFocus()) {
        _input->clear();
    }
    // Updated even when the text was left alone, because commit() compares against these values to
    // decide whether there is something to report.
    _p.value = value;
    _p.hasAppliedDiscount = hasAppliedDiscount;
}

void DiscountControls::setBaseAmount(double base) {
    // An unchanged base keeps the existing chips. Otherwise they must be rebuilt, since the
    // currency chips are calculated from it; the upper bound always becomes the same amount.
    if (base == _p.baseAmount && base == _p.maxAmount) return;
    _p.baseAmount = base;
    _p.maxAmount = base;
    rebuildChips();
}

bool DiscountControls::eventFilter(QObject* watched, QEvent* event) {
    if (watched == _input) {
        // The result is not needed here, and the event goes on to the line edit, which must handle
        // its own loss of focus.
        if (event->type() == QEvent::FocusOut) commit();
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Either arrow changes the unit. The key is consumed, so it does not move the cursor
            // in the text.
            if (key == Qt::Key_Left || key == Qt::Key_Right) {
                switchToggle();
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---- Line discount page -----------------------------------------------------------------------

double LineDiscountPage::unitPrice(const SaleOrderItemEntity& item) {
    // The price per unit as actually charged, taken from the line total: 45000 for a quantity of 3
    // gives 15000. A missing, zero or non-finite quantity cannot be divided by, so the line's
    // price is used.
    const double quantity = item.measurementValue ? item.measurementValue->toDouble() : 0.0;
    if (quantity == 0 || !std::isfinite(quantity)) return item.price ? item.price->toDouble() : 0.0;
    return (item.totalPrice ? item.totalPrice->toDouble() : 0.0) / quantity;
}

// The unit price a discount is measured from. For a free-price line the line's own price is not
// used as the reference; the product's price is, wholesale if the line used it and it is above 0,
// else retail. With a line price of 8000 and a retail price of 10000 the base is 10000. If the
// product gives nothing above 0, the line price serves after all.
double LineDiscountPage::discountBaseUnitPrice(const SaleOrderItemEntity& item) {
    const double linePrice = item.price ? item.price->toDouble() : 0.0;
    if (!item.freePrice.value_or(false)) return linePrice;
    double base = 0;
    if (item.product) {
        const double wholesale = item.product->wholesalePrice ? item.product->wholesalePrice->toDouble() : 0.0;
        base = item.usedWholesalePrice.value_or(false) && wholesale > 0
                   ? wholesale
                   : (item.product->retailPrice ? item.product->retailPrice->toDouble() : 0.0);
    }
    return base > 0 ? base : linePrice;
}

LineDiscountPage::LineDiscountPage(SaleOrderItemEntity item, std::vector<double> quickDiscounts, QString currency,
                                   QWidget* parent)
    : QWidget(parent), _item(std::move(item)) {
    setObjectName(QStringLiteral("LineDiscountPage"));
    const double unit = unitPrice(_item);
    _unit = _item.discountUnit.value_or(QString());
    if (_unit.isEmpty()) _unit = QStringLiteral("PERCENTAGE");
    // Starts from the state the line is in, so applying without a change returns the current
    // percent or, for currency, the current unit price.
    _value = _unit == QLatin1String("PERCENTAGE") ? (_item.discountPercent ? _item.discountPercent->toDouble() : 0.0) : unit;
    const bool productFree = _item.product && _item.product->freePrice.value_or(false);

    auto* name = styledText(_item.product ? _item.product->name.value_or(QString()) : QString(), TextStyle::body, Tone::strong);
    name->setWordWrap(true);
    auto* price = styledText(FormatNumber::formatWithCurrency(_item.price ? _item.price->toDouble() : 0.0, currency),
                             TextStyle::body, productFree ? Tone::danger : Tone::accent);
    _section = styledText({}, TextStyle::sectionTitle, Tone::strong);

    DiscountControls::Params dp;
    // Remembers only the latest unit and value; nothing is written to the line until apply()
    // closes the sheet with them.
    dp.onChanged = [this](QString unitText, double value, bool) {
        _unit = std::move(unitText);
        _value = value;
    };
    dp.quickDiscounts = std::move(quickDiscounts);
    dp.value = _item.discountUnit.value_or(QString()) == QLatin1String("PERCENTAGE")
                   ? (_item.discountPercent ? _item.discountPercent->toDouble() : 0.0)
                   : unit;
    dp.baseAmount = discountBaseUnitPrice(_item);
    // The bound while typing and the bound on commit are the same price here.
    dp.maxAmount = dp.baseAmount;
    dp.currency = currency;
    dp.initialDiscountType = _item.discountUnit.value_or(QString());
    dp.onSubmitted = [this](const QString& text) { apply(text); };
    dp.hasAppliedDiscount = !_item.discountUnit.value_or(QString()).isEmpty();
    _controls = new DiscountControls(dp);
    _discountBox = _controls;

    _freeBox = new QWidget;
    // The current price is shown only as a hint. The field itself starts empty, so a new price has
    // to be typed.
    _free = plainInput(FormatNumber::formatNumber(_item.price ? _item.price->toDouble() : 0.0));
    _free->setObjectName(QStringLiteral("freePriceInput"));
    connect(_free, &QLineEdit::returnPressed, this, [this] { apply(_free->text()); });
    layout::Row{layout::Cell{_free, 1}, styledText(currency, TextStyle::body, Tone::hint)}.spacing(Space::s).attachTo(_freeBox);

    QWidget* modeSwitch = nullptr;
    if (productFree) {
        CustomSwitch::Params sw;
        sw.firstLabel = l10n(msgKey("FREE_PRICE"));
        sw.secondLabel = l10n(msgKey("MANUAL_DISCOUNT"));
        sw.selectedIndex = 0;
        auto* s = new CustomSwitch(sw);
        auto p = sw;
        p.onTap = [this, s, sw]() mutable {
            setMode(!_freeMode);
            sw.selectedIndex = _freeMode ? 0 : 1;
            sw.onTap = [this, s] { setMode(!_freeMode); };
            s->setParams(sw);
        };
        s->setParams(p);
        modeSwitch = s;
    }
    auto* cancel = greyButton(l10n(msgKey("CANCEL")), [this] {
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    });
    auto* applyButton = primaryButton(l10n(msgKey("APPLY")), [this] {
        // Text still standing in the field must be taken over before applying, since the button
        // need not take the focus from it. A refused negative value keeps the sheet open.
        if (!_controls->commit()) return;
        if (!_freeMode && _unit == QLatin1String("PERCENTAGE") && _value > 100) {
            AppFlashBar::show(this, l10n(msgKey("NEW_SALE_DISCOUNT_MAX_100_PERCENT")), FlashBarType::error, 500);
            return;
        }
        apply();
    });
    applyButton->setObjectName(QStringLiteral("discountApply"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(32, 64, 32, 64);
    column->setSpacing(16);
    column->addWidget(name);
    column->addWidget(price);
    if (modeSwitch) column->addWidget(modeSwitch);
    column->addWidget(_section);
    column->addWidget(_discountBox);
    column->addWidget(_freeBox);
    column->addStretch(1);
    column->addLayout(layout::Row{layout::Cell{cancel, 1}, layout::Cell{applyButton, 1}}.spacing(Space::l).build());
    // Comes last because it shows and hides the boxes and fills the section title created above. A
    // free-price product opens on the price field, others on the discount.
    setMode(productFree);
}

// Only visibility changes, so what was typed in either box is still there after switching back and
// forth.
void LineDiscountPage::setMode(bool free) {
    _freeMode = free;
    _section->setText(l10n(free ? msgKey("RETAIL_PRICE") : msgKey("MANUAL_DISCOUNT")));
    _discountBox->setVisible(!free);
    _freeBox->setVisible(free);
}

// Closes the sheet with a map of discount unit and value, plus a price in free-price mode. The
// argument is the text from pressing Enter in one of the fields; the button passes none, and then
// the stored value counts.
void LineDiscountPage::apply(std::optional<QString> price) {
    QVariantMap result{{QStringLiteral("discountUnit"), _unit}, {QStringLiteral("discountValue"), _value}};
    const bool productFree = _item.product && _item.product->freePrice.value_or(false);
    if (productFree && _freeMode) {
        // The button leaves the argument empty, so the field is read as well. One positive number
        // of the two is enough; otherwise the message appears and the sheet stays open.
        const double v = readNumber(_free->text()).value_or(0);
        const std::optional<double> typed = price ? readNumber(*price) : std::nullopt;
        if (v <= 0 && typed.value_or(0) <= 0) {
            AppFlashBar::show(this, l10n(msgKey("NEW_SALE_FREE_PRICE_MUST_BE_POSITIVE")), FlashBarType::error, 500);
            return;
        }
        result.insert(QStringLiteral("price"), typed.value_or(v));
    } else if (price) {
        const auto typed = readNumber(*price);
        // Enter in the discount field comes straight here without passing commit(), so the refusal
        // of negative values is repeated.
        if (typed && *typed < 0) {
            AppFlashBar::show(this, discountLimitMessage(DiscountLimitViolation::negativeDiscount, {}), FlashBarType::error, 500);
            return;
        }
        // Text that is not a number leaves the stored value in the result.
        if (typed) result.insert(QStringLiteral("discountValue"), *typed);
    }
    if (auto* sheet = ModalSheet::of(this)) sheet->close(QVariant(result));
}

// ---- Choosers ---------------------------------------------------------------------------------

SelectSellerDialog::SelectSellerDialog(std::vector<UserEntity> sellers, std::vector<UserEntity> onSale,
                                       std::shared_ptr<std::optional<Choice>> result, QWidget* parent)
    : QWidget(parent), _sellers(std::move(sellers)), _onSale(std::move(onSale)), _result(std::move(result)) {
    setObjectName(QStringLiteral("SelectSellerDialog"));
    setMinimumWidth(600);
    auto* close = greyButton(closeMark(), [this] { closeSaleDialog(this, 0); });
    close->setFixedSize(48, 48);
    auto* search = plainInput(l10n(msgKey("NEW_SALE_ENTER_SELLER_NAME_HINT")));
    search->setObjectName(QStringLiteral("sellerSearch"));
    connect(search, &QLineEdit::textChanged, this, [this](const QString& t) { filter(t); });
    auto* listHost = new QWidget;
    _list = new QVBoxLayout(listHost);
    _list->setContentsMargins(0, 0, 0, 0);
    _list->setSpacing(8);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(listHost);
    scroll->setMinimumHeight(240);
    layout::Column{layout::Row{close, layout::Cell{styledText(l10n(msgKey("NEW_SALE_ADD_SELLER")), TextStyle::sectionTitle, Tone::strong), 1}},
                   search, layout::Cell{scroll, 1}}
        .margins(Space::xxxl)
        .spacing(Space::l)
        .attachTo(this);
    // Fills the list for the first time: the empty text is contained in each name, so no seller is
    // dropped by the search.
    filter({});
}

// Rebuilds the list for the search text, ignoring case. The match runs over first and last name
// joined by a space, so a query may span both. Sellers already on the sale are left out.
void SelectSellerDialog::filter(const QString& text) {
    // Empties the layout including the stretch at its end, which has no widget; deleting its null
    // pointer is harmless.
    while (auto* item = _list->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    const QString q = text.toLower();
    for (std::size_t i = 0; i < _sellers.size(); ++i) {
        const auto& s = _sellers[i];
        const QString name = s.firstName.value_or(QString()) + QLatin1Char(' ') + s.lastName.value_or(QString());
        if (!name.toLower().contains(q)) continue;
        const bool onSale = std::any_of(_onSale.begin(), _onSale.end(), [&](const UserEntity& u) { return u.id == s.id; });
        if (onSale) continue;
        // The colour comes from the place in the full seller list and not in the filtered one, so
        // a seller keeps the same colour while the search narrows the rows.
        const int colour = static_cast<int>(i);
        CustomButton::Params p;
        p.text = QStringLiteral("● ") + name.trimmed();
        p.color = rgb(AppColors::panelGrey);
        p.textColor = AppColors::sellerColor(colour);
        // The handler owns a copy of the seller. The index is wrapped to the palette's size: with
        // 10 colours, index 12 is stored as 2. The result must be written before closing, because
        // closing lets askSeller() go on and read it.
        p.onPressed = [this, s, colour] {
            *_result = Choice{s, colour % static_cast<int>(AppColors::sellerColors.size())};
            closeSaleDialog(this, 1);
        };
        auto* row = new CustomButton(p);
        row->setProperty("sellerId", s.id.value_or(QString()));
        _list->addWidget(row);
    }
    _list->addStretch(1);
}

// Lists the sellers in the order shown; the closing stretch has no widget and is skipped.
std::vector<QString> SelectSellerDialog::shownIds() const {
    std::vector<QString> out;
    for (int i = 0; i < _list->count(); ++i)
        if (auto* w = _list->itemAt(i)->widget()) out.push_back(w->property("sellerId").toString());
    return out;
}

ChangeSellerDialog::ChangeSellerDialog(std::vector<UserEntity> sellers, std::shared_ptr<std::optional<QString>> result,
                                       QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("ChangeSellerDialog"));
    setFixedWidth(784);
    auto* close = greyButton(closeMark(), [this] { closeSaleDialog(this, 0); });
    close->setFixedSize(48, 48);
    // Shared by the option buttons and the Move button. Picking an option only marks it here; the
    // caller's result is written by Move, so closing the dialog with the mark set still yields no
    // seller.
    auto chosen = std::make_shared<std::optional<QString>>();
    auto* options = new QWidget;
    auto* row = new QHBoxLayout(options);
    row->setContentsMargins(0, 0, 0, 0);
    for (const auto& s : sellers) {
        CustomButton::Params p;
        p.text = personName(s.firstName, s.lastName);
        p.height = 44;
        p.color = rgb(AppColors::panelGrey);
        p.textColor = rgb(AppColors::textGrey);
        auto* b = new CustomButton(p);
        b->setProperty("sellerId", s.id.value_or(QString()));
        // The handler needs the button itself to tell it from the others, so it is added after the
        // button exists and set with a second call.
        p.onPressed = [chosen, b, options, id = s.id.value_or(QString())] {
            *chosen = id;
            // Recolours the whole row on each press, so exactly the last pressed option stands
            // out.
            for (auto* other : options->findChildren<CustomButton*>()) {
                auto q = other->params();
                q.color = rgb(other == b ? AppColors::primary : AppColors::panelGrey);
                q.textColor = other == b ? QColor(Qt::white) : rgb(AppColors::textGrey);
                other->setParams(q);
            }
        };
        b->setParams(p);
        row->addWidget(b);
    }
    // Pressing Move with nothing picked closes like a cancel: the result stays empty and the code
    // is 0.
    auto* move = greyButton(l10n(msgKey("NEW_SALE_MOVE")), [this, chosen, result] {
        *result = *chosen;
        closeSaleDialog(this, chosen->has_value() ? 1 : 0);
    }, AppColors::error);
    move->setObjectName(QStringLiteral("sellerMove"));
    layout::Column{layout::Row{close, layout::Cell{styledText(l10n(msgKey("NEW_SALE_DELETE_SELLER")), TextStyle::sectionTitle, Tone::strong), 1}},
                   styledText(l10n(msgKey("NEW_SALE_CHOOSE_ACTION")), TextStyle::body, Tone::normal),
                   styledText(l10n(msgKey("NEW_SALE_DELETE_SELLER_AND_MOVE_ITEMS")), TextStyle::bodySmall, Tone::normal),
                   options, move}
        .margins(Space::xxxl)
        .spacing(Space::l)
        .attachTo(this);
}

SelectProductDialog::SelectProductDialog(std::vector<SaleProductEntity> products, bool wholesale,
                                         std::shared_ptr<std::optional<SaleProductEntity>> result, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("SelectProductDialog"));
    setFixedSize(768, 397);
    auto* close = greyButton(closeMark(), [this] { closeSaleDialog(this, 0); });
    close->setFixedSize(48, 48);
    auto* host = new QWidget;
    auto* list = new QVBoxLayout(host);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(16);
    for (const auto& p : products) {
        const double wholesalePrice = p.wholesalePrice ? p.wholesalePrice->toDouble() : 0.0;
        // The same price rule as in the search list: wholesale only in wholesale mode and when it
        // is not zero, otherwise retail.
        const double price = wholesale && wholesalePrice != 0 ? wholesalePrice : (p.retailPrice ? p.retailPrice->toDouble() : 0.0);
        CustomButton::Params bp;
        bp.text = p.name.value_or(QString()) + QStringLiteral("   ") + FormatNumber::formatNumber(price);
        bp.color = rgb(AppColors::panelLightGrey);
        bp.textColor = rgb(AppColors::link);
        // The product is captured by value, since the list it comes from is gone once the
        // constructor has returned.
        bp.onPressed = [this, p, result] {
            *result = p;
            closeSaleDialog(this, 1);
        };
        auto* row = new CustomButton(bp);
        row->setProperty("productId", p.id.value_or(QString()));
        list->addWidget(row);
    }
    list->addStretch(1);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(host);
    layout::Column{layout::Row{layout::Cell{styledText(l10n(msgKey("SELECT_PRODUCT")), TextStyle::sectionTitle, Tone::strong), 1}, close},
                   layout::Cell{scroll, 1}}
        .margins(Space::xxxl)
        .spacing(Space::l)
        .attachTo(this);
}

QCoro::Task<std::optional<SelectSellerDialog::Choice>> askSeller(QWidget* context, std::vector<UserEntity> sellers,
                                                                 std::vector<UserEntity> onSale) {
    // The coroutine and the dialog share this slot, so it can still be read after the dialog is
    // gone. It stays empty unless a row was pressed, which is why the dialog's return code is not
    // looked at.
    auto result = std::make_shared<std::optional<SelectSellerDialog::Choice>>();
    auto* content = new SelectSellerDialog(std::move(sellers), std::move(onSale), result);
    auto shown = showDialogCustom(context, content);
    co_await std::move(shown);
    co_return *result;
}

QCoro::Task<std::optional<QString>> askNewSeller(QWidget* context, std::vector<UserEntity> sellers) {
    // Filled only by the Move button, and only when a seller was picked before it.
    auto result = std::make_shared<std::optional<QString>>();
    auto* content = new ChangeSellerDialog(std::move(sellers), result);
    auto shown = showDialogCustom(context, content);
    co_await std::move(shown);
    co_return *result;
}

QCoro::Task<std::optional<SaleProductEntity>> askSameBarcodeProduct(QWidget* context,
                                                                   std::vector<SaleProductEntity> products,
                                                                   bool wholesale) {
    // Filled when a product row is pressed; closing the dialog by its button leaves it empty, and
    // the caller then gets no product.
    auto result = std::make_shared<std::optional<SaleProductEntity>>();
    auto* content = new SelectProductDialog(std::move(products), wholesale, result);
    auto shown = showDialogCustom(context, content);
    co_await std::move(shown);
    co_return *result;
}

}  // namespace marvo
