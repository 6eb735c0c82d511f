#pragma once

#include <QByteArray>
#include <QLatin1StringView>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace ruvo {

// A document's text as its file holds it (its own line breaks, kept as they
// are), shared by everyone who reads it: an immutable value, cheap to copy.
// It is a list of reference-counted chunks with a line-start index, so an
// edit copies the chunk it touches and the list of chunk references, never
// the whole text. Positions count UTF-16 units; a chunk whose code points are
// all below 256 holds them one byte each (Latin-1), and readers get UTF-16
// only for the part they ask for.
//
// Lines end after "\n", "\r\n" (one break), a lone "\r" and U+2029. A text
// has at least one line; a text that ends in a break has an empty last line.
class TextStorage {
public:
    // The length chunks aim at, in UTF-16 units. A chunk holds whole lines
    // where it can; a longer line is cut at the target, next to it where the
    // cut would split a pair. An edited chunk grows to twice this before it
    // is cut in two.
    static constexpr qsizetype defaultChunkSize = 16 * 1024;

    TextStorage();
    // A chunk size other than the default is for tests that need many chunks.
    explicit TextStorage(QStringView text, qsizetype chunkSize = defaultChunkSize);

    // Decodes strict UTF-8 and builds the line index in the same pass; none
    // for bytes that are not UTF-8. A leading byte order mark is kept.
    static std::optional<TextStorage> fromUtf8(QByteArrayView bytes, qsizetype chunkSize = defaultChunkSize);

    // fromUtf8 for bytes that arrive in blocks, such as a file being read:
    // each block is decoded straight into the chunks, so the whole of the
    // bytes is never held. A block may end inside a sequence.
    class Utf8Builder {
    public:
        // The number of bytes to come, when known, sizes the memory the
        // text goes into.
        explicit Utf8Builder(qint64 expectedBytes = 0, qsizetype chunkSize = defaultChunkSize);
        ~Utf8Builder();
        Utf8Builder(const Utf8Builder &) = delete;
        Utf8Builder &operator=(const Utf8Builder &) = delete;

        // False once the bytes so far are not UTF-8; what follows is ignored.
        bool append(QByteArrayView bytes);
        // None when the bytes were not UTF-8, or ended inside a sequence.
        std::optional<TextStorage> finish();
        // The text of the chunks cut so far: a prefix of what finish gives,
        // sharing its chunks, so it may be read on another thread while the
        // builder goes on.
        TextStorage cutSoFar() const;

    private:
        struct State;
        std::unique_ptr<State> d;
    };

    // `front` followed by `back`, sharing the chunks of both.
    static TextStorage joined(const TextStorage &front, const TextStorage &back);

    qsizetype size() const;
    bool isEmpty() const { return size() == 0; }

    qsizetype lineCount() const;
    // Where the line starts, and where its break (or the text) begins.
    qsizetype lineStart(qsizetype line) const;
    qsizetype lineEnd(qsizetype line) const;
    // The line holding `position`, clamped to the text; a position inside or
    // at the start of a break belongs to the line the break ends.
    qsizetype lineAt(qsizetype position) const;
    // The line's text without its break.
    QString lineText(qsizetype line) const;

    QChar at(qsizetype position) const;
    // Cut to the text, as QString::mid does.
    QString mid(qsizetype position, qsizetype length) const;
    QString toString() const;
    QByteArray toUtf8() const;

    // The text with [position, position + length), cut to the text, replaced.
    TextStorage replaced(qsizetype position, qsizetype length, QStringView text) const;

    // The chunks in order, for readers that walk the text without flattening
    // it. Neither a "\r\n" nor a surrogate pair is split between two chunks;
    // only the empty text has an empty chunk, its only one.
    qsizetype chunkCount() const;
    // A chunk as UTF-16. A one-byte chunk is widened on first use and keeps
    // the copy as long as it lives: readers of the whole text take chunkText.
    QStringView chunk(qsizetype index) const;

    // A chunk as it is held: one byte per unit in `latin1`, or UTF-16 units in
    // `utf16`.
    struct ChunkText {
        QLatin1StringView latin1;
        QStringView utf16;
        bool isLatin1 = false;

        qsizetype size() const { return isLatin1 ? latin1.size() : utf16.size(); }
    };
    ChunkText chunkText(qsizetype index) const;
    qsizetype chunkStart(qsizetype index) const;
    // The chunk holding `position` (the last one for the text's end).
    qsizetype chunkAt(qsizetype position) const;

    // Both are the very same value (a copy of one another, unedited since).
    bool isSameAs(const TextStorage &other) const { return m_data == other.m_data; }
    // By identity first, then length, then content.
    friend bool operator==(const TextStorage &a, const TextStorage &b);

private:
    struct Data;
    explicit TextStorage(std::shared_ptr<const Data> data);

    std::shared_ptr<const Data> m_data;
};

} // namespace ruvo
