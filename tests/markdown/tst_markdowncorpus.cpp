#include "markdown/MarkdownRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>

using namespace ruvo;

namespace {

struct Example {
    QString markdown;
    QString html; // what the reference renderer makes of it
};

// The reference examples of GitHub-flavoured Markdown: the two parts of
// each block between the example fences, tabs written as "→".
QList<Example> referenceExamples(const QString &corpus)
{
    const QString fence = QString(32, u'`');
    QList<Example> examples;
    Example current;
    bool inExample = false;
    bool inMarkdown = false;
    for (const QString &line : corpus.split(u'\n')) {
        if (!inExample) {
            if (line.startsWith(fence + QStringLiteral(" example"))) {
                inExample = inMarkdown = true;
                current = {};
            }
            continue;
        }
        if (line == fence) {
            inExample = false;
            current.markdown.replace(QStringLiteral("→"), QStringLiteral("\t"));
            examples << current;
        } else if (line == u".") {
            inMarkdown = false;
        } else {
            (inMarkdown ? current.markdown : current.html) += line + u'\n';
        }
    }
    return examples;
}

// Whether the reference output shows any letter or digit outside tags.
bool showsText(const QString &html)
{
    static const QRegularExpression tags(QStringLiteral("<(?:[^>\"']|\"[^\"]*\"|'[^']*')*>"));
    static const QRegularExpression letter(QStringLiteral("[A-Za-z0-9]"));
    return QString(html).remove(tags).contains(letter);
}

// Lays the document out and paints it, so layout and drawing run too.
void layOutAndPaint(QTextDocument &doc)
{
    doc.setTextWidth(320);
    const QSizeF size = doc.documentLayout()->documentSize();
    QImage image(320, int(qMin<qreal>(size.height(), 2000)) + 1, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    doc.drawContents(&painter);
}

} // namespace

class TestMarkdownCorpus : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyExample();
    void wholeCorpusAsOneDocument();

private:
    QString m_corpus;
};

void TestMarkdownCorpus::initTestCase()
{
    QFile file(QStringLiteral(GFM_EXAMPLES_FILE));
    QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
    m_corpus = QString::fromUtf8(file.readAll());
}

void TestMarkdownCorpus::everyExample()
{
    const QList<Example> examples = referenceExamples(m_corpus);
    QVERIFY(examples.size() > 600);
    MarkdownRenderOptions options;
    options.baseURL = QUrl(QStringLiteral("file:///tmp/corpus"));
    for (qsizetype i = 0; i < examples.size(); ++i) {
        const auto doc = renderMarkdown(examples[i].markdown, options);
        layOutAndPaint(*doc);
        // Whatever the reference shows as text, the document shows something of.
        if (showsText(examples[i].html) && doc->toPlainText().trimmed().isEmpty())
            QFAIL(qPrintable(QStringLiteral("example %1 rendered nothing:\n%2").arg(i + 1).arg(examples[i].markdown)));
    }
}

void TestMarkdownCorpus::wholeCorpusAsOneDocument()
{
    MarkdownRenderOptions options;
    options.colorScheme = MarkdownColorScheme::Light;
    const auto doc = renderMarkdown(m_corpus, options);
    layOutAndPaint(*doc);
    QVERIFY(doc->blockCount() > 1000);
}

QTEST_MAIN(TestMarkdownCorpus)
#include "tst_markdowncorpus.moc"
