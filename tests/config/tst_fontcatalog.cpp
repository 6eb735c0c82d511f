/*
 * Checks that the font catalog lists each PostScript name once, in a stable code-point order, and
 * that such a name leads to the right font, after first making sure that fontconfig really holds a
 * duplicate.
 */
#include "platform/CodePointOrder.h"
#include "platform/FontCatalog.h"

#include <QFontInfo>
#include <QtTest>

#include <fontconfig/fontconfig.h>

#include <algorithm>

using namespace ruvo;

// Runs with a font configuration that holds DejaVuSansMono.ttf twice.
class TestFontCatalog : public QObject {
    Q_OBJECT

private slots:
    void listsEachNameOnceInCodePointOrder();
};

void TestFontCatalog::listsEachNameOnceInCodePointOrder()
{
    int copies = 0;
    // Null selects the current configuration. The set belongs to fontconfig and must not be freed.
    const FcFontSet *fonts = FcConfigGetFonts(nullptr, FcSetSystem);
    QVERIFY(fonts);
    for (int i = 0; i < fonts->nfont; ++i) {
        FcChar8 *name = nullptr;
        if (FcPatternGetString(fonts->fonts[i], FC_POSTSCRIPT_NAME, 0, &name) == FcResultMatch
            && qstrcmp(reinterpret_cast<const char *>(name), "DejaVuSansMono") == 0)
            ++copies;
    }
    QCOMPARE(copies, 2); // the fixture, not the code under test

    const QStringList names = availableFonts();
    QCOMPARE(names.count("DejaVuSansMono"), 1);
    // A set drops repeats, so equal sizes mean that no name occurs twice.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    QCOMPARE(availableFonts(), names);
    // in code-point order, whatever order fontconfig scanned the files in
    QVERIFY(std::is_sorted(names.begin(), names.end(), codePointLess));
    QVERIFY(names.indexOf("DejaVuSansMono") < names.indexOf("DejaVuSansMono-Bold"));

    const std::optional<QFont> font = fontWithPostScriptName("DejaVuSansMono", 12);
    QVERIFY(font);
    // QFontInfo describes the font actually matched, so a fallback to another family would show
    // here.
    QCOMPARE(QFontInfo(*font).family(), "DejaVu Sans Mono");
}

QTEST_MAIN(TestFontCatalog)
#include "tst_fontcatalog.moc"
