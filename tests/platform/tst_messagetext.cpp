/*
 * Checks how quoted() puts a value in curly quotes and shortens a long one to its start, an
 * ellipsis and its end, without cutting through a character.
 */
#include "platform/MessageText.h"

#include <QTest>

using namespace ruvo;

class TestMessageText : public QObject {
    Q_OBJECT

private slots:
    void quoted_data();
    void quoted();
};

void TestMessageText::quoted_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");

    const QString x40 = QString(40, u'x');
    QTest::newRow("short value whole") << "Menlo-Regular" << "“Menlo-Regular”";
    // The longest value shown whole; a longer one becomes 42 + 1 + 21 = 64 units.
    QTest::newRow("64 characters whole") << QString(64, u'a') << "“" + QString(64, u'a') + "”";
    // A font name of 100 MB once made the alert lay out all of it.
    QTest::newRow("long value keeps start and end")
        << QString(42, u'a') + QString(10'000'000, u'b') + QString(21, u'c')
        << "“" + QString(42, u'a') + "…" + QString(21, u'c') + "”";
    // The cut moves rather than split a character.
    QTest::newRow("surrogate pair at the cut")
        << QString(41, u'a') + QStringLiteral("😀") + x40 + QString(30, u'z')
        << "“" + QString(41, u'a') + "…" + QString(21, u'z') + "”";
    // A cut after 42 units would part the last e from its accent, so the start shrinks to 41. The
    // last 21 units would begin with an accent, so the end shrinks to 20.
    QTest::newRow("mark after the cut")
        << QString(42, u'e') + QStringLiteral("\u0301") + x40 + QStringLiteral("e\u0301") + QString(20, u'z')
        << "“" + QString(41, u'e') + "…" + QString(20, u'z') + "”";
}

void TestMessageText::quoted()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QCOMPARE(ruvo::quoted(value), shown);
}

QTEST_GUILESS_MAIN(TestMessageText)
#include "tst_messagetext.moc"
