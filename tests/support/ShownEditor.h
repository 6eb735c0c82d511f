#pragma once

#include "editor/EditorScrollView.h"
#include "editor/MacEditorView.h"
#include "editor/RuvoTextView.h"

#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <optional>

namespace ruvo::test {

// An editor filling a shown window, so layout, scrolling and painting really
// happen offscreen; a test checks `exposed` first. The window holds either
// the MacEditorView a content view builds, wired the way the content view
// wires it (the binding writes into `inputs.text`, update() hands the inputs
// back), or, for what the text view and its ruler do by themselves, those two
// alone.
class ShownEditor {
public:
    static constexpr QSize kSize{600, 400};
    struct ViewOnly {};
    static constexpr ViewOnly viewOnly{};

    explicit ShownEditor(const QString &text = {}, std::optional<QUrl> url = {}, QSize size = kSize)
    {
        inputs.text = TextStorage(text);
        inputs.documentURL = std::move(url);
        inputs.onTextEdited = [this](const TextStorage &edited, std::optional<TextEdit>) {
            written.append(edited.toString());
            inputs.text = edited;
        };
        editor = new MacEditorView(inputs, &window);
        show(editor, size);
    }

    // The text view and its ruler without the editor around them.
    explicit ShownEditor(ViewOnly, const QString &text = {}, QSize size = kSize)
    {
        m_scrollView = new EditorScrollView(&window);
        m_scrollView->textView()->replaceText(text);
        show(m_scrollView, size);
    }

    ShownEditor(const ShownEditor &) = delete;
    ShownEditor &operator=(const ShownEditor &) = delete;

    EditorScrollView *scrollView() const { return editor ? editor->scrollView() : m_scrollView; }
    RuvoTextView *view() const { return scrollView()->textView(); }
    LineNumberRulerView *ruler() const { return scrollView()->ruler(); }
    QScrollBar *scrollBar() const { return view()->verticalScrollBar(); }
    qsizetype lineStart(qsizetype line) const { return view()->textStorage().lineStart(line); }
    void placeCaret(qsizetype position) { view()->setCursorPosition(position); }
    // What a recomposition does: the editor brought in line with `inputs`.
    void update() { editor->updateView(inputs); }

    QWidget window;
    MacEditorView *editor = nullptr; // none for the text view alone
    MacEditorView::Inputs inputs;
    QStringList written; // every text the binding received
    bool exposed = false;

private:
    void show(QWidget *content, QSize size)
    {
        auto *layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(content);
        window.resize(size);
        window.show();
        exposed = QTest::qWaitForWindowExposed(&window);
    }

    EditorScrollView *m_scrollView = nullptr;
};

} // namespace ruvo::test
