/*
 * Sets up QScroller on scroll areas and turns its overshoot off. install() registers one
 * application-wide event filter, which hands scroll areas to apply() as they are polished, and
 * apply() marks the ones it has set up with a dynamic property so that the work is done once.
 */
#include "shared/presentation/widgets/marvo_scroll_behavior.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QEvent>
#include <QPlainTextEdit>
#include <QScroller>
#include <QScrollerProperties>
#include <QTextEdit>

namespace marvo {

void MarvoScrollBehavior::install(QApplication& app) {
    static auto* filter = new MarvoScrollBehavior;
    filter->setParent(&app);
    app.installEventFilter(filter);
}

void MarvoScrollBehavior::apply(QAbstractScrollArea* area) {
    if (!area || isApplied(area)) return;
    // Text editors return before the property is set, so isApplied() stays false for them.
    if (qobject_cast<QTextEdit*>(area) || qobject_cast<QPlainTextEdit*>(area)) return;
    area->setProperty("marvoScrollBehavior", true);
    QWidget* viewport = area->viewport();
    QScroller::grabGesture(viewport, QScroller::LeftMouseButtonGesture);
    QScroller::grabGesture(viewport, QScroller::TouchGesture);
    QScroller* scroller = QScroller::scroller(viewport);
    // This is a copy: the two policies take effect only when it is set back below, and the other
    // metrics keep their values.
    QScrollerProperties props = scroller->scrollerProperties();
    props.setScrollMetric(QScrollerProperties::HorizontalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    props.setScrollMetric(QScrollerProperties::VerticalOvershootPolicy,
                          QVariant::fromValue(QScrollerProperties::OvershootAlwaysOff));
    scroller->setScrollerProperties(props);
}

bool MarvoScrollBehavior::isApplied(const QAbstractScrollArea* area) {
    return area && area->property("marvoScrollBehavior").toBool();
}

bool MarvoScrollBehavior::eventFilter(QObject* watched, QEvent* event) {
    // Qt sends Polish before a widget is first shown, so the area is set up before anyone can
    // scroll it.
    if (event->type() == QEvent::Polish)
        if (auto* area = qobject_cast<QAbstractScrollArea*>(watched)) apply(area);
    return QObject::eventFilter(watched, event);
}

}  // namespace marvo
