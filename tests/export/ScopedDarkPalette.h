/*
 * Puts the application into a dark palette and restores the earlier one on destruction, so a test
 * that ends early at a failed check still leaves the palette as it was.
 */
#pragma once

#include <QApplication>
#include <QPalette>

namespace ruvo::test {

// The application in dark colours for the lifetime of this object.
class ScopedDarkPalette {
public:
    ScopedDarkPalette()
        : m_original(QApplication::palette())
    {
        QPalette dark;
        dark.setColor(QPalette::Window, QColor(30, 30, 30));
        dark.setColor(QPalette::Base, QColor(20, 20, 20));
        dark.setColor(QPalette::Text, Qt::white);
        dark.setColor(QPalette::WindowText, Qt::white);
        QApplication::setPalette(dark);
    }
    ~ScopedDarkPalette() { QApplication::setPalette(m_original); }
    // A copy would restore the palette a second time, perhaps while the other object should still
    // be dark.
    ScopedDarkPalette(const ScopedDarkPalette &) = delete;
    ScopedDarkPalette &operator=(const ScopedDarkPalette &) = delete;

private:
    QPalette m_original;
};

} // namespace ruvo::test
