#pragma once

#include "platform/FileStamp.h"
#include "text/TextStorage.h"

#include <QObject>
#include <QString>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>

namespace ruvo {

class FileReader;

// Reading a file's text. A small file is read whole; a large one shows its
// first block at once while a worker reads the rest into the same chunks,
// handing the main thread ever longer prefixes of the text.
class TextLoad : public QObject {
    Q_OBJECT

public:
    // From this size on, a file opened in a window is read in the background.
    static constexpr qint64 backgroundFileSize = 8 * 1024 * 1024;

    struct Result {
        std::optional<TextStorage> text;
        QString error; // the reason, without a text
    };
    // The whole file, decoded block by block as it is read.
    static Result read(const QUrl &url);

    struct Opening {
        Result first; // the whole text, or the first part of it when `rest` follows
        std::unique_ptr<TextLoad> rest;
    };
    // A file under backgroundFileSize, or one whose first block fails, is
    // read as read() does; a larger one gives its first block and the load
    // of the rest, already running.
    static Opening open(const QUrl &url);

    ~TextLoad() override;

    // The file's stamp before any of it was read.
    const std::optional<FileStamp> &stampAtStart() const { return m_stamp; }

    // For tests that watch a load grow: a pause after every block read.
    static inline std::atomic<int> blockPauseMilliseconds = 0;

signals:
    // A longer prefix of the text (the chunks of the last one shared).
    void grew(const TextStorage &text);
    void finished(const TextStorage &text);
    // The rest was not UTF-8 or could not be read.
    void failed(const QString &reason);

private:
    TextLoad() = default;
    void run(std::shared_ptr<const FileReader> file, std::unique_ptr<TextStorage::Utf8Builder> builder, qint64 from,
             std::optional<qint64> split);
    void afterBlock(const TextStorage::Utf8Builder &builder);

    std::optional<FileStamp> m_stamp;
    std::atomic<bool> m_stop = false; // a part failed, or the load is abandoned
    std::atomic<bool> m_abandoned = false;
    std::atomic<bool> m_growthPending = false;
    std::chrono::steady_clock::time_point m_lastGrowth; // worker only
    std::jthread m_worker;
};

} // namespace ruvo
