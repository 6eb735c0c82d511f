#include "markdown/MarkdownImageHandler.h"
#include "images/MarkdownImageLoader.h"
#include "markdown/MarkdownPreviewView.h"

#include "ScriptedDialogs.h"
#include "TestEnvironment.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace ruvo;

namespace {

QByteArray pngBytes(QSize size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Serves images on 127.0.0.1: /img.png only once the test releases it, so
// the test can see what the view shows meanwhile; anything else is a 404 page.
class ImageServer : public QObject {
public:
    ImageServer()
    {
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several waiting connections, so the queue is emptied each
            // time.
            while (QTcpSocket *socket = m_server.nextPendingConnection())
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { readRequest(socket); });
        });
        // With no port given the system picks a free one, so parallel runs do not collide; url()
        // reads the chosen port back.
        m_server.listen(QHostAddress::LocalHost);
    }

    QString url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(m_server.serverPort()).arg(path);
    }
    // Counts requests whose headers have fully arrived, including those still held back.
    int requests() const { return m_requests; }
    int held() const { return int(m_held.size()); }

    // The flag is set before the waiting sockets are answered; from then on readRequest replies to
    // the image path at once.
    void release()
    {
        m_released = true;
        // Exchanging the list for an empty one first means that a second call cannot answer the
        // same socket again.
        for (QTcpSocket *socket : std::exchange(m_held, {}))
            respond(socket, "200 OK", "image/png", m_image);
    }

    QByteArray m_image = pngBytes(QSize(90, 60));

private:
    void readRequest(QTcpSocket *socket)
    {
        // A request may arrive in pieces, so bytes are collected per socket until the blank line
        // that ends the headers.
        m_buffers[socket] += socket->readAll();
        const QByteArray &request = m_buffers[socket];
        if (!request.contains("\r\n\r\n"))
            return;
        ++m_requests;
        // In "GET /img.png HTTP/1.1" the path is the second part. value(1) yields an empty array
        // if there is none, which then gets the 404 reply.
        const QByteArray path = request.split(' ').value(1);
        if (path == "/img.png" && !m_released)
            m_held.append(socket);
        else if (path == "/img.png")
            respond(socket, "200 OK", "image/png", m_image);
        else
            respond(socket, "404 Not Found", "text/html", "<html><body>Not here</body></html>");
    }

    static void respond(QTcpSocket *socket, const QByteArray &status, const QByteArray &type, const QByteArray &body)
    {
        socket->write("HTTP/1.1 " + status + "\r\nContent-Type: " + type + "\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        // Qt sends the bytes still waiting before it closes the connection, so the body is not cut
        // short.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // Borrowed pointers: the sockets are children of m_server, which deletes them.
    QList<QTcpSocket *> m_held;
    bool m_released = false;
    int m_requests = 0;
};

// The laid-out heights of the blocks holding images, in document order.
QList<int> imageHeights(QTextDocument *doc)
{
    // Asking for the size forces the layout to finish; without it the blocks might have no lines
    // to read yet.
    doc->documentLayout()->documentSize();
    QList<int> heights;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        // An image is a single object replacement character in the text. It stands on the
        // baseline, so in a line holding nothing taller the ascent is the image's height.
        if (block.text().contains(QChar::ObjectReplacementCharacter))
            heights << qRound(block.layout()->lineAt(0).ascent());
    }
    return heights;
}

// Setting a colour by role alone covers the active, inactive and disabled groups, so the result
// does not depend on whether the test window has the focus.
QPalette paletteWith(QColor background, QColor text)
{
    QPalette palette;
    for (const auto role : {QPalette::Window, QPalette::Base})
        palette.setColor(role, background);
    for (const auto role : {QPalette::Text, QPalette::WindowText})
        palette.setColor(role, text);
    return palette;
}

} // namespace

class TestMarkdownPreview : public QObject {
    Q_OBJECT

private slots:
    void bodyTextFollowsThePalette_data();
    void bodyTextFollowsThePalette();
    void webImageArrivesLaterAndMissingOneKeepsPlaceholder();
    void linksOpen_data();
    void linksOpen();
    void clickOnLinkOpensIt();
    void rendersAgainOnlyWhenInputsChange();
    void currentMatchScrollsIntoView();
    void anchorLinkScrollsToHeading_data();
    void anchorLinkScrollsToHeading();
    void inlineImagesSitInTheirLines();
};

void TestMarkdownPreview::bodyTextFollowsThePalette_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("dark");
    QTest::newRow("light") << paletteWith(Qt::white, Qt::black) << false;
    QTest::newRow("dark") << paletteWith(QColor(30, 30, 30), QColor(235, 235, 235)) << true;
}

void TestMarkdownPreview::bodyTextFollowsThePalette()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, dark);
    // Declared before the view in these tests, so that it is destroyed after the view that was
    // given it.
    MarkdownImageLoader loader;
    MarkdownPreviewView view({}, loader);
    view.setPalette(palette);
    view.resize(640, 900);
    view.updateView({QStringLiteral("| a | b |\n|---|---|\n| 1 | 2 |\n\n- [ ] task\n- [x] done\n\n"
                                    "```\ncode\n```\n\n> quoted\n\nBody MMMMMMMM WWWWWWWW text"),
                     std::nullopt});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));

    // Searches backwards for the paragraph, so the test does not rely on it being the very last
    // block.
    QTextBlock body = view.document()->lastBlock();
    while (body.isValid() && !body.text().startsWith(QStringLiteral("Body")))
        body = body.previous();
    QVERIFY(body.isValid());
    // The layout works in document coordinates; taking off the scroll position turns them into
    // those of the grabbed viewport.
    const QRect rect = view.document()->documentLayout()->blockBoundingRect(body).toRect().translated(
        0, -view.verticalScrollBar()->value());
    const QImage shot = view.viewport()->grab().toImage();
    // Smoothed glyph edges mix text and background colour, so the extremes, not an average, show
    // what the text was drawn in. Both start at the opposite end, and the first pixel replaces
    // them.
    int darkest = 255;
    int lightest = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y) {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            const int l = shot.pixelColor(x, y).lightness();
            darkest = qMin(darkest, l);
            lightest = qMax(lightest, l);
        }
    }
    // Near the right edge the short line has already ended, so this pixel shows background.
    const int background = shot.pixelColor(rect.right() - 2, rect.top() + 1).lightness();
    // The dark row has background 30 and text 235, the light row 255 and 0. The limits leave room
    // for smoothing but would still catch text in the wrong colour.
    if (dark) {
        QVERIFY2(background < 60, qPrintable(QString::number(background)));
        QVERIFY2(lightest > 180, qPrintable(QString::number(lightest)));
    } else {
        QVERIFY2(background > 200, qPrintable(QString::number(background)));
        QVERIFY2(darkest < 80, qPrintable(QString::number(darkest)));
    }
}

void TestMarkdownPreview::webImageArrivesLaterAndMissingOneKeepsPlaceholder()
{
    ImageServer server;
    MarkdownImageLoader loader;
    MarkdownPreviewView view({}, loader);
    view.resize(600, 500);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const QString markdown = QStringLiteral("![a](%1)\n\n![b](%2)\n")
                                 .arg(server.url(QStringLiteral("/img.png")), server.url(QStringLiteral("/missing.png")));
    view.updateView({markdown, std::nullopt});

    // Both show the placeholder while the image is held back: the view did
    // not wait for the network.
    const int placeholder = qRound(120 * MarkdownImageHandler::unitsPerPoint(view.document()));
    QCOMPARE(imageHeights(view.document()), (QList<int>{placeholder, placeholder}));
    // Shows that the request has reached the server and is waiting there, so the placeholder is
    // not merely the state before any request.
    QTRY_COMPARE(server.held(), 1);
    // Waits until the 404 has been dealt with. The comparison after it then covers the state after
    // a failure.
    QTRY_VERIFY(!loader.isLoading(QUrl(server.url(QStringLiteral("/missing.png")))));
    QCOMPARE(imageHeights(view.document()), (QList<int>{placeholder, placeholder}));

    server.release();
    // One image pixel per screen pixel.
    QTRY_COMPARE(imageHeights(view.document()), (QList<int>{60, placeholder}));
    // One request per address: showing the arrived image did not fetch either of them again.
    QCOMPARE(server.requests(), 2);
}

void TestMarkdownPreview::linksOpen_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<bool>("titled");
    QTest::addColumn<QString>("inRuvo");   // file name opened in ruvo, if any
    QTest::addColumn<QString>("external"); // what the desktop is asked to open, if anything

    QTest::newRow("relative text file opens in ruvo") << QStringLiteral("notes.txt") << true << QStringLiteral("notes.txt") << QString();
    QTest::newRow("relative image opens with the desktop") << QStringLiteral("pic.png") << true << QString() << QStringLiteral("pic.png");
    QTest::newRow("web page") << QStringLiteral("https://example.org/a") << true << QString() << QStringLiteral("https://example.org/a");
    QTest::newRow("mail") << QStringLiteral("mailto:a@example.org") << false << QString() << QStringLiteral("mailto:a@example.org");
    // An untitled document has no folder to resolve against.
    QTest::newRow("untitled relative link does nothing") << QStringLiteral("notes.txt") << false << QString() << QString();
    // Schemes that could start arbitrary programs are not handed over.
    QTest::newRow("script scheme ignored") << QStringLiteral("javascript:alert(1)") << true << QString() << QString();
    // A program is shown in its folder rather than started.
    QTest::newRow("executable revealed in its folder") << QStringLiteral("tool") << true << QString() << QStringLiteral(".");
    QTest::newRow("Java archive revealed in its folder") << QStringLiteral("tool.jar") << true << QString() << QStringLiteral(".");
}

void TestMarkdownPreview::linksOpen()
{
    QFETCH(QString, href);
    QFETCH(bool, titled);
    QFETCH(QString, inRuvo);
    QFETCH(QString, external);
    QTemporaryDir dir;
    QVERIFY(test::writeFile(dir.filePath(QStringLiteral("notes.txt")), "plain text\n"));
    QVERIFY(test::writeFile(dir.filePath(QStringLiteral("pic.png")), pngBytes(QSize(4, 4))));
    QVERIFY(test::writeFile(dir.filePath(QStringLiteral("tool")), QByteArray("\x7f" "ELF\x02\x01\x01\0\0\0", 10)));
    QFile::setPermissions(dir.filePath(QStringLiteral("tool")), QFile::ReadOwner | QFile::ExeOwner);
    QVERIFY(test::writeFile(dir.filePath(QStringLiteral("tool.jar")), QByteArray("PK\x03\x04\x14\0\0\0\x08\0", 10)));
    const QUrl folder = QUrl::fromLocalFile(dir.path());
    const auto expectedURL = [&](const QString &name) {
        if (name.contains(u':'))
            return QUrl(name);
        return name == u"." ? folder : QUrl::fromLocalFile(dir.filePath(name));
    };

    test::ScopedScriptedDialogs dialogs;
    QList<QUrl> opened;
    MarkdownImageLoader loader;
    MarkdownPreviewView view([&](const QUrl &url) { opened << url; }, loader);
    view.updateView({QStringLiteral("x"), titled ? std::optional<QUrl>(folder) : std::nullopt});
    view.openLink(QUrl(href));
    QCoreApplication::processEvents();

    QCOMPARE(opened, inRuvo.isEmpty() ? QList<QUrl>{} : QList<QUrl>{expectedURL(inRuvo)});
    QList<QUrl> handedOver;
    for (const auto &call : dialogs->calls()) {
        if (const auto *external = std::get_if<test::ScriptedDialogs::ExternalCall>(&call))
            handedOver << external->url;
    }
    QCOMPARE(handedOver, external.isEmpty() ? QList<QUrl>{} : QList<QUrl>{expectedURL(external)});
}

void TestMarkdownPreview::clickOnLinkOpensIt()
{
    test::ScopedScriptedDialogs dialogs;
    MarkdownImageLoader loader;
    MarkdownPreviewView view({}, loader);
    view.resize(500, 300);
    view.updateView({QStringLiteral("Go [there](https://example.org/there) now"), std::nullopt});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QTextCursor cursor(view.document());
    // "there" begins at offset 3 of "Go there now", so position 5 is inside the word, clear of the
    // link's edges.
    cursor.setPosition(view.document()->toPlainText().indexOf(QStringLiteral("there")) + 2);
    const QPoint point = view.cursorRect(cursor).center();
    // cursorRect gives viewport coordinates, so the click has to go to the viewport and not to the
    // view around it.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, point);
    QTRY_COMPARE(dialogs->calls().size(), 1);
    QCOMPARE(std::get<test::ScriptedDialogs::ExternalCall>(dialogs->calls()[0]).url,
             QUrl(QStringLiteral("https://example.org/there")));
    // The browser itself never navigates away from the rendered document.
    QVERIFY(view.toPlainText().startsWith(QStringLiteral("Go there now")));
}

void TestMarkdownPreview::rendersAgainOnlyWhenInputsChange()
{
    MarkdownImageLoader loader;
    MarkdownPreviewView view({}, loader);
    int renders = 0;
    // Connected before the first update so that the first render is counted as well.
    connect(&view, &MarkdownPreviewView::rendered, this, [&] { ++renders; });
    const MarkdownPreviewView::Inputs inputs{QStringLiteral("# a"), std::nullopt};
    view.updateView(inputs);
    // Equal inputs a second time must not render again, so the count stays at 1. It is read
    // without running the event loop, so rendering has to happen within the call.
    view.updateView(inputs);
    QCOMPARE(renders, 1);
    view.updateView({QStringLiteral("# b"), std::nullopt});
    QCOMPARE(renders, 2);
    // Light and dark colours are chosen while rendering.
    view.setPalette(paletteWith(Qt::black, Qt::white));
    // The text is still "# b": the palette change alone caused the third render.
    QCOMPARE(renders, 3);
}

void TestMarkdownPreview::currentMatchScrollsIntoView()
{
    MarkdownImageLoader loader;
    MarkdownPreviewView view({}, loader);
    view.resize(500, 300);
    QString markdown;
    for (int i = 0; i < 60; ++i)
        markdown += QStringLiteral("Paragraph %1 %2\n\n").arg(i).arg(i % 20 == 0 ? QStringLiteral("needle") : QString());
    view.updateView({markdown, std::nullopt});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    QCOMPARE(view.verticalScrollBar()->value(), 0);

    // Stepped as the find bar steps (Return, Shift+Return): the view follows.
    const auto matchRect = [&](qsizetype index) {
        QTextCursor cursor(view.document());
        cursor.setPosition(int(view.matchEmphasis().matches()[index].start));
        return view.cursorRect(cursor);
    };
    for (const qsizetype current : {2, 1, 0, 2}) {
        view.setSearch({QStringLiteral("needle"), current, Qt::red, Qt::yellow, {}});
        QCOMPARE(view.matchEmphasis().matches().size(), 3);
        QVERIFY2(view.viewport()->rect().contains(matchRect(current)), qPrintable(QString::number(current)));
    }
    QVERIFY(view.verticalScrollBar()->value() > 0);

    // A short document needs no scroll bar.
    view.updateView({QStringLiteral("short"), std::nullopt});
    QTRY_VERIFY(!view.verticalScrollBar()->isVisible());
}

void TestMarkdownPreview::anchorLinkScrollsToHeading_data()
{
    QTest::addColumn<QString>("href");
    QTest::addColumn<QString>("heading");
    QTest::newRow("words and punctuation") << QStringLiteral("#whats-new-in-v2") << QStringLiteral("What's new in v2?");
    QTest::newRow("repeat gets a number") << QStringLiteral("#notes-1") << QStringLiteral("Notes again");
    QTest::newRow("encoded") << QStringLiteral("#%C3%BCber-uns") << QStringLiteral("Über uns");
    QTest::newRow("HTML name") << QStringLiteral("#here") << QStringLiteral("Named place");
}

void TestMarkdownPreview::anchorLinkScrollsToHeading()
{
    QFETCH(QString, href);
    QFETCH(QString, heading);
    MarkdownImageLoader loader;
    MarkdownPreviewView view({}, loader);
    view.resize(500, 300);
    const QString filler = QStringLiteral("text\n\n").repeated(40);
    view.updateView({QStringLiteral("[go](%1)\n\n").arg(href) + filler + QStringLiteral("# What's new in v2?\n\n") + filler
                         + QStringLiteral("## Notes\n\n") + filler + QStringLiteral("## Notes\n\nNotes again\n\n") + filler
                         + QStringLiteral("## Über uns\n\nÜber uns\n\n") + filler
                         + QStringLiteral("<a name=\"here\"></a>\n\nNamed place\n\n") + filler,
                     std::nullopt});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    view.openLink(QUrl(href));
    // The heading is at the top; the text right below it is in view.
    const int at = view.document()->toPlainText().indexOf(heading);
    QVERIFY(at > 0);
    QTextCursor cursor(view.document());
    cursor.setPosition(at);
    QVERIFY2(view.viewport()->rect().contains(view.cursorRect(cursor)), qPrintable(href));
}

void TestMarkdownPreview::inlineImagesSitInTheirLines()
{
    QTemporaryDir dir;
    QImage board(400, 230, QImage::Format_RGB32);
    board.fill(QColor(0, 128, 0));
    QVERIFY(board.save(dir.filePath(QStringLiteral("board.png"))));
    MarkdownImageLoader loader;
    MarkdownPreviewView view({}, loader);
    view.setPalette(paletteWith(Qt::white, Qt::black));
    view.resize(420, 500);
    view.updateView({QStringLiteral("Some words before.\n\nPhoto 1: ![p](board.png) and after\n\n"
                                    "Missing: ![alt words](gone.png) end of line.\n"),
                     QUrl::fromLocalFile(dir.path())});
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view));
    const auto isPicture = [](QColor c) { return c.green() > 100 && c.red() < 40 && c.blue() < 40; };
    const auto pictureTop = [&](const QImage &shot) {
        for (int y = 0; y < shot.height(); ++y) {
            if (isPicture(shot.pixelColor(shot.width() / 2, y)))
                return y;
        }
        return -1;
    };
    QTRY_VERIFY(pictureTop(view.viewport()->grab().toImage()) > 0);
    // The layout settles once the picture is in.
    QTest::qWait(200);
    const QImage shot = view.viewport()->grab().toImage();
    const int top = pictureTop(shot);
    // Shot pixels per logical pixel.
    const qreal scale = shot.devicePixelRatio();
    const int lineSpacing = qRound(view.fontMetrics().lineSpacing() * scale);

    // From the first words down to the picture there is no band of white
    // taller than the gap between two paragraphs: the words before the
    // picture keep a line of their own height, the picture starts below them.
    const auto inkInRow = [&](int y) {
        for (int x = 0; x < shot.width() - 20; ++x) {
            if (shot.pixelColor(x, y).lightness() < 128)
                return true;
        }
        return false;
    };
    int firstInk = 0;
    while (firstInk < top && !inkInRow(firstInk))
        ++firstInk;
    int longestBlank = 0;
    for (int y = firstInk, blank = 0; y < top; ++y) {
        blank = inkInRow(y) ? 0 : blank + 1;
        longestBlank = std::max(longestBlank, blank);
    }
    QVERIFY2(top - firstInk < 4 * lineSpacing, qPrintable(QString::number(top - firstInk)));
    QVERIFY2(longestBlank < 2 * lineSpacing, qPrintable(QString::number(longestBlank)));

    // The missing picture shows its alternative text in its place.
    const int at = view.document()->toPlainText().indexOf(QStringLiteral("Missing: ")) + 9;
    QTextCursor cursor(view.document());
    cursor.setPosition(at);
    const QRect before = QTransform::fromScale(scale, scale).mapRect(view.cursorRect(cursor));
    cursor.setPosition(at + 1);
    const QRect after = QTransform::fromScale(scale, scale).mapRect(view.cursorRect(cursor));
    QVERIFY2(after.left() - before.left() > view.fontMetrics().horizontalAdvance(QStringLiteral("alt words")) * scale,
             qPrintable(QString::number(after.left() - before.left())));
    int ink = 0;
    for (int y = before.top(); y <= before.bottom(); ++y) {
        for (int x = before.left() + 2; x < after.left() - 2; ++x)
            ink += shot.pixelColor(x, y).lightness() < 128;
    }
    QVERIFY2(ink > 20, qPrintable(QString::number(ink)));

    // Wide enough for the picture beside its words, the line is whole again.
    const QTextBlock photo = view.document()->findBlock(view.document()->toPlainText().indexOf(QStringLiteral("Photo")));
    QVERIFY(photo.layout()->lineCount() > 1);
    view.resize(900, 500);
    QTRY_COMPARE(photo.layout()->lineCount(), 1);
    QVERIFY(!photo.text().contains(QChar::LineSeparator));
}

QTEST_MAIN(TestMarkdownPreview)
#include "tst_markdownpreview.moc"
