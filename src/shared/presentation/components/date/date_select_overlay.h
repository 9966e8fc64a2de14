#pragma once

#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "shared/presentation/components/date/app_date_select.h"

namespace marvo {

class CustomTextField;

// The date field: shows the chosen date (or period), takes a typed date in single mode, and opens
// a calendar box under itself.
class DateSelectOverlay : public QWidget {
    Q_OBJECT
public:
    struct Params {
        DateSelectMode mode = DateSelectMode::single;
        std::optional<QString> label;
        std::optional<QString> hint;
        QWidget* prefix = nullptr;
        std::optional<QDateTime> date;
        std::optional<QDateTime> startDate;
        std::optional<QDateTime> endDate;
        std::function<void(std::optional<QDateTime>)> onChanged;
        std::function<void(QDateTime, QDateTime)> onRangeChanged;
        std::optional<QString> format;  // "dd.MM.yyyy"
        std::optional<QDateTime> minDate;
        std::optional<QDateTime> maxDate;
    };
    explicit DateSelectOverlay(Params params, QWidget* parent = nullptr);
    ~DateSelectOverlay() override;

    // The caller's next build: a changed date or period replaces the text, anything else keeps
    // what the user typed.
    void update(Params params);

    [[nodiscard]] CustomTextField* field() const { return _field; }
    [[nodiscard]] AppDateSelect* calendar() const { return _calendar; }
    // The open box that holds the calendar; none while closed.
    [[nodiscard]] QWidget* box() const { return isOpen() ? _box.data() : nullptr; }
    [[nodiscard]] bool isOpen() const;
    void open();
    void close();
    void toggle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onTyped(const QString& text);
    void onPicked(const DateSelection& selection);
    void showRangeText();
    [[nodiscard]] QString formatted(const QDateTime& moment) const;

    Params _p;
    QString _dateFormat;
    std::optional<QDateTime> _selected;
    std::optional<QDateTime> _start;
    std::optional<QDateTime> _end;
    CustomTextField* _field;
    QPointer<QWidget> _box;
    QPointer<AppDateSelect> _calendar;
    bool _refocusing = false;
    // Closes the box; the field takes the keys when the calendar had them.
    void takeKeysBack();  // the field takes the keys back from the calendar: no new box
    QMetaObject::Connection _focusWatch;
};

}  // namespace marvo
