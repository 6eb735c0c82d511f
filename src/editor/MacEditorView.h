#pragma once

#include "config/RuvoConfig.h"
#include "document/SearchMatches.h"
#include "syntax/SyntaxLanguage.h"
#include "text/TextEdit.h"
#include "text/TextStorage.h"

#include <QColor>
#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

namespace ruvo {

class EditorScrollView;
class RuvoTextView;
class SyntaxHighlighter;

// The bridge between a window's content view and the text view: built once
// with the text view, its ruler and the document's highlighter, then brought
// in line with new inputs on every updateView(). User edits flow back through
// Inputs::onTextEdited and never return as a replacement of the text.
class MacEditorView : public QWidget {
    Q_OBJECT

public:
    // Rebuilt by the content view on every recomposition.
    struct Inputs {
        // The document's text; read on update.
        TextStorage text;
        // The other side of the text binding: receives the whole text after
        // every user edit, with the edit when it was a single one.
        std::function<void(const TextStorage &, std::optional<TextEdit>)> onTextEdited;
        // Only tells a new search from the old one when revealing a match.
        QString searchString;
        // In UTF-16 units of `text`.
        QList<MatchRange> matches;
        // Into `matches`; absent when there is no current match.
        std::optional<int> currentMatchIndex;
        bool isSearchVisible = false;
        bool showLineNumbers = false;
        RuvoConfig config;
        std::shared_ptr<const SyntaxLanguage> language;
        // Absent for an unsaved document.
        std::optional<QUrl> documentURL;
        bool isReadOnly = false;
        // Room above the first line while the find bar floats there.
        int topInset = 0;
    };

    struct RevealedMatch {
        QString search;
        int index = 0;
        friend bool operator==(const RevealedMatch &, const RevealedMatch &) = default;
    };

    // What must survive from one update to the next.
    struct Coordinator {
        Inputs inputs; // the latest; user edits go to their binding
        std::optional<RevealedMatch> revealedMatch;
        bool wasSearchVisible = false;
        std::optional<RuvoConfig> appliedConfig;
        SyntaxHighlighter *highlighter = nullptr; // a child of this view
        std::optional<QUrl> shownURL;
    };

    // Context kept above and below a match scrolled into view.
    static constexpr int kRevealMargin = 80;

    // Builds the views and runs the first update with `inputs`.
    explicit MacEditorView(const Inputs &inputs, QWidget *parent = nullptr);

    void updateView(const Inputs &inputs);

    EditorScrollView *scrollView() const { return m_scrollView; }
    RuvoTextView *textView() const;
    const Coordinator &coordinator() const { return m_coordinator; }

    // Match backgrounds: the current match, every other match.
    static QColor currentMatchColor(const QPalette &palette);
    static QColor otherMatchColor(const QPalette &palette);
    // The colour of the text on a match of either kind.
    static QColor matchTextColor(const QPalette &palette);

protected:
    void changeEvent(QEvent *event) override;

private:
    void createViews();
    void applyConfig(const RuvoConfig &config);
    void replaceText(const TextStorage &text, bool sameDocument);
    void updateRuler(bool showLineNumbers);
    void paintMatches();
    void revealCurrentMatch();
    void followViewEdit(qsizetype position, qsizetype removed, qsizetype added);
    void textDidChange();

    Coordinator m_coordinator;
    EditorScrollView *m_scrollView = nullptr;
    // The text's revision the binding last saw, and the user's last edit:
    // when the text is one revision on, that edit is passed on with it.
    quint64 m_writtenRevision = 0;
    TextEdit m_lastEdit;
};

} // namespace ruvo
