#pragma once

#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QAbstractButton;
class QAbstractAnimation;
class QLabel;
class QLineEdit;

namespace ruvo {

// The floating find bar. It keeps no search state: the owner pushes Inputs
// after every change and hears back only through Actions, so the document
// stays the one source of the search text, visibility and current match.
//
// The bar places itself in its parent widget (the host): 400 wide, 20 below
// the host's top edge, centred, following the host's resizes. Showing and
// hiding slide it from and to the top edge with a fade.
class SearchBarView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        QString text;
        bool isVisible = false;
        int matchCount = 0;
        // Absent exactly when there is no match to show as current.
        std::optional<int> currentMatchIndex;
    };

    // Any of these may be empty; the bar then does nothing for that event.
    // They run inside the bar's own event handling: an owner that wants to
    // destroy the bar from one must use deleteLater().
    struct Actions {
        std::function<void(const QString &)> onTextChanged; // the user edited the field
        std::function<void(bool)> onVisibleChanged;         // the bar asks to be shown/hidden
        std::function<void()> onNext;
        std::function<void()> onPrevious;
    };

    static constexpr int kBarWidth = 400;
    static constexpr int kTopOffset = 20;
    static constexpr int kTransitionMs = 250;

    explicit SearchBarView(Actions actions, QWidget *host = nullptr);

    // Takes the owner's state. Never calls back into Actions, and leaves the
    // field (caret, selection, undo) alone when its text is already `text`.
    // A change of isVisible starts the slide in or out within the parent.
    void update(const Inputs &inputs);
    using QWidget::update; // repainting keeps its usual meaning

    const Inputs &inputs() const { return m_inputs; }

    // Gives the field the keys with its text selected, so typing replaces it.
    void focusField();
    bool hasFieldFocus() const;

    // "No results", or "{current} / {total}".
    static QString matchCountText(int matchCount, std::optional<int> currentMatchIndex);

    // Slides the bar in from the top edge of `host` (reparenting it there if
    // needed) / out again, hiding it at the end. Either one takes over from a
    // transition still running, so quick toggles never leave it stranded.
    static void animateIn(SearchBarView *bar, QWidget *host);
    static void animateOut(SearchBarView *bar);

    // Where the bar comes to rest in a host of `hostWidth`: the widget's
    // position, which sits outside the visible bar by the shadow's margins.
    QPoint restingPosition(int hostWidth) const;
    // The visible bar, without its shadow, in parent coordinates.
    QRect barGeometry() const;
    // How far down from the host's top edge the resting bar and a gap below
    // it reach: text there would be covered.
    int clearance() const;

    bool isCloseHovered() const;

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void closeSearch();
    void watchHost(QWidget *host);
    void submit(Qt::KeyboardModifiers modifiers);
    void refreshCount();
    enum class Slide { In, Out };
    void runTransition(Slide direction);
    void finishTransition(Slide direction);

    Actions m_actions;
    Inputs m_inputs;
    bool m_targetShown = false;
    QWidget *m_bar = nullptr;
    QLineEdit *m_field = nullptr;
    QLabel *m_countLabel = nullptr;
    QAbstractButton *m_previousButton = nullptr;
    QAbstractButton *m_nextButton = nullptr;
    QAbstractButton *m_closeButton = nullptr;
    QPointer<QAbstractAnimation> m_transition;
    QPointer<QWidget> m_watchedHost;
    QImage m_shadow; // cached for the bar's size and the screen's pixel ratio
};

} // namespace ruvo
