#include "platform/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace ruvo;

class TestQtDialogs : public QObject {
    Q_OBJECT

private slots:
    void alertTextsArePlainText();
    void savePanelAddsItsExtensionBeforeAsking();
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

// "report.txt" typed into a PDF panel becomes "report.txt.pdf" before the
// panel asks whether to replace an existing file, so the question names the
// file that is written.
void TestQtDialogs::savePanelAddsItsExtensionBeforeAsking()
{
    QTemporaryDir dir;
    QFile existing(dir.filePath(QStringLiteral("report.txt.pdf")));
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.close();
    QString question;
    QTimer::singleShot(0, this, [&] {
        auto *panel = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        QVERIFY(panel);
        auto *field = panel->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(field);
        field->setText(QStringLiteral("report.txt"));
        QTimer::singleShot(0, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            question = box->text();
            box->button(QMessageBox::Yes)->click();
        });
        QMetaObject::invokeMethod(panel, "accept");
    });
    QtDialogs dialogs;
    SavePanel panel;
    panel.nameFieldValue = QStringLiteral("report.pdf");
    panel.directory = QUrl::fromLocalFile(dir.path());
    panel.allowedExtensions = {QStringLiteral("pdf")};
    const std::optional<QUrl> url = dialogs.runSavePanel(panel, nullptr);
    QVERIFY(question.contains(QLatin1String("report.txt.pdf")));
    QCOMPARE(url, QUrl::fromLocalFile(dir.filePath(QStringLiteral("report.txt.pdf"))));
}

QTEST_MAIN(TestQtDialogs)
#include "tst_qtdialogs.moc"
