#include <benchmark/benchmark.h>

#include <QByteArray>

#include <string>

#include "core/network/json_record.h"
#include "core/services/logging/network_log_sanitizer.h"

// What the capture costs the thread that records an answer (decoding the body for the capture
// and taking its bounded, masked snapshot), for 1 MB answers of each shape; and what reading the
// same answers costs the record layer.

namespace {

using marvo::NetworkLogSanitizer;

QByteArray objectOfManyKeys() {  // about 80,000 keys
    std::string s = "{";
    for (int i = 0; s.size() < 1'000'000; ++i) s += (i ? ",\"" : "\"") + std::to_string(i) + "\":" + std::to_string(i);
    return QByteArray::fromStdString(s + "}");
}

QByteArray arrayOfRecords() {
    std::string s = "[";
    for (int i = 0; s.size() < 1'000'000; ++i)
        s += (i ? "," : "") + std::string(R"({"id":")") + std::to_string(i) + R"(","name":"item","price":12.5})";
    return QByteArray::fromStdString(s + "]");
}

QByteArray form() {
    std::string s;
    for (int i = 0; s.size() < 1'000'000; ++i) s += (i ? "&f" : "f") + std::to_string(i) + "=v" + std::to_string(i);
    return QByteArray::fromStdString(s);
}

void capture(benchmark::State& state, const QByteArray& body, const QByteArray& type) {
    for (auto _ : state) {
        auto snapshot = NetworkLogSanitizer::snapshot(NetworkLogSanitizer::decodeBody(body, type));
        benchmark::DoNotOptimize(snapshot);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * body.size());
}

}  // namespace

static void BM_CaptureJsonObject1MB(benchmark::State& state) { capture(state, objectOfManyKeys(), "application/json"); }
static void BM_CaptureJsonArray1MB(benchmark::State& state) { capture(state, arrayOfRecords(), "application/json"); }
static void BM_CaptureForm1MB(benchmark::State& state) {
    capture(state, form(), "application/x-www-form-urlencoded");
}
static void BM_CaptureText1MB(benchmark::State& state) { capture(state, QByteArray(1'000'000, 'a'), "text/plain"); }
BENCHMARK(BM_CaptureJsonObject1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureJsonArray1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureForm1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CaptureText1MB)->Unit(benchmark::kMillisecond);

// Reading whole answers: linear in the number of keys.
static void BM_ParseJsonObject1MB(benchmark::State& state) {
    const QByteArray body = objectOfManyKeys();
    for (auto _ : state) benchmark::DoNotOptimize(marvo::parseJsonBody(body));
}
static void BM_ParseJsonArray1MB(benchmark::State& state) {
    const QByteArray body = arrayOfRecords();
    for (auto _ : state) benchmark::DoNotOptimize(marvo::parseJsonBody(body));
}
// Masking a whole parsed answer (outside the capture's bounded path).
static void BM_MaskJsonObject1MB(benchmark::State& state) {
    const auto value = marvo::parseJsonBody(objectOfManyKeys());
    for (auto _ : state) benchmark::DoNotOptimize(NetworkLogSanitizer::masked(value));
}
BENCHMARK(BM_ParseJsonObject1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseJsonArray1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MaskJsonObject1MB)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
