/*
 * Builds a small window-modal dialog from the build's version strings. Empty strings become
 * missing values on the way in, and the text shown puts a placeholder in their place. The
 * constructor lays out icon, name and version in a fixed block above the button; nothing is
 * updated afterwards.
 */
#include "views/AboutView.h"

#include "platform/ApplicationIcon.h"
#include "platform/BuildInfo.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {

std::optional<QString> nonEmpty(const char *value)
{
    // A null pointer gives an empty QString too, so it also counts as missing.
    const QString text = QString::fromUtf8(value);
    if (text.isEmpty())
        return std::nullopt;
    return text;
}

} // namespace

AboutView::Version AboutView::buildVersion()
{
    return {nonEmpty(build::version), nonEmpty(build::buildNumber)};
}

QString AboutView::versionText(const Version &version)
{
    const QString missing = QStringLiteral("N/A");
    // Both values go in with one arg call, so a "%2" inside the first is not replaced. Version 1.2
    // without a build gives "1.2 (N/A)".
    return QStringLiteral("%1 (%2)").arg(version.shortVersion.value_or(missing), version.build.value_or(missing));
}

AboutView::AboutView(QWidget *window, const Version &version)
    : QDialog(window)
{
    setObjectName(QStringLiteral("aboutView"));
    setWindowTitle(QStringLiteral("About ruvo"));
    setWindowModality(Qt::WindowModal);

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("aboutIcon"));
    icon->setPixmap(applicationIcon().pixmap(64, 64));
    icon->setAlignment(Qt::AlignCenter);
    // A pixmap has no text for a screen reader to speak.
    icon->setAccessibleName(QStringLiteral("ruvo"));

    m_name = new QLabel(QStringLiteral("ruvo"), this);
    m_name->setObjectName(QStringLiteral("aboutName"));
    QFont titleFont = m_name->font();
    // Scales with the default font: 10 points become 17.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.7);
    m_name->setFont(titleFont);
    m_name->setAlignment(Qt::AlignCenter);

    m_version = new QLabel(QStringLiteral("Version ") + versionText(version), this);
    m_version->setObjectName(QStringLiteral("aboutVersion"));
    QFont versionFont = m_version->font();
    versionFont.setPointSizeF(12);
    m_version->setFont(versionFont);
    QPalette versionPalette = m_version->palette();
    QColor gray(Qt::gray);
    gray.setAlphaF(0.8);
    versionPalette.setColor(QPalette::WindowText, gray);
    m_version->setPalette(versionPalette);
    m_version->setAlignment(Qt::AlignCenter);
    m_version->setTextInteractionFlags(Qt::TextSelectableByMouse);

    // Escape closes any dialog; the button is for the mouse.
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->setCenterButtons(true);
    // accept() ends in the finished signal, from which ContentView clears the document's flag.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

    auto *stack = new QWidget(this);
    stack->setFixedSize(240, 160);
    auto *stackLayout = new QVBoxLayout(stack);
    stackLayout->setSpacing(10);
    stackLayout->setContentsMargins(0, 0, 0, 0);
    // This stretch and the one below share the spare height, which centres the labels in the
    // block.
    stackLayout->addStretch();
    stackLayout->addWidget(icon);
    stackLayout->addWidget(m_name);
    stackLayout->addWidget(m_version);
    stackLayout->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(stack, 0, Qt::AlignCenter);
    layout->addWidget(buttons);
    // Holds the dialog at its size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

} // namespace ruvo
