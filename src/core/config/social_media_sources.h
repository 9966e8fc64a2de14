#pragma once

#include <QString>

namespace marvo {

// The social-network icons that receipts print beside a shop's entries, as SVG text from the
// program's own resources.
class SocialMediaSources {
public:
    [[nodiscard]] static QString loadTelegramSvg();
    [[nodiscard]] static QString loadInternetSvg();
    [[nodiscard]] static QString loadFacebookSvg();
    [[nodiscard]] static QString loadInstagramSvg();
};

}  // namespace marvo
