#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPixmap>
#include <QSet>

#include "core/services/localization/localization.h"
#include "core/shared_ui/styles/app_style.h"
#include "shared/presentation/pages/controls_gallery_page.h"

using namespace marvo;

// Renders the gallery offscreen in ru and en. With MARVO_UPDATE_SCREENS=1 the pictures replace
// the reviewed ones under docs/screens/.
TEST(ControlsGallery, rendersEveryControl) {
    AppStyle::install(*qApp);
    EXPECT_EQ(QFont(AppStyle::baseFamily()).family(), AppStyle::baseFamily());
    EXPECT_TRUE(AppStyle::baseFamily().startsWith("Inter")) << "the shipped face is loaded";
    const bool update = qEnvironmentVariable("MARVO_UPDATE_SCREENS") == QLatin1String("1");
    for (const QString& locale : {QStringLiteral("ru"), QStringLiteral("en")}) {
        Localization::initialize(locale);
        ControlsGalleryPage page;
        page.resize(1390, page.sizeHint().height());
        page.show();
        QApplication::processEvents();
        const QPixmap shot = page.grab();
        ASSERT_FALSE(shot.isNull());
        EXPECT_GE(shot.width(), 1390);
        const QImage image = shot.toImage();
        QSet<QRgb> colours;
        for (int i = 0; i < 40; ++i)
            for (int j = 0; j < 40; ++j) colours.insert(image.pixel(image.width() * i / 40, image.height() * j / 40));
        EXPECT_GT(colours.size(), 10) << "the page drew its controls";
        if (update) {
            QDir().mkpath(MARVO_SOURCE_DIR "/docs/screens");
            EXPECT_TRUE(shot.save(QStringLiteral(MARVO_SOURCE_DIR "/docs/screens/controls_gallery_%1.png").arg(locale)));
        }
    }
    Localization::initialize("ru");
}
