#pragma once

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "core/utils/input_formatter/text_input_formatter.h"

class QLabel;

namespace marvo {

class FormattedLineEdit;

// The filled, rounded body of a text field: grey fill, a 3-pixel frame that is blue while focused
// and red in the error state.
class TextFieldBody : public QWidget {
    Q_OBJECT
public:
    explicit TextFieldBody(QWidget* parent = nullptr);
    void setLook(QColor fill, int radius, std::optional<QColor> idleFrame = std::nullopt);
    void setFocused(bool focused);
    void setError(bool error);
    [[nodiscard]] bool focused() const { return _focused; }
    [[nodiscard]] QColor frameColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor _fill;
    std::optional<QColor> _idleFrame;
    int _radius = 16;
    bool _focused = false;
    bool _error = false;
};

// The labelled text field of nearly every form and search of the system.
class CustomTextField : public QWidget {
    Q_OBJECT
public:
    struct Params {
        std::optional<QString> label;
        bool hasError = false;
        bool isRequired = false;
        bool autofocus = false;
        std::function<void(const QString&)> onChanged;
        std::optional<QString> hintText;
        bool obscureText = false;
        std::function<void()> onFocusLost;
        std::function<void()> onFocusGained;
        bool readOnly = false;
        std::optional<QString> suffixText;
        QWidget* suffixIcon = nullptr;  // at most 200 wide; the field takes ownership
        QWidget* prefixIcon = nullptr;  // at least 48 wide; the field takes ownership
        InputFormatters inputFormatters;
        std::optional<QColor> fillColor;  // 0xFFF5F5F5
        int verticalPadding = 20;
        int horizontalPadding = 16;
        int borderRadius = 16;
        Qt::Alignment textAlign = Qt::AlignLeft;
        std::optional<int> maxLength;
        std::optional<QColor> textColor;
        std::optional<int> fontSize;
        std::function<void(const QString&)> onSubmitted;
        QPointer<QWidget> nextFocus;  // gets the focus after Enter
        std::optional<QString> initialValue;
    };

    explicit CustomTextField(Params params, QWidget* parent = nullptr);

    [[nodiscard]] FormattedLineEdit* lineEdit() const { return _edit; }
    [[nodiscard]] TextFieldBody* body() const { return _body; }
    [[nodiscard]] QLabel* labelWidget() const { return _label; }
    [[nodiscard]] QString text() const;
    void setText(const QString& text);
    void setHasError(bool hasError);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Params _p;
    bool _autofocused = false;  // the first show gave the focus (autofocus)
    QLabel* _label = nullptr;
    TextFieldBody* _body;
    FormattedLineEdit* _edit;
};

}  // namespace marvo
