#include "markdown/MarkdownRenderer.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QRegularExpression>
#include <QTest>
#include <QTextDocumentFragment>

#include <cmark-gfm.h>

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
            current.html.replace(QStringLiteral("→"), QStringLiteral("\t"));
            examples << current;
        } else if (line == u".") {
            inMarkdown = false;
        } else {
            (inMarkdown ? current.markdown : current.html) += line + u'\n';
        }
    }
    return examples;
}

// What a reader of the reference output sees: the text between the tags,
// entities decoded, white space as a browser lays it out, and the numbers of
// ordered list items, which a browser draws as the preview does. Qt's own
// HTML reader decodes it, so the renderer's decoding is checked by another.
QString referenceText(const QString &html)
{
    static const QRegularExpression listTag(QStringLiteral("<(/?)(ol|ul|li)\\b([^>]*)>"));
    static const QRegularExpression start(QStringLiteral("\\bstart=\"(\\d+)\""));
    QString numbered;
    qsizetype copied = 0;
    QList<qint64> nextNumbers; // of the lists open around this point; -1 in a bullet list
    for (auto it = listTag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch tag = it.next();
        numbered += QStringView(html).sliced(copied, tag.capturedEnd() - copied);
        copied = tag.capturedEnd();
        const bool closing = !tag.captured(1).isEmpty();
        if (tag.captured(2) == u"li") {
            if (!closing && !nextNumbers.isEmpty() && nextNumbers.last() >= 0)
                numbered += QString::number(nextNumbers.last()++) + QStringLiteral(". ");
        } else if (closing) {
            if (!nextNumbers.isEmpty())
                nextNumbers.removeLast();
        } else if (tag.captured(2) == u"ol") {
            const QRegularExpressionMatch first = start.match(tag.captured(3));
            nextNumbers << (first.hasMatch() ? first.captured(1).toLongLong() : 1);
        } else {
            nextNumbers << -1;
        }
    }
    numbered += QStringView(html).sliced(copied);
    return QTextDocumentFragment::fromHtml(numbered).toPlainText();
}

// Text as a reader compares it: runs of white space (line and paragraph
// breaks too) as one space, images and task boxes, which are objects, left out.
QString normalised(QString text)
{
    static const QRegularExpression whiteSpace(QStringLiteral("\\s+"));
    text.remove(QChar::ObjectReplacementCharacter);
    return text.replace(whiteSpace, QStringLiteral(" ")).trimmed();
}

// Whether the Markdown holds raw HTML, which the preview shows as written
// where it cannot show the tag itself, and a browser never shows as text.
bool holdsRawHtml(const QString &markdown)
{
    const QByteArray utf8 = markdown.toUtf8();
    cmark_node *document = cmark_parse_document(utf8.constData(), size_t(utf8.size()), CMARK_OPT_DEFAULT);
    cmark_iter *iter = cmark_iter_new(document);
    bool found = false;
    while (!found && cmark_iter_next(iter) != CMARK_EVENT_DONE) {
        const cmark_node_type type = cmark_node_get_type(cmark_iter_get_node(iter));
        found = type == CMARK_NODE_HTML_BLOCK || type == CMARK_NODE_HTML_INLINE;
    }
    cmark_iter_free(iter);
    cmark_node_free(document);
    return found;
}

// Whether every character of `part` occurs in `whole`, in the same order.
bool isSubsequence(QStringView part, QStringView whole)
{
    qsizetype at = 0;
    for (const QChar c : part) {
        at = whole.indexOf(c, at);
        if (at < 0)
            return false;
        ++at;
    }
    return true;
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
    void everyExample_data();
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

void TestMarkdownCorpus::everyExample_data()
{
    QTest::addColumn<QString>("markdown");
    QTest::addColumn<QString>("html");
    const QList<Example> examples = referenceExamples(m_corpus);
    QVERIFY(examples.size() > 600);
    for (qsizetype i = 0; i < examples.size(); ++i)
        QTest::addRow("example %lld", qlonglong(i + 1)) << examples[i].markdown << examples[i].html;
}

// The preview shows the text the reference output shows. Where the Markdown
// holds raw HTML the preview may show more (tags it cannot show itself, as
// written), but loses nothing and keeps the order.
void TestMarkdownCorpus::everyExample()
{
    QFETCH(QString, markdown);
    QFETCH(QString, html);
    MarkdownRenderOptions options;
    options.baseURL = QUrl(QStringLiteral("file:///tmp/corpus"));
    const auto doc = renderMarkdown(markdown, options);
    layOutAndPaint(*doc);

    const QString shown = normalised(doc->toPlainText());
    const QString expected = normalised(referenceText(html));
    if (holdsRawHtml(markdown))
        QVERIFY2(isSubsequence(expected, shown), qPrintable(QStringLiteral("shown: %1\nexpected: %2").arg(shown, expected)));
    else
        QCOMPARE(shown, expected);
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
