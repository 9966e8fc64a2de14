#include "shared/presentation/text_fields/placeholder_fit.h"

#include <QEvent>
#include <QFontMetrics>
#include <QLineEdit>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <algorithm>

namespace marvo {

namespace {

class PlaceholderFit : public QObject {
public:
    PlaceholderFit(QLineEdit* edit, QString whole, QString brief, QWidget* givesWay)
        : QObject(edit), _edit(edit), _givesWay(givesWay), _whole(std::move(whole)), _brief(std::move(brief)) {
        edit->installEventFilter(this);
        edit->setPlaceholderText(_whole);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        // Once the layout has placed the hint beside the field too (the field is resized first).
        if (event->type() == QEvent::Resize || event->type() == QEvent::Show) QTimer::singleShot(0, this, [this] { place(); });
        return false;
    }

private:
    void place() {
        const QFontMetrics metrics(_edit->font());
        const auto fits = [&](const QString& text, int room) { return metrics.horizontalAdvance(text) + kInset <= room; };
        int alone = _edit->width();  // the field's width were the hint beside it hidden
        bool keep = false;  // room for the whole placeholder beside the hint
        if (_givesWay) {
            QWidget* top = _edit->window();
            const bool shown = !_givesWay->isHidden();
            if (shown)
                _gap = std::max(0, _givesWay->mapTo(top, QPoint()).x() - _edit->mapTo(top, QPoint(_edit->width(), 0)).x());
            const int takes = (shown ? _givesWay->width() : _givesWay->sizeHint().width()) + _gap;
            if (shown) alone += takes;
            keep = fits(_whole, alone - takes);
            if (keep != shown) _givesWay->setVisible(keep);
        }
        const QString hint = keep || fits(_whole, alone) ? _whole : _brief;
        if (_edit->placeholderText() != hint) _edit->setPlaceholderText(hint);
    }
    static constexpr int kInset = 8;  // the field's own inset on both sides of its text
    QLineEdit* _edit;
    QPointer<QWidget> _givesWay;
    QString _whole;
    QString _brief;
    int _gap = 8;
};

}  // namespace

void keepPlaceholderWhole(QLineEdit* edit, QString whole, QString brief, QWidget* givesWay) {
    new PlaceholderFit(edit, std::move(whole), std::move(brief), givesWay);
}

}  // namespace marvo
