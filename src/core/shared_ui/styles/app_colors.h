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
    static constexpr QRgb successDark = 0xFF2E7D32;   // "done" written on a light ground
    static constexpr QRgb scrim = 0x4D000000;         // the dim over a screen under a search layer
    static constexpr QRgb pressTint = 0x14000000;     // over a light control while it is pressed
    static constexpr QRgb hoverTint = 0x0A000000;     // over a light control under the pointer
    static constexpr QRgb pressTintOnColour = 0x33FFFFFF;  // over a coloured button while it is pressed
    static constexpr QRgb keyPressed = 0xFFE4E7EB;    // an on-screen key held down
    static constexpr QRgb popupShadow = 0x33808080;   // under pop-ups and suggestion lists, blur 16
    static constexpr QRgb flashBarShadow = 0x05000000;  // each of the flash bar's widening outlines
    static constexpr QRgb knobShadow = 0x06000000;    // each of the switch knob's widening outlines
    static constexpr QRgb barrier = 0x52000000;       // the dimming behind a modal sheet
    static constexpr QRgb slatePanel = 0xFFF2F4F7;    // settings panels and their quiet buttons
    static constexpr QRgb slateFrame = 0xFFE4E7EC;    // settings panel frames
    static constexpr QRgb slateBorder = 0xFFD0D5DD;   // settings field frames
    static constexpr QRgb slateText = 0xFF667085;     // settings notes
    static constexpr QRgb slateInk = 0xFF101828;      // settings button labels

    // Every role by name, as the application stylesheet writes it (`@primary`). The stylesheet
    // is generated from this table, so a colour is changed here and nowhere else.
    static constexpr std::array<std::pair<std::string_view, QRgb>, 40> roles{{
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
        {"successDark", successDark},
        {"scrim", scrim},
        {"pressTint", pressTint},
        {"hoverTint", hoverTint},
        {"pressTintOnColour", pressTintOnColour},
        {"keyPressed", keyPressed},
        {"popupShadow", popupShadow},
        {"flashBarShadow", flashBarShadow},
        {"knobShadow", knobShadow},
        {"barrier", barrier},
        {"slatePanel", slatePanel},
        {"slateFrame", slateFrame},
        {"slateBorder", slateBorder},
        {"slateText", slateText},
        {"slateInk", slateInk},
    }};

    static constexpr std::array<QRgb, 4> sellerColors{0xFF1F78FF, 0xFF4ADE80, 0xFFEB5757, 0xFFF2C94C};
    [[nodiscard]] static QColor sellerColor(int number) {
        const auto n = static_cast<int>(sellerColors.size());
        return QColor::fromRgba(sellerColors[static_cast<std::size_t>(((number % n) + n) % n)]);
    }
    [[nodiscard]] static QColor color(QRgb rgba) { return QColor::fromRgba(rgba); }
};

}  // namespace marvo
