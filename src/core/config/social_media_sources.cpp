#include "core/config/social_media_sources.h"

#include <QFile>

#include <stdexcept>

namespace marvo {
namespace {
QString loadSvg(const char* name) {
    QFile file(QStringLiteral(":/icons/svg/%1.svg").arg(QLatin1String(name)));
    // The icons are compiled into the program: a missing one is a build fault, not a runtime state.
    if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error(std::string("missing icon ") + name);
    return QString::fromUtf8(file.readAll());
}
}  // namespace

QString SocialMediaSources::loadTelegramSvg() { return loadSvg("telegram"); }
QString SocialMediaSources::loadInternetSvg() { return loadSvg("internet"); }
QString SocialMediaSources::loadFacebookSvg() { return loadSvg("facebook"); }
QString SocialMediaSources::loadInstagramSvg() { return loadSvg("instagram"); }

}  // namespace marvo
