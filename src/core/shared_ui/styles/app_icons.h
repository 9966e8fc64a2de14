#pragma once

#include <QColor>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <QStringList>

#include <optional>

namespace marvo {

// The program's pictograms: SVG assets under :/icons/svg/, drawn at a size and tinted in one colour
// (source-in over the picture's shapes) as each entry of the icon table says.
class AppIcons {
public:
    // `name` is an entry of the table (`close`, `search`, `barcodeIcon`…). `color` and `size` are
    // the caller's arguments; entries that ignore an argument ignore it here too.
    [[nodiscard]] static QPixmap get(const QString& name, std::optional<QColor> color = std::nullopt,
                                     std::optional<int> size = std::nullopt);
    // The logical size that `get` draws the entry at (the picture's own size where the table says so).
    [[nodiscard]] static QSize sizeOf(const QString& name, std::optional<int> size = std::nullopt);
    // The tint `get` applies, if any.
    [[nodiscard]] static std::optional<QColor> tintOf(const QString& name, std::optional<QColor> color = std::nullopt);
    [[nodiscard]] static bool has(const QString& name);
    // Every entry of the table, in table order.
    [[nodiscard]] static QStringList names();

    // Assets outside the table (keyboard keys): drawn at `size`, tinted when `color` is given.
    [[nodiscard]] static QPixmap asset(const QString& fileName, QSize size, std::optional<QColor> color = std::nullopt);

    [[nodiscard]] static QPixmap close(std::optional<QColor> c = {}, std::optional<int> s = {}) { return get("close", c, s); }
    [[nodiscard]] static QPixmap search(std::optional<QColor> c = {}, std::optional<int> s = {}) { return get("search", c, s); }
    [[nodiscard]] static QPixmap calendar() { return get("calendar"); }
    [[nodiscard]] static QPixmap checkMark() { return get("checkMark"); }
    [[nodiscard]] static QPixmap checkCircle(QColor c, int s) { return get("checkCircle", c, s); }
    [[nodiscard]] static QPixmap deleteIcon(std::optional<QColor> c = {}, std::optional<int> s = {}) { return get("delete", c, s); }
    [[nodiscard]] static QPixmap warningTriangular(std::optional<QColor> c = {}, std::optional<int> s = {}) {
        return get("warningTriangular", c, s);
    }
};

}  // namespace marvo
