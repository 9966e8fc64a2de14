/*
 * Asks until when a sale is postponed, with a note and a print flag, and hands the answer to the
 * awaiting caller. A typed date passes through choose(), which checks it, while the quick buttons
 * go through quick(), which does not. Both set _moment and end in refresh(), which shows the
 * moment and enables the apply button only when there is one. Applying closes the modal sheet with
 * the map from result(), and askPostpone() turns that map back into a PostponeChoice, so both must
 * use the same keys.
 */
#include "features/till/presentation/postpone_sheet.h"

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

// ---- Postponing -------------------------------------------------------------------------------

PostponeSheet::PostponeSheet(std::function<QDateTime()> now, QWidget* parent)
    : QWidget(parent), _now(now ? std::move(now) : [] { return QDateTime::currentDateTime(); }) {
    setObjectName(QStringLiteral("PostponeSheet"));
    auto* close = closeButton([this] {
        if (auto* sheet = ModalSheet::of(this)) sheet->close();
    });
    auto* dateField = saleTextField(l10n(msgKey("NEW_SALE_POSTPONE_DATE_HINT")), QStringLiteral("postponeDate"));
    QLineEdit* date = dateField->lineEdit();
    connect(date, &QLineEdit::editingFinished, this, [this, date] {
        // Text that is empty or names no real day, such as 31.02, withdraws the moment already
        // chosen instead of keeping it.
        const QDate day = QDate::fromString(date->text().trimmed(), QStringLiteral("dd.MM.yyyy"));
        if (date->text().trimmed().isEmpty() || !day.isValid()) {
            choose(std::nullopt);
            return;
        }
        // The typed day takes over the clock time already chosen: after a quick choice at 14:30 it
        // becomes that day at 14:30. With nothing chosen it starts at midnight.
        choose(QDateTime(day, _moment ? _moment->time() : QTime(0, 0)));
    });
    auto quickButton = [this](const char* key, qint64 seconds) {
        auto* b = greyButton(l10n(key), [this, seconds] { quick(seconds); }, AppColors::primary);
        b->setObjectName(QString::fromLatin1(key));
        return b;
    };
    auto* noteField = saleTextField(l10n(msgKey("NEW_SALE_POSTPONE_NOTE_HINT")), QStringLiteral("postponeNote"));
    QLineEdit* note = noteField->lineEdit();
    connect(note, &QLineEdit::textChanged, this, [this](const QString& t) { _note = t; });
    // Enter submits the sheet from either field once a moment is chosen; it runs after the
    // date's editingFinished (which follows returnPressed) has read the typed date.
    const auto submit = [this] {
        // The timer belongs to the sheet, so it does not fire once the sheet is destroyed. _apply
        // is read only when it fires, which is why this lambda can be set up before the button
        // exists.
        QTimer::singleShot(0, this, [this] {
            if (_moment && !_apply->params().isDisabled) _apply->params().onPressed();
        });
    };
    connect(date, &QLineEdit::returnPressed, this, submit);
    connect(note, &QLineEdit::returnPressed, this, submit);
    auto* print = new TouchCheckBox(l10n(msgKey("NEW_SALE_POSTPONE_PRINT_RECEIPT")));
    print->setObjectName(QStringLiteral("postponePrint"));
    // Set before toggled is connected, so _print does not hear of it; the initial value of _print
    // has to match this one.
    print->setChecked(true);
    connect(print, &TouchCheckBox::toggled, this, [this](bool on) { _print = on; });
    _chosen = styledText({}, TextStyle::body, Tone::primary);
    _chosen->setObjectName(QStringLiteral("postponeChosen"));
    _apply = primaryButton(l10n(msgKey("APPLY")), [this] {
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
    // Needs both _chosen and _apply; with no moment yet, it leaves the apply button disabled from
    // the start.
    refresh();
}

// Checks a typed moment and stores it. A refused one also clears the earlier choice, so the sheet
// cannot be applied with a moment the cashier has just tried to replace.
void PostponeSheet::choose(std::optional<QDateTime> moment) {
    if (!moment) {
        _moment.reset();
    } else {
        const QDateTime now = _now();
        // The lower limit is the start of today, not the current time, because a typed day without
        // a time arrives as midnight and today would otherwise be refused.
        const QDateTime today(now.date(), QTime(0, 0));
        if (*moment < today) {
            AppFlashBar::show(this, l10n(msgKey("NEW_SALE_POSTPONE_DATE_IN_PAST")), FlashBarType::error);
            // The limit goes by calendar year, not by twelve months: during 2030 the last day of
            // 2031 passes and the first day of 2032 is refused.
            _moment.reset();
        } else if (moment->date().year() > now.date().year() + 1) {
            AppFlashBar::show(this, l10n(msgKey("NEW_SALE_POSTPONE_DATE_TOO_FAR")), FlashBarType::error);
            _moment.reset();
        } else {
            // Midnight today has already gone by, so today means its last second; a later day
            // keeps the time it came with.
            _moment = *moment == today ? QDateTime(now.date(), QTime(23, 59, 59)) : *moment;
        }
    }
    refresh();
}

// Counts from the current time: 86400 seconds at 14:30 give 14:30 tomorrow, unless the clocks
// change in between. The three offsets, one to seven days, stay within the limits of choose(), so
// no check is made here. The text in the date field is left as it was.
void PostponeSheet::quick(qint64 seconds) {
    _moment = _now().addSecs(seconds);
    refresh();
}

// Without a moment "time" is an empty string. The seconds are written out so that the 23:59:59 of
// a sale postponed until today is kept, though the label shows only 23:59.
QVariantMap PostponeSheet::result() const {
    return {{QStringLiteral("comment"), _note},
            {QStringLiteral("time"), _moment ? _moment->toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString()},
            {QStringLiteral("print"), _print}};
}

void PostponeSheet::refresh() {
    _chosen->setText(_moment ? _moment->toString(QStringLiteral("dd.MM.yyyy HH:mm")) : QString());
    auto p = _apply->params();
    p.isDisabled = !_moment.has_value();
    _apply->setParams(p);
}

// Gives a choice only when the sheet closed with a map, as the apply button does; any other way of
// closing gives nullopt. An empty `now` makes the sheet use the system clock.
QCoro::Task<std::optional<PostponeChoice>> askPostpone(QWidget* context, std::function<QDateTime()> now) {
    ModalSheetOptions o;
    o.width = 384;
    o.fullHeight = true;
    auto shown = showModalSheet(context, new PostponeSheet(std::move(now)), o);
    const auto result = co_await std::move(shown);
    if (!result || !result->canConvert<QVariantMap>()) co_return std::nullopt;
    const QVariantMap r = result->toMap();
    co_return PostponeChoice{r.value(QStringLiteral("comment")).toString(), r.value(QStringLiteral("time")).toString(),
                             r.value(QStringLiteral("print")).toBool()};
}

// Shows a notice with a single close button and finishes when the dialog is gone; how it was
// closed is not reported.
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

}  // namespace marvo
