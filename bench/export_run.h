#pragma once

// One spreadsheet export measured as the program runs it, the event loop turning: its time, its
// first progress, its peak resident memory above the program's own (the peak reset through
// /proc/self/clear_refs first), the event loop's longest gap (a timer every millisecond, the loop
// waiting in between as in the program); and a stop midway, timed from the
// stop to the export's end, with the file already at the target kept as it was.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QObject>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include <cstring>
#include <functional>
#include <vector>

#include "loop_gap.h"
#include "shared/data/xlsx/xlsx_stream.h"
#include "support/run_sync.h"

namespace marvo::bench {

inline double procStatusMb(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) return 0;
    for (const QByteArray& line : status.readAll().split('\n'))
        if (line.startsWith(field)) return line.mid(int(std::strlen(field))).trimmed().split(' ').front().toDouble() / 1024.0;
    return 0;
}

inline void resetPeakMemory() {
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly)) clear.write("5");
}

inline double loadAverage() {
    QFile load(QStringLiteral("/proc/loadavg"));
    return load.open(QIODevice::ReadOnly) ? load.readAll().split(' ').front().toDouble() : 0;
}

// An export started: it reports the share done to `progress`, asks `wanted` between its steps and
// answers whether it wrote its file (false when it stopped).
using ExportStart = std::function<QCoro::Task<bool>(std::function<void(double)> progress, std::function<bool()> wanted)>;

struct ExportFigures {
    double seconds = 0;
    double firstProgressS = -1;
    double lastProgressS = -1;  // every page written: the rest is the packing of the file
    double peakAboveMb = 0;
    double gapMs = 0;
    bool written = false;
};

inline ExportFigures measureExport(const ExportStart& start) {
    ExportFigures f;
    const double before = procStatusMb("VmRSS:");
    resetPeakMemory();
    LongestLoopGap gap(1);
    QElapsedTimer t;
    t.start();
    gap.start();
    const auto progress = [&](double) {
        f.lastProgressS = double(t.elapsed()) / 1000.0;
        if (f.firstProgressS < 0) f.firstProgressS = f.lastProgressS;
    };
    f.written = test::runSync(start(progress, [] { return true; }));
    gap.stop();
    f.seconds = double(t.nsecsElapsed()) / 1e9;
    f.gapMs = gap.longestMs();
    f.peakAboveMb = procStatusMb("VmHWM:") - before;
    return f;
}

struct StopFigures {
    double stopToEndMs = -1;  // from the stop to the export's end
    bool stopped = false;     // the export ended without writing
    bool kept = false;        // the file at the target is the one that was there before
};

inline QByteArray fileDigest(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(&file);
    return hash.result();
}

// The export over `path` (a file already there) stopped once half of it is done, the stop coming
// from the event loop as a press of the cancel button does (heard at the export's next step).
inline StopFigures measureStop(const ExportStart& start, const QString& path) {
    StopFigures f;
    const QByteArray before = fileDigest(path);
    QElapsedTimer sinceStop;
    bool halfway = false;
    bool stop = false;
    QObject context;
    const auto progress = [&](double share) {
        if (halfway || share < 0.5) return;
        halfway = true;
        QTimer::singleShot(0, &context, [&] {
            stop = true;
            sinceStop.start();
        });
    };
    const bool written = test::runSync(start(progress, [&] { return !stop; }));
    if (stop) f.stopToEndMs = double(sinceStop.nsecsElapsed()) / 1e6;
    f.stopped = !written;
    f.kept = !before.isEmpty() && fileDigest(path) == before;
    return f;
}

// The program's own sheet writer alone over rows handed to it a part at a time, the appending of
// the rows and the packing of the file timed apart.
class WriterAlone {
public:
    WriterAlone(const QString& path, const char* sheetName) : _writer(path, QString::fromUtf8(sheetName)) {}
    // The rows made ready for the writer (as the export does where it builds them, off the
    // writer's thread) and appended, each timed apart.
    void append(const std::vector<std::vector<XlsxCell>>& rows) {
        QElapsedTimer t;
        t.start();
        const XlsxReadyRows ready(rows);
        _readyNs += t.nsecsElapsed();
        t.restart();
        _writer.append(ready);
        _appendNs += t.nsecsElapsed();
    }
    void close() {
        QElapsedTimer t;
        t.start();
        _writer.close();
        _packNs += t.nsecsElapsed();
        _writer.commit();
    }
    [[nodiscard]] double readyS() const { return double(_readyNs) / 1e9; }
    [[nodiscard]] double appendS() const { return double(_appendNs) / 1e9; }
    [[nodiscard]] double packS() const { return double(_packNs) / 1e9; }

private:
    XlsxSheetWriter _writer;
    qint64 _readyNs = 0;
    qint64 _appendNs = 0;
    qint64 _packNs = 0;
};

// Reads an export's parts to the reader's end, each built into its rows by `build` and handed to
// `take`; the seconds of the reads and of the building, summed apart.
struct PartTimes {
    double readS = 0;
    double builtS = 0;
};
template <typename Reader, typename Build, typename Take>
PartTimes readPartsTimed(Reader& reader, Build build, Take take) {
    qint64 reading = 0;
    qint64 building = 0;
    for (;;) {
        QElapsedTimer step;
        step.start();
        auto part = marvo::test::runSync(reader.next());
        reading += step.nsecsElapsed();
        if (!part) break;
        step.restart();
        auto rows = build(*part);
        building += step.nsecsElapsed();
        take(*part, rows);
    }
    return {double(reading) / 1e9, double(building) / 1e9};
}

// The same, each part's rows appended both to the program's writer alone (closed at the end) and to
// the plain writer's rows.
template <typename Reader, typename Build, typename Writer, typename Rows>
PartTimes readPartsIntoBoth(Reader& reader, Build build, Writer& alone, Rows& plain) {
    const PartTimes times = readPartsTimed(reader, build, [&](const auto&, const auto& rows) {
        alone.append(rows);
        addPlainRows(plain, rows);
    });
    alone.close();
    return times;
}

}  // namespace marvo::bench
