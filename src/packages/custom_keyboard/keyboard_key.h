#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QStringList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QTimer;

namespace custom_keyboard {

// One key: a text or an icon on a coloured, rounded body that dims to 70 % while pressed.
class KeyboardKey : public QWidget {
    Q_OBJECT
public:
    KeyboardKey(QString text, QPixmap icon, QColor background, QColor labelColor, std::function<void()> onTap,
                QWidget* parent = nullptr);
    void setLook(QColor background, QColor labelColor, QPixmap icon = {});
    [[nodiscard]] const QString& text() const { return _text; }
    void setText(QString text);
    [[nodiscard]] QColor labelColor() const { return _labelColor; }
    [[nodiscard]] QColor background() const { return _background; }
    // The splash colour: the background with its lightness lowered by 0.1.
    [[nodiscard]] QColor splashColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

    std::function<void()> _onTap;
    bool _pressed = false;

private:
    QString _text;
    QPixmap _icon;
    QColor _background;
    QColor _labelColor;
};

// A letter key with accented or related variants: a tap types the letter, a long press opens a
// strip of the variants above the key.
class LongPressKey : public KeyboardKey {
    Q_OBJECT
public:
    LongPressKey(QString label, QStringList variants, QColor background, QColor labelColor,
                 std::function<void(const QString&)> onChosen, QWidget* parent = nullptr);
    ~LongPressKey() override;
    [[nodiscard]] QWidget* popup() const { return _popup; }
    [[nodiscard]] const QStringList& variants() const { return _variants; }
    void openVariants();
    void closeVariants();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QStringList _variants;
    std::function<void(const QString&)> _onChosen;
    QTimer* _hold;
    bool _longPressActive = false;
    QPointer<QWidget> _popup;
};

}  // namespace custom_keyboard
