#include "Json5Cases.h"
#include "platform/Json5.h"
#include "platform/TextFile.h"

#include "TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <limits>

using ruvo::Json5Value;
using ruvo::parseJson5;
using Type = Json5Value::Type;

namespace {

// Builds `depth` levels around `inner`: with "[", 2, an empty inner text and "]" it gives "[[]]".
// Opening and closing parts are repeated equally often, so the brackets balance.
QString nested(const QString &open, int depth, const QString &inner, const QString &close)
{
    return open.repeated(depth) + inner + close.repeated(depth);
}


} // namespace

class TestJson5 : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void conformanceSuite_data();
    void conformanceSuite();
    void values_data();
    void values();
    void numberKinds_data();
    void numberKinds();
    void errors_data();
    void errors();
    void errorDescription();
    void nesting_data();
    void nesting();
    void largeObjectKeepsOneMemberPerKey();
    void accessors();
    void equality_data();
    void equality();
    void matchesReferenceReader_data();
    void matchesReferenceReader();

private:
    // Folder of the suite, without a trailing slash, since the paths below add their own. The
    // build has to define the macro as a string literal.
    QString m_suite = QStringLiteral(RUVO_JSON5_SUITE);
};

void TestJson5::initTestCase()
{
    // The suite is checked in beside the repository; without it this test
    // would prove nothing, so its absence is a failure, never a skip.
    QVERIFY2(QFile::exists(m_suite + QStringLiteral("/expected.tsv")),
             qPrintable(QStringLiteral("JSON5 conformance suite missing at %1").arg(m_suite)));
}

// Makes one row per line of expected.tsv: a path relative to the suite folder, a tab, and the
// canonical JSON or the word ERROR. The path doubles as the row's name, so a failure points at its
// file.
void TestJson5::conformanceSuite_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("expected");
    QFile tsv(m_suite + QStringLiteral("/expected.tsv"));
    QVERIFY(tsv.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = tsv.readAll().split('\n');
    for (const QByteArray &line : lines) {
        // A newline at the end of the table leaves an empty last piece after the split.
        if (line.isEmpty())
            continue;
        // A line with a missing or an extra tab stops the test here instead of giving a row with
        // the wrong expectation.
        const QList<QByteArray> fields = line.split('\t');
        QVERIFY2(fields.size() == 2, line.constData());
        QTest::newRow(fields[0].constData()) << QString::fromUtf8(fields[0]) << QString::fromUtf8(fields[1]);
    }
}

void TestJson5::conformanceSuite()
{
    QFETCH(QString, path);
    QFETCH(QString, expected);
    // Read the file the way configuration files are read.
    const ruvo::TextReadResult file = ruvo::readUtf8File(QUrl::fromLocalFile(m_suite + QLatin1Char('/') + path));
    QVERIFY2(file.ok, qPrintable(file.error));
    const ruvo::Json5Result result = parseJson5(file.text);
    if (expected == QLatin1String("ERROR")) {
        // The message can be built even when the check holds, and then there is no value to
        // dereference; the conditional guards that case.
        QVERIFY2(!result.value, qPrintable(result.value ? result.value->toCanonicalJson() : QString()));
        QVERIFY(!result.error.message.isEmpty());
        // Lines and columns count from 1, so a 0 would mean that the parser never set the
        // position.
        QVERIFY(result.error.line >= 1 && result.error.column >= 1);
    } else {
        QVERIFY2(result.value, qPrintable(result.error.description()));
        QCOMPARE(result.value->toCanonicalJson(), expected);
    }
}

void TestJson5::values_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("canonical");
    for (const ValueCase &c : json5ValueCases())
        QTest::newRow(c.name) << c.input << c.canonical;
}

void TestJson5::values()
{
    QFETCH(QString, input);
    QFETCH(QString, canonical);
    const ruvo::Json5Result result = parseJson5(input);
    QVERIFY2(result.value, qPrintable(result.error.description()));
    QCOMPARE(result.value->toCanonicalJson(), canonical);
}

void TestJson5::numberKinds_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<Type>("type");
    QTest::addColumn<QString>("canonical");
    for (const NumberCase &c : json5NumberCases())
        QTest::newRow(c.name) << c.input << c.type << c.canonical;
}

void TestJson5::numberKinds()
{
    QFETCH(QString, input);
    QFETCH(Type, type);
    QFETCH(QString, canonical);
    const ruvo::Json5Result result = parseJson5(input);
    QVERIFY2(result.value, qPrintable(result.error.description()));
    // The kind is compared as well as the text, because an Integer and a Double are different
    // values even when they are numerically equal.
    QCOMPARE(result.value->type(), type);
    QCOMPARE(result.value->toCanonicalJson(), canonical);
    // Printing the stored integer must give the same digits again, which shows a value that lost
    // its low digits on the way through a double.
    if (type == Type::Integer)
        QCOMPARE(QString::number(result.value->toInteger()), canonical);
}

void TestJson5::errors_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("column");
    for (const ErrorCase &c : json5ErrorCases())
        QTest::newRow(c.name) << c.input << c.message << c.line << c.column;
}

void TestJson5::errors()
{
    QFETCH(QString, input);
    QFETCH(QString, message);
    QFETCH(int, line);
    QFETCH(int, column);
    const ruvo::Json5Result result = parseJson5(input);
    QVERIFY2(!result.value, qPrintable(result.value ? result.value->toCanonicalJson() : QString()));
    // Message and position must match exactly, so rewording a parser error means changing its case
    // as well.
    QCOMPARE(result.error.message, message);
    QCOMPARE(result.error.line, line);
    QCOMPARE(result.error.column, column);
}

void TestJson5::errorDescription()
{
    // This sentence reaches users inside the configuration alert.
    const ruvo::Json5Result result = parseJson5(QStringLiteral("{\n  a: 1,\n   }}"));
    QVERIFY(!result.value);
    QCOMPARE(result.error.description(), QStringLiteral("JSON5: unexpected character ‘}’ at line 3, column 5."));
}

void TestJson5::nesting_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<int>("errorColumn"); // 0: must parse

    const int limit = ruvo::json5MaxDepth;
    const QString array = QStringLiteral("["), endArray = QStringLiteral("]");
    const QString object = QStringLiteral("{a:"), endObject = QStringLiteral("}");
    QTest::newRow("arrays at the limit") << nested(array, limit, QString(), endArray) << 0;
    QTest::newRow("objects at the limit") << nested(object, limit, QStringLiteral("1"), endObject) << 0;
    // Each level is one character wide, so the first bracket too many stands in column limit + 1.
    QTest::newRow("arrays past the limit") << nested(array, limit + 1, QString(), endArray) << limit + 1;
    // Each level takes the three characters of "{a:", so `limit` levels fill 3 * limit columns and
    // the next brace follows them. With a limit of 2 that would be column 7.
    QTest::newRow("objects past the limit") << nested(object, limit + 1, QStringLiteral("1"), endObject)
                                            << 3 * limit + 1;
    // Nothing is closed here, yet the error must be the depth at the first bracket too many, not
    // the missing end. The parser therefore has to stop at the limit instead of descending through
    // the whole input.
    QTest::newRow("100000 open arrays") << array.repeated(100000) << limit + 1;
    // One unit of four characters opens two levels, so an even limit is used up after limit / 2
    // units, or 2 * limit columns. With a limit of 4, two units fill 8 columns and the fifth level
    // opens in column 9. An odd limit would need another formula.
    QTest::newRow("100000 mixed, closed") << nested(QStringLiteral("[{a:"), 50000, QStringLiteral("1"),
                                                    QStringLiteral("}]"))
                                          << 2 * limit + 1;
}

void TestJson5::nesting()
{
    QFETCH(QString, input);
    QFETCH(int, errorColumn);
    const ruvo::Json5Result result = parseJson5(input);
    if (errorColumn == 0) {
        QVERIFY2(result.value, qPrintable(result.error.description()));
        return;
    }
    QVERIFY(!result.value);
    QCOMPARE(result.error.message, QStringLiteral("nesting deeper than %1 levels").arg(ruvo::json5MaxDepth));
    // None of the inputs holds a line break, so the column alone tells where the parser stopped.
    QCOMPARE(result.error.line, 1);
    QCOMPARE(result.error.column, errorColumn);
}

void TestJson5::largeObjectKeepsOneMemberPerKey()
{
    // Large enough that repeated keys are found through the parser's index.
    QString input = QStringLiteral("{");
    for (int i = 0; i < 40; ++i)
        input += QStringLiteral("k%1: %1, ").arg(i);
    // k3 comes three times in all and k30 twice. A repeated key keeps the place of its first
    // appearance and takes the value of its last.
    input += QStringLiteral("k3: 'again', k30: 'again', k3: 'last'}");
    const ruvo::Json5Result result = parseJson5(input);
    QVERIFY2(result.value, qPrintable(result.error.description()));
    const Json5Value::Object &members = result.value->toObject();
    // The text has 43 members, of which the three repeats must not add entries.
    QCOMPARE(members.size(), size_t(40));
    for (int i = 0; i < 40; ++i)
        QCOMPARE(members[i].first, QStringLiteral("k%1").arg(i));
    QCOMPARE(members[3].second.toString(), QStringLiteral("last"));
    QCOMPARE(members[30].second.toString(), QStringLiteral("again"));
    // A neighbour of a repeated key keeps its own value.
    QCOMPARE(members[31].second.toInteger(), 31);
}

// Asking a value for a type it does not have gives 0, false, an empty container or an empty
// string, and find() gives null on anything but an object. Callers can therefore probe a document
// without checking types first.
void TestJson5::accessors()
{
    const ruvo::Json5Result result = parseJson5(QStringLiteral("{i: 3, d: 2.5, b: true, s: 's', a: [1], o: {n: null}}"));
    QVERIFY2(result.value, qPrintable(result.error.description()));
    // This refers into `result`, which has to outlive `root`.
    const Json5Value &root = *result.value;
    const Json5Value *i = root.find(QStringLiteral("i"));
    const Json5Value *d = root.find(QStringLiteral("d"));
    const Json5Value *b = root.find(QStringLiteral("b"));
    const Json5Value *o = root.find(QStringLiteral("o"));
    QVERIFY(i && d && b && o);
    QVERIFY(!root.find(QStringLiteral("missing")));
    QVERIFY(!i->find(QStringLiteral("i"))); // not an object

    QCOMPARE(i->toInteger(), 3);
    QCOMPARE(i->toDouble(), 3.0);
    QVERIFY(i->isNumber() && !i->toBool());
    QCOMPARE(d->toInteger(), 0); // a Double is never read as an Integer
    QCOMPARE(d->toDouble(), 2.5);
    QVERIFY(b->toBool());
    QCOMPARE(b->toDouble(), 0.0); // nor a Bool as a number
    QVERIFY(!b->isNumber());
    QCOMPARE(root.find(QStringLiteral("s"))->toString(), QStringLiteral("s"));
    QCOMPARE(root.find(QStringLiteral("a"))->toArray().size(), size_t(1));
    QVERIFY(o->find(QStringLiteral("n")) && o->find(QStringLiteral("n"))->isNull());
    QVERIFY(o->toArray().empty() && i->toObject().empty() && i->toString().isEmpty());

    // Built without the parser, so a key may be given twice; find() must then return the later
    // member, in line with the parser's rule that the last value wins.
    const Json5Value handBuilt = Json5Value::object({{QStringLiteral("k"), Json5Value::integer(1)},
                                                     {QStringLiteral("k"), Json5Value::integer(2)}});
    QCOMPARE(handBuilt.find(QStringLiteral("k"))->toInteger(), 2);
}

void TestJson5::equality_data()
{
    QTest::addColumn<Json5Value>("a");
    QTest::addColumn<Json5Value>("b");
    QTest::addColumn<bool>("equal");
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Only for texts known to parse, as the value is dereferenced unchecked. It is returned as a
    // copy, since the parse result is a temporary.
    const auto parsed = [](const char *text) { return *parseJson5(QString::fromUtf8(text)).value; };
    // A plain comparison of doubles would get this row and the next one wrong: there NaN differs
    // from itself and -0.0 equals 0.0.
    QTest::newRow("NaN equals NaN") << Json5Value::number(nan) << Json5Value::number(-nan) << true;
    QTest::newRow("-0 differs from 0") << Json5Value::number(-0.0) << Json5Value::number(0.0) << false;
    QTest::newRow("Integer differs from Double") << Json5Value::integer(1) << Json5Value::number(1.0) << false;
    QTest::newRow("Bool differs from Integer") << Json5Value::boolean(true) << Json5Value::integer(1) << false;
    // Quote style and trailing commas leave no trace in the value.
    QTest::newRow("same document") << parsed("{a:[1,'x',{b:null}]}") << parsed("{'a':[1,\"x\",{b:null,},],}") << true;
    QTest::newRow("member order counts") << parsed("{a:1,b:2}") << parsed("{b:2,a:1}") << false;
    QTest::newRow("nested difference") << parsed("[[1,2]]") << parsed("[[1,3]]") << false;
}

void TestJson5::equality()
{
    QFETCH(Json5Value, a);
    QFETCH(Json5Value, b);
    QFETCH(bool, equal);
    QCOMPARE(a == b, equal);
    // The swapped comparison makes sure that equality does not depend on which side a value
    // stands.
    QCOMPARE(b == a, equal);
}

void TestJson5::matchesReferenceReader_data()
{
    // Our own cases, checked against a reader written by others. Optional:
    // it needs node and the reference's npm package (npm install in its
    // folder, or a NODE_PATH that holds json5).
    const QString node = QStandardPaths::findExecutable(QStringLiteral("node"));
    if (node.isEmpty())
        QSKIP("node is not installed; the reference reader cannot run");
    const QString script = QStringLiteral(RUVO_JSON5_REFERENCE);
    if (!QFile::exists(script))
        QSKIP(qPrintable(QStringLiteral("the reference reader is missing at %1").arg(script)));
    // Only a reader that cannot start is a reason to skip; once it runs,
    // anything it gets wrong is a failure.
    QProcess probe;
    probe.start(node, {QStringLiteral("-e"), QStringLiteral("require.resolve('json5', {paths: [process.argv[1]]})"),
                       QFileInfo(script).absolutePath()});
    if (!probe.waitForFinished(30000) || probe.exitStatus() != QProcess::NormalExit || probe.exitCode() != 0)
        QSKIP("the npm package json5 is not installed (npm install in the reference's folder, or NODE_PATH)");

    QList<std::pair<const char *, QString>> cases;
    for (const ValueCase &c : json5ValueCases())
        cases.append({c.name, c.input});
    for (const NumberCase &c : json5NumberCases())
        if (!c.exactBeyondDouble)
            cases.append({c.name, c.input});
    for (const ErrorCase &c : json5ErrorCases())
        cases.append({c.name, c.input});

    QTemporaryDir dir;
    // One node process for all cases: a process per case would take seconds.
    QStringList arguments{QStringLiteral(RUVO_TEST_DATA "/json5/run-reference.js"), script};
    for (qsizetype i = 0; i < cases.size(); ++i) {
        arguments.append(dir.filePath(QStringLiteral("%1.json5").arg(i)));
        QVERIFY(ruvo::test::writeFile(arguments.last(), cases[i].second.toUtf8()));
    }
    QProcess reference;
    reference.start(node, arguments);
    const bool finished = reference.waitForFinished(60000);
    const QString errors = QString::fromUtf8(reference.readAllStandardError()).trimmed();
    const QStringList lines = QString::fromUtf8(reference.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    if (!finished || reference.exitCode() != 0 || lines.size() != cases.size())
        QFAIL(qPrintable(QStringLiteral("the reference reader broke (exit %1, %2 answers for %3 cases): %4")
                             .arg(reference.exitCode())
                             .arg(lines.size())
                             .arg(cases.size())
                             .arg(errors.section(QLatin1Char('\n'), 0, 0))));

    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("reference");
    for (qsizetype i = 0; i < cases.size(); ++i)
        QTest::newRow(cases[i].first) << cases[i].second << lines[i];
}

void TestJson5::matchesReferenceReader()
{
    QFETCH(QString, input);
    QFETCH(QString, reference);
    const ruvo::Json5Result ours = parseJson5(input);
    // For a refused text only the refusal is compared, as the wording and position of errors are
    // our own. If we refuse a text the reference accepts, our error description takes the place of
    // the JSON and shows up in the failed comparison.
    if (reference == QLatin1String("ERROR"))
        QVERIFY2(!ours.value, qPrintable(ours.value ? ours.value->toCanonicalJson() : QString()));
    else
        QCOMPARE(ours.value ? ours.value->toCanonicalJson() : ours.error.description(), reference);
}

QTEST_GUILESS_MAIN(TestJson5)
#include "tst_json5.moc"
