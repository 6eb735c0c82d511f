#pragma once

#include "images/MarkdownImageProvider.h"

#include <QObject>
#include <QTextFormat>
#include <QAbstractTextDocumentLayout>

#include <memory>

class QTextDocument;

namespace ruvo {

// Lays out and draws the image objects of a rendered Markdown document,
// asking the providers each time, so an image that arrives later appears
// with the next layout. Sizes are in points and converted for the device
// the document is laid out for.
class MarkdownImageHandler : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    enum ObjectType { BlockImage = QTextFormat::UserObject + 1, InlineImage };
    enum Property {
        SourceURL = QTextFormat::UserProperty + 1, // absolute URL string; empty when it did not resolve
        Label,                                     // the alternative text
        MaxWidthPoints,                            // a width an HTML tag asked for
    };

    MarkdownImageHandler(std::shared_ptr<const MarkdownBlockImageProvider> blockProvider,
                         std::shared_ptr<const MarkdownInlineImageProvider> inlineProvider, bool dark,
                         QTextDocument *document);

    // Attaches a handler for both object types to the document's layout.
    static void install(QTextDocument *document, std::shared_ptr<const MarkdownBlockImageProvider> blockProvider,
                        std::shared_ptr<const MarkdownInlineImageProvider> inlineProvider, bool dark);

    QSizeF intrinsicSize(QTextDocument *doc, int posInDocument, const QTextFormat &format) override;
    void drawObject(QPainter *painter, const QRectF &rect, QTextDocument *doc, int posInDocument,
                    const QTextFormat &format) override;

    // Layout units per point and per format pixel for the document's device.
    static qreal unitsPerPoint(const QTextDocument *doc);
    static qreal unitsPerFormatPixel(const QTextDocument *doc);
    // The logical resolution format lengths are given in (the screen's).
    static qreal formatDpi();

private:
    std::optional<MarkdownImage> imageFor(const QTextFormat &format) const;
    static qreal availableWidth(QTextDocument *doc, int posInDocument);

    std::shared_ptr<const MarkdownBlockImageProvider> m_blockProvider;
    std::shared_ptr<const MarkdownInlineImageProvider> m_inlineProvider;
    bool m_dark;
};

} // namespace ruvo
