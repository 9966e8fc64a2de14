/*
 * Passes the label scale's settings through to the local source and runs a whole upload to the
 * scale. An upload has a fixed order: read the stored PIN, validate the port, check every product,
 * clear the scale, then send the products chunk by chunk, each awaited before the next. Progress
 * goes to the listener, and its first false answer ends the upload without an exception. Failures
 * of the check, the clearing or a chunk are logged and thrown with the phase they belong to.
 * Nothing is kept between calls, so settings are read afresh from the local source.
 */
#include "features/scales/data/shtrih_scales_repository_impl.h"

#include <QStringList>

#include <stdexcept>

#include "core/async/timer_source.h"
#include "core/services/logging/log.h"
#include "features/scales/data/scales_local_source.h"
#include "packages/shtrih_api/shtrih_client.h"
#include "packages/shtrih_api/shtrih_protocol.h"

namespace marvo {

using shtrih_api::ShtrihClient;
using shtrih_api::ShtrihConfig;
using shtrih_api::ShtrihProduct;
using shtrih_api::ShtrihUploadResult;

namespace {
// An exception_ptr gives no access to its text, so it is rethrown and caught again here. Anything
// not derived from std::exception has no what() and gets the fixed text. A null pointer must not
// be passed.
QString textOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("unknown error");
    }
}
}  // namespace

ShtrihScalesRepositoryImpl::ShtrihScalesRepositoryImpl(ScalesLocalSource& local, TimerSource* timers)
    : _local(local), _timers(timers) {}

QCoro::Task<std::optional<QString>> ShtrihScalesRepositoryImpl::getHost() {
    auto read = _local.getHost();
    QString host = co_await read;
    // The optional is filled on each normal return: a host that was never saved arrives as
    // whatever string the local source gives, not as nullopt.
    co_return host;
}
QCoro::Task<QString> ShtrihScalesRepositoryImpl::getPort() {
    auto read = _local.getPort();
    QString value = co_await read;
    co_return value;
}
QCoro::Task<QString> ShtrihScalesRepositoryImpl::getPin() {
    auto read = _local.getPin();
    QString value = co_await read;
    co_return value;
}
QCoro::Task<> ShtrihScalesRepositoryImpl::saveHost(QString host) {
    auto written = _local.saveHost(std::move(host));
    co_await written;
}
QCoro::Task<> ShtrihScalesRepositoryImpl::savePort(QString port) {
    auto written = _local.savePort(std::move(port));
    co_await written;
}
QCoro::Task<> ShtrihScalesRepositoryImpl::savePin(QString pin) {
    auto written = _local.savePin(std::move(pin));
    co_await written;
}
QCoro::Task<std::optional<int>> ShtrihScalesRepositoryImpl::getCount() {
    auto read = _local.getCount();
    std::optional<int> value = co_await read;
    co_return value;
}
QCoro::Task<> ShtrihScalesRepositoryImpl::saveCount(int count) {
    auto written = _local.saveCount(count);
    co_await written;
}
QCoro::Task<std::optional<QString>> ShtrihScalesRepositoryImpl::getSnapshot() {
    auto read = _local.getSnapshot();
    std::optional<QString> value = co_await read;
    co_return value;
}
QCoro::Task<> ShtrihScalesRepositoryImpl::saveSnapshot(QString snapshot) {
    auto written = _local.saveSnapshot(std::move(snapshot));
    co_await written;
}

QString ShtrihScalesRepositoryImpl::trimLogValue(const QString& value) {
    // Exactly 120 characters pass unchanged, while 121 become 123 with the dots. The count is in
    // UTF-16 units, as QString measures.
    return value.size() > 120 ? value.left(120) + QStringLiteral("...") : value;
}

QString ShtrihScalesRepositoryImpl::formatFailures(const std::vector<ShtrihUploadResult>& failures, int firstIndex) {
    QStringList entries;
    for (const ShtrihUploadResult& f : failures) {
        // The index of a failure counts from 0 within the list it came from, so firstIndex shifts
        // it to the whole upload: index 3 in the chunk starting at 50 is printed as #54. Name and
        // error go into one arg call, which fills both places in a single pass, so a "%6" inside a
        // product name is not taken for a placeholder.
        entries << QStringLiteral("#%1 plu=%2 scaleCode=%3 price=%4 name=\"%5\" error=\"%6\"")
                       .arg(firstIndex + f.index + 1)
                       .arg(f.plu)
                       .arg(f.code)
                       .arg(f.price)
                       .arg(trimLogValue(f.name), trimLogValue(f.error));
    }
    return entries.join(QStringLiteral("; "));
}

QCoro::Task<> ShtrihScalesRepositoryImpl::uploadProducts(QString host, QString port, std::vector<ShtrihProduct> products,
                                                        ShtrihUploadListener listener) {
    const int total = static_cast<int>(products.size());
    auto readPin = _local.getPin();
    // The PIN is not a parameter: it comes from the local source, so a caller with a new PIN has
    // to save it before starting the upload.
    const QString pin = co_await readPin;
    bool ok = false;
    const int portNumber = port.trimmed().toInt(&ok);
    // Empty or non-numeric text leaves ok false, and 0 or 65536 fails the range. This exception
    // carries no upload phase, so a handler for ShtrihScalesUploadException alone does not catch
    // it.
    if (!ok || portNumber < 1 || portNumber > 65535) {
        throw std::invalid_argument(("FormatException: invalid port " + port).toStdString());
    }
    ShtrihConfig config;
    config.address = host;
    config.password = pin;
    config.port = portNumber;
    TimerSource& timers = _timers ? *_timers : TimerSource::instance();
    const std::unique_ptr<ShtrihClient> client = ShtrihClient::fromConfig(config, timers);
    const QString where = QStringLiteral("host=") + host + QStringLiteral(" port=") + port;
    bool listening = true;
    // Once the listener has answered false it is not called again. The lambda refers to locals of
    // this coroutine, which stay alive across the awaits, and must not be used after it ends.
    auto emitEvent = [&](const ShtrihScalesUploadProgress& event) {
        if (listening) listening = listener(event);
        return listening;
    };

    // Every value is checked before the scale is cleared: a product that does not fit would
    // otherwise leave the scale empty or half filled.
    std::vector<ShtrihUploadResult> refused;
    for (int i = 0; i < total; ++i) {
        const ShtrihProduct& product = products[static_cast<size_t>(i)];
        if (const auto problem = shtrih_api::ShtrihPacketBuilder::problemOf(product)) {
            // The index is the position in the whole list, which is why formatFailures gets 0 as
            // its first index below.
            refused.push_back({i, product.plu, product.name, product.price, product.code, *problem});
        }
    }
    if (!refused.empty()) {
        Log::e(QStringLiteral("Shtrih scales upload refused ") + where + QStringLiteral(" products=") +
               QString::number(total) + QStringLiteral(" failures=") + formatFailures(refused, 0));
        const ShtrihUploadResult& first = refused.front();
        // The log lists every refused product, while the message names just the first and counts
        // the others: three refused products end in "(and 2 more)".
        QString message = QStringLiteral("Product \"%1\" (#%2): %3").arg(first.name, QString::number(first.index + 1), first.error);
        if (refused.size() > 1) message += QStringLiteral(" (and %1 more)").arg(refused.size() - 1);
        throw ShtrihScalesUploadException(ShtrihScalesUploadPhase::check, message);
    }

    Log::i(QStringLiteral("Shtrih scales upload started ") + where + QStringLiteral(" products=") + QString::number(total));
    Log::i(QStringLiteral("Shtrih scales clear database started ") + where);
    try {
        // This is the first awaited call to the scale, so a failure here is reported as a
        // connection problem rather than a broken upload.
        auto cleared = client->clearDatabase();
        co_await cleared;
    } catch (...) {
        const QString failure = textOf(std::current_exception());
        Log::e(QStringLiteral("Shtrih scales clear database failed ") + where, failure);
        throw ShtrihScalesUploadException(ShtrihScalesUploadPhase::connect, failure);
    }
    Log::i(QStringLiteral("Shtrih scales clear database finished ") + where);
    // Stopping here leaves the scale cleared, with no exception to tell the caller.
    if (!emitEvent(ShtrihScalesUploadStarted{total})) co_return;

    int uploaded = 0;
    // With 120 products and chunks of 50, the passes cover 0-50, 50-100 and 100-120, logged as
    // 1-50, 51-100 and 101-120. An empty list skips the loop, yet the scale has been cleared and
    // the listener still gets the started and finished events.
    for (int i = 0; i < total; i += chunkSize) {
        const int end = std::min(i + chunkSize, total);
        const QString range = QStringLiteral(" range=%1-%2 total=%3").arg(i + 1).arg(end).arg(total);
        Log::i(QStringLiteral("Shtrih scales upload chunk started ") + where + range);
        std::vector<ShtrihProduct> chunk(products.begin() + i, products.begin() + end);
        std::vector<ShtrihUploadResult> failures;
        try {
            auto sent = client->uploadPluProducts(std::move(chunk));
            failures = co_await sent;
        } catch (...) {
            const QString failure = textOf(std::current_exception());
            Log::e(QStringLiteral("Shtrih scales upload chunk failed ") + where + range, failure);
            throw ShtrihScalesUploadException(ShtrihScalesUploadPhase::upload, failure);
        }
        // A call that returns normally can still report single products as failed. One is enough
        // to end the upload, and the chunks sent before it are not taken back.
        if (!failures.empty()) {
            Log::e(QStringLiteral("Shtrih scales upload product failures ") + where + range + QStringLiteral(" failures=") +
                   formatFailures(failures, i));
            throw ShtrihScalesUploadException(ShtrihScalesUploadPhase::upload, failures.front().error);
        }
        uploaded += end - i;
        Log::i(QStringLiteral("Shtrih scales upload chunk finished ") + where +
               QStringLiteral(" uploaded=%1 total=%2").arg(uploaded).arg(total));
        if (!emitEvent(ShtrihScalesUploadProgressed{uploaded, total})) co_return;
    }
    Log::i(QStringLiteral("Shtrih scales upload finished ") + where + QStringLiteral(" total=") + QString::number(total));
    // The answer no longer matters, as nothing is left to stop.
    emitEvent(ShtrihScalesUploadFinished{total});
}

}  // namespace marvo
