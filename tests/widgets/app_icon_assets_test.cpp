/*
 * Checks each icon declared in the table source against the resources built into the program: its
 * SVG must load, have a non-empty default size and leave at least one visible pixel when drawn
 * through AppIcons. The names and assets are read from the source text first, and their number
 * must match AppIcons::names() before the drawings are looked at.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSvgRenderer>

#include "core/shared_ui/styles/app_icons.h"
#include "support/source_tree.h"

using namespace marvo;

namespace {

struct TableEntry {
    QString name;
    QString asset;
};

// The icon table as declared, read from its source so that a drawing missing from the
// resources cannot hide behind the renderer's fallback size.
std::vector<TableEntry> declaredEntries() {
    QFile file(marvo::test::sourceDir() + QStringLiteral("/src/core/shared_ui/styles/app_icon_table.inc"));
    // A file that cannot be opened gives an empty list, which the count check in the test reports
    // as long as AppIcons::names() is not empty.
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromUtf8(file.readAll());
    std::vector<TableEntry> entries;
    // A row such as {"a", "b-c.svg" gives the name a and the asset b-c.svg; the gap after the
    // comma may include a line break. A row of another shape is skipped, which makes the count
    // fall short.
    static const QString pattern = QString::fromLatin1(R"re(\{"(\w+)",\s*"([\w\-]+\.svg)")re");
    const QRegularExpression row(pattern);
    for (auto it = row.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        entries.push_back({m.captured(1), m.captured(2)});
    }
    return entries;
}

bool drawsSomething(const QImage& image) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 0) return true;
    return false;
}

}  // namespace

TEST(AppIconAssets, everyEntryOfTheTableHasAValidDrawing) {
    const auto entries = declaredEntries();
    ASSERT_EQ(static_cast<qsizetype>(entries.size()), AppIcons::names().size()) << "the table source was read whole";
    for (const auto& e : entries) {
        QSvgRenderer svg(QStringLiteral(":/icons/svg/") + e.asset);
        EXPECT_TRUE(svg.isValid()) << e.asset.toStdString() << " is missing from the resources or is not SVG";
        EXPECT_FALSE(svg.defaultSize().isEmpty()) << e.asset.toStdString();
        const QPixmap drawn = AppIcons::get(e.name, QColor(Qt::black), 24);
        ASSERT_FALSE(drawn.isNull()) << e.name.toStdString();
        EXPECT_TRUE(drawsSomething(drawn.toImage())) << e.name.toStdString() << " draws nothing";
    }
}
