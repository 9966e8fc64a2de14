#pragma once

#include <QBoxLayout>
#include <QPointer>
#include <QWidget>

#include <memory>

#include "core/shared_ui/layout/layout_builder.h"

namespace marvo {

// A route's widget: the page with what it was built over. The page goes first, then what it used
// (a page's controller must not outlive the repository it works over).
class HoldingPage final : public QWidget {
public:
    explicit HoldingPage(std::shared_ptr<const void> kept) : _kept(std::move(kept)) {
        layout::Column{}.into(_box).attachTo(this);
    }
    ~HoldingPage() override { delete _page; }
    void setPage(QWidget* page) {
        _page = page;
        _box->addWidget(page);
    }
    // The page and what it was built over go now, in that order; the holder stays, empty, until
    // its route drops it (a session's page lets go of the session's services when it ends).
    void release() {
        delete _page;
        _kept.reset();
    }

private:
    QBoxLayout* _box = nullptr;
    QPointer<QWidget> _page;
    std::shared_ptr<const void> _kept;
};

// Keeps `kept` alive until `widget` is gone (after its own members: a page's controller goes
// before the repository it works over).
inline void keepWhile(QWidget* widget, std::shared_ptr<const void> kept) {
    QObject::connect(widget, &QObject::destroyed, [kept = std::move(kept)] {});
}

}  // namespace marvo
