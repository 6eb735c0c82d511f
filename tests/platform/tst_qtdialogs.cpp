/*
 * Shows an alert whose texts contain HTML tags and checks, while it is open, that its labels hold
 * the tags literally and use the plain text format.
 */
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

using namespace ruvo;

class TestQtDialogs : public QObject {
    Q_OBJECT

private slots:
    void alertTextsArePlainText();
};

// A file name or a configuration value that looks like HTML is shown as it
// is written, never as a heading or a link.
void TestQtDialogs::alertTextsArePlainText()
{
    const Alert alert{QStringLiteral("Could not open “<h1>BIG<u>x.txt”."),
                      QStringLiteral("ruvo reads UTF-8 text files. <a href=\"https://example.invalid\">Click</a>"),
                      {QStringLiteral("OK")}};
    QStringList shown;
    QList<Qt::TextFormat> formats;
    // The callback runs while runAlert() below is still blocking, so the locals it captures by
    // reference are alive.
    QTimer::singleShot(0, this, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        QVERIFY(box);
        for (const QLabel *label : box->findChildren<QLabel *>()) {
            // Labels without text, such as one that holds an icon, are left out.
            if (!label->text().isEmpty()) {
                shown << label->text();
                formats << label->textFormat();
            }
        }
        // Closes the box, which lets runAlert() return 0, the index of OK.
        box->defaultButton()->click();
    });
    QtDialogs dialogs;
    QCOMPARE(dialogs.runAlert(alert, nullptr), 0);
    QCOMPARE(shown, (QStringList{alert.message, alert.informativeText}));
    QCOMPARE(formats, (QList<Qt::TextFormat>{Qt::PlainText, Qt::PlainText}));
}

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
