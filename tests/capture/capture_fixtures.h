/*
 * Shared helpers for the capture tests: a recorder that keeps records in memory in the order they
 * arrive, small file and folder readers and writers, and a builder for records of an exact encoded
 * size.
 */
#pragma once

#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>

#include <vector>

#include "core/debugging/network_file_recorder.h"
#include "core/services/logging/network_log_sanitizer.h"
#include "core/utils/ordered_json.h"

namespace marvo::test {

using Json = nlohmann::ordered_json;

// Keeps what the capture hands to the files.
class RecordingRecorder final : public NetworkFileRecorder {
public:
    QCoro::Task<> start() override { co_return; }
    void add(Json record) override { records.push_back(std::move(record)); }
    [[nodiscard]] QString status() const override { return QStringLiteral("ready"); }
    [[nodiscard]] qint64 droppedCount() const override { return 0; }
    [[nodiscard]] Stream<std::monostate> changes() const override { return _changes; }
    std::vector<Json> records;

private:
    Stream<std::monostate> _changes;
};

inline QByteArray readFile(const QString& path) {
    QFile f(path);
    f.open(QIODevice::ReadOnly);
    return f.readAll();
}

inline void writeFile(const QString& path, const QByteArray& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(bytes);
}

// Every file under a folder, relative and sorted.
inline QStringList filesUnder(const QString& root) {
    QStringList out;
    QDir dir(root);
    // NoDotAndDotDot keeps the recursion from entering the folder itself or its parent. Folders
    // add no entry of their own, so an empty one leaves no trace.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        if (info.isDir()) {
            for (const QString& child : filesUnder(info.absoluteFilePath())) out << info.fileName() + "/" + child;
        } else {
            out << info.fileName();
        }
    }
    out.sort();
    return out;
}

// A record whose JSON line (with its line feed) is exactly `lineBytes` long.
inline Json recordOfLine(const QString& day, bool failed, qint64 lineBytes) {
    Json record = {{"day", day.toStdString()}, {"failed", failed}, {"pad", ""}};
    // The 1 is the line feed. Each x encodes to one byte, so if the unpadded record takes 44
    // bytes, base is 45 and a 100-byte line gets 55 of them. lineBytes must not be below base.
    const auto base = static_cast<qint64>(NetworkLogSanitizer::encode(record).size()) + 1;
    record["pad"] = std::string(static_cast<std::size_t>(lineBytes - base), 'x');
    return record;
}

}  // namespace marvo::test
