/*
 * Keeps one pair of start and end dates that a calendar, preset buttons and typed fields all
 * write. Each change leads back to showRange, which rewrites the fields and builds a new calendar
 * from that pair, so the three views agree. The owner hears nothing until apply hands over the
 * range with its label. The free functions hold the date rules and keep no state.
 */
#include "shared/presentation/components/date/select_date_range.h"

#include <QBoxLayout>

#include "core/services/localization/localization.h"
#include "core/shared_ui/layout/layout_builder.h"
#include "core/shared_ui/styles/app_tokens.h"
#include "shared/presentation/buttons/button.h"
#include "shared/presentation/components/date/app_date_select.h"
#include "shared/presentation/text_fields/custom_text_field.h"
#include "shared/presentation/text_fields/formatted_line_edit.h"

namespace marvo {
namespace {

// Gives 7 as 07, which typedDate relies on: it takes a day or month only at exactly two
// characters.
QString padded(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

std::vector<DatePreset> datePresets(const QDateTime& today) {
    const QDate d = today.date();
    const QTime midnight(0, 0);
    // dayOfWeek is 1 on Monday, so on a Wednesday the week starts at addDays(1 - 3), two days
    // back, and on a Monday it starts today. The order of the entries matters: dateRangeKey takes
    // the first match and pressPreset picks by index.
    return {{"DATE_YESTERDAY", today.addDays(-1), today.addDays(-1)},
            {"DATE_TODAY", today, today},
            {"DATE_THIS_WEEK", today.addDays(1 - d.dayOfWeek()), today},
            {"DATE_THIS_MONTH", QDateTime(QDate(d.year(), d.month(), 1), midnight), today},
            {"DATE_THIS_YEAR", QDateTime(QDate(d.year(), 1, 1), midnight), today}};
}

const char* dateRangeKey(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                         const QDateTime& today, const char* pressed) {
    if (!start) return msgKey("DATE_PERIOD");
    const QDate first = start->date();
    const QDate last = (end ? *end : *start).date();
    const auto presets = datePresets(today);
    const auto spans = [&](const DatePreset& p) { return p.start.date() == first && p.end.date() == last; };
    // The pressed preset goes first because presets can cover the same days: on a Monday both
    // DATE_TODAY and DATE_THIS_WEEK span just that day, and the search below would name it
    // DATE_TODAY. The returned key outlives the local vector since it points to a string literal.
    for (const DatePreset& p : presets)
        if (pressed && qstrcmp(p.key, pressed) == 0 && spans(p)) return p.key;
    for (const DatePreset& p : presets)
        if (spans(p)) return p.key;
    return msgKey("DATE_PERIOD");
}

std::optional<QDate> typedDate(const QString& day, const QString& month, const QString& year) {
    if (day.size() != 2 || month.size() != 2 || year.size() != 4) return std::nullopt;
    bool okDay = false, okMonth = false, okYear = false;
    const int d = day.toInt(&okDay), m = month.toInt(&okMonth), y = year.toInt(&okYear);
    if (!okDay || !okMonth || !okYear) return std::nullopt;
    // Starting at 1 January and adding lets overflow carry: 31.04.2024 is 1 April plus 30 days, so
    // 1 May, and month 00 steps back to December of the year before. QDate has no year 0, so 0000
    // gives an invalid date and an empty result.
    const QDate date = QDate(y, 1, 1).addMonths(m - 1).addDays(d - 1);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

SelectDateRange::SelectDateRange(Params params, QWidget* parent)
    : QWidget(parent), _p(std::move(params)), _start(_p.startDate), _end(_p.endDate) {
    setObjectName(QStringLiteral("selectDateRange"));
    // Fixed once, so that the presets, their button texts, the label and the calendar's limits
    // count from one moment.
    if (!_p.today.isValid()) _p.today = QDateTime::currentDateTime();
    for (int i = 0; i < 6; ++i) {
        const bool startSide = i < 3;
        CustomTextField::Params f;
        f.onChanged = [this, startSide](const QString&) { typed(startSide); };
        auto* field = new CustomTextField(std::move(f));
        field->lineEdit()->setMaxLength(i % 3 == 2 ? 4 : 2);
        field->setFixedWidth(i % 3 == 2 ? 88 : 64);
        _fields.push_back(field);
    }
    auto* applyButton = button(l10n("DATE_APPLY"), ButtonKind::primary, [this] { apply(); });
    applyButton->setObjectName(QStringLiteral("dateApply"));
    layout::Column{
        layout::Row{layout::Column{}.into(_calendarBox).grow(1), presetColumn()}.spacing(Space::l),
        layout::Row{_fields[0], _fields[1], _fields[2], styledText(QStringLiteral("→"), TextStyle::body, Tone::normal),
                    _fields[3], _fields[4], _fields[5], layout::stretch, applyButton}
            .spacing(Space::s),
    }
        .margins(Space::l)
        .spacing(Space::l)
        .attachTo(this);
    setSurface(this, Surface::card);
    // Runs last, as it needs the six fields and the _calendarBox that the layout above fills in.
    showRange();
}

QWidget* SelectDateRange::presetColumn() {
    QBoxLayout* column = nullptr;
    auto* holder = layout::Column{}.spacing(Space::s).into(column).widget();
    const auto presets = datePresets(_p.today);
    for (int i = 0; i < int(presets.size()); ++i) {
        const DatePreset& p = presets[std::size_t(i)];
        QString range = p.start.toString(QStringLiteral("dd.MM.yyyy"));
        if (p.start.date() != p.end.date()) range += QStringLiteral(" - ") + p.end.toString(QStringLiteral("dd.MM.yyyy"));
        auto* b = button(l10n(p.key) + QLatin1Char('\n') + range, ButtonKind::secondary, [this, i] { pressPreset(i); },
                         {.height = 56});
        b->setObjectName(QStringLiteral("datePreset%1").arg(i));
        column->addWidget(b);
    }
    column->addStretch();
    return holder;
}

void SelectDateRange::showEvent(QShowEvent* event) {
    // Never narrower than its presets' texts, measured once the style has set their fonts: a dialog
    // sized before that would cut them.
    setMinimumSize(sizeHint());
    QWidget::showEvent(event);
}

void SelectDateRange::pressPreset(int index) {
    const auto presets = datePresets(_p.today);
    const DatePreset& p = presets.at(std::size_t(index));
    _start = p.start;
    _end = p.end;
    // Not cleared when the range later changes by typing or in the calendar: dateRangeKey accepts
    // it only while the days still match.
    _pressed = p.key;
    showRange();
}

QString SelectDateRange::label() const { return l10n(dateRangeKey(_start, _end, _p.today, _pressed)); }

void SelectDateRange::apply() {
    if (_p.onChanged) _p.onChanged(_start, _end, label());
}

void SelectDateRange::showRange() {
    _writing = true;
    // A missing end is shown as today, but only on screen: _start and _end stay empty.
    const QDate start = (_start ? *_start : _p.today).date();
    const QDate end = (_end ? *_end : _p.today).date();
    const QString texts[] = {padded(start.day()), padded(start.month()), QString::number(start.year()),
                             padded(end.day()),   padded(end.month()),   QString::number(end.year())};
    for (int i = 0; i < 6; ++i) _fields[std::size_t(i)]->setText(texts[i]);
    _writing = false;
    // The calendar is made again on the range: it has no way to be told one.
    if (_calendar) _calendar->deleteLater();
    AppDateSelect::Params c;
    c.mode = DateSelectMode::range;
    c.initialRange = std::pair{_start, _end};
    c.displayDate = _start;
    c.maxDate = _p.today;
    c.minDate = _p.today.addDays(-1000);
    c.onSelectionChanged = [this](const DateSelection& s) {
        if (!s.start || !s.end) return;  // one end only changes nothing
        _start = QDateTime(*s.start, QTime(0, 0));
        _end = QDateTime(*s.end, QTime(0, 0));
        // Queued, because showRange replaces the very calendar that is calling here. The call is
        // dropped if this widget is destroyed first.
        QMetaObject::invokeMethod(this, [this] { showRange(); }, Qt::QueuedConnection);
    };
    _calendar = new AppDateSelect(std::move(c));
    _calendarBox->addWidget(_calendar);
}

void SelectDateRange::typed(bool startSide) {
    // showRange sets the fields one by one, and a half-written date must not be taken as typed.
    if (_writing) return;
    const int at = startSide ? 0 : 3;
    const auto date = typedDate(_fields[std::size_t(at)]->text(), _fields[std::size_t(at + 1)]->text(),
                                _fields[std::size_t(at + 2)]->text());
    if (!date) return;
    (startSide ? _start : _end) = QDateTime(*date, QTime(0, 0));
    // Queued so that the fields are not rewritten while one of them is still reporting its change.
    // The rewrite is what shows a rolled-over date: 31 04 turns into 01 05.
    QMetaObject::invokeMethod(this, [this] { showRange(); }, Qt::QueuedConnection);
}

}  // namespace marvo
