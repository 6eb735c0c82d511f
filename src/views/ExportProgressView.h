#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QProgressBar;
class QPushButton;

namespace ruvo {

class AppState;

// The sheet a window shows while a Markdown PDF export loads its images:
// "Loading images…", a progress bar, "{completed} of {total}" and Cancel.
// It follows the document's counters. Cancel (also Escape, or closing the
// sheet) cancels the document's fetch, which stops at once and closes the
// sheet.
class ExportProgressView : public QDialog {
    Q_OBJECT

public:
    static constexpr int kContentWidth = 260;

    explicit ExportProgressView(AppState *appState, QWidget *window = nullptr);

    QLabel *titleLabel() const { return m_title; }
    QProgressBar *progressBar() const { return m_bar; }
    QLabel *countLabel() const { return m_count; }
    QPushButton *cancelButton() const { return m_cancel; }

    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void update();

    QPointer<AppState> m_appState;
    QLabel *m_title;
    QProgressBar *m_bar;
    QLabel *m_count;
    QPushButton *m_cancel;
};

} // namespace ruvo
