/*
 * Opens real alerts and file panels through QtDialogs and checks them from inside. A run call
 * blocks until its dialog closes, so a test arms whenModal first and makes the call second; the
 * armed callback then runs in the dialog's own event loop, where it looks at the widgets or
 * presses a key. An alert's answer comes back as an index into the button list that the test
 * passed in.
 */
#include "platform/QtDialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>
#include <QtTest>

#include <functional>

using namespace ruvo;

namespace {

// Runs `inspect` on the modal dialog once it is up, then `answer` on it; the
// dialog is rejected afterwards in any case, so a failed check never hangs.
void whenModal(const std::function<void(QWidget *)> &inspect)
{
    // A zero timer fires once an event loop runs, here the modal one that the following run call
    // starts, so arming it after that call would be too late. The function is captured by copy
    // because the caller's temporary is gone by then.
    QTimer::singleShot(0, [inspect] {
        QWidget *dialog = QApplication::activeModalWidget();
        QVERIFY(dialog);
        inspect(dialog);
        // A check that fails in `inspect` returns from `inspect` alone, so control still gets
        // here. A key press may have closed the dialog already, hence the test for visibility.
        if (auto *d = qobject_cast<QDialog *>(dialog); d && d->isVisible())
            d->reject();
    });
}

} // namespace

class TestDialogs : public QObject {
    Q_OBJECT

private slots:
    void alertKeys_data();
    void alertKeys();
    void alertShowsPlainTextInOrder();
    void panelsOpenLarge_data();
    void panelsOpenLarge();
};

void TestDialogs::alertKeys_data()
{
    QTest::addColumn<QStringList>("buttons");
    QTest::addColumn<int>("defaultButton");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("answer");

    // Default and answer are indexes into these lists: in `save`, 0 is Save and 2 is Cancel, the
    // answer Escape must give.
    const QStringList save{"Save", "Don’t Save", "Cancel"};
    const QStringList reload{"Reload", "Keep My Changes"};
    QTest::newRow("Return saves") << save << 0 << int(Qt::Key_Return) << 0;
    QTest::newRow("Escape cancels") << save << 0 << int(Qt::Key_Escape) << 2;
    // Typing on into the question must not discard the user's changes.
    QTest::newRow("Return keeps my changes") << reload << 1 << int(Qt::Key_Return) << 1;
    // No button here is called Cancel, so Escape has to settle on index 1.
    QTest::newRow("Escape keeps my changes") << reload << 1 << int(Qt::Key_Escape) << 1;
    QTest::newRow("Escape on OK") << QStringList{"OK"} << 0 << int(Qt::Key_Escape) << 0;
}

void TestDialogs::alertKeys()
{
    QFETCH(QStringList, buttons);
    QFETCH(int, defaultButton);
    QFETCH(int, key);
    QFETCH(int, answer);

    Alert alert{QStringLiteral("message"), QStringLiteral("informative"), buttons};
    alert.defaultButton = defaultButton;
    whenModal([key](QWidget *box) { QTest::keyClick(box, Qt::Key(key)); });
    QCOMPARE(QtDialogs().runAlert(alert, nullptr), answer);
}

void TestDialogs::alertShowsPlainTextInOrder()
{
    Alert alert{QStringLiteral("Could not open “<b>a</b>.txt”."), QStringLiteral("<i>reason</i>"),
                {QStringLiteral("Reload"), QStringLiteral("Keep My Changes")}};
    alert.defaultButton = 1;
    whenModal([](QWidget *box) {
        // These are the object names QMessageBox gives its own two text labels.
        for (const char *name : {"qt_msgbox_label", "qt_msgbox_informativelabel"}) {
            const auto *label = box->findChild<QLabel *>(QLatin1String(name));
            QVERIFY2(label, name);
            QCOMPARE(label->textFormat(), Qt::PlainText);
        }
        // Left to right as given, whatever the desktop's button layout.
        QPushButton *reload = nullptr, *keep = nullptr;
        // Buttons are told apart by their text, since the order of children says nothing about
        // their place on screen.
        for (QPushButton *button : box->findChildren<QPushButton *>()) {
            if (button->text() == QLatin1String("Reload"))
                reload = button;
            else if (button->text() == QLatin1String("Keep My Changes"))
                keep = button;
        }
        QVERIFY(reload && keep);
        QVERIFY(reload->mapToGlobal(QPoint()).x() < keep->mapToGlobal(QPoint()).x());
        QVERIFY(keep->isDefault());
    });
    // The callback leaves the box open, so whenModal rejects it and the answer has no bearing
    // here.
    QtDialogs().runAlert(alert, nullptr);
}

void TestDialogs::panelsOpenLarge_data()
{
    QTest::addColumn<bool>("save");
    QTest::newRow("save panel") << true;
    QTest::newRow("open panel") << false;
}

void TestDialogs::panelsOpenLarge()
{
    QFETCH(bool, save);
    QTemporaryDir dir;
    whenModal([](QWidget *dialog) {
        QVERIFY(qobject_cast<QFileDialog *>(dialog));
        QVERIFY2(dialog->width() >= 800 && dialog->height() >= 500,
                 qPrintable(QStringLiteral("%1 × %2").arg(dialog->width()).arg(dialog->height())));
        // Checked if the dialog has this view; section 0 is its name column.
        if (const auto *details = dialog->findChild<QTreeView *>(QStringLiteral("treeView")))
            QVERIFY(details->header()->sectionSize(0) >= 300);
    });
    if (save)
        QtDialogs().runSavePanel(SavePanel{QStringLiteral("untitled"), QUrl::fromLocalFile(dir.path())}, nullptr);
    else
        QtDialogs().runOpenPanel(OpenPanel{}, nullptr);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
