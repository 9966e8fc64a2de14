#pragma once

#include <QDate>
#include <QDateTime>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QBoxLayout;

namespace marvo {

class CustomTextField;


// A preset range of the picker: its message key and the range it stands for.
struct DatePreset {
    const char* key;
    QDateTime start;
    QDateTime end;
};

// Yesterday, today, this week (from its Monday), this month and this year, each ending today;
// "today" keeps its time of day, the month and year start at midnight.
[[nodiscard]] std::vector<DatePreset> datePresets(const QDateTime& today);

// The message key that names a range on a date button: the preset `pressed` while the range is
// still its days, else the first preset whose days the range spans, else "DATE_PERIOD". The ends
// compare by day; a start without an end is that one day.
[[nodiscard]] const char* dateRangeKey(const std::optional<QDateTime>& start, const std::optional<QDateTime>& end,
                                       const QDateTime& today, const char* pressed = nullptr);

// The date of three typed fields once each is complete (2, 2 and 4 digits): a day or month beyond
// its range rolls over as calendar arithmetic does (31.04 is 01.05). None while any is incomplete
// or not a number.
[[nodiscard]] std::optional<QDate> typedDate(const QString& day, const QString& month, const QString& year);

// The range picker: a month calendar, five presets and the two ends typed as day, month and year.
// Apply hands the range and its name (`dateRangeKey`, translated).
class SelectDateRange final : public QWidget {
public:
    struct Params {
        std::optional<QDateTime> startDate;
        std::optional<QDateTime> endDate;
        std::function<void(std::optional<QDateTime>, std::optional<QDateTime>, QString)> onChanged;
        QDateTime today;  // the moment the presets are computed from
    };
    explicit SelectDateRange(Params params, QWidget* parent = nullptr);

    void pressPreset(int index);
    void apply();
    [[nodiscard]] CustomTextField* field(int index) const { return _fields[std::size_t(index)]; }
    [[nodiscard]] const std::optional<QDateTime>& start() const { return _start; }
    [[nodiscard]] const std::optional<QDateTime>& end() const { return _end; }
    [[nodiscard]] QString label() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Writes both ends into the fields and the calendar.
    void showRange();
    void typed(bool startSide);
    [[nodiscard]] QWidget* presetColumn();

    Params _p;
    std::optional<QDateTime> _start;
    std::optional<QDateTime> _end;
    const char* _pressed = nullptr;  // the key of the last preset pressed
    std::vector<CustomTextField*> _fields;  // start day, month, year, end day, month, year
    QBoxLayout* _calendarBox = nullptr;
    QWidget* _calendar = nullptr;
    bool _writing = false;
};

}  // namespace marvo
