#pragma once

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
        QString markdown;           // already carrying the search highlight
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

    // Where a clicked link leads: absolute, or none when it cannot be resolved.
    static std::optional<QUrl> linkTarget(const QUrl &href, const std::optional<QUrl> &baseURL);
    // Follows a link as a click does.
    void openLink(const QUrl &href);

signals:
    // The document was rendered again (not merely laid out).
    void rendered();

protected:
    void changeEvent(QEvent *event) override;

private:
    void render();
    void scheduleRelayout();

    OpenTextFile m_openTextFile;
    MarkdownImageLoader &m_loader;
    Inputs m_inputs;
    bool m_hasRendered = false;
    std::unique_ptr<QTextDocument> m_document;
    QTimer m_relayoutTimer;
};

} // namespace ruvo
