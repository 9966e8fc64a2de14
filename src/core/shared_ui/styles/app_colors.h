#pragma once

#include <QColor>

#include <array>
#include <cstddef>
#include <string_view>
#include <utility>

namespace marvo {

// Colour roles of the whole program; controls take their colours from here, never literals.
struct AppColors {
    static constexpr QRgb primary = 0xFF1F78FF;       // buttons, focus frames, selection
    static constexpr QRgb primaryLight = 0xFF60A5FA;  // key caps on primary buttons
    static constexpr QRgb primarySoft = 0xFFEFF6FF;   // light blue circular buttons
    static constexpr QRgb link = 0xFF4993DD;
    static constexpr QRgb error = 0xFFEB5757;
    static constexpr QRgb success = 0xFF4ADE80;
    static constexpr QRgb successText = 0xFF27AE60;  // figures that came out right (a payment settled)
    static constexpr QRgb warning = 0xFFF2C94C;
    static constexpr QRgb textGrey = 0xFF6F6F6F;
    static constexpr QRgb disabledGrey = 0xFFBDBDBD;  // also hints and secondary text
    static constexpr QRgb borderGrey = 0xFFCFCFCF;
    static constexpr QRgb panelGrey = 0xFFF5F5F5;
    static constexpr QRgb panelLightGrey = 0xFFF9F9F9;
    static constexpr QRgb keyGrey = 0xFFF1F3F5;       // on-screen keys, list rows
    static constexpr QRgb white = 0xFFFFFFFF;
    static constexpr QRgb black = 0xFF000000;
    static constexpr QRgb softShadow = 0x14000000;    // blur 16
    static constexpr QRgb divider = 0xFFEAEAEA;       // thin lines, badge frames
    static constexpr QRgb outline = 0xFFE0E0E0;       // pop-up frames
    static constexpr QRgb rowHover = 0xFFE7EAEE;      // list rows under the pointer
    static constexpr QRgb shopGreen = 0xFF6FCF97;     // the shop dot of order cards
    static constexpr QRgb freePrice = 0xFFFB923C;     // amounts of lines sold at a free price
    static constexpr QRgb wholesale = 0xFF8B5CF6;     // amounts of lines sold at the wholesale price
    static constexpr QRgb veil = 0xCCFFFFFF;          // the white veil over content that is loading
    static constexpr QRgb transparent = 0x00000000;   // dialogs that draw their own card

    // Every role by name, as the application stylesheet writes it (`@primary`). The stylesheet
    // is generated from this table, so a colour is changed here and nowhere else.
    static constexpr std::array<std::pair<std::string_view, QRgb>, 25> roles{{
        {"primary", primary},
        {"primaryLight", primaryLight},
        {"primarySoft", primarySoft},
        {"link", link},
        {"error", error},
        {"success", success},
        {"successText", successText},
        {"warning", warning},
        {"textGrey", textGrey},
        {"disabledGrey", disabledGrey},
        {"borderGrey", borderGrey},
        {"panelGrey", panelGrey},
        {"panelLightGrey", panelLightGrey},
        {"keyGrey", keyGrey},
        {"white", white},
        {"black", black},
        {"softShadow", softShadow},
        {"divider", divider},
        {"outline", outline},
        {"rowHover", rowHover},
        {"shopGreen", shopGreen},
        {"freePrice", freePrice},
        {"wholesale", wholesale},
        {"veil", veil},
        {"transparent", transparent},
    }};

    static constexpr std::array<QRgb, 4> sellerColors{0xFF1F78FF, 0xFF4ADE80, 0xFFEB5757, 0xFFF2C94C};
    [[nodiscard]] static QColor sellerColor(int number) {
        const auto n = static_cast<int>(sellerColors.size());
        return QColor::fromRgba(sellerColors[static_cast<std::size_t>(((number % n) + n) % n)]);
    }
    [[nodiscard]] static QColor color(QRgb rgba) { return QColor::fromRgba(rgba); }
};

}  // namespace marvo
