#pragma once

#include <functional>

#include "core/presentation/page.h"

namespace marvo {

// The hot-key bar shows no state of the sale: it draws once, whatever the cart does.
struct SaleHotkeySlice {
    bool operator==(const SaleHotkeySlice&) const = default;
};

// The bar under the cart naming the main shortcuts, with the button that opens the sheet of all.
class SaleHotkeySection : public Section<SaleHotkeySlice> {
public:
    explicit SaleHotkeySection(std::function<void()> openSheet, QWidget* parent = nullptr);

protected:
    void render(const SaleHotkeySlice&) override {}
};

}  // namespace marvo
