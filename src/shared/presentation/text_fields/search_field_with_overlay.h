#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "core/presentation/task_scope.h"

class QTimer;
class QVBoxLayout;
class QScrollArea;

namespace marvo {

class FormattedLineEdit;

// The type-ahead machinery that does not depend on the kind of suggestion: the box under the
// field, its opening and closing, the 300 ms pause before asking, loading and empty views.
class SearchFieldOverlayBase : public QWidget {
    Q_OBJECT
public:
    static constexpr int debounceMs = 300;
    static constexpr int gapBelowField = 12;
    static constexpr int minimumListWidth = 320;

    [[nodiscard]] FormattedLineEdit* lineEdit() const { return _edit; }
    [[nodiscard]] bool isOpen() const;
    [[nodiscard]] QWidget* box() const { return _box; }
    void open();
    void close();
    void toggle();
    // Asks for suggestions for the current text now (the owner's refresh).
    void refresh();
    // Called when the cashier scrolls the list to its end (the owner may load more rows).
    std::function<void()> onScrolledToEnd;
    // The list's scroll area; none before the list was first opened.
    [[nodiscard]] QScrollArea* scrollArea() const { return _scroll; }

    ~SearchFieldOverlayBase() override;

protected:
    SearchFieldOverlayBase(QWidget* input, FormattedLineEdit* edit, bool hideOnUnfocus, int maxHeight,
                           QWidget* parent);
    bool eventFilter(QObject* watched, QEvent* event) override;

    virtual void ask(const QString& text, quint64 generation) = 0;
    [[nodiscard]] quint64 generation() const { return _generation; }
    // Shows the views of one answer (nothing but the empty view when there are none).
    void showItems(const std::vector<QWidget*>& items);
    void showLoading();

    std::function<QWidget*()> _loadingIndicator;
    std::function<QWidget*()> _emptyView;

private:
    void ensureBox();
    void clearList();

    FormattedLineEdit* _edit;
    bool _hideOnUnfocus;
    int _maxHeight;
    QTimer* _debounce;
    QPointer<QWidget> _box;
    QScrollArea* _scroll = nullptr;
    QVBoxLayout* _list = nullptr;
    quint64 _generation = 0;
    bool _filling = false;  // rows are being replaced: the scroll bar moves by itself
    QMetaObject::Connection _focusWatch;  // ends before the widget's own teardown moves the focus
};

// A field with a list of suggestions of kind T that opens under it.
template <typename T>
class SearchFieldWithOverlay : public SearchFieldOverlayBase {
public:
    struct Params {
        std::function<QCoro::Task<std::vector<T>>(QString)> suggestionsCallback;
        std::function<QWidget*(const T&)> itemBuilder;
        std::function<void(const T&)> onSelected;
        std::function<QWidget*()> loadingIndicator;
        std::function<QWidget*()> emptyView;
        bool hideOnUnfocus = true;
        int maxHeight = 360;
    };

    // `input` is the field view (built by the caller around `edit`).
    SearchFieldWithOverlay(QWidget* input, FormattedLineEdit* edit, Params params, QWidget* parent = nullptr)
        : SearchFieldOverlayBase(input, edit, params.hideOnUnfocus, params.maxHeight, parent),
          _p(std::move(params)) {
        _loadingIndicator = _p.loadingIndicator;
        _emptyView = _p.emptyView;
    }

    // The owner replaces the shown suggestions.
    void setSuggestions(std::vector<T> suggestions) { present(std::move(suggestions)); }
    [[nodiscard]] const std::vector<T>& suggestions() const { return _shown; }

protected:
    void ask(const QString& text, quint64 generation) override {
        if (!_p.suggestionsCallback) return;
        showLoading();
        _tasks.start(load(text, generation), QStringLiteral("SearchFieldWithOverlay: suggestions"));
    }

private:
    QCoro::Task<> load(QString text, quint64 asked) {
        auto finding = _tasks.guard(_p.suggestionsCallback(text));
        std::vector<T> found = co_await std::move(finding);
        if (asked != generation()) co_return;  // a newer text was asked meanwhile
        present(std::move(found));
    }

    void present(std::vector<T> suggestions) {
        _shown = std::move(suggestions);
        std::vector<QWidget*> views;
        for (const T& item : _shown) {
            QWidget* view = _p.itemBuilder(item);
            view->setProperty("suggestionIndex", static_cast<int>(views.size()));
            view->installEventFilter(this);
            views.push_back(view);
        }
        showItems(views);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        const QVariant index = watched->property("suggestionIndex");
        if (index.isValid() && event->type() == QEvent::MouseButtonRelease) {
            const auto i = static_cast<std::size_t>(index.toInt());
            if (i < _shown.size() && _p.onSelected) {
                const T chosen = _shown[i];
                close();
                _p.onSelected(chosen);
            }
            return true;
        }
        return SearchFieldOverlayBase::eventFilter(watched, event);
    }

    Params _p;
    std::vector<T> _shown;
    TaskScope _tasks;  // the suggestions being fetched end with the field
};

}  // namespace marvo
