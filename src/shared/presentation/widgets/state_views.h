#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QVariantAnimation;

namespace marvo {

// The empty-list block: a title, an optional subtitle, optionally in a dashed frame.
class EmptyCart : public QWidget {
    Q_OBJECT
public:
    EmptyCart(const QString& title, std::optional<QString> subtitle, bool isBordered, QWidget* parent = nullptr);
    [[nodiscard]] bool hasSubtitle() const { return _hasSubtitle; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool _isBordered;
    bool _hasSubtitle;
};

// A spinner that turns once per `durationMs` for as long as it is shown.
class AppLoadingIndicator : public QWidget {
    Q_OBJECT
public:
    AppLoadingIndicator(int size, QColor color, int durationMs = 900, QWidget* parent = nullptr);
    void setLook(int size, QColor color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int _size;
    QColor _color;
    QVariantAnimation* _turn;
};

// The shared centred loader of pages.
class MainLoader : public QWidget {
    Q_OBJECT
public:
    explicit MainLoader(QWidget* parent = nullptr);
};

// A busy layer over a view: white at 80 %, a spinner in the middle, and it takes the pointer.
class LoadingOverlayWidget : public QWidget {
    Q_OBJECT
public:
    LoadingOverlayWidget(QWidget* child, bool isLoading, std::optional<int> borderRadius = std::nullopt,
                         QWidget* parent = nullptr);
    void setLoading(bool isLoading);
    [[nodiscard]] QWidget* layer() const { return _layer; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* _layer;
};

// A hint card: a question mark, a title and a wrapping text.
class TipWidget : public QWidget {
    Q_OBJECT
public:
    TipWidget(const QString& title, const QString& text, QWidget* parent = nullptr);
};

}  // namespace marvo
