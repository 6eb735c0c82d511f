#include "text/TextStorage.h"

#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTest>

#include <algorithm>
#include <optional>

using ruvo::TextStorage;

namespace {

// Line starts of `text` by a plain scan: the reference for the index.
QList<qsizetype> modelLineStarts(const QString &text)
{
    // Starting with 0 gives the empty text its one line.
    QList<qsizetype> starts{0};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // In "a\r\nb" the "\r" at 1 is passed over and the "\n" at 2 adds 3, giving {0, 3}. A "\r"
        // at the end of the text, or before anything else, counts as a break itself.
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            continue; // the "\n" ends this break
        if (c == u'\n' || c == u'\r' || c == QChar::ParagraphSeparator)
            starts.append(i + 1);
    }
    return starts;
}

qsizetype modelLineEnd(const QString &text, const QList<qsizetype> &starts, qsizetype line)
{
    // The last line has no break to leave out.
    if (line + 1 == starts.size())
        return text.size();
    const qsizetype next = starts[line + 1];
    // Steps back over the break: two units for "\r\n", otherwise one. For "a\r\nb" the next start
    // is 3 and the end 1; for the second line of "\n\r" it is 2 and the end 1. The test for 2
    // keeps mid() off a negative position.
    return next - (next >= 2 && text.mid(next - 2, 2) == QLatin1String("\r\n") ? 2 : 1);
}

// Everything the storage says about its text, against the model.
void verifyAgainstModel(const TextStorage &storage, const QString &model)
{
    QCOMPARE(storage.size(), model.size());
    QCOMPARE(storage.toString(), model);
    const QList<qsizetype> starts = modelLineStarts(model);
    QCOMPARE(storage.lineCount(), starts.size());
    for (qsizetype line = 0; line < starts.size(); ++line) {
        QCOMPARE(storage.lineStart(line), starts[line]);
        QCOMPARE(storage.lineEnd(line), modelLineEnd(model, starts, line));
        for (qsizetype p = starts[line]; p < (line + 1 < starts.size() ? starts[line + 1] : model.size() + 1); ++p)
            QCOMPARE(storage.lineAt(p), line);
    }
    qsizetype joined = 0;
    for (qsizetype index = 0; index < storage.chunkCount(); ++index) {
        const QStringView chunk = storage.chunk(index);
        QCOMPARE(chunk, QStringView(model).sliced(joined, chunk.size()));
        // One byte per unit exactly when every unit fits in one.
        const TextStorage::ChunkText held = storage.chunkText(index);
        const bool fitsLatin1 = std::all_of(chunk.begin(), chunk.end(), [](QChar c) { return c.unicode() < 256; });
        QCOMPARE(held.isLatin1, fitsLatin1);
        QCOMPARE(held.size(), chunk.size());
        QCOMPARE(held.isLatin1 ? QString(held.latin1) : held.utf16.toString(), chunk.toString());
        QCOMPARE(storage.chunkStart(index), joined);
        QVERIFY(!chunk.isEmpty() || model.isEmpty());
        if (index > 0) {
            const QChar before = storage.chunk(index - 1).back();
            QVERIFY(!(before == u'\r' && chunk.front() == u'\n'));
            QVERIFY(!(before.isHighSurrogate() && chunk.front().isLowSurrogate()));
        }
        for (qsizetype p = joined; p < joined + chunk.size(); ++p)
            QCOMPARE(storage.chunkAt(p), index);
        joined += chunk.size();
    }
    QCOMPARE(storage.chunkAt(model.size()), storage.chunkCount() - 1);
}

// Where a chunk's units are held, in whichever width.
const void *heldData(const TextStorage &storage, qsizetype index)
{
    const TextStorage::ChunkText held = storage.chunkText(index);
    return held.isLatin1 ? static_cast<const void *>(held.latin1.data()) : held.utf16.data();
}

} // namespace

class TestTextStorage : public QObject {
    Q_OBJECT

private slots:
    void lineIndex_data();
    void lineIndex();
    void clampsAndReads();
    void randomEdits();
    void fromUtf8_data();
    void fromUtf8();
    void joined_data();
    void joined();
    void editsLoadedText_data();
    void editsLoadedText();
};

void TestTextStorage::lineIndex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QList<qsizetype>>("starts");
    QTest::addColumn<QList<qsizetype>>("ends");

    // The empty text still has one (empty) line.
    QTest::newRow("empty") << QString() << QList<qsizetype>{0} << QList<qsizetype>{0};
    QTest::newRow("no break") << QStringLiteral("abc") << QList<qsizetype>{0} << QList<qsizetype>{3};
    QTest::newRow("LF") << QStringLiteral("a\nbc\nd") << QList<qsizetype>{0, 2, 5} << QList<qsizetype>{1, 4, 6};
    // "\r\n" is one break of two units.
    QTest::newRow("CRLF") << QStringLiteral("a\r\nb") << QList<qsizetype>{0, 3} << QList<qsizetype>{1, 4};
    // A break at the end opens one more line, empty, with start and end both 4.
    QTest::newRow("CR") << QStringLiteral("a\rb\r") << QList<qsizetype>{0, 2, 4} << QList<qsizetype>{1, 3, 4};
    // "\n\r" is two breaks, not one.
    QTest::newRow("LF CR") << QStringLiteral("\n\r") << QList<qsizetype>{0, 1, 2} << QList<qsizetype>{0, 1, 2};
    QTest::newRow("CR CRLF") << QStringLiteral("\r\r\n") << QList<qsizetype>{0, 1, 3} << QList<qsizetype>{0, 1, 3};
    QTest::newRow("paragraph separator")
        << QStringLiteral("a\u2029b") << QList<qsizetype>{0, 2} << QList<qsizetype>{1, 3};
    // U+2028 breaks a line on screen only; it is not a line end.
    QTest::newRow("line separator is no break") << QStringLiteral("a\u2028b") << QList<qsizetype>{0} << QList<qsizetype>{3};
    // The "\r\n" occupies 3 and 4, so the third line starts at 5, while each other break moves the
    // next start by one.
    QTest::newRow("mixed") << QStringLiteral("a\nb\r\nc\rd\u2029e")
                           << QList<qsizetype>{0, 2, 5, 7, 9} << QList<qsizetype>{1, 3, 6, 8, 10};
    QTest::newRow("trailing CRLF") << QStringLiteral("ab\r\n") << QList<qsizetype>{0, 4} << QList<qsizetype>{2, 4};
    QTest::newRow("blank lines") << QStringLiteral("\r\n\r\n") << QList<qsizetype>{0, 2, 4} << QList<qsizetype>{0, 2, 4};
}

void TestTextStorage::lineIndex()
{
    QFETCH(QString, text);
    QFETCH(QList<qsizetype>, starts);
    QFETCH(QList<qsizetype>, ends);
    // Tiny chunks put the breaks at every possible seam.
    for (const qsizetype chunkSize : {qsizetype(1), qsizetype(2), qsizetype(3), TextStorage::defaultChunkSize}) {
        // The chunk size must not show in any answer about lines.
        const TextStorage storage(text, chunkSize);
        QCOMPARE(storage.lineCount(), starts.size());
        for (qsizetype line = 0; line < starts.size(); ++line) {
            QCOMPARE(storage.lineStart(line), starts[line]);
            QCOMPARE(storage.lineEnd(line), ends[line]);
            QCOMPARE(storage.lineText(line), text.mid(starts[line], ends[line] - starts[line]));
        }
        // Also holds the model to the hand-written offsets, which lets the random test rely on it.
        verifyAgainstModel(storage, text);
    }
}

void TestTextStorage::clampsAndReads()
{
    // Eight units on two lines: "ab\n" at 0 to 2, "cd" at 3 and 4, U+00E9 at 5 and the emoji's
    // pair at 6 and 7.
    const TextStorage storage(QStringLiteral("ab\ncd\u00e9\U0001F600"), 2);
    QCOMPARE(storage.lineAt(-5), 0);
    QCOMPARE(storage.lineAt(100), 1);
    // A line number past the end means the last line.
    QCOMPARE(storage.lineStart(9), 3);
    QCOMPARE(storage.at(5), QChar(0xe9));
    // Outside the text at() gives a null character instead of failing.
    QCOMPARE(storage.at(-1), QChar());
    QCOMPARE(storage.at(storage.size()), QChar());
    QCOMPARE(storage.mid(1, 5), QStringLiteral("b\ncd\u00e9"));
    // The range -3 to 0 is cut to the text, leaving unit 0. Moving the start to 0 and keeping the
    // length would give "ab\nc".
    QCOMPARE(storage.mid(-3, 4), QStringLiteral("a"));
    QCOMPARE(storage.mid(6, 100), QStringLiteral("\U0001F600"));
    QCOMPARE(storage.toUtf8(), QStringLiteral("ab\ncd\u00e9\U0001F600").toUtf8());
    // Cut in the same way: -1 to 1 leaves units 0 and 1, so "ab" goes and the "\n" stays.
    QCOMPARE(storage.replaced(-1, 3, u"x").toString(), QStringLiteral("x\ncd\u00e9\U0001F600"));
    QCOMPARE(storage.replaced(5, 100, u"!").toString(), QStringLiteral("ab\ncd!"));
    QVERIFY(TextStorage().isEmpty());
    // There is a chunk even without text, so chunkAt() has something to return.
    QCOMPARE(TextStorage().chunkCount(), 1);
    QCOMPARE(TextStorage(), TextStorage(QString()));
}

void TestTextStorage::randomEdits()
{
    // Breaks and a surrogate pair are most of the alphabet, so edits keep
    // making and splitting "\r\n" and pairs at chunk seams; the characters
    // either side of U+0100 turn chunks from one byte per unit to two and back.
    const QStringList alphabet = {QStringLiteral("\r"), QStringLiteral("\n"), QStringLiteral("\r\n"),
                                  QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("\U0001F600"),
                                  QStringLiteral("\u2029"), QStringLiteral("\u2028"), QStringLiteral("\u00ff"),
                                  QStringLiteral("\u0100"), QStringLiteral("a"), QStringLiteral("b")};
    QRandomGenerator random(20240611);
    const auto randomText = [&](int maxPieces) {
        QString text;
        for (int n = int(random.bounded(maxPieces + 1)); n > 0; --n)
            text += alphabet[random.bounded(int(alphabet.size()))];
        return text;
    };
    for (int round = 0; round < 20; ++round) {
        const qsizetype chunkSize = 1 + random.bounded(8);
        QString model = randomText(40);
        TextStorage storage(model, chunkSize);
        verifyAgainstModel(storage, model);
        for (int step = 0; step < 200; ++step) {
            // Mostly small edits, sometimes a large removal or insertion.
            const bool large = random.bounded(10) == 0;
            const qsizetype position = random.bounded(model.size() + 1);
            const qsizetype removed = random.bounded(qMin<qsizetype>(model.size() - position, large ? 60 : 3) + 1);
            const QString added = randomText(large ? 60 : 3);
            const TextStorage before = storage;
            storage = storage.replaced(position, removed, added);
            model.replace(position, removed, added);
            verifyAgainstModel(storage, model);
            QCOMPARE(storage.toUtf8(), model.toUtf8());
            if (model.size() > 0) {
                const qsizetype at = random.bounded(model.size());
                QCOMPARE(storage.at(at), model.at(at));
                const qsizetype length = random.bounded(model.size() - at + 1);
                QCOMPARE(storage.mid(at, length), model.mid(at, length));
            }

            // Chunks away from the edit are the old ones, not copies.
            const qsizetype firstTouched = before.chunkAt(position) - 3;
            const qsizetype lastTouched = before.chunkAt(position + removed) + 3;
            const qsizetype shift = storage.chunkCount() - before.chunkCount();
            for (qsizetype index = 0; index < before.chunkCount(); ++index) {
                if (index < firstTouched)
                    QCOMPARE(heldData(storage, index), heldData(before, index));
                else if (index > lastTouched)
                    QCOMPARE(heldData(storage, index + shift), heldData(before, index));
            }

            QVERIFY(!storage.isSameAs(before) || (removed == 0 && added.isEmpty()));
            const TextStorage copy = storage;
            QVERIFY(copy.isSameAs(storage));
            // Equal content in other chunks is equal, identity aside.
            const TextStorage rebuilt(model, chunkSize + 1);
            QVERIFY(!rebuilt.isSameAs(storage));
            QCOMPARE(rebuilt == storage, true);
            QCOMPARE(storage == before, model == before.toString());
            if (!model.isEmpty()) {
                const qsizetype at = random.bounded(model.size());
                const QString other = model.at(at) == u'a' ? QStringLiteral("b") : QStringLiteral("a");
                QCOMPARE(storage == storage.replaced(at, 1, other), false);
            }
        }
    }
}

void TestTextStorage::fromUtf8_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("valid");

    QTest::newRow("empty") << QByteArray() << true;
    QTest::newRow("ASCII lines") << QByteArray("one\r\ntwo\nthree\r") << true;
    // The byte order mark stays in the text, so saving writes it back.
    QTest::newRow("BOM kept") << QByteArray("\xEF\xBB\xBFx\n") << true;
    // Two-, three- and four-byte sequences, cut by every block size below.
    QTest::newRow("multi-byte sequences") << QByteArray("a\xC3\xA9\xE2\x80\xA9\xF0\x9F\x98\x80\xE2\x82\xAC\n\xC3\xA9") << true;
    // One byte per unit in memory, two for the chunk past U+00FF.
    QTest::newRow("Latin-1 beyond ASCII") << QByteArray("caf\xC3\xA9 \xC3\xBF\n\xC2\xA0") << true;
    QTest::newRow("one character past Latin-1") << QByteArray("ab\r\ncd\xC4\x80\n\xC3\xA9""f") << true;
    QTest::newRow("lone continuation byte") << QByteArray("ab\x80""cd") << false;
    QTest::newRow("truncated at the end") << QByteArray("abc\xE2\x82") << false;
    QTest::newRow("truncated before ASCII") << QByteArray("abc\xF0\x9F\x98z") << false;
    QTest::newRow("overlong encoding") << QByteArray("\xC0\xAF") << false;
    QTest::newRow("encoded surrogate") << QByteArray("x\xED\xA0\x80") << false;
    QTest::newRow("invalid after valid blocks") << QByteArray("abcdefghijklmnop\xFF") << false;
}

void TestTextStorage::fromUtf8()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, valid);
    // ConvertInitialBom keeps the mark as a character, as the storage is expected to. For invalid
    // rows the result goes unused.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString expected = decoder.decode(bytes);
    // Accepted text must also encode back to the very same bytes.
    const auto verify = [&](const std::optional<TextStorage> &storage) {
        QCOMPARE(storage.has_value(), valid);
        if (storage) {
            verifyAgainstModel(*storage, expected);
            QCOMPARE(storage->toUtf8(), bytes);
        }
    };
    for (const qsizetype chunkSize : {qsizetype(1), qsizetype(2), qsizetype(3), qsizetype(5), TextStorage::defaultChunkSize}) {
        verify(TextStorage::fromUtf8(bytes, chunkSize));
        if (QTest::currentTestFailed())
            return;
    }
    // As a file arrives: blocks that cut sequences and "\r\n" anywhere.
    for (const qsizetype blockSize : {1, 2, 3, 5}) {
        TextStorage::Utf8Builder builder(bytes.size(), 3);
        // Empty input appends no block, so it has to stay accepted and let finish() yield the
        // empty text.
        bool accepted = true;
        // Stops at the first refused block. The last block may be short: 7 bytes in blocks of 3 go
        // in as 3, 3 and 1.
        for (qsizetype from = 0; from < bytes.size() && accepted; from += blockSize)
            accepted = builder.append(QByteArrayView(bytes).sliced(from, std::min(blockSize, bytes.size() - from)));
        // A refusal may come from append() or from finish(); both count as invalid input.
        verify(accepted ? builder.finish() : std::nullopt);
        if (QTest::currentTestFailed())
            return;
    }
}

void TestTextStorage::joined_data()
{
    QTest::addColumn<QString>("front");
    QTest::addColumn<QString>("back");

    QTest::newRow("lines on both sides") << QStringLiteral("ab\ncd\n") << QStringLiteral("ef\ngh");
    // The verifier allows no empty chunk here, so the empty half must not leave its own behind.
    QTest::newRow("empty front") << QString() << QStringLiteral("a\nb");
    QTest::newRow("empty back") << QStringLiteral("a\nb") << QString();
    // One break, not two, once the halves meet.
    QTest::newRow("CRLF across the seam") << QStringLiteral("abcd\r") << QStringLiteral("\nefgh");
    // The front ends in the high surrogate and the back starts with the low one, so together they
    // form one emoji that must share a chunk.
    QTest::newRow("surrogate pair across the seam") << QStringLiteral("abc\U0001F600").chopped(1)
                                                    << QStringLiteral("\U0001F600xyz").sliced(1);
}

void TestTextStorage::joined()
{
    QFETCH(QString, front);
    QFETCH(QString, back);
    // With chunks of two units both halves usually have several, so chunk starts and line numbers
    // of the back must shift by what the front holds.
    verifyAgainstModel(TextStorage::joined(TextStorage(front, 2), TextStorage(back, 2)), front + back);
}

void TestTextStorage::editsLoadedText_data()
{
    // What the reader was told to expect, as a share of the bytes that came:
    // a file that grew or shrank while it was read is told the wrong size.
    QTest::addColumn<double>("expectedShare");

    QTest::newRow("size known") << 1.0;
    QTest::newRow("file grew while read") << 0.3;
    QTest::newRow("file shrank while read") << 2.5;
    QTest::newRow("size unknown") << 0.0;
}

void TestTextStorage::editsLoadedText()
{
    QFETCH(double, expectedShare);
    // Several chunks of the default size, so the text lives in arenas; mixed
    // breaks and multi-byte sequences so blocks cut them; a stretch of lines
    // past U+00FF between two of one byte per unit, so edits meet both widths.
    QString original;
    for (int line = 0; line < 4000; ++line)
        original += QStringLiteral("line %1 caf\u00e9 %2%3")
                        .arg(line)
                        .arg(line >= 1000 && line < 2000 ? QStringLiteral("\U0001F600") : QString())
                        .arg(line % 3 ? QStringLiteral("\n") : QStringLiteral("\r\n"));
    const QByteArray bytes = original.toUtf8();

    TextStorage::Utf8Builder builder(qint64(bytes.size() * expectedShare));
    for (qsizetype from = 0; from < bytes.size(); from += 4093)
        QVERIFY(builder.append(QByteArrayView(bytes).sliced(from, std::min<qsizetype>(4093, bytes.size() - from))));
    std::optional<TextStorage> loaded = builder.finish();
    QVERIFY(loaded);
    QVERIFY(loaded->chunkCount() > 4);
    const TextStorage kept = *loaded;

    // Edits at the start, inside a chunk, across a seam and at the end, each
    // on the text the one before left.
    const qsizetype seam = loaded->chunkStart(2);
    struct Edit {
        qsizetype position;
        qsizetype removed;
        QString added;
    };
    const Edit edits[] = {
        {0, 0, QStringLiteral("head\r")},
        {seam - 3, 7, QStringLiteral("\n\U0001F600")},
        {seam + 100, 0, QStringLiteral("x").repeated(3 * TextStorage::defaultChunkSize)},
        {10, original.size() / 2, QString()},
        {-1, 0, QStringLiteral("\ntail")},
    };
    TextStorage storage = *loaded;
    QString model = original;
    for (const Edit &edit : edits) {
        const qsizetype position = edit.position < 0 ? model.size() : edit.position;
        storage = storage.replaced(position, edit.removed, edit.added);
        model.replace(position, edit.removed, edit.added);
        verifyAgainstModel(storage, model);
        if (QTest::currentTestFailed())
            return;
    }
    QCOMPARE(storage.toUtf8(), model.toUtf8());

    // The loaded value is untouched, and outlives the edits that shared its
    // arenas.
    storage = TextStorage();
    loaded.reset();
    verifyAgainstModel(kept, original);
    QCOMPARE(kept.toUtf8(), bytes);
}

QTEST_GUILESS_MAIN(TestTextStorage)
#include "tst_textstorage.moc"
