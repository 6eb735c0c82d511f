/*
 * Checks the about dialog from outside, through its accessors, named children and signals. One
 * data-driven test builds the dialog without showing it and compares its texts, modality and icon.
 * The other opens it over a visible parent and closes it by key or by button. Rows made in a _data
 * slot are read back by QFETCH under the same column names, and the test body runs once per row.
 */
#include "views/AboutView.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace ruvo;

class TestAboutView : public QObject {
    Q_OBJECT

private slots:
    void versionText_data();
    void versionText();
    void closes_data();
    void closes();
};

void TestAboutView::versionText_data()
{
    QTest::addColumn<std::optional<QString>>("shortVersion");
    QTest::addColumn<std::optional<QString>>("build");
    QTest::addColumn<QString>("expected");

    QTest::newRow("version and build") << std::optional<QString>(QStringLiteral("1.4"))
                                       << std::optional<QString>(QStringLiteral("27")) << QStringLiteral("Version 1.4 (27)");
    // Each missing part is replaced on its own.
    QTest::newRow("no build number") << std::optional<QString>(QStringLiteral("1.4")) << std::optional<QString>()
                                     << QStringLiteral("Version 1.4 (N/A)");
    // With both optionals empty, each slot gets its own N/A, so the text keeps its shape: "Version
    // N/A (N/A)".
    QTest::newRow("nothing known") << std::optional<QString>() << std::optional<QString>()
                                   << QStringLiteral("Version N/A (N/A)");
}

void TestAboutView::versionText()
{
    QFETCH(std::optional<QString>, shortVersion);
    QFETCH(std::optional<QString>, build);
    QFETCH(QString, expected);
    // Declared before the dialog so that it is destroyed after it; a parent destroyed first would
    // try to delete a child living on the stack.
    QWidget window;
    AboutView about(&window, {shortVersion, build});
    QCOMPARE(about.versionLabel()->text(), expected);
    QCOMPARE(about.nameLabel()->text(), QStringLiteral("ruvo"));
    QCOMPARE(about.windowModality(), Qt::WindowModal);
    const auto *icon = about.findChild<QLabel *>(QStringLiteral("aboutIcon"));
    QVERIFY(icon && !icon->pixmap().isNull());
}

void TestAboutView::closes_data()
{
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("Escape") << true;
    QTest::newRow("button") << false;
}

void TestAboutView::closes()
{
    QFETCH(bool, byEscape);
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    AboutView about(&window);
    // The spy has to be connected before the dialog is closed, since it records only signals
    // emitted after its construction.
    QSignalSpy finished(&about, &QDialog::finished);
    about.open();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    if (byEscape)
        QTest::keyClick(&about, Qt::Key_Escape);
    else
        about.findChild<QDialogButtonBox *>()->buttons().first()->click();
    // Exactly one emission is required, so a close path that finished the dialog twice would fail
    // here too.
    QCOMPARE(finished.size(), 1);
    QVERIFY(!about.isVisible());
}

QTEST_MAIN(TestAboutView)
#include "tst_aboutview.moc"
