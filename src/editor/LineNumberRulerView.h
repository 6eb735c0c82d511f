#pragma once

#include <QFont>
#include <QList>
#include <QPointer>
#include <QWidget>

namespace ruvo {

class RuvoTextView;

// The strip of line numbers at the left of the text. It numbers logical lines
// (a wrapped line gets one number, on its first screen line) and paints only
// the lines in view, so its cost does not depend on the scroll position.
class LineNumberRulerView : public QWidget {
    Q_OBJECT
public:
    // Lives in the text view's left viewport margin; the text view must outlive
    // nothing here: the ruler only watches it.
    explicit LineNumberRulerView(RuvoTextView *textView);

    struct PaintedLabel {
        int number;
        qreal top; // of the label's line box, in ruler coordinates
    };

    qreal ruleThickness() const { return m_ruleThickness; }
    void setRuleThickness(qreal thickness);

    // Refits the thickness to the line count and repaints; nothing while hidden.
    void refresh();
    void updateThickness();

    QFont labelFont() const;
    static qreal labelPointSize(qreal textPointSize);
    static qreal thicknessFor(int lineCount, qreal digitWidth);

    // The labels drawn by the latest paint, top to bottom.
    const QList<PaintedLabel> &lastPaintedLabels() const { return m_lastPainted; }

signals:
    void ruleThicknessChanged(qreal thickness);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<RuvoTextView> m_textView;
    qreal m_ruleThickness = 40;
    QList<PaintedLabel> m_lastPainted;
};

} // namespace ruvo
