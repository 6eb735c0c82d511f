#include "export/MarkdownPDFExporter.h"

#include "document/AppState.h"
#include "export/DocumentPDF.h"
#include "export/ImagePrefetch.h"
#include "export/PDFExportDialogs.h"
#include "images/PrefetchedImageProvider.h"
#include "markdown/InlineImageBreaks.h"
#include "markdown/MarkdownRenderer.h"

#include <QPointer>
#include <QTextDocument>
#include <QWidget>

namespace ruvo::MarkdownPDFExporter {

void exportMarkdownPDF(AppState &state, QWidget *window, const ImageLoadLimits &limits)
{
    QMetaObject::invokeMethod(&state, [state = &state, window = QPointer<QWidget>(window), limits] {
        prefetchImagesForExport(*state, [state = QPointer<AppState>(state), window](const PrefetchedImages &images) {
            if (images.wasCancelled || !state)
                return;
            const std::optional<QByteArray> bytes = renderPDF(state->text().toString(), state->documentDirectory(), images);
            if (bytes && savePDF(*bytes, state->exportBaseName(), state->documentDirectory(), window))
                reportFailedImages(images.failed, window);
        }, limits);
    }, Qt::QueuedConnection);
}

std::optional<QByteArray> renderPDF(const QString &markdown, const std::optional<QUrl> &baseURL,
                                    const PrefetchedImages &images)
{
    PaperPDFWriter pdf;
    MarkdownRenderOptions options;
    options.baseURL = baseURL;
    options.keepLinksRelative = true;
    options.theme = previewTheme();
#ifndef Q_OS_MACOS
    // Print size rather than the desktop's font size, so a file paginates the
    // same on every desktop; headings scale from it.
    options.theme.text.pointSize = 12;
#endif
    options.colorScheme = MarkdownColorScheme::Light;
    options.blockImageProvider = std::make_shared<PrefetchedImageProvider>(images);
    options.inlineImageProvider = std::make_shared<PrefetchedInlineImageProvider>(images);
    options.width = pdf.contentRect().width();
    options.layoutDevice = pdf.device();
    const std::unique_ptr<QTextDocument> document = renderMarkdown(markdown, options);
    InlineImageBreaks().update(*document);
    return documentPDF(*document, pdf);
}

} // namespace ruvo::MarkdownPDFExporter
