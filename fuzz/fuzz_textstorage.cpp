// The text storage against a plain QString holding the same text. A run
// loads bytes (through fromUtf8 and through a builder fed in blocks cut
// anywhere, with a size hint that may be wrong, as for a file that grows or
// shrinks while it is read), then applies edits, joins, reloads and reads,
// checking every line, chunk, slice and comparison after each step.
//
// Input: a byte for the chunk size, a byte for the length of the bytes to
// load, those bytes, then operations of a few bytes each. Inserted text is
// drawn from a table that is mostly line breaks and halves of surrogate
// pairs, so edits keep making and splitting "\r\n" and pairs at seams, and
// turn chunks from one byte per unit to two and back.
#include "text/TextStorage.h"

#include <QString>
#include <QStringDecoder>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

using namespace ruvo;

namespace {

// Small enough to check every position after each step.
constexpr qsizetype kMaxUnits = 1024;

// U+00FF and U+0100 sit either side of what a one-byte chunk holds.
constexpr char16_t kAlphabet[] = {u'\r', u'\n', u'a', u'b', 0xD83D, 0xDE00, 0x2029, 0x2028, u' ', 0x00E9, 0xFEFF,
                                  0x00FF, 0x0100};

[[noreturn]] void fail(const char *what, qsizetype at = -1)
{
    fprintf(stderr, "mismatch: %s (at %lld)\n", what, static_cast<long long>(at));
    abort();
}

void check(bool ok, const char *what, qsizetype at = -1)
{
    if (!ok)
        fail(what, at);
}

// UTF-8 as RFC 3629 has it: no overlong forms, no surrogates, nothing past
// U+10FFFF, no sequence cut at the end.
bool isStrictUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uint8_t *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const uint8_t b = p[i];
        int length = 0;
        uint8_t low = 0x80, high = 0xBF; // the range of the second byte
        if (b < 0x80)
            length = 1;
        else if (b >= 0xC2 && b <= 0xDF)
            length = 2;
        else if (b >= 0xE0 && b <= 0xEF) {
            length = 3;
            low = b == 0xE0 ? 0xA0 : 0x80;
            high = b == 0xED ? 0x9F : 0xBF;
        } else if (b >= 0xF0 && b <= 0xF4) {
            length = 4;
            low = b == 0xF0 ? 0x90 : 0x80;
            high = b == 0xF4 ? 0x8F : 0xBF;
        } else
            return false;
        if (i + length > n)
            return false;
        for (int k = 1; k < length; ++k) {
            const uint8_t c = p[i + k];
            if (k == 1 ? (c < low || c > high) : (c < 0x80 || c > 0xBF))
                return false;
        }
        i += length;
    }
    return true;
}

bool isBreak(const QString &text, qsizetype i)
{
    const QChar c = text[i];
    if (c == u'\r')
        return i + 1 == text.size() || text[i + 1] != u'\n';
    return c == u'\n' || c == QChar::ParagraphSeparator;
}

void verify(const TextStorage &storage, const QString &model)
{
    check(storage.size() == model.size(), "size");
    check(storage.toString() == model, "text");
    check(storage.toUtf8() == model.toUtf8(), "UTF-8");

    qsizetype line = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= model.size(); ++i) {
        check(storage.lineAt(i) == line, "lineAt", i);
        if (i == model.size() || isBreak(model, i)) {
            const qsizetype end = i == model.size() ? i : i - (model[i] == u'\n' && i > 0 && model[i - 1] == u'\r' ? 1 : 0);
            check(storage.lineStart(line) == start, "lineStart", line);
            check(storage.lineEnd(line) == end, "lineEnd", line);
            check(storage.lineText(line) == model.mid(start, end - start), "lineText", line);
            ++line;
            start = i + 1;
        }
    }
    check(storage.lineCount() == line, "lineCount");

    qsizetype joined = 0;
    for (qsizetype index = 0; index < storage.chunkCount(); ++index) {
        const QStringView chunk = storage.chunk(index);
        check(storage.chunkStart(index) == joined, "chunkStart", index);
        check(chunk == QStringView(model).sliced(joined, chunk.size()), "chunk", index);
        // One byte per unit exactly when every unit fits in one, holding the same units.
        const TextStorage::ChunkText held = storage.chunkText(index);
        const bool fitsLatin1 = std::all_of(chunk.begin(), chunk.end(), [](QChar c) { return c.unicode() < 256; });
        check(held.isLatin1 == fitsLatin1, "chunk width", index);
        check(held.size() == chunk.size(), "held size", index);
        check(held.isLatin1 ? held.latin1 == chunk : held.utf16 == chunk, "held units", index);
        check(!chunk.isEmpty() || model.isEmpty(), "empty chunk", index);
        if (index > 0) {
            const QChar before = storage.chunk(index - 1).back();
            check(!(before == u'\r' && chunk.front() == u'\n'), "CR LF split", index);
            check(!(before.isHighSurrogate() && chunk.front().isLowSurrogate()), "pair split", index);
        }
        check(storage.chunkAt(joined) == index, "chunkAt", joined);
        joined += chunk.size();
    }
    check(joined == model.size(), "chunks cover the text");
    check(storage.chunkAt(model.size()) == storage.chunkCount() - 1, "chunkAt end");
}

class Input {
public:
    Input(const uint8_t *data, size_t size) : m_data(data), m_size(size) {}
    bool atEnd() const { return m_at >= m_size; }
    uint8_t byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    qsizetype number(qsizetype bound) { return bound <= 0 ? 0 : (byte() << 8 | byte()) % bound; }
    QByteArrayView bytes(size_t count)
    {
        count = std::min(count, m_size - std::min(m_at, m_size));
        const QByteArrayView view(reinterpret_cast<const char *>(m_data + m_at), qsizetype(count));
        m_at += count;
        return view;
    }
    QString text()
    {
        QString out;
        for (int n = byte() % 6; n > 0; --n)
            out += QChar(kAlphabet[byte() % std::size(kAlphabet)]);
        return out;
    }

private:
    const uint8_t *m_data;
    size_t m_size;
    size_t m_at = 0;
};

// The bytes through a builder, in blocks whose sizes the input picks, told
// to expect `expected` bytes.
std::optional<TextStorage> loadInBlocks(QByteArrayView bytes, Input &input, qsizetype chunkSize)
{
    const qint64 expected = qint64(bytes.size()) * (input.byte() % 4) / 2; // none, half, all, or half again
    TextStorage::Utf8Builder builder(expected, chunkSize);
    bool accepted = true;
    for (qsizetype from = 0; from < bytes.size() && accepted;) {
        const qsizetype block = std::min<qsizetype>(1 + input.byte() % 16, bytes.size() - from);
        accepted = builder.append(bytes.sliced(from, block));
        from += block;
    }
    return accepted ? builder.finish() : std::nullopt;
}

// The text of valid UTF-8, a leading byte order mark kept as the storage keeps it.
QString decoded(QByteArrayView bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    Input input(data, size);
    const uint8_t sizeByte = input.byte();
    const qsizetype chunkSize = sizeByte >= 0xF0 ? TextStorage::defaultChunkSize : 1 + sizeByte % 16;
    const QByteArrayView bytes = input.bytes(input.byte());

    const bool valid = isStrictUtf8(bytes);
    const std::optional<TextStorage> whole = TextStorage::fromUtf8(bytes, chunkSize);
    const std::optional<TextStorage> blocks = loadInBlocks(bytes, input, chunkSize);
    check(whole.has_value() == valid, "fromUtf8 accepts exactly UTF-8");
    check(blocks.has_value() == valid, "Utf8Builder accepts exactly UTF-8");

    QString model = valid ? decoded(bytes) : QString();
    TextStorage storage = valid ? *whole : TextStorage(model, chunkSize);
    if (valid) {
        check(storage.toUtf8() == bytes, "load keeps the bytes");
        verify(*blocks, model);
    }
    verify(storage, model);

    while (!input.atEnd() && model.size() <= kMaxUnits) {
        const TextStorage before = storage;
        const QString beforeModel = model;
        switch (input.byte() % 4) {
        case 0: {
            const qsizetype position = input.number(model.size() + 1);
            const qsizetype removed = input.number(model.size() - position + 1);
            const QString added = input.text();
            storage = storage.replaced(position, removed, added);
            model.replace(position, removed, added);
            break;
        }
        case 1: {
            // A removal that reaches past the end is cut to the text.
            const qsizetype position = input.number(model.size() + 1);
            storage = storage.replaced(position, model.size() + 1 + input.byte(), QString());
            model.truncate(position);
            break;
        }
        case 2: {
            // The two halves of the text, joined again.
            const qsizetype cut = input.number(model.size() + 1);
            const TextStorage front = storage.replaced(cut, model.size() - cut, QString());
            const TextStorage back = storage.replaced(0, cut, QString());
            verify(front, model.first(cut));
            verify(back, model.sliced(cut));
            storage = TextStorage::joined(front, back);
            break;
        }
        case 3: {
            // Saved and read again; a lone surrogate does not survive UTF-8.
            const QByteArray saved = storage.toUtf8();
            const std::optional<TextStorage> reread = loadInBlocks(saved, input, chunkSize);
            check(reread.has_value(), "saved text reads back");
            storage = *reread;
            model = decoded(saved);
            break;
        }
        }
        verify(storage, model);
        // Equal texts compare equal however they are cut and whatever chunks
        // they share; a text one unit apart does not.
        check((storage == before) == (model == beforeModel), "equal to the text before the step");
        check(storage == TextStorage(model, 1 + input.byte() % 16), "equal to the same text cut otherwise");
        if (!model.isEmpty()) {
            QString other = model;
            const qsizetype changed = input.number(model.size());
            other[changed] = QChar(char16_t(other[changed].unicode() ^ (1 + input.byte())));
            check(!(storage == TextStorage(other, chunkSize)), "unequal to another text", changed);
        }
        const qsizetype at = input.number(model.size() + 2);
        const qsizetype length = input.number(model.size() + 2) - 1;
        check(storage.mid(at, length) == model.mid(at, length), "mid", at);
        if (at < model.size())
            check(storage.at(at) == model.at(at), "at", at);
    }
    return 0;
}
