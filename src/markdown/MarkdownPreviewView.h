#pragma once

#include "markdown/InlineImageBreaks.h"
#include "markdown/MarkdownRenderer.h"
#include "markdown/MatchEmphasis.h"

#include <QString>
#include <QTextBrowser>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace ruvo {

class MarkdownImageLoader;

// The rendered, read-only and selectable Markdown of a document. It renders
// again only when its Markdown, base folder, palette or font change; images
// that arrive later are laid out in place. Links open with the desktop's
// handler, text files in ruvo.
class MarkdownPreviewView : public QTextBrowser {
    Q_OBJECT

public:
    struct Inputs {
        QString markdown;
        std::optional<QUrl> baseURL; // the document's folder; none when untitled
        bool operator==(const Inputs &) const = default;
    };
    // Opens a local text file in ruvo.
    using OpenTextFile = std::function<void(const QUrl &)>;

    explicit MarkdownPreviewView(OpenTextFile openTextFile, QWidget *parent = nullptr);
    MarkdownPreviewView(OpenTextFile openTextFile, MarkdownImageLoader &loader, QWidget *parent = nullptr);
    ~MarkdownPreviewView() override;

    void updateView(const Inputs &inputs);
    const Inputs &inputs() const { return m_inputs; }
    // Emphasises the find bar's matches in the rendered text and, when the
    // current match changes, scrolls it into the middle of the view.
    void setSearch(const PreviewSearch &search);
    const MatchEmphasis &matchEmphasis() const { return m_emphasis; }

    // Scrolls the heading (or HTML <a name>) a "#name" link names to the
    // top; false when nothing has that name.
    bool scrollToHeading(const QString &name);

    // Where a clicked link leads: absolute, or none when it cannot be resolved.
    static std::optional<QUrl> linkTarget(const QUrl &href, const std::optional<QUrl> &baseURL);
    // Follows a link as a click does.
    void openLink(const QUrl &href);

signals:
    // The document was rendered again (not merely laid out).
    void rendered();

protected:
    void changeEvent(QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void render();
    void buildFinished(int generation, std::unique_ptr<QTextDocument> document, const MarkdownRenderOptions &options);
    void showDocument(std::unique_ptr<QTextDocument> document, const MarkdownRenderOptions &options);
    void scheduleRelayout();
    void revealCurrentMatch();

    OpenTextFile m_openTextFile;
    MarkdownImageLoader &m_loader;
    Inputs m_inputs;
    bool m_hasRendered = false;
    std::unique_ptr<QTextDocument> m_document;
    // Each render counts; a build that ends after a later render is dropped.
    int m_generation = 0;
    bool m_building = false;
    bool m_buildPending = false;
    QTimer m_relayoutTimer;
    PreviewSearch m_search;
    MatchEmphasis m_emphasis;
    // Scrolling far through a search with more matches than are emphasised
    // at once moves the emphasis along, once scrolling pauses.
    QTimer m_emphasisTimer;
    // Pictures too wide for the rest of their line start the next one, at
    // whatever width the view has and whenever pictures arrive.
    InlineImageBreaks m_imageBreaks;
    QTimer m_imageBreaksTimer;
};

} // namespace ruvo
