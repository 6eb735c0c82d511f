#include "document/AppState.h"
#include "views/ExportProgressView.h"

#include <QAccessible>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

using namespace ruvo;

namespace {

// What a screen reader is told about a widget.
QString accessibleName(QWidget *widget)
{
    // The result may be null, and Qt's accessibility cache owns the interface, so it is not
    // deleted here.
    QAccessibleInterface *interface = QAccessible::queryAccessibleInterface(widget);
    return interface ? interface->text(QAccessible::Name) : QString();
}

} // namespace

class TestExportProgress : public QObject {
    Q_OBJECT

private slots:
    void showsTheCountersAndFollowsThem();
    void noTotalStillDrawsABar();
    void cancelOnlyRaisesTheFlag_data();
    void cancelOnlyRaisesTheFlag();
};

void TestExportProgress::showsTheCountersAndFollowsThem()
{
    QWidget window;
    window.show();
    AppState state;
    state.setPrefetchTotal(10);
    state.setPrefetchCompleted(3);
    ExportProgressView sheet(&state, &window);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));

    QCOMPARE(sheet.windowModality(), Qt::WindowModal);
    QCOMPARE(sheet.titleLabel()->text(), QStringLiteral("Loading images…"));
    QCOMPARE(sheet.countLabel()->text(), QStringLiteral("3 of 10"));
    QCOMPARE(accessibleName(sheet.titleLabel()), QStringLiteral("Loading images…"));
    QCOMPARE(accessibleName(sheet.countLabel()), QStringLiteral("3 of 10"));
    QCOMPARE(sheet.progressBar()->maximum(), 10);
    QCOMPARE(sheet.progressBar()->value(), 3);
    QCOMPARE(sheet.cancelButton()->text(), QStringLiteral("Cancel"));
    // A stack 260 wide with a margin of 20 on every side.
    QCOMPARE(sheet.progressBar()->width(), 260);
    QCOMPARE(sheet.width(), 300);
    QCOMPARE(sheet.progressBar()->x(), 20);
    QCOMPARE(sheet.titleLabel()->y(), 20);
    QCOMPARE(sheet.height() - sheet.cancelButton()->geometry().bottom() - 1, 20);

    state.setPrefetchCompleted(4);
    QCOMPARE(sheet.countLabel()->text(), QStringLiteral("4 of 10"));
    QCOMPARE(sheet.progressBar()->value(), 4);
}

void TestExportProgress::noTotalStillDrawsABar()
{
    AppState state;
    ExportProgressView sheet(&state);
    QCOMPARE(sheet.countLabel()->text(), QStringLiteral("0 of 0"));
    // A QProgressBar whose minimum and maximum are both 0 shows a busy indicator, so a total of 0
    // must give a maximum of 1, with the value 0 drawing an empty bar. The label still shows the
    // real total.
    QCOMPARE(sheet.progressBar()->maximum(), 1);
    QCOMPARE(sheet.progressBar()->value(), 0);
}

void TestExportProgress::cancelOnlyRaisesTheFlag_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("button") << QStringLiteral("button");
    QTest::newRow("Escape") << QStringLiteral("escape");
    QTest::newRow("close") << QStringLiteral("close");
}

void TestExportProgress::cancelOnlyRaisesTheFlag()
{
    QFETCH(QString, how);
    QWidget window;
    window.show();
    AppState state;
    state.setPrefetchTotal(2);
    // Marks a fetch as running, so the last check can tell that cancelling left this state alone.
    state.setPrefetchingImages(true);
    ExportProgressView sheet(&state, &window);
    sheet.open();
    QVERIFY(QTest::qWaitForWindowExposed(&sheet));

    if (how == QLatin1String("button"))
        QTest::mouseClick(sheet.cancelButton(), Qt::LeftButton);
    else if (how == QLatin1String("escape"))
        QTest::keyClick(&sheet, Qt::Key_Escape);
    else
        sheet.close();
    // All three ways out must end in the same request flag, including a plain close(), which would
    // normally hide the window.
    QVERIFY(state.prefetchCancelled);
    // The fetch closes the sheet when it stops, not the sheet itself.
    QVERIFY(sheet.isVisible());
    QVERIFY(state.isPrefetchingImages());
}

QTEST_MAIN(TestExportProgress)
#include "tst_exportprogress.moc"
