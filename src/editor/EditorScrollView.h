#pragma once

#include <QPointer>
#include <QWidget>

namespace ruvo {

class LineNumberRulerView;
class RuvoTextView;

// Holds the text view and its line-number ruler, and keeps the ruler in the
// text view's left margin: the text takes the full width when it is hidden.
class EditorScrollView : public QWidget {
    Q_OBJECT
public:
    explicit EditorScrollView(QWidget *parent = nullptr);

    RuvoTextView *textView() const { return m_textView; }
    LineNumberRulerView *ruler() const { return m_ruler; }

    // Hidden until the editor asks for line numbers.
    bool rulersVisible() const { return m_rulersVisible; }
    void setRulersVisible(bool visible);

    // Gives the ruler its thickness at the text's left, or no room at all.
    void tile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    RuvoTextView *m_textView;
    LineNumberRulerView *m_ruler;
    bool m_rulersVisible = false;
    QPointer<QWidget> m_shownInWindow;
};

} // namespace ruvo
