#pragma once

#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace international_phone_numbers {
class MaskTextInputFormatter;
}

namespace marvo {

class CustomTextField;
class ChooseRegionScreen;

// The country's flag: its SVG when the picture ships with the program, else a small badge with
// the country code, so that the field never shows an empty box.
[[nodiscard]] QPixmap countryFlag(const QString& code, QSize size = {28, 20});

// One row of the region chooser: flag, title and a check mark on the chosen row.
class CustomListItem : public QWidget {
    Q_OBJECT
public:
    CustomListItem(std::function<void()> onTap, const QString& title, const QPixmap& picture, bool selected,
                   QWidget* parent = nullptr);
    [[nodiscard]] QString title() const { return _title; }
    [[nodiscard]] bool selected() const { return _selected; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> _onTap;
    QString _title;
    QPixmap _picture;
    bool _selected;
    bool _pressed = false;
};

// All countries, the four of the region first; a tap on a row reports its code.
class ChooseRegionScreen : public QWidget {
    Q_OBJECT
public:
    ChooseRegionScreen(const QString& chosenCode, std::function<void(const QString&)> onChosen,
                       QWidget* parent = nullptr);
    [[nodiscard]] static QString _countryName(const QString& code, const QString& tableName);
    [[nodiscard]] QList<CustomListItem*> rows() const;
};

// The phone input: flag and dial code on the left, the number laid into the country's mask, and
// the full international number reported once the mask is filled (the empty text otherwise).
class CustomMultiPhoneField : public QWidget {
    Q_OBJECT
public:
    struct Params {
        bool hasError = false;
        bool autofocus = false;
        std::function<void(const QString&)> onChanged;
        QString initialCountry = QStringLiteral("UZ");  // the stored country, "UZ" when none
        std::optional<int> borderRadius;                // 16
        std::optional<QMargins> contentPadding;         // 16 × 20
        std::optional<QColor> fillColor;                // 0xFFF5F5F5
    };
    explicit CustomMultiPhoneField(Params params, QWidget* parent = nullptr);

    [[nodiscard]] QString country() const { return _country; }
    [[nodiscard]] CustomTextField* field() const { return _field; }
    [[nodiscard]] QWidget* flagArea() const { return _flagArea; }
    [[nodiscard]] ChooseRegionScreen* chooser() const { return _chooser; }
    void setHasError(bool hasError);
    // Opens the region chooser over the window.
    void openChooser();
    void chooseCountry(const QString& code);
    // Lays the number's digits into the current mask as if they had been typed; a number written
    // with the country's code ("+998 90 000 00 01") loses the code first.
    void setNumber(const QString& number);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // A number typed with its country code ("+998 90 000 00 01"): held until the code is
    // complete, then the rest goes into the mask.
    bool takeInternationalKey(const QString& text, bool backspace);
    void onTextChanged(const QString& text);
    void refreshFlagArea();

    Params _p;
    QString _country;
    std::shared_ptr<international_phone_numbers::MaskTextInputFormatter> _formatter;
    CustomTextField* _field;
    QWidget* _flagArea;
    QPointer<ChooseRegionScreen> _chooser;
    QString _international;  // "+" and what followed it, while the country code is being typed
};

}  // namespace marvo
