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

    // Room kept free above the text, the first line included, so that what
    // floats there (the find bar) never covers a line. The text stays where
    // it was on screen unless it is scrolled to its top.
    void setTopInset(int inset);
    int topInset() const { return m_topInset; }

    // Gives the ruler its thickness at the text's left, or no room at all,
    // and the top inset its strip.
    void tile();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    RuvoTextView *m_textView;
    LineNumberRulerView *m_ruler;
    bool m_rulersVisible = false;
    int m_topInset = 0;
    QWidget *m_topStrip; // paints the inset in the text's background
    QPointer<QWidget> m_shownInWindow;
};

} // namespace ruvo
