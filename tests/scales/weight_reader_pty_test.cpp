// The quick sale's weight reader over the real serial driver: a pty pair stands in for a POS2-M
// scale. Real time, bounded waits.
#include <gtest/gtest.h>

#include <memory>

#include "features/quick_sale/presentation/weight_scale_cubit.h"
#include "features/scales/data/auto_detect_scale_weight_repository.h"
#include "features/scales/data/scale_drivers.h"
#include "packages/mertech_weight_sdk/mertech_frames.h"
#include "packages/mertech_weight_sdk/mertech_scale_reader.h"
#include "pty_scale.h"
#include "scale_frames.h"
#include "support/run_sync.h"

using namespace marvo;
using namespace marvo::test;
using namespace marvo::mertech_weight_sdk;

namespace {

// Answers only when the received bytes contain a whole status request, and gives an empty array
// for anything else. The weight goes in as grams: 1250 here is the 1.25 the reader reports below.
PtyScale::Script pos2mScale(quint32 grams) {
    return [grams](const QByteArray& received) -> QByteArray {
        return received.contains(buildPos2MStatusRequest()) ? pos2m(0, 0x0001, grams) : QByteArray();
    };
}

}  // namespace

TEST(WeightReaderOverSerial, aStableWeightReachesTheLineAndAPulledCableIsDisconnected) {
    PtyScale scale(pos2mScale(1250));
    TestPorts ports;
    ports.set({scale.path()});
    std::vector<std::shared_ptr<ScaleDeviceDriver>> drivers{
        std::make_shared<MertechScaleDriver>(std::make_unique<MertechScaleReader>(mertechWorkerFactory(ports.library())))};
    // Built from the bottom up, so the reader is destroyed before the repository it was given.
    AutoDetectScaleWeightRepository repository(drivers);
    WeightScaleCubit reader(repository);
    const WeightScaleReadTarget target{QStringLiteral("cheese"), QStringLiteral("order-1"), ChequeSaleType::sale,
                                       WeightScaleReadMode::immediate};

    startDetached(reader.readWeight(target), QStringLiteral("read"));
    // The condition is "not loading", so readWeight must have set loading before startDetached
    // returns; a state still at initial would end the wait at once.
    ASSERT_TRUE(waitUntil([&] { return reader.state().status != WeightScaleReadStatus::loading; }, 15000));
    EXPECT_TRUE(reader.state().isSuccessFor(target));
    EXPECT_EQ(reader.state().weight, 1.25);
    // Nothing here resets the state: the reader goes from success back to initial by itself, and
    // the second read starts from there.
    ASSERT_TRUE(waitUntil([&] { return reader.state().status == WeightScaleReadStatus::initial; }, 5000));

    // The open port and the list of ports both lose the scale, so neither the old connection nor a
    // new search can reach it.
    scale.unplug();
    ports.set({});
    startDetached(reader.readWeight(target), QStringLiteral("read"));
    ASSERT_TRUE(waitUntil([&] { return reader.state().status != WeightScaleReadStatus::loading; }, 20000));
    EXPECT_EQ(reader.state().status, WeightScaleReadStatus::failure);
    EXPECT_EQ(reader.state().failureType, ScaleWeightReadFailureType::disconnected);
    EXPECT_EQ(reader.state().error, QStringLiteral("SCALES_ERROR_READ_WEIGHT_DISCONNECTED"));
    runSync(reader.closeReader());
}
