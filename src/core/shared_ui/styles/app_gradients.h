#pragma once

#include <QLinearGradient>
#include <QRectF>

#include <array>
#include <utility>

namespace marvo {

struct AppGradients {
    // Top and bottom colour of the promo-code chips, by position in the list of applied codes.
    static constexpr std::array<std::pair<QRgb, QRgb>, 9> promoCodeColors{{
        {0xFFD011D4, 0xFF9B51E0},
        {0xFF95BEE7, 0xFF877ADA},
        {0xFF8FE4FF, 0xFF5C9BDA},
        {0xFF818CF8, 0xFF6D28D9},
        {0xFF60A5FA, 0xFF6366F1},
        {0xFFEC4899, 0xFFF43F5E},
        {0xFF5EEAD4, 0xFF2DD4BF},
        {0xFF86EFAC, 0xFF4ADE80},
        {0xFFFF6B00, 0xFFFF7575},
    }};

    // A vertical gradient over `rect`, edge colours held beyond the ends.
    [[nodiscard]] static QLinearGradient promoCodeGradient(int position, const QRectF& rect) {
        const auto n = static_cast<int>(promoCodeColors.size());
        const auto& [top, bottom] = promoCodeColors[static_cast<std::size_t>(((position % n) + n) % n)];
        QLinearGradient g(rect.center().x(), rect.top(), rect.center().x(), rect.bottom());
        g.setColorAt(0, QColor::fromRgba(top));
        g.setColorAt(1, QColor::fromRgba(bottom));
        g.setSpread(QGradient::PadSpread);
        return g;
    }
};

}  // namespace marvo
