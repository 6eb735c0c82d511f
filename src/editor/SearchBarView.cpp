#include "editor/SearchBarView.h"

#include "platform/Appearance.h"

#include <QAbstractButton>
#include <QEnterEvent>
#include <QFocusEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QTimer>
#include <QVariantAnimation>

#include <numbers>
#include <vector>

namespace ruvo {

namespace {

constexpr qreal kCornerRadius = 10;
constexpr int kPadding = 10;
constexpr int kSpacing = 8;
constexpr int kButtonSide = 18;
constexpr int kGlyphSide = 14;
constexpr qreal kDisabledOpacity = 0.4;
constexpr qreal kHoverFillOpacity = 0.12;
// Room around the visible bar for its shadow (blur 5, 2 down), which a
// widget cannot paint outside its own rectangle.
constexpr QMargins kShadowMargins{10, 8, 10, 12};
constexpr int kShadowBlur = 5;
constexpr QPoint kShadowOffset{0, 2};
// The field lays out and draws its whole text again and again (each blink of
// the caret); a pasted run of tens of thousands of combining marks kept a
// core busy. No search needs more than this many characters.
constexpr int kLongestSearch = 1000;

enum class Symbol { MagnifyingGlass, ChevronUp, ChevronDown, XMark };

// The closest stand-ins for the platform's label, secondary label, red and
// separator colours, derived from the palette so a light or dark theme (and a
// switch between them) is followed without any state of our own.
struct BarColors {
    QColor primary;
    QColor secondary;
    QColor red;
    QColor separator;
    QColor background;
};

BarColors barColors(const QPalette &palette)
{
    const bool dark = isDarkAppearance(palette);
    BarColors colors;
    colors.primary = palette.color(QPalette::WindowText);
    colors.secondary = colors.primary;
    colors.secondary.setAlphaF(dark ? 0.55f : 0.5f);
    colors.red = dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
    colors.separator = colors.primary;
    colors.separator.setAlphaF(0.1f);
    // Opaque: text scrolled under the bar must never show through the field.
    colors.background = palette.color(QPalette::Window);
    return colors;
}

// Drawn rather than taken from an icon theme: they must take the bar's
// colours, and strokes stay crisp at any scale.
void drawSymbol(QPainter &painter, Symbol symbol, const QRectF &box, const QColor &color)
{
    const QPointF c = box.center();
    QPen pen(color, symbol == Symbol::MagnifyingGlass ? 1.5 : 1.7);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    switch (symbol) {
    case Symbol::MagnifyingGlass: {
        const QPointF lens = c - QPointF(1.25, 1.25);
        const qreal radius = 4.25;
        painter.drawEllipse(lens, radius, radius);
        const qreal rim = radius / std::numbers::sqrt2;
        painter.drawLine(lens + QPointF(rim, rim), c + QPointF(5.5, 5.5));
        break;
    }
    case Symbol::ChevronUp:
    case Symbol::ChevronDown: {
        const qreal dy = symbol == Symbol::ChevronUp ? 2.25 : -2.25;
        const QPointF points[] = {c + QPointF(-4.5, dy), c - QPointF(0, dy), c + QPointF(4.5, dy)};
        painter.drawPolyline(points, 3);
        break;
    }
    case Symbol::XMark:
        painter.drawLine(c + QPointF(-3.5, -3.5), c + QPointF(3.5, 3.5));
        painter.drawLine(c + QPointF(-3.5, 3.5), c + QPointF(3.5, -3.5));
        break;
    }
}

class SymbolGlyph final : public QWidget {
public:
    SymbolGlyph(Symbol symbol, QWidget *parent) : QWidget(parent), m_symbol(symbol)
    {
        setFixedSize(kGlyphSide, kGlyphSide);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        drawSymbol(painter, m_symbol, rect(), barColors(palette()).secondary);
    }

private:
    Symbol m_symbol;
};

// A plain symbol button whose whole 18 × 18 frame is clickable. The close
// button also reacts to hovering: highlight, and the pointing hand.
class SymbolButton final : public QAbstractButton {
public:
    enum class Hover { Ignored, Highlighted };

    SymbolButton(Symbol symbol, Hover hover, const QString &help, QWidget *parent)
        : QAbstractButton(parent), m_symbol(symbol), m_hover(hover)
    {
        setFixedSize(kButtonSide, kButtonSide);
        setToolTip(help);
        setAccessibleName(help);
        // Clicking must leave the keyboard in the search field.
        setFocusPolicy(Qt::NoFocus);
    }

    bool isHovered() const { return m_hovered; }

    // The cursor is this button's own, never the application's, so it cannot
    // outlive the button; it is still dropped as soon as hovering ends.
    void setHovered(bool hovered)
    {
        if (m_hover == Hover::Ignored || hovered == m_hovered)
            return;
        m_hovered = hovered;
        if (hovered)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const BarColors colors = barColors(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(isEnabled() ? 1.0 : kDisabledOpacity);
        if (m_hovered) {
            QColor fill = colors.primary;
            fill.setAlphaF(fill.alphaF() * kHoverFillOpacity);
            painter.setPen(Qt::NoPen);
            painter.setBrush(fill);
            painter.drawEllipse(QRectF(rect()));
        }
        drawSymbol(painter, m_symbol, rect(), m_hovered ? colors.primary : colors.secondary);
    }

    void enterEvent(QEnterEvent *event) override
    {
        setHovered(true);
        QAbstractButton::enterEvent(event);
    }

    void leaveEvent(QEvent *event) override
    {
        setHovered(false);
        QAbstractButton::leaveEvent(event);
    }

    // Hiding the bar (or this button) while the pointer rests on it sends no
    // leave event we could count on.
    void hideEvent(QHideEvent *event) override
    {
        setHovered(false);
        QAbstractButton::hideEvent(event);
    }

private:
    Symbol m_symbol;
    Hover m_hover;
    bool m_hovered = false;
};

// The visible bar: a rounded panel in the window colour with a hairline outline.
class BarBackground final : public QWidget {
public:
    explicit BarBackground(QWidget *parent) : QWidget(parent) { setFixedWidth(SearchBarView::kBarWidth); }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const BarColors colors = barColors(palette());
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF outline = QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colors.background);
        painter.drawRoundedRect(outline, kCornerRadius, kCornerRadius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(colors.separator, 0.5));
        painter.setOpacity(0.5);
        painter.drawRoundedRect(outline, kCornerRadius, kCornerRadius);
    }
};

// One box-blur pass over the alpha of a black image, along rows or columns.
void boxBlurAlpha(QImage &image, int radius, Qt::Orientation orientation)
{
    const bool rows = orientation == Qt::Horizontal;
    const int lines = rows ? image.height() : image.width();
    const int length = rows ? image.width() : image.height();
    const int window = 2 * radius + 1;
    std::vector<int> alpha(length);
    for (int line = 0; line < lines; ++line) {
        auto pixel = [&](int i) -> QRgb & {
            return reinterpret_cast<QRgb *>(image.scanLine(rows ? line : i))[rows ? i : line];
        };
        for (int i = 0; i < length; ++i)
            alpha[i] = qAlpha(pixel(i));
        int sum = 0;
        for (int i = -radius; i < radius; ++i)
            sum += (i >= 0 && i < length) ? alpha[i] : 0;
        for (int i = 0; i < length; ++i) {
            const int enter = i + radius;
            const int leave = i - radius - 1;
            sum += enter < length ? alpha[enter] : 0;
            sum -= leave >= 0 ? alpha[leave] : 0;
            pixel(i) = qRgba(0, 0, 0, sum / window); // premultiplied black
        }
    }
}

// The bar's shadow: black at 20 %, blur 5, as an image with `spread` points
// of room on every side of the bar. Three box passes approximate a Gaussian.
QImage renderShadow(QSize barSize, qreal devicePixelRatio, int spread)
{
    const QSize logical = barSize + QSize(2 * spread, 2 * spread);
    QImage image(logical * devicePixelRatio, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(devicePixelRatio, devicePixelRatio);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 51));
        painter.drawRoundedRect(QRectF(QPointF(spread, spread), barSize), kCornerRadius, kCornerRadius);
    }
    const int radius = std::max(1, qRound(kShadowBlur / 2.0 * devicePixelRatio));
    for (int pass = 0; pass < 3; ++pass) {
        boxBlurAlpha(image, radius, Qt::Horizontal);
        boxBlurAlpha(image, radius, Qt::Vertical);
    }
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

// Runs a copy: an owner that drops the bar from inside the action would
// otherwise destroy the very function being run.
template <typename Action, typename... Args>
void run(Action action, Args &&...args)
{
    if (action)
        action(std::forward<Args>(args)...);
}

bool isSubmitKey(int key)
{
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

SearchBarView::SearchBarView(Actions actions, QWidget *host)
    : QWidget(host), m_actions(std::move(actions))
{
    // A child not hidden explicitly would appear with its host.
    hide();

    m_bar = new BarBackground(this);
    auto *outer = new QHBoxLayout(this);
    outer->setContentsMargins(kShadowMargins);
    outer->setSizeConstraint(QLayout::SetFixedSize);
    outer->addWidget(m_bar);

    auto *glyph = new SymbolGlyph(Symbol::MagnifyingGlass, m_bar);

    m_field = new QLineEdit(m_bar);
    m_field->setObjectName(QStringLiteral("searchField"));
    m_field->setFrame(false);
    m_field->setPlaceholderText(QStringLiteral("Search"));
    m_field->setMaxLength(kLongestSearch);
    QPalette fieldPalette = m_field->palette();
    fieldPalette.setColor(QPalette::Base, Qt::transparent);
    m_field->setPalette(fieldPalette);
    m_field->installEventFilter(this);
    // textEdited, not textChanged: what update() writes must not come back.
    connect(m_field, &QLineEdit::textEdited, this,
            [this](const QString &text) { run(m_actions.onTextChanged, text); });

    m_countLabel = new QLabel(m_bar);
    m_countLabel->setObjectName(QStringLiteral("matchCountLabel"));
    m_countLabel->setTextFormat(Qt::PlainText);
    QFont countFont = m_countLabel->font();
    // 11 against the platform's 13-point system font: keep the proportion
    // wherever the desktop's own size differs.
    if (countFont.pointSizeF() > 0)
        countFont.setPointSizeF(countFont.pointSizeF() * 11.0 / 13.0);
    else
        countFont.setPixelSize(qRound(countFont.pixelSize() * 11.0 / 13.0));
    m_countLabel->setFont(countFont);
    m_countLabel->hide();

    m_previousButton = new SymbolButton(Symbol::ChevronUp, SymbolButton::Hover::Ignored,
                                        QStringLiteral("Previous match (⇧↩)"), m_bar);
    m_previousButton->setObjectName(QStringLiteral("previousMatchButton"));
    connect(m_previousButton, &QAbstractButton::clicked, this, [this] { run(m_actions.onPrevious); });

    m_nextButton = new SymbolButton(Symbol::ChevronDown, SymbolButton::Hover::Ignored,
                                    QStringLiteral("Next match (↩)"), m_bar);
    m_nextButton->setObjectName(QStringLiteral("nextMatchButton"));
    connect(m_nextButton, &QAbstractButton::clicked, this, [this] { run(m_actions.onNext); });

    m_closeButton = new SymbolButton(Symbol::XMark, SymbolButton::Hover::Highlighted,
                                     QStringLiteral("Close search"), m_bar);
    m_closeButton->setObjectName(QStringLiteral("closeButton"));
    connect(m_closeButton, &QAbstractButton::clicked, this, &SearchBarView::closeSearch);

    auto *row = new QHBoxLayout(m_bar);
    row->setContentsMargins(kPadding, kPadding, kPadding, kPadding);
    row->setSpacing(kSpacing);
    row->addWidget(glyph, 0, Qt::AlignVCenter);
    row->addWidget(m_field, 1, Qt::AlignVCenter);
    row->addWidget(m_countLabel, 0, Qt::AlignVCenter);
    row->addWidget(m_previousButton, 0, Qt::AlignVCenter);
    row->addWidget(m_nextButton, 0, Qt::AlignVCenter);
    row->addWidget(m_closeButton, 0, Qt::AlignVCenter);

    setFocusProxy(m_field);
    refreshCount();
    watchHost(host);
}

QString SearchBarView::matchCountText(int matchCount, std::optional<int> currentMatchIndex)
{
    if (matchCount < 1 || !currentMatchIndex)
        return QStringLiteral("No results");
    return QStringLiteral("%1 / %2").arg(*currentMatchIndex + 1).arg(matchCount);
}

void SearchBarView::update(const Inputs &inputs)
{
    m_inputs = inputs;
    // setText would move the caret to the end and drop the field's undo
    // history, so only a real change from outside is written.
    if (m_field->text() != inputs.text.left(kLongestSearch))
        m_field->setText(inputs.text);
    refreshCount();
    if (inputs.isVisible)
        animateIn(this, parentWidget());
    else
        animateOut(this);
}

bool SearchBarView::isCloseHovered() const
{
    return static_cast<const SymbolButton *>(m_closeButton)->isHovered();
}

QPoint SearchBarView::restingPosition(int hostWidth) const
{
    return {(hostWidth - kBarWidth) / 2 - kShadowMargins.left(), kTopOffset - kShadowMargins.top()};
}

QRect SearchBarView::barGeometry() const
{
    return m_bar->geometry().translated(pos());
}

int SearchBarView::clearance() const
{
    return kTopOffset + m_bar->sizeHint().height() + kSpacing;
}

void SearchBarView::refreshCount()
{
    m_countLabel->setVisible(!m_inputs.text.isEmpty());
    m_countLabel->setText(matchCountText(m_inputs.matchCount, m_inputs.currentMatchIndex));
    const BarColors colors = barColors(palette());
    QPalette labelPalette = m_countLabel->palette();
    labelPalette.setColor(QPalette::WindowText, m_inputs.matchCount == 0 ? colors.red : colors.secondary);
    m_countLabel->setPalette(labelPalette);

    const bool canStep = m_inputs.matchCount != 0;
    m_previousButton->setEnabled(canStep);
    m_nextButton->setEnabled(canStep);
}

void SearchBarView::focusField()
{
    m_field->setFocus(Qt::ShortcutFocusReason);
    m_field->selectAll();
}

bool SearchBarView::hasFieldFocus() const
{
    return m_field->hasFocus();
}

void SearchBarView::closeSearch()
{
    // Text first, so the matches are gone before the bar is.
    const QPointer<SearchBarView> self(this);
    run(m_actions.onTextChanged, QString());
    if (self)
        run(m_actions.onVisibleChanged, false);
}

void SearchBarView::submit(Qt::KeyboardModifiers modifiers)
{
    const QPointer<SearchBarView> self(this);
    run(modifiers.testFlag(Qt::ShiftModifier) ? m_actions.onPrevious : m_actions.onNext);
    // Stepping may scroll or select in the editor; the field keeps the keys
    // so Return can be pressed again.
    if (self)
        m_field->setFocus(Qt::OtherFocusReason);
}

bool SearchBarView::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_field) {
        if (event->type() == QEvent::ShortcutOverride) {
            // Keep window shortcuts on Return or Escape from taking the
            // field's own keys.
            const int key = static_cast<QKeyEvent *>(event)->key();
            if (isSubmitKey(key) || key == Qt::Key_Escape) {
                event->accept();
                return true;
            }
        } else if (event->type() == QEvent::KeyPress) {
            const auto *keyEvent = static_cast<QKeyEvent *>(event);
            if (isSubmitKey(keyEvent->key())) {
                submit(keyEvent->modifiers());
                return true;
            }
            if (keyEvent->key() == Qt::Key_Escape) {
                closeSearch();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // As the platform's search field does: arriving by the keyboard or
            // by showing the bar selects the search, so typing replaces it; a
            // click places the caret, and returning to the window keeps it.
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::MouseFocusReason && reason != Qt::ActiveWindowFocusReason
                && reason != Qt::PopupFocusReason)
                m_field->selectAll();
        }
    } else if (watched == m_watchedHost && event->type() == QEvent::Resize) {
        const QPoint rest = restingPosition(m_watchedHost->width());
        // While sliding, only the horizontal centre follows; the slide owns y.
        const bool sliding = m_transition && m_transition->state() == QAbstractAnimation::Running;
        move(rest.x(), sliding ? y() : rest.y());
    }
    return QWidget::eventFilter(watched, event);
}

bool SearchBarView::event(QEvent *event)
{
    if (event->type() == QEvent::ParentAboutToChange)
        watchHost(nullptr);
    else if (event->type() == QEvent::ParentChange)
        watchHost(parentWidget());
    return QWidget::event(event);
}

void SearchBarView::watchHost(QWidget *host)
{
    if (m_watchedHost)
        m_watchedHost->removeEventFilter(this);
    m_watchedHost = host;
    if (host)
        host->installEventFilter(this);
}

void SearchBarView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (event->spontaneous())
        return;
    // On the next turn: the bar is laid out and the window has settled
    // whatever focus change the showing itself caused.
    QTimer::singleShot(0, m_field, [field = m_field] {
        if (field->isVisible())
            field->setFocus(Qt::OtherFocusReason);
    });
}

void SearchBarView::paintEvent(QPaintEvent *)
{
    // Painted here, beside the bar rather than as a graphics effect on it:
    // the fade already takes this widget's one effect, and effects nested
    // in a child do not render.
    const qreal ratio = devicePixelRatioF();
    if (m_shadow.isNull() || m_shadow.devicePixelRatio() != ratio
        || m_shadow.deviceIndependentSize().toSize() != m_bar->size() + QSize(4, 4) * kShadowBlur) {
        m_shadow = renderShadow(m_bar->size(), ratio, 2 * kShadowBlur);
    }
    QPainter painter(this);
    painter.drawImage(m_bar->pos() + kShadowOffset - QPoint(2, 2) * kShadowBlur, m_shadow);
}

void SearchBarView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        refreshCount();
    QWidget::changeEvent(event);
}

void SearchBarView::animateIn(SearchBarView *bar, QWidget *host)
{
    if (!bar)
        return;
    if (host && bar->parentWidget() != host)
        bar->setParent(host); // hides it, so the slide below starts afresh
    if (bar->m_targetShown && !bar->isHidden())
        return;
    bar->m_targetShown = true;
    bar->runTransition(Slide::In);
}

void SearchBarView::animateOut(SearchBarView *bar)
{
    if (!bar || !bar->m_targetShown)
        return;
    bar->m_targetShown = false;
    bar->runTransition(Slide::Out);
}

void SearchBarView::runTransition(Slide direction)
{
    const bool in = direction == Slide::In;
    if (m_transition)
        m_transition->stop(); // a reversal starts from where that one stopped
    // Fading out, the bar no longer takes clicks or hovering.
    setAttribute(Qt::WA_TransparentForMouseEvents, !in);
    if (!in)
        static_cast<SymbolButton *>(m_closeButton)->setHovered(false);

    QWidget *host = parentWidget();
    if (!host || (!in && isHidden())) {
        finishTransition(direction);
        if (in)
            show();
        return;
    }

    adjustSize();
    const QPoint rest = restingPosition(host->width());
    const int awayY = -height();
    auto *fade = qobject_cast<QGraphicsOpacityEffect *>(graphicsEffect());
    if (!fade) {
        fade = new QGraphicsOpacityEffect(this);
        fade->setOpacity(isHidden() ? 0.0 : 1.0);
        setGraphicsEffect(fade);
    }
    if (isHidden())
        move(rest.x(), awayY);
    raise();
    show();

    auto *group = new QParallelAnimationGroup(this);
    auto *slide = new QVariantAnimation(group);
    slide->setStartValue(y());
    slide->setEndValue(in ? rest.y() : awayY);
    slide->setDuration(kTransitionMs);
    slide->setEasingCurve(QEasingCurve::InOutQuad);
    connect(slide, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        const QWidget *host = parentWidget();
        move(host ? restingPosition(host->width()).x() : x(), value.toInt());
    });
    auto *opacity = new QPropertyAnimation(fade, "opacity", group);
    opacity->setEndValue(in ? 1.0 : 0.0);
    opacity->setDuration(kTransitionMs);
    opacity->setEasingCurve(QEasingCurve::InOutQuad);
    group->addAnimation(slide);
    group->addAnimation(opacity);
    connect(group, &QAbstractAnimation::finished, this, [this, direction] { finishTransition(direction); });
    m_transition = group;
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void SearchBarView::finishTransition(Slide direction)
{
    // Left in place, the opacity effect would send every repaint (each caret
    // blink) through one more offscreen pass.
    setGraphicsEffect(nullptr);
    if (direction == Slide::Out)
        hide();
}

} // namespace ruvo
